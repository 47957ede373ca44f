// The receive server and its transfers over real loopback sockets: files
// of every shape from the program's own sender, the person's answer,
// senders it refuses, streams that break or lie, senders that are silent
// or slow while others beam, the limit of the master file, a cancel, and
// the server's start and stop.
#include "ir/beam_receive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "ir/beam_payload.h"
#include "ir/beam_send.h"
#include "ir/obex_packet.h"
#include "ir/receive_state.h"
#include "log/log_entry.h"
#include "platform/data_dir.h"
#include "platform/transport_tcp.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/record_file.h"
#include "support/store_fixtures.h"
#include "support/beam_timing.h"
#include "support/test_support.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

using Statuses = std::vector<std::string>;

BeamTiming quick() { return test::quick_beam_timing(); }

Bytes item_bytes(const std::string& name, const std::string& notes = "", int due_day = NO_DAY) {
    ItemRecord it;
    it.name = name;
    it.drug_notes = notes;
    it.next_due_day = due_day;
    it.next_due_time = 0.5;
    RecordBuilder b;
    b.bytes = record_bytes(ITEM_FIELDS, it);
    return b.bytes;
}

Bytes record_file_of(const std::vector<Bytes>& records) {
    std::vector<test::Block> blocks;
    for (const Bytes& r : records) blocks.push_back({std::string(r.begin(), r.end())});
    return test::container(blocks);
}

// `count` items in a record file of exactly `size` bytes (0: as they come),
// the last item's notes making up the difference.
std::vector<Bytes> items_for_size(int count, size_t size) {
    std::vector<Bytes> items;
    for (int k = 1; k <= count; ++k) items.push_back(item_bytes("Item " + std::to_string(k)));
    const size_t natural = record_file_of(items).size();
    if (size > natural) items.back() = item_bytes("Item " + std::to_string(count), std::string(size - natural, 'n'));
    return items;
}

// One run of the receive server for one connection, on a free loopback
// port, with what it reported.
class BeamReceiveTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        outbox_ = test::make_temp_dir();
    }
    void TearDown() override {
        stop = true;
        if (server_.joinable()) server_.join();
        test::remove_tree(outbox_);
        test::DataDirTest::TearDown();
    }

    // Starts the server and waits until it listens; its port, or -1.
    int start_server(int port = 0) {
        stop = false;  // raised by the last server's one connection
        Settings s;
        s.peer_port = port;
        server_transport_ = std::make_unique<TcpTransport>(s);
        listening_ = std::promise<int>();
        std::future<int> listening = listening_.get_future();
        server_ = std::thread([this] {
            ReceiveServerHooks hooks;
            hooks.listening = [this](int p) { listening_.set_value(p); };
            hooks.error = [this](const std::string& caption, const std::string& text) {
                errors.push_back(caption + ": " + text);
                listening_.set_value(-1);
            };
            hooks.serve = [this](IncomingTransfer& transfer) {
                ReceiveReport report;
                report.status = [this](const std::string& st) {
                    const std::lock_guard<std::mutex> hold(mutex_);
                    statuses.push_back(st);
                };
                report.replace_log = [this] {
                    const std::lock_guard<std::mutex> hold(mutex_);
                    ++questions;
                    return yes;
                };
                if (ask_items) {
                    report.add_items = [this](const ReceivedOffer& offer) {
                        // A person who takes a while.
                        std::this_thread::sleep_for(std::chrono::milliseconds(answer_after_ms));
                        const std::lock_guard<std::mutex> hold(mutex_);
                        ++questions;
                        offers.push_back(offer);
                        return yes;
                    };
                }
                const TransferOutcome got = transfer.finish(report, cancel);
                const std::lock_guard<std::mutex> hold(mutex_);
                outcome = got;
                outcomes.push_back(got);
            };
            hooks.turned_away = [this](IncomingTransfer&, const TransferOutcome& ending) {
                const std::lock_guard<std::mutex> hold(mutex_);
                outcome = ending;
                turned_away.push_back(ending);
            };
            server_result = receive_server(*server_transport_, hooks, stop, once, timing);
        });
        port_ = listening.get();
        return port_;
    }

    void finish() { server_.join(); }

    // Beams a file from the outbox to the server as the program's sender.
    BeamOutcome beam(const std::string& name, const Bytes& bytes, bool peer = true) {
        const std::string file = outbox_ + "/" + name;
        test::write_bytes(file, bytes);
        return send(file, peer);
    }

    BeamOutcome send(const std::string& file, bool peer = true) {
        Settings s;
        s.peers = {"127.0.0.1:" + std::to_string(port_)};
        TcpTransport transport(s);
        std::atomic<bool> never{false};
        BeamReport report;
        report.status = [this](const std::string& st) {
            const std::lock_guard<std::mutex> hold(mutex_);
            sender_statuses.push_back(st);
        };
        return peer ? beam_to_peer(transport, file, report, never, sender_timing)
                    : beam_to_obex(transport, file, report, never, sender_timing);
    }

    // A stream of our own to the server, for senders that misbehave.
    std::unique_ptr<Stream> connect_raw() {
        Settings s;
        TcpTransport transport(s);
        LinkFailure why;
        Device device;
        device.host = "127.0.0.1";
        device.port = port_;
        auto stream = transport.connect(device, PEER_SERVICE, 2000, nullptr, why);
        EXPECT_TRUE(stream) << why.text;
        if (stream) stream->set_timeout(10000);
        return stream;
    }

    // Every byte the server sends until it closes the stream.
    static Bytes drain(Stream& stream) {
        Bytes all;
        std::uint8_t chunk[256];
        for (long n; (n = stream.receive(chunk, sizeof chunk)) > 0;) all.insert(all.end(), chunk, chunk + n);
        return all;
    }

    bool temp_files_left() {
        for (const std::string& name : test::list_dir(dir()))
            if (name.rfind(RECEIVED_TEMP_PREFIX, 0) == 0) return true;
        return false;
    }

    std::vector<Bytes> master_records() {
        std::vector<Bytes> out;
        auto f = record_file_open(path(MASTER_FILE), OPEN_READ);
        for (int n = 1; f && n <= record_file_count(*f); ++n) out.push_back(record_file_read(*f, n));
        return out;
    }

    // A local master file of `count` items, written in one go.
    void local_items(int count) {
        std::remove(path(MASTER_FILE).c_str());
        ASSERT_EQ(master_append_records(std::vector<Bytes>(static_cast<size_t>(count), item_bytes("Local"))), 1);
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> cancel{false};
    bool once = true;
    bool yes = true;
    bool ask_items = true;  // false: no one to ask about items
    int answer_after_ms = 0;
    BeamTiming sender_timing = quick();
    ReceiveTiming timing;
    int questions = 0;
    int server_result = -1;
    Statuses statuses;
    Statuses sender_statuses;
    std::vector<std::string> errors;
    std::vector<ReceivedOffer> offers;
    TransferOutcome outcome;  // the last connection's
    std::vector<TransferOutcome> outcomes;     // of the transfers served
    std::vector<TransferOutcome> turned_away;  // of the connections that began none

private:
    std::mutex mutex_;
    std::string outbox_;
    std::unique_ptr<TcpTransport> server_transport_;
    std::promise<int> listening_;
    std::thread server_;
    int port_ = 0;
};

// Master files of every shape the sender makes: smaller than a body, one
// whole body and no final PUT, two whole bodies, and three packets with
// the count reaching the size with the final PUT's last byte. Each is
// merged whole, in order.
TEST_F(BeamReceiveTest, MasterFilesOfEveryShapeAreMergedWhole) {
    const struct {
        const char* what;
        int count;
        size_t size;
    } cases[] = {
        {"within one body", 3, 0},
        {"exactly one body", 4, OBEX_BODY_SIZE},
        {"exactly two bodies", 6, 2 * OBEX_BODY_SIZE},
        {"beyond two bodies", 12, 2 * OBEX_BODY_SIZE + 500},
    };
    for (const auto& c : cases) {
        std::remove(path(MASTER_FILE).c_str());
        statuses.clear();
        const std::vector<Bytes> items = items_for_size(c.count, c.size);
        const Bytes file = record_file_of(items);
        if (c.size) {
            ASSERT_EQ(file.size(), c.size) << c.what;
        }
        ASSERT_GT(start_server(), 0);
        EXPECT_EQ(beam(MASTER_FILE, file).result, BeamResult::DONE) << c.what;
        finish();
        EXPECT_EQ(server_result, 1);
        EXPECT_EQ(outcome.result, TransferResult::RECEIVED) << c.what << ": " << outcome.reason;
        EXPECT_EQ(outcome.outcome, ReceiveOutcome::MASTER_MERGED) << c.what;
        EXPECT_EQ(outcome.added, c.count) << c.what;
        EXPECT_EQ(statuses, (Statuses{"Receivng...", "Updating...", "Meds && ToDos Received"})) << c.what;
        ASSERT_FALSE(offers.empty()) << c.what;
        EXPECT_EQ(offers.back().names.size(), static_cast<size_t>(c.count)) << c.what << ": asked once it came whole";
        std::vector<Bytes> expected = items;
        for (Bytes& r : expected) r.push_back(0x1A);
        EXPECT_EQ(master_records(), expected) << c.what;
        EXPECT_FALSE(temp_files_left()) << c.what;
    }
}

// "Beam" on an item: the record arrives as "record.txt" and becomes the
// master file's last record, and the next alarm is handed off to it.
TEST_F(BeamReceiveTest, ABeamedItemIsAddedAsTheLastRecord) {
    ASSERT_GT(master_append(ItemRecord{}), 0);
    const Bytes record = item_bytes("Inhaler", "", 46083);
    ASSERT_GT(start_server(), 0);
    BeamOutcome sent;
    ASSERT_EQ(send_item_record(record, [&](const std::string& p) {
        sent = send(p);
        return sent.result == BeamResult::DONE;
    }), 1);
    finish();
    EXPECT_EQ(sent.result, BeamResult::DONE) << sent.reason;
    EXPECT_EQ(statuses, (Statuses{"Receivng...", "Updating...", "Reccord Received"}));
    Bytes stored = record;
    stored.push_back(0x1A);
    const std::vector<Bytes> records = master_records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], stored);
    int due = 0;
    EXPECT_EQ(access_file_read(path(ACCESS_FILE), due), 1);
    EXPECT_EQ(due, 2);
}

// A beamed log replaces the local one only when the question is answered
// "Yes", and the sender learns of a "No"; the progress screen shows no
// status of its own for it.
TEST_F(BeamReceiveTest, ABeamedLogReplacesTheLocalOneOnYes) {
    LogEntry e;
    e.name = "Theirs";
    const Bytes theirs = record_file_of({record_bytes(LOG_FIELDS, e)});
    e.name = "Mine";
    const Bytes mine = record_file_of({record_bytes(LOG_FIELDS, e)});
    for (const bool answer : {false, true}) {
        test::write_bytes(path(LOG_FILE), mine);
        statuses.clear();
        questions = 0;
        yes = answer;
        ASSERT_GT(start_server(), 0);
        EXPECT_EQ(beam(LOG_FILE, theirs).result, answer ? BeamResult::DONE : BeamResult::REFUSED);
        finish();
        EXPECT_EQ(sender_statuses.back(), answer ? BEAM_DONE : BEAM_REFUSED);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(outcome.outcome, answer ? ReceiveOutcome::LOG_REPLACED : ReceiveOutcome::LOG_KEPT);
        EXPECT_EQ(statuses, Statuses{"Receivng..."});
        EXPECT_EQ(test::read_bytes(path(LOG_FILE)), answer ? theirs : mine);
    }
}

// Senders that are turned away store nothing and leave no file behind;
// one that never begins a transfer of a name this side takes reports no
// status (no progress screen opens for it).
TEST_F(BeamReceiveTest, RefusedSendersStoreNothing) {
    const Bytes master = record_file_of({item_bytes("Aspirin")});
    const struct {
        const char* what;
        const char* name;
        Bytes bytes;
        bool peer;
        BeamResult sender;
        Statuses statuses;
    } cases[] = {
        {"a plain OBEX push", MASTER_FILE, master, false, BeamResult::FAILED, {}},
        {"an unknown name", "notes.txt", master, true, BeamResult::REFUSED, {}},
        {"a master file that is none", MASTER_FILE, Bytes(300, 'x'), true, BeamResult::FAILED,
         {"Receivng...", "Failed"}},
    };
    for (const auto& c : cases) {
        statuses.clear();
        questions = 0;
        ASSERT_GT(start_server(), 0);
        EXPECT_EQ(beam(c.name, c.bytes, c.peer).result, c.sender) << c.what;
        finish();
        EXPECT_EQ(outcome.result, TransferResult::FAILED) << c.what;
        EXPECT_EQ(statuses, c.statuses) << c.what;
        EXPECT_EQ(questions, 0) << c.what;
        EXPECT_FALSE(file_exists(path(MASTER_FILE))) << c.what;
        EXPECT_FALSE(temp_files_left()) << c.what;
    }
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Streams that break off or do not keep to the packets' framing: nothing
// is merged and no temporary file stays. Several packets in one send are
// still taken one by one, by their own lengths.
TEST_F(BeamReceiveTest, PacketsAreFramedByTheirOwnLengths) {
    const Bytes file = record_file_of({item_bytes("Aspirin"), item_bytes("Walk")});
    const std::string size = std::to_string(file.size());
    const Bytes connect = obex_connect_request(PEER_MARKER);
    const Bytes name = obex_put_name("DNVMst.pdb@" + size);
    const Bytes half = obex_put_body(file.data(), file.size() / 2, false);
    const Bytes rest = obex_put_body(file.data() + file.size() / 2, file.size() - file.size() / 2, true);
    const Bytes disconnect = obex_disconnect_request();
    // A whole file in one packet larger than the receiver announced it takes.
    const Bytes big = record_file_of(items_for_size(3, 15000));
    const Bytes oversize = join({obex_put_name("DNVMst.pdb@15000"), obex_put_body(big.data(), big.size(), true)});
    Bytes name_overrun = name;
    name_overrun[4] = 0x7F;  // the Name header claims more than its packet holds

    // `cut`: the sender reads that many bytes of answers, then breaks the
    // link; 0: it reads every answer until the receiver closes.
    const struct {
        const char* what;
        Bytes stream;
        size_t cut;
        TransferResult result;
        int last_answer;  // the code of the last answer, -1: none to check
    } cases[] = {
        {"the whole exchange in one send", join({connect, name, half, rest, disconnect}), 0, TransferResult::RECEIVED,
         OBEX_SUCCESS},
        {"cut after half the file", join({connect, name, half}), 13, TransferResult::FAILED, -1},
        {"nothing after CONNECT", connect, 7, TransferResult::FAILED, -1},
        {"disconnected before the rest", join({connect, name, half, disconnect}), 0, TransferResult::FAILED,
         OBEX_SUCCESS},
        {"more bytes than announced", join({connect, obex_put_name("DNVMst.pdb@10"), half}), 0,
         TransferResult::FAILED, OBEX_FORBIDDEN},
        {"a packet of length 2", join({connect, Bytes{0x02, 0x00, 0x02}}), 0, TransferResult::FAILED, PEER_MARKER},
        {"a packet beyond 10246 bytes", join({connect, oversize, disconnect}), 0, TransferResult::FAILED,
         OBEX_CONTINUE},
        {"a header beyond its packet", join({connect, name_overrun}), 0, TransferResult::FAILED, OBEX_BAD_REQUEST},
        {"a body before any name", join({connect, rest, disconnect}), 0, TransferResult::FAILED, OBEX_FORBIDDEN},
        {"an unknown request", join({connect, name, Bytes{0x83, 0x00, 0x03}}), 0, TransferResult::FAILED,
         OBEX_BAD_REQUEST},
        {"no CONNECT first", join({name, half}), 0, TransferResult::FAILED, -1},
    };
    const Bytes all_answers = join({obex_connect_answer(PEER_MARKER, RECEIVE_MAX_PACKET), obex_answer(OBEX_CONTINUE),
                                    obex_answer(OBEX_CONTINUE), obex_answer(OBEX_SUCCESS), obex_answer(OBEX_SUCCESS)});
    for (const auto& c : cases) {
        std::remove(path(MASTER_FILE).c_str());
        ASSERT_GT(start_server(), 0);
        auto stream = connect_raw();
        ASSERT_TRUE(stream);
        // The send may meet a receiver that has already given up.
        const int sent = stream->send(c.stream.data(), c.stream.size());
        Bytes answers;
        if (c.cut) {
            answers.resize(c.cut);
            for (size_t got = 0; got < c.cut;) {
                const long n = stream->receive(answers.data() + got, c.cut - got);
                ASSERT_GT(n, 0) << c.what;
                got += static_cast<size_t>(n);
            }
        } else {
            answers = drain(*stream);
        }
        stream->close();
        finish();
        EXPECT_EQ(outcome.result, c.result) << c.what << ": " << outcome.reason;
        if (c.result == TransferResult::RECEIVED) {
            EXPECT_EQ(sent, 1);
            EXPECT_EQ(test::hex(answers), test::hex(all_answers));
        }
        if (c.last_answer >= 0) {
            ASSERT_GE(answers.size(), 3u) << c.what;
            // A bare answer is three bytes; the answer to CONNECT ends in
            // its flags and packet size.
            const size_t at = answers.size() == 7 ? 4 : answers.size() - 3;
            EXPECT_EQ(answers[at], c.last_answer) << c.what << ": " << test::hex(answers);
        } else if (!c.cut) {
            EXPECT_EQ(answers, Bytes{}) << c.what << ": not answered";
        }
        EXPECT_EQ(master_records().size(), c.result == TransferResult::RECEIVED ? 2u : 0u) << c.what;
        EXPECT_FALSE(temp_files_left()) << c.what;
    }
}

// Raising the cancel flag stops a transfer under way: the received part is
// deleted, nothing is reported after it, and the sender sees the link close.
TEST_F(BeamReceiveTest, ACancelStopsATransferUnderWay) {
    const Bytes file = record_file_of({item_bytes("Aspirin")});
    ASSERT_GT(start_server(), 0);
    auto stream = connect_raw();
    ASSERT_TRUE(stream);
    const Bytes start = join({obex_connect_request(PEER_MARKER),
                              obex_put_name("DNVMst.pdb@" + std::to_string(file.size())),
                              obex_put_body(file.data(), 20, false)});
    ASSERT_EQ(stream->send(start.data(), start.size()), 1);
    Bytes answers(7 + 3 + 3);
    for (size_t got = 0; got < answers.size();) {
        const long n = stream->receive(answers.data() + got, answers.size() - got);
        ASSERT_GT(n, 0) << "the first packets are answered";
        got += static_cast<size_t>(n);
    }
    EXPECT_FALSE(temp_files_left()) << "what comes is not kept in the folder";
    cancel = true;
    EXPECT_EQ(drain(*stream), Bytes{}) << "the receiver closes the link";
    finish();
    EXPECT_EQ(outcome.result, TransferResult::CANCELLED);
    EXPECT_EQ(statuses, Statuses{"Receivng..."});
    EXPECT_FALSE(temp_files_left());
    EXPECT_FALSE(file_exists(path(MASTER_FILE)));
}

// The server serves connection after connection until it is stopped; one
// that cannot listen says why in the words of its failure box.
TEST_F(BeamReceiveTest, TheServerRunsUntilStoppedAndSaysWhyItCannotStart) {
    once = false;
    const int port = start_server();
    ASSERT_GT(port, 0);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(beam(MASTER_FILE, record_file_of({item_bytes("Aspirin")})).result, BeamResult::DONE);

    // A second server on the same port cannot bind it.
    Settings s;
    s.peer_port = port;
    TcpTransport second(s);
    std::vector<std::string> boxes;
    std::vector<LinkFailure> failures;
    ReceiveServerHooks hooks;
    hooks.error = [&](const std::string& caption, const std::string& text) { boxes.push_back(caption + ": " + text); };
    hooks.failed = [&](const LinkFailure& failure, bool listening) {
        EXPECT_FALSE(listening) << "it never listened";
        failures.push_back(failure);
    };
    std::atomic<bool> never{false};
    EXPECT_EQ(receive_server(second, hooks, never), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Error: bind failed. Error: ", 0), 0u) << boxes[0];
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(listen_refusal(failures[0]), ListenRefusal::PORT_IN_USE) << failures[0].text;
    EXPECT_EQ(receive_off_text(failures[0], {port, "127.0.0.1", SETTINGS_FILE}),
              "Receiving is off: port " + std::to_string(port) +
                  " is in use, likely by another Dosanova. Set a free peer_port in Dosanova.ini.");

    stop = true;
    finish();
    EXPECT_EQ(server_result, 1);
    EXPECT_EQ(master_records().size(), 2u) << "both transfers were merged";
}

// ---- The person's answer ----

// Beamed items are added only once the person has said "Yes" to them: the
// question comes once the whole file has come, with what it holds and
// whom it came from; a "No", or no one to ask, adds nothing and the sender
// is told it was refused.
TEST_F(BeamReceiveTest, ItemsAreAddedOnlyWithTheirYes) {
    std::vector<Bytes> items = {item_bytes("Aspirin 81mg"), item_bytes("Walk 20 min")};
    {
        ItemRecord walk;
        walk.name = "Walk 20 min";
        walk.is_medication = 0;
        items[1] = record_bytes(ITEM_FIELDS, walk);
    }
    const Bytes file = record_file_of(items);
    const struct {
        const char* what;
        bool ask;
        bool yes;
        BeamResult sender;
        ReceiveOutcome outcome;
        Statuses statuses;
    } cases[] = {
        {"yes", true, true, BeamResult::DONE, ReceiveOutcome::MASTER_MERGED,
         {"Receivng...", "Updating...", "Meds && ToDos Received"}},
        {"no", true, false, BeamResult::REFUSED, ReceiveOutcome::ITEMS_DECLINED, {"Receivng..."}},
        {"no one to ask", false, true, BeamResult::REFUSED, ReceiveOutcome::ITEMS_DECLINED, {"Receivng..."}},
    };
    for (const auto& c : cases) {
        std::remove(path(MASTER_FILE).c_str());
        statuses.clear();
        sender_statuses.clear();
        offers.clear();
        ask_items = c.ask;
        yes = c.yes;
        ASSERT_GT(start_server(), 0);
        EXPECT_EQ(beam(MASTER_FILE, file).result, c.sender) << c.what;
        finish();
        EXPECT_EQ(outcome.result, TransferResult::RECEIVED) << c.what << ": " << outcome.reason;
        EXPECT_EQ(outcome.outcome, c.outcome) << c.what;
        EXPECT_EQ(statuses, c.statuses) << c.what;
        EXPECT_EQ(sender_statuses.back(), c.sender == BeamResult::DONE ? BEAM_DONE : BEAM_REFUSED) << c.what;
        EXPECT_EQ(master_records().size(), c.sender == BeamResult::DONE ? 2u : 0u) << c.what;
        EXPECT_FALSE(temp_files_left()) << c.what;
        if (c.ask) {
            ASSERT_EQ(offers.size(), 1u) << c.what;
            EXPECT_EQ(offers[0].from, "127.0.0.1");
            EXPECT_EQ(offers[0].medications, 1);
            EXPECT_EQ(offers[0].todos, 1);
            EXPECT_EQ(offers[0].names, (std::vector<std::string>{"Aspirin 81mg", "Walk 20 min"}));
        }
    }
}

// The sender waits for the answer that follows the person's as long as a
// person may take, far longer than for any other answer: one who answers
// after the sender's usual wait still gets the file.
TEST_F(BeamReceiveTest, TheSenderWaitsForThePersonsAnswer) {
    sender_timing.answer_timeout = 1000;
    answer_after_ms = 2500;
    ASSERT_GT(start_server(), 0);
    const BeamOutcome sent = beam(MASTER_FILE, record_file_of({item_bytes("Aspirin")}));
    finish();
    EXPECT_EQ(sent.result, BeamResult::DONE) << sent.reason;
    EXPECT_EQ(outcome.outcome, ReceiveOutcome::MASTER_MERGED) << outcome.reason;
    EXPECT_EQ(master_records().size(), 1u);
}

// A transfer that would take the master file past RECEIVED_ITEMS_LIMIT
// items adds nothing and asks nothing; the person sees why in the status,
// and the sender in its own.
TEST_F(BeamReceiveTest, AMergePastTheLimitIsRefusedAndBothSidesSaySo) {
    const struct {
        const char* what;
        int beamed;
        BeamResult sender;
        std::string sender_status;
        Statuses statuses;
    } cases[] = {
        {"up to the limit", 1, BeamResult::DONE, BEAM_DONE, {"Receivng...", "Updating...", "Meds && ToDos Received"}},
        {"one past it", 2, BeamResult::REFUSED, BEAM_TOO_MANY, {"Receivng...", "Over 10000 items: none added"}},
    };
    for (const auto& c : cases) {
        local_items(RECEIVED_ITEMS_LIMIT - 1);
        const Bytes before = test::read_bytes(path(MASTER_FILE));
        statuses.clear();
        sender_statuses.clear();
        questions = 0;
        ASSERT_GT(start_server(), 0);
        EXPECT_EQ(beam(MASTER_FILE, record_file_of(items_for_size(c.beamed, 0))).result, c.sender) << c.what;
        finish();
        EXPECT_EQ(statuses, c.statuses) << c.what;
        EXPECT_EQ(sender_statuses.back(), c.sender_status) << c.what;
        if (c.sender == BeamResult::DONE) {
            EXPECT_EQ(master_count(), RECEIVED_ITEMS_LIMIT) << c.what;
        } else {
            EXPECT_EQ(outcome.outcome, ReceiveOutcome::TOO_MANY) << c.what;
            EXPECT_EQ(questions, 0) << c.what;
            EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), before) << c.what;
        }
    }
}

// ---- Senders that hold the receiver ----

// Waits at most `limit_ms` for the receiver to close the link: true when
// it did.
bool closed_within(Stream& stream, int limit_ms) {
    stream.set_timeout(limit_ms);
    std::uint8_t chunk[64];
    for (;;) {
        const long n = stream.receive(chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) return stream.failure().error != LinkError::TIMED_OUT;
    }
}

// Sends the bytes one at a time, `pause_ms` apart: true when the receiver
// closed the link before all of them were sent.
bool trickle(Stream& stream, const Bytes& bytes, int pause_ms) {
    std::uint8_t chunk[64];
    for (const std::uint8_t byte : bytes) {
        if (stream.send(&byte, 1) != 1) return true;
        // The pause, in which the receiver may answer or close the link.
        stream.set_timeout(pause_ms);
        const long n = stream.receive(chunk, sizeof chunk);
        if (n == 0 || (n < 0 && stream.failure().error != LinkError::TIMED_OUT)) return true;
    }
    return false;
}

// Three connections that send nothing hold up no sender: the program's
// sender beams its file while they stay connected (the idle limit is the
// program's own, far longer than the transfer), and a stop ends them.
TEST_F(BeamReceiveTest, ASenderGetsThroughWhileSilentPeersAreConnected) {
    once = false;
    ASSERT_GT(start_server(), 0);
    std::vector<std::unique_ptr<Stream>> silent;
    for (int k = 0; k < 3; ++k) {
        silent.push_back(connect_raw());
        ASSERT_TRUE(silent.back());
    }
    const BeamOutcome sent = beam(MASTER_FILE, record_file_of({item_bytes("Aspirin")}));
    EXPECT_EQ(sent.result, BeamResult::DONE) << sent.reason;
    EXPECT_EQ(master_records().size(), 1u);

    stop = true;
    finish();
    EXPECT_EQ(server_result, 1);
    ASSERT_EQ(turned_away.size(), 3u);
    for (const TransferOutcome& t : turned_away) EXPECT_EQ(t.result, TransferResult::CANCELLED) << t.reason;
    for (auto& s : silent) EXPECT_TRUE(closed_within(*s, 10000));
}

// A sender that stays silent, one that sends a byte every second, and one
// that stops half-way through its file are cut off (with the waits
// shortened: 2 s without a byte, 5 s a transfer), all at once while the
// program's sender beams; nothing of theirs is kept.
TEST_F(BeamReceiveTest, SilentAndSlowSendersAreCutOff) {
    once = false;
    timing.idle_ms = 2000;
    timing.deadline_ms = 5000;
    ASSERT_GT(start_server(), 0);
    const Bytes file = record_file_of({item_bytes("Aspirin"), item_bytes("Walk")});
    const Bytes connect = obex_connect_request(PEER_MARKER);
    const Bytes name = obex_put_name("DNVMst.pdb@" + std::to_string(file.size()));
    const Bytes half = obex_put_body(file.data(), file.size() / 2, false);
    const Bytes whole = join({connect, name, obex_put_body(file.data(), file.size(), true), obex_disconnect_request()});

    const struct {
        const char* what;
        std::function<bool(Stream&)> peer;  // true: the receiver cut it off
        std::string reason;
    } cases[] = {
        {"silent", [](Stream& s) { return closed_within(s, 30000); }, "the sender sent nothing for 2 s before CONNECT"},
        // At most 30 bytes: 30 s at the longest when nothing cuts it off.
        {"a byte a second", [&](Stream& s) { return trickle(s, Bytes(whole.begin(), whole.begin() + 30), 1000); },
         "the transfer took longer than 5 s"},
        {"stopped half-way",
         [&](Stream& s) {
             const Bytes start = join({connect, name, half});
             return s.send(start.data(), start.size()) == 1 && closed_within(s, 30000);
         },
         "the sender sent nothing for 2 s in the middle of the transfer"},
    };
    std::vector<std::thread> peers;
    bool cut[3] = {false, false, false};
    for (size_t k = 0; k < 3; ++k) {
        std::shared_ptr<Stream> stream = connect_raw();
        ASSERT_TRUE(stream);
        peers.emplace_back([&, k, stream] { cut[k] = cases[k].peer(*stream); });
    }
    const BeamOutcome sent = beam(MASTER_FILE, record_file_of({item_bytes("Zinc")}));
    EXPECT_EQ(sent.result, BeamResult::DONE) << sent.reason;
    for (std::thread& t : peers) t.join();
    stop = true;
    finish();

    std::vector<std::string> reasons;
    for (const auto& group : {turned_away, outcomes})
        for (const TransferOutcome& t : group)
            if (t.result == TransferResult::FAILED) reasons.push_back(t.reason);
    ASSERT_EQ(reasons.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(cut[k]) << cases[k].what << ": cut off by the receiver";
        bool found = false;
        for (const std::string& r : reasons) found = found || r.rfind(cases[k].reason, 0) == 0;
        EXPECT_TRUE(found) << cases[k].what << ": " << ::testing::PrintToString(reasons);
    }
    EXPECT_EQ(master_records().size(), 1u) << "the program's sender's file only";
    EXPECT_FALSE(temp_files_left());
}

// A refused name is told in words with everything in it that a terminal
// would act on written out.
TEST_F(BeamReceiveTest, ARefusedNameIsWrittenOut) {
    ASSERT_GT(start_server(), 0);
    auto stream = connect_raw();
    ASSERT_TRUE(stream);
    const std::string name("x\x1B[2J\r\nMeds & ToDos Received\0@9", 31);
    const Bytes request = join({obex_connect_request(PEER_MARKER), obex_put_name(name)});
    ASSERT_EQ(stream->send(request.data(), request.size()), 1);
    const Bytes answers = drain(*stream);
    finish();
    ASSERT_EQ(answers.size(), 10u) << test::hex(answers);
    EXPECT_EQ(answers[7], OBEX_FORBIDDEN);
    ASSERT_EQ(turned_away.size(), 1u);
    EXPECT_EQ(turned_away[0].reason, "refused the file \"x\\x1B[2J\\x0D\\x0AMeds & ToDos Received\\x00@9\"");
}

}  // namespace
}  // namespace dnv
