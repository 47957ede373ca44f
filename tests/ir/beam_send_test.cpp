// The sender against a test receiver on the loopback: what goes over the
// wire for files of every size, the statuses in order, refusals, wrong
// answers, a receiver that goes away and a cancel.
#include <gtest/gtest.h>

#include <mutex>

#include "ir/beam_send.h"
#include "ir/obex_packet.h"
#include "platform/transport_tcp.h"
#include "support/obex_server.h"
#include "support/beam_timing.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using Statuses = std::vector<std::string>;

BeamTiming quick() { return test::quick_beam_timing(); }

// The TCP transport, counting how often the sender searched and connected.
class CountingTransport : public Transport {
public:
    explicit CountingTransport(const Settings& s) : tcp_(s) {}
    int list_devices(std::vector<Device>& out, LinkFailure& why) override {
        ++searches;
        return tcp_.list_devices(out, why);
    }
    int query_directory(const Device& d, const std::string& c, const std::string& a, int& v, LinkFailure& why) override {
        return tcp_.query_directory(d, c, a, v, why);
    }
    std::unique_ptr<Stream> connect(const Device& d, const std::string& service, int timeout, const CancelFlag* cancel,
                                    LinkFailure& why) override {
        ++connects;
        services.push_back(service);
        return tcp_.connect(d, service, timeout, cancel, why);
    }
    std::unique_ptr<Listener> listen(const std::string& service, int backlog, LinkFailure& why) override {
        return tcp_.listen(service, backlog, why);
    }
    int searches = 0;
    int connects = 0;
    std::vector<std::string> services;

private:
    TcpTransport tcp_;
};

struct Beamed {
    BeamOutcome outcome;
    Statuses statuses;
    std::vector<std::string> messages;  // "caption: text"
};

class BeamSendTest : public test::DataDirTest {
protected:
    // A file of `size` bytes that differ from each other's neighbours.
    std::string make_file(const std::string& name, std::size_t size) {
        Bytes bytes(size);
        for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>((k * 31 + k / 251) & 0xFF);
        test::write_bytes(path(name), bytes);
        return path(name);
    }

    static Settings peers(std::vector<std::string> list) {
        Settings s;
        s.peers = std::move(list);
        return s;
    }
    static Settings at(const test::ObexTestServer& server) {
        return peers({"127.0.0.1:" + std::to_string(server.port())});
    }

    Beamed beam(bool peer, Transport& transport, const std::string& file, const std::atomic<bool>& cancel) {
        Beamed run;
        BeamReport report;
        report.status = [&run](const std::string& s) { run.statuses.push_back(s); };
        report.message = [&run](const std::string& c, const std::string& t) { run.messages.push_back(c + ": " + t); };
        run.outcome = peer ? beam_to_peer(transport, file, report, cancel, quick())
                           : beam_to_obex(transport, file, report, cancel, quick());
        return run;
    }
    Beamed beam(bool peer, const Settings& s, const std::string& file) {
        TcpTransport transport(s);
        std::atomic<bool> cancel{false};
        return beam(peer, transport, file, cancel);
    }
};

const Statuses PEER_DONE = {BEAM_PREPARING, BEAM_SEARCHING, BEAM_CONNECTING, BEAM_SENDING, BEAM_DONE};
const Statuses OBEX_DONE = {BEAM_PREPARING, BEAM_SEARCHING, BEAM_SENDING, BEAM_DONE};

TEST_F(BeamSendTest, FilesOfEverySizeArriveWhole) {
    const struct {
        bool peer;
        std::size_t size;
        const char* opcodes;                 // every request, in order
        std::vector<std::size_t> bodies;     // the Body / End-of-Body values
    } cases[] = {
        // To a peer: a whole last body is not followed by a final PUT.
        {true, 412, "80 02 82 81", {412}},
        {true, 10240, "80 02 02 81", {10240}},
        {true, 10241, "80 02 02 82 81", {10240, 1}},
        {true, 2 * 10240 + 100, "80 02 02 02 82 81", {10240, 10240, 100}},
        {true, 0, "80 02 81", {}},
        // To an OBEX device the object always ends with a final PUT.
        {false, 1, "80 02 82 81", {1}},
        {false, 10240, "80 02 02 82 81", {10240, 0}},
        {false, 2 * 10240 + 100, "80 02 02 02 82 81", {10240, 10240, 100}},
        {false, 0, "80 02 82 81", {0}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.peer ? "peer " : "obex ") + std::to_string(c.size);
        const std::string file = make_file("data.bin", c.size);
        test::ObexServerScript script;
        script.connect_flags = c.peer ? PEER_MARKER : 0x00;
        test::ObexTestServer server(script);
        const Beamed run = beam(c.peer, at(server), file);
        server.finish();
        EXPECT_EQ(run.outcome.result, BeamResult::DONE) << what << ": " << run.outcome.reason;
        EXPECT_EQ(run.statuses, c.peer ? PEER_DONE : OBEX_DONE) << what;
        EXPECT_EQ(server.opcodes(), c.opcodes) << what;
        EXPECT_EQ(server.body_sizes(), c.bodies) << what;
        EXPECT_EQ(server.body(), test::read_bytes(file)) << what;
        EXPECT_EQ(server.name(), c.peer ? "data.bin@" + std::to_string(c.size) : "data.bin") << what;
        ASSERT_FALSE(server.requests().empty()) << what;
        EXPECT_EQ(test::hex(server.requests()[0]), c.peer ? "80 00 07 10 44 50 07" : "80 00 07 10 00 50 07") << what;
        EXPECT_TRUE(run.messages.empty()) << what;
    }
}

TEST_F(BeamSendTest, BodiesShrinkToWhatTheReceiverTakes) {
    const struct {
        std::uint16_t max_packet;
        std::vector<std::size_t> bodies;
    } cases[] = {
        {1024, {1018, 1018, 464}},    // a standard OBEX server
        {100, {249, 249, 249, 249, 249, 249, 249, 249, 249, 249, 10}},  // below the least OBEX allows: 255
        {20000, {2500}},              // more than 10246: still one body of at most 10240
    };
    for (const auto& c : cases) {
        const std::string file = make_file("log.xls", 2500);
        test::ObexServerScript script;
        script.max_packet = c.max_packet;
        test::ObexTestServer server(script);
        const Beamed run = beam(false, at(server), file);
        server.finish();
        EXPECT_EQ(run.outcome.result, BeamResult::DONE) << c.max_packet << ": " << run.outcome.reason;
        EXPECT_EQ(server.body_sizes(), c.bodies) << c.max_packet;
        EXPECT_EQ(server.body(), test::read_bytes(file)) << c.max_packet;
        for (const Bytes& r : server.requests())
            EXPECT_LE(r.size(), std::max<std::size_t>(c.max_packet, 255)) << c.max_packet;
    }
}

TEST_F(BeamSendTest, APeerMustAnswerWithTheMarker) {
    const std::string file = make_file("DNVMst.pdb", 812);
    {
        test::ObexTestServer plain;  // answers CONNECT with flags 0x00
        const Beamed run = beam(true, at(plain), file);
        plain.finish();
        EXPECT_EQ(run.outcome.result, BeamResult::NOT_A_PEER);
        EXPECT_EQ(run.statuses, (Statuses{BEAM_PREPARING, BEAM_SEARCHING, BEAM_CONNECTING, BEAM_SENDING, BEAM_NOT_A_PEER}))
            << "no \"Failed\": the screen's button keeps \"Cancel\"";
        EXPECT_EQ(plain.opcodes(), "80") << "nothing follows the refused CONNECT";
    }
    {
        test::ObexTestServer plain;  // beam_to_obex does not look at the flags
        const Beamed run = beam(false, at(plain), file);
        plain.finish();
        EXPECT_EQ(run.outcome.result, BeamResult::DONE) << run.outcome.reason;
    }
}

TEST_F(BeamSendTest, NoDeviceInRangeFailsAfterTheSearch) {
    CountingTransport transport(peers({}));
    std::atomic<bool> cancel{false};
    const Beamed run = beam(true, transport, make_file("record.txt", 10), cancel);
    EXPECT_EQ(run.outcome.result, BeamResult::FAILED);
    EXPECT_EQ(run.outcome.reason, "no device in range");
    EXPECT_EQ(run.statuses, (Statuses{BEAM_PREPARING, BEAM_SEARCHING, BEAM_FAILED}));
    EXPECT_EQ(transport.searches, 10);
    EXPECT_EQ(transport.connects, 0);

    CountingTransport broken(peers({"host:port"}));
    const Beamed bad = beam(false, broken, make_file("record.txt", 10), cancel);
    EXPECT_EQ(bad.statuses.back(), BEAM_FAILED);
    EXPECT_EQ(broken.searches, 1) << "a search that fails is not repeated";
}

TEST_F(BeamSendTest, ADeviceThatDoesNotAnswerIsTriedTenTimes) {
    int port = 0;
    {
        test::ObexTestServer gone;  // a port that nobody listens on afterwards
        port = gone.port();
    }
    const std::string file = make_file("record.txt", 10);
    for (const bool peer : {true, false}) {
        CountingTransport transport(peers({"127.0.0.1:" + std::to_string(port)}));
        std::atomic<bool> cancel{false};
        const Beamed run = beam(peer, transport, file, cancel);
        EXPECT_EQ(run.outcome.result, BeamResult::FAILED);
        EXPECT_EQ(transport.connects, 10);
        EXPECT_EQ(transport.services.front(), peer ? "IRDNVServer" : "LSAP-SEL" + std::to_string(port));
        EXPECT_EQ(run.statuses, peer ? (Statuses{BEAM_PREPARING, BEAM_SEARCHING, BEAM_CONNECTING, BEAM_FAILED})
                                     : (Statuses{BEAM_PREPARING, BEAM_SEARCHING, BEAM_FAILED}));
    }
}

// A wrong or missing answer fails the transfer; another copy of the
// program that turns the file down (0xC3: its person said "No"; 0xCD: it
// has as many items as it takes) has it end as refused, with its own
// status.
TEST_F(BeamSendTest, AWrongOrMissingAnswerFails) {
    const Bytes CONTINUE = {0x90, 0x00, 0x03};
    const Bytes SUCCESS = {0xA0, 0x00, 0x03};
    const Bytes REFUSED = {0xC3, 0x00, 0x03};
    const Bytes TOO_LARGE = {0xCD, 0x00, 0x03};
    const struct {
        const char* what;
        std::map<int, Bytes> answers;
        int close_at;
        const char* opcodes;  // what the receiver got before the sender gave up
        BeamResult result = BeamResult::FAILED;
        const char* status = BEAM_FAILED;
    } cases[] = {
        // requests: 0 CONNECT, 1 name, 2 and 3 PUTs with data, 4 final PUT, 5 DISCONNECT
        {"CONNECT refused", {{0, REFUSED}}, -1, "80", BeamResult::REFUSED, BEAM_REFUSED},
        {"the name answered with success", {{1, SUCCESS}}, -1, "80 02"},
        {"a PUT with data answered with success", {{2, SUCCESS}}, -1, "80 02 02"},
        {"the final PUT answered with continue", {{4, CONTINUE}}, -1, "80 02 02 02 82"},
        {"DISCONNECT answered with continue", {{5, CONTINUE}}, -1, "80 02 02 02 82 81"},
        {"an answer whose length is below 3", {{1, {0x90, 0x00, 0x02}}}, -1, "80 02"},
        {"the receiver closes half-way", {}, 3, "80 02 02 02"},
        {"the receiver closes before the DISCONNECT is answered", {}, 5, "80 02 02 02 82 81"},
        {"the name refused", {{1, REFUSED}}, -1, "80 02", BeamResult::REFUSED, BEAM_REFUSED},
        {"the final PUT refused", {{4, REFUSED}}, -1, "80 02 02 02 82", BeamResult::REFUSED, BEAM_REFUSED},
        {"the final PUT: too many items", {{4, TOO_LARGE}}, -1, "80 02 02 02 82", BeamResult::REFUSED,
         BEAM_TOO_MANY},
        {"DISCONNECT: too many items", {{5, TOO_LARGE}}, -1, "80 02 02 02 82 81", BeamResult::REFUSED, BEAM_TOO_MANY},
        {"the final PUT: not what its name says", {{4, {0xC0, 0x00, 0x03}}}, -1, "80 02 02 02 82"},
    };
    const std::string file = make_file("DNVMst.pdb", 2 * 10240 + 5);
    for (const auto& c : cases) {
        test::ObexServerScript script;
        script.connect_flags = PEER_MARKER;
        script.answers = c.answers;
        script.close_at = c.close_at;
        test::ObexTestServer server(script);
        const Beamed run = beam(true, at(server), file);
        server.finish();
        EXPECT_EQ(run.outcome.result, c.result) << c.what;
        EXPECT_FALSE(run.outcome.reason.empty()) << c.what;
        ASSERT_FALSE(run.statuses.empty());
        EXPECT_EQ(run.statuses.back(), c.status) << c.what;
        EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), BEAM_DONE), 0) << c.what;
        EXPECT_EQ(server.opcodes(), c.opcodes) << c.what;
    }
}

TEST_F(BeamSendTest, AMissingFileFailsAfterConnect) {
    const struct {
        bool peer;
        std::string file;
        std::vector<std::string> messages;
    } cases[] = {
        {false, path("ShareDNVInfo.txt"), {"Error: File not Available"}},
        {true, path("record.txt"), {}},
        {false, dir(), {"Error: File not Available"}},  // a folder is no file to send
    };
    for (const auto& c : cases) {
        test::ObexServerScript script;
        script.connect_flags = c.peer ? PEER_MARKER : 0x00;
        test::ObexTestServer server(script);
        const Beamed run = beam(c.peer, at(server), c.file);
        server.finish();
        EXPECT_EQ(run.outcome.result, BeamResult::FAILED) << c.file;
        EXPECT_EQ(run.messages, c.messages) << c.file;
        EXPECT_EQ(run.statuses.back(), BEAM_FAILED);
        EXPECT_EQ(server.opcodes(), "80") << "the file is looked at once connected";
    }
}

TEST_F(BeamSendTest, ACancelStopsTheTransferWhereItStands) {
    const std::string file = make_file("DNVMst.pdb", 3 * 10240 + 7);
    const Bytes before = test::read_bytes(file);
    const std::vector<std::string> files_before = test::list_dir(dir());

    std::atomic<bool> cancel{false};
    test::ObexServerScript script;
    script.connect_flags = PEER_MARKER;
    script.hold_at = 3;  // the second PUT with data stays unanswered...
    script.on_hold = [&cancel] { cancel = true; };  // ...while the person presses "Cancel"
    test::ObexTestServer server(script);
    TcpTransport transport(at(server));
    const Beamed run = beam(true, transport, file, cancel);
    server.finish();  // returns only once the sender has closed the link

    EXPECT_EQ(run.outcome.result, BeamResult::CANCELLED);
    EXPECT_EQ(run.statuses, (Statuses{BEAM_PREPARING, BEAM_SEARCHING, BEAM_CONNECTING, BEAM_SENDING}))
        << "nothing is reported after the cancel";
    EXPECT_EQ(server.opcodes(), "80 02 02 02");
    EXPECT_EQ(test::read_bytes(file), before);
    EXPECT_EQ(test::list_dir(dir()), files_before) << "no file left behind";
}

TEST_F(BeamSendTest, ACancelWhileSearchingEndsAtOnce) {
    std::atomic<bool> cancel{false};
    CountingTransport transport(peers({}));
    BeamReport report;
    Statuses statuses;
    report.status = [&](const std::string& s) {
        statuses.push_back(s);
        if (s == BEAM_SEARCHING) cancel = true;
    };
    BeamTiming slow = quick();
    slow.search_pause = 60000;  // were the cancel missed, the search would outlast the test
    const BeamOutcome outcome = beam_to_obex(transport, make_file("note.txt", 5), report, cancel, slow);
    EXPECT_EQ(outcome.result, BeamResult::CANCELLED);
    EXPECT_EQ(statuses, (Statuses{BEAM_PREPARING, BEAM_SEARCHING}));
    EXPECT_EQ(transport.searches, 1);
}

TEST(BeamName, IsTheFileNameAndForAPeerItsSize) {
    EXPECT_EQ(beam_name("/data/DNVMst.pdb", true, 812), "DNVMst.pdb@812");
    EXPECT_EQ(beam_name("/tmp/dnv/record.txt", true, 412), "record.txt@412");
    EXPECT_EQ(beam_name("/data/DNV-Log 3-01-26.xls", false, 99), "DNV-Log 3-01-26.xls");
    EXPECT_EQ(beam_name("ShareDNVInfo.txt", false, 5), "ShareDNVInfo.txt");
}

}  // namespace
}  // namespace dnv
