// The TCP link: devices from the settings, services to ports, real sockets
// on the loopback, and a cancel flag that stops every wait.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "platform/file_io.h"
#include "platform/transport_tcp.h"
#include "support/test_support.h"

namespace dnv {
namespace {

Settings loopback(std::vector<std::string> peers = {}) {
    Settings s;
    s.peers = std::move(peers);
    s.peer_port = 0;  // listeners take any free port
    s.listen_address = "127.0.0.1";
    return s;
}

// Raises a cancel flag from another thread once the test has started to
// wait; the waits must notice it whatever they are doing.
class LateCancel {
public:
    // The flag is captured by reference, so it must outlive this object; the 150 ms sleep gives
    // the test time to enter its wait before the flag goes up.
    explicit LateCancel(CancelFlag& flag) : thread_([&flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        flag = true;
    }) {}
    // Joining here makes leaving the scope wait until the flag has been raised, and keeps the
    // thread from writing to a flag that is gone; declare the LateCancel after its flag so it is
    // destroyed first.
    ~LateCancel() { thread_.join(); }

private:
    std::thread thread_;
};

// Each row gives the text, whether parse_peer should return 1, and the host and port expected,
// with 0 for no port. Ports run from 1 to 65535, brackets set an IPv6 host apart from its port,
// and an empty host, an empty or non-numeric port, or a space is refused.
TEST(TcpPeers, ParsesHostsAndPorts) {
    const struct {
        const char* text;
        int parsed;
        const char* host;
        int port;
    } cases[] = {
        {"phone.local", 1, "phone.local", 0},
        {"127.0.0.1:7000", 1, "127.0.0.1", 7000},
        {"[::1]:7000", 1, "::1", 7000},
        {"[::1]", 1, "::1", 0},
        {"::1", 1, "::1", 0},  // an IPv6 address without brackets has no port
        {"host:65535", 1, "host", 65535},
        {"host:0", 0, "", 0},
        {"host:65536", 0, "", 0},
        {"host:seven", 0, "", 0},
        {"host:", 0, "", 0},
        {":7000", 0, "", 0},
        {"[::1]7000", 0, "", 0},
        {"[]:7000", 0, "", 0},
        {"", 0, "", 0},
        {"two words", 0, "", 0},
    };
    for (const auto& c : cases) {
        Device d;
        ASSERT_EQ(parse_peer(c.text, d), c.parsed) << c.text;
        // Host and port are checked only for accepted texts; what d holds after a refused text is
        // not checked.
        if (!c.parsed) continue;
        EXPECT_EQ(d.host, c.host) << c.text;
        EXPECT_EQ(d.port, c.port) << c.text;
    }
}

// The same vector is reused across three transports; the failing call at the end must leave it
// empty even though the call before it filled it with two devices.
TEST(TcpPeers, DevicesInRangeAreThePeersSetting) {
    LinkFailure why;
    std::vector<Device> devices;
    TcpTransport none(loopback());
    ASSERT_EQ(none.list_devices(devices, why), 1) << "no peers: a search that finds nothing";
    EXPECT_TRUE(devices.empty());

    TcpTransport two(loopback({"laptop", "127.0.0.1:7000"}));
    ASSERT_EQ(two.list_devices(devices, why), 1);
    ASSERT_EQ(devices.size(), 2u);
    // Labels match the peer texts as given, so a peer written with a port keeps its "host:port"
    // form.
    EXPECT_EQ(devices[0].label(), "laptop");
    EXPECT_EQ(devices[1].label(), "127.0.0.1:7000");

    // One bad peer fails the whole listing, and the failure text names the offending entry, here
    // one whose port is not a number.
    TcpTransport broken(loopback({"laptop", "host:port"}));
    EXPECT_EQ(broken.list_devices(devices, why), 0);
    EXPECT_TRUE(devices.empty());
    EXPECT_NE(why.text.find("host:port"), std::string::npos) << why.text;
}

// query_directory answers the OBEX class and selector attribute with obex_port from the settings,
// or with the device's own port when that is nonzero; any other class and attribute pair gets 0.
TEST(TcpPeers, TheDirectoryAnswersTheObexPort) {
    Settings s = loopback();
    s.obex_port = 650;
    TcpTransport transport(s);
    LinkFailure why;
    int selector = 0;
    ASSERT_EQ(transport.query_directory(Device{"laptop", 0}, OBEX_CLASS, OBEX_SELECTOR_ATTRIBUTE, selector, why), 1);
    EXPECT_EQ(selector, 650);
    ASSERT_EQ(transport.query_directory(Device{"laptop", 7001}, OBEX_CLASS, OBEX_SELECTOR_ATTRIBUTE, selector, why), 1);
    EXPECT_EQ(selector, 7001) << "a device given with a port answers there";
    EXPECT_EQ(transport.query_directory(Device{"laptop", 0}, "IrDA:IrCOMM", "Parameters", selector, why), 0);

    // selector_of_service takes only the exact upper-case prefix "LSAP-SEL" followed by a decimal
    // number from 1 to 65535; selector_service builds that same text back from a number.
    const struct {
        const char* service;
        int ok;
        int selector;
    } names[] = {
        {"LSAP-SEL650", 1, 650}, {"LSAP-SEL1", 1, 1},  {"LSAP-SEL0", 0, 0},      {"LSAP-SEL", 0, 0},
        {"LSAP-SEL65536", 0, 0}, {"LSAP-SEL-4", 0, 0}, {"lsap-sel650", 0, 0},    {"IRDNVServer", 0, 0},
    };
    for (const auto& n : names) {
        int v = 0;
        EXPECT_EQ(selector_of_service(n.service, v), n.ok) << n.service;
        if (n.ok) {
            EXPECT_EQ(v, n.selector) << n.service;
        }
    }
    EXPECT_EQ(selector_service(650), "LSAP-SEL650");
}

// Walks a whole link on loopback: listen, connect, accept, a large transfer one way, a short reply
// the other way, then a close seen from each side.
TEST(TcpLink, ConnectsToTheServiceAndCarriesBytesBothWays) {
    TcpTransport transport(loopback());
    LinkFailure why;
    auto listener = transport.listen(PEER_SERVICE, 2, why);
    ASSERT_TRUE(listener) << why.text;
    // With peer_port 0 the listener reports the port it was given, and the client dials that port.
    ASSERT_GT(listener->port(), 0);

    CancelFlag cancel{false};
    const Device peer{"127.0.0.1", listener->port()};
    auto client = transport.connect(peer, PEER_SERVICE, 2000, &cancel, why);
    ASSERT_TRUE(client) << why.text;
    auto server = listener->accept(&cancel);
    ASSERT_TRUE(server) << listener->failure().text;
    // rfind at position 0 is a prefix test: the peer label is the client's address and a colon,
    // followed by the client's own port.
    EXPECT_EQ(server->peer_label().rfind("127.0.0.1:", 0), 0u) << server->peer_label();

    // A large block: more than one socket buffer, so send must wait for
    // the reader.
    Bytes block(1 << 21);
    // 1 << 21 is 2,097,152 bytes, each k * 7 cut to a byte, so a lost or reordered piece shows up
    // as a mismatch.
    for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<std::uint8_t>(k * 7);
    // The send runs on its own thread because it returns 1 only after the whole block is written,
    // and that needs the loop below to drain the socket.
    std::thread writer([&] { EXPECT_EQ(client->send(block.data(), block.size()), 1) << client->failure().text; });
    Bytes got;
    std::uint8_t buf[4096];
    // receive may return fewer bytes than asked for, so the loop gathers pieces of up to 4096
    // bytes until all of the block has arrived.
    while (got.size() < block.size()) {
        const long n = server->receive(buf, sizeof buf);
        ASSERT_GT(n, 0) << server->failure().text;
        got.insert(got.end(), buf, buf + n);
    }
    writer.join();
    EXPECT_EQ(got, block);

    const std::uint8_t answer[] = {0xA0, 0x00, 0x03};
    ASSERT_EQ(server->send(answer, 3), 1);
    std::uint8_t two[2];
    // Three bytes sent and two asked for: the first receive gives 2 and the next gives the
    // remaining 1, so receive returns what is ready instead of waiting to fill the buffer.
    ASSERT_EQ(client->receive(two, 2), 2) << "never more than asked for";
    ASSERT_EQ(client->receive(two, 2), 1);

    server->close();
    // A receive of 0 marks an orderly close by the peer and leaves the failure as CLOSED.
    EXPECT_EQ(client->receive(two, 2), 0) << "the other side closed";
    EXPECT_EQ(client->failure().error, LinkError::CLOSED);
    // Sends into a closed link fail once the other side has reset it.
    int sent = 1;
    // The first sends after the peer's close can still land in the local buffer, so up to 100
    // sends of 4096 bytes are tried until one fails.
    for (int k = 0; k < 100 && sent; ++k) sent = client->send(block.data(), 4096);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(client->failure().error, LinkError::CLOSED) << client->failure().text;
    client->close();
    EXPECT_EQ(client->send(answer, 3), 0) << "a closed stream sends nothing";
    // After the local close, receive reports -1 rather than the 0 seen after the peer's close.
    EXPECT_EQ(client->receive(two, 2), -1);
}

// Each failure carries the step that failed, an errno code and a text; these are checked for a
// port already bound, a refused connect, a service name that is not a selector, and a host that
// does not resolve.
TEST(TcpLink, ReportsWhatFailed) {
    TcpTransport transport(loopback());
    LinkFailure why;
    auto listener = transport.listen(PEER_SERVICE, 2, why);
    ASSERT_TRUE(listener) << why.text;
    const int port = listener->port();

    Settings same = loopback();
    same.peer_port = port;
    // A second transport asked for the same port fails at bind with EADDRINUSE while the first
    // listener is still open.
    auto twice = TcpTransport(same).listen(PEER_SERVICE, 2, why);
    EXPECT_FALSE(twice);
    EXPECT_EQ(why.step, "bind");
    EXPECT_EQ(why.code, EADDRINUSE);

    // Destroying the listener frees the port, so a connect there is refused with ECONNREFUSED, and
    // the text names the address and port dialled.
    listener.reset();  // nobody listens there any more
    CancelFlag cancel{false};
    EXPECT_FALSE(transport.connect(Device{"127.0.0.1", port}, PEER_SERVICE, 2000, &cancel, why));
    EXPECT_EQ(why.error, LinkError::FAILED);
    EXPECT_EQ(why.code, ECONNREFUSED);
    EXPECT_NE(why.text.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << why.text;

    // "OBEX" and "LSAP-SELx" are not selector names, so both fail at the "service" step; a name
    // under .invalid never resolves, so that connect fails at "resolve".
    EXPECT_FALSE(transport.connect(Device{"127.0.0.1", 0}, "OBEX", 2000, &cancel, why));
    EXPECT_EQ(why.step, "service");
    EXPECT_FALSE(transport.listen("LSAP-SELx", 2, why));
    EXPECT_EQ(why.step, "service");
    EXPECT_FALSE(transport.connect(Device{"no-such-host.invalid", 0}, "LSAP-SEL650", 2000, &cancel, why));
    EXPECT_EQ(why.step, "resolve");
}

// Each way a listen is refused is told apart, on real sockets: a port
// another listener holds, a port below 1024 for a program without the right
// to it, an address that is not this machine's, a name that is no host's.
TEST(TcpLink, AListenThatIsRefusedSaysWhatStoodInTheWay) {
    // The holder keeps one port bound for the whole test, which is the port the "taken" case asks
    // for.
    TcpTransport holder_transport(loopback());
    LinkFailure why;
    auto holder = holder_transport.listen(PEER_SERVICE, 2, why);
    ASSERT_TRUE(holder) << why.text;
    const int taken = holder->port();

    struct Case {
        const char* what;
        std::string address;
        int port;
        ListenRefusal refusal;
        std::string step;
        std::string says;  // part of the failure's text
    };
    // For each case the listen address and port are set, then the test checks whether a listener
    // came back, how listen_refusal sorts the failure, which step failed, and a piece of the
    // failure's text.
    const Case cases[] = {
        {"free", "127.0.0.1", 0, ListenRefusal::NONE, "", ""},
        {"taken", "127.0.0.1", taken, ListenRefusal::PORT_IN_USE, "bind",
         "cannot listen on 127.0.0.1:" + std::to_string(taken) + ": "},
        // 192.0.2.1 is kept for documentation: no machine has it.
        {"not here", "192.0.2.1", 0, ListenRefusal::ADDRESS_NOT_HERE, "bind", "cannot listen on 192.0.2.1:0: "},
        {"no such host", "no-such-host.invalid", 0, ListenRefusal::ADDRESS_UNKNOWN, "resolve", "no-such-host.invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = loopback();
        s.listen_address = c.address;
        s.peer_port = c.port;
        LinkFailure failure;
        auto listener = TcpTransport(s).listen(PEER_SERVICE, 2, failure);
        EXPECT_EQ(listener != nullptr, c.refusal == ListenRefusal::NONE) << failure.text;
        EXPECT_EQ(listen_refusal(failure), c.refusal) << failure.text;
        EXPECT_EQ(failure.step, c.step);
        EXPECT_NE(failure.text.find(c.says), std::string::npos) << failure.text;
    }

    // A port below 1024 is the administrator's: a program without the right
    // is refused it (as root the test looks from an unprivileged child),
    // unless this machine gives such ports to everyone.
    int first_free_port = 1024;
    // If the file is absent or unreadable, first_free_port stays 1024; the check below runs only
    // when port 650 is under the machine's first unprivileged port.
    std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> first_free_port;
    // The refusal kind is cast to int so it can be handed back from the child; the listener itself
    // is thrown away.
    const int refusal = test::in_unprivileged_child([] {
        Settings s = loopback();
        s.peer_port = 650;
        LinkFailure failure;
        auto listener = TcpTransport(s).listen(PEER_SERVICE, 2, failure);
        return static_cast<int>(listen_refusal(failure));
    });
    if (first_free_port > 650) {
        EXPECT_EQ(refusal, static_cast<int>(ListenRefusal::PORT_NOT_ALLOWED));
    }

    // Failures of other steps are not a listen's refusal of an address.
    for (const char* step : {"socket", "accept", "service"}) {
        LinkFailure other;
        other.error = LinkError::FAILED;
        other.step = step;
        other.code = EADDRINUSE;
        EXPECT_EQ(listen_refusal(other), ListenRefusal::OTHER) << step;
    }
}

// Each block raises its own flag 150 ms into a wait that would otherwise last long or forever, and
// expects the wait to end with CANCELLED.
TEST(TcpLink, ACancelStopsEveryWait) {
    TcpTransport transport(loopback());
    LinkFailure why;
    // A backlog of 0 keeps the pending-connection queue short, so the connects in the last block
    // soon go unanswered.
    auto listener = transport.listen(PEER_SERVICE, 0, why);
    ASSERT_TRUE(listener) << why.text;
    const Device peer{"127.0.0.1", listener->port()};

    {  // accept with nobody coming
        CancelFlag cancel{false};
        LateCancel late(cancel);
        EXPECT_FALSE(listener->accept(&cancel));
        EXPECT_EQ(listener->failure().error, LinkError::CANCELLED);
    }
    CancelFlag never{false};
    // never stays false, so this connect and accept cannot be cancelled.
    auto client = transport.connect(peer, PEER_SERVICE, 2000, &never, why);
    ASSERT_TRUE(client) << why.text;
    auto server = listener->accept(&never);
    ASSERT_TRUE(server);
    {  // a receive with nothing coming
        CancelFlag cancel{false};
        // set_cancel points the stream's later waits at this block's flag, so the receive below
        // watches it.
        client->set_cancel(&cancel);
        LateCancel late(cancel);
        std::uint8_t b[4];
        EXPECT_EQ(client->receive(b, sizeof b), -1);
        EXPECT_EQ(client->failure().error, LinkError::CANCELLED);
    }
    {  // a send into a full link nobody reads
        CancelFlag cancel{false};
        client->set_cancel(&cancel);
        LateCancel late(cancel);
        // 64 << 20 is 64 MiB, far more than the socket buffers hold while the server never reads,
        // so the send blocks until the flag is raised and then returns 0.
        const Bytes lots(64 << 20);
        EXPECT_EQ(client->send(lots.data(), lots.size()), 0);
        EXPECT_EQ(client->failure().error, LinkError::CANCELLED);
    }
    {  // a connect that the peer's full queue leaves unanswered
        std::vector<std::unique_ptr<Stream>> queued;
        // Extra connects with a 300 ms limit are made until one times out, which shows the
        // listener's queue is full; at most eight are tried, and the queued streams are kept open
        // so the queue stays full.
        for (int k = 0; k < 8; ++k) {
            auto extra = transport.connect(peer, PEER_SERVICE, 300, &never, why);
            if (!extra) break;
            queued.push_back(std::move(extra));
        }
        ASSERT_EQ(why.error, LinkError::TIMED_OUT) << "the queue never filled: " << why.text;
        CancelFlag cancel{false};
        LateCancel late(cancel);
        // With a 60 s limit, only the cancel can end this connect within the test's time.
        EXPECT_FALSE(transport.connect(peer, PEER_SERVICE, 60000, &cancel, why));
        EXPECT_EQ(why.error, LinkError::CANCELLED) << why.text;
    }
}

TEST(TcpLink, AReceiveGivesUpAfterItsTimeLimit) {
    TcpTransport transport(loopback());
    LinkFailure why;
    auto listener = transport.listen(PEER_SERVICE, 2, why);
    ASSERT_TRUE(listener) << why.text;
    auto client = transport.connect(Device{"127.0.0.1", listener->port()}, PEER_SERVICE, 2000, nullptr, why);
    ASSERT_TRUE(client) << why.text;
    auto server = listener->accept(nullptr);
    ASSERT_TRUE(server);
    // Each receive now waits at most 100 ms; the server never sends, so the receive returns -1
    // with TIMED_OUT.
    client->set_timeout(100);
    std::uint8_t b[4];
    EXPECT_EQ(client->receive(b, sizeof b), -1);
    EXPECT_EQ(client->failure().error, LinkError::TIMED_OUT);
}

}  // namespace
}  // namespace dnv
