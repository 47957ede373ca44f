// `dnv receive` run as a person runs it: at a terminal (a pseudo-terminal
// the test types into) it asks before it adds what comes; without one it
// needs --yes; names that came from outside are printed written out.
// Real programs, real sockets on 127.0.0.1, the program's own sender.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ir/beam_send.h"
#include "ir/obex_packet.h"
#include "platform/settings.h"
#include "platform/transport_tcp.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "store/record_file.h"
#include "store/typed_records.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"
#include "support/without_modules.h"

namespace dnv {
namespace {

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 30000;

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program started in the background with a pseudo-terminal as its
// standard input (or /dev/null), its output going to files. Killed by the
// destructor unless it has ended.
class Program {
public:
    Program(const std::string& program, const std::vector<std::string>& args, bool terminal)
        : dir_(test::make_temp_dir()) {
        int slave = -1;
        if (terminal && ::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
        std::vector<std::string> environment = test::program_environment({"DOSANOVA_REMINDER=/bin/true"});
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (terminal) {
            posix_spawn_file_actions_adddup2(&actions, slave, 0);
            posix_spawn_file_actions_addclose(&actions, master_);
            posix_spawn_file_actions_addclose(&actions, slave);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (slave >= 0) ::close(slave);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (master_ >= 0) ::close(master_);
        test::remove_tree(dir_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    std::string out() const { return read_text(dir_ + "/out"); }
    std::string err() const { return read_text(dir_ + "/err"); }

    // Waits at most PATIENCE_MS until its output holds `part`.
    bool wait_for_out(const std::string& part) const {
        for (int waited = 0; waited < PATIENCE_MS; waited += 20) {
            if (out().find(part) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Types on its terminal.
    void type(const std::string& text) const {
        ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Ctrl-C.
    void interrupt() const { ::kill(pid_, SIGINT); }
    // Waits at most PATIENCE_MS for it to end: its exit status, -1 when it
    // did not end (it is killed then) or ended by a signal.
    int wait_end() {
        for (int waited = 0; pid_ > 0 && waited < PATIENCE_MS; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // The port of its "listening on 127.0.0.1:PORT" line, once printed; 0
    // when it never was.
    int port() const {
        const std::string line = "listening on 127.0.0.1:";
        if (!wait_for_out(line)) return 0;
        return std::atoi(out().c_str() + out().find(line) + line.size());
    }

private:
    std::string dir_;
    int master_ = -1;
    pid_t pid_ = -1;
};

Bytes item_bytes(const std::string& name, bool medication = true) {
    ItemRecord it;
    it.name = name;
    it.is_medication = medication ? 1 : 0;
    return record_bytes(ITEM_FIELDS, it);
}

Bytes record_file_of(const std::vector<Bytes>& records) {
    std::vector<test::Block> blocks;
    for (const Bytes& r : records) blocks.push_back({std::string(r.begin(), r.end())});
    return test::container(blocks);
}

// Whether the text holds a control character other than the line feeds
// that end its lines: what a terminal would act on.
bool has_controls(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n') || b == 0x7F) return true;
    }
    return false;
}

class ReceiveCommandTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        // A port the system picks, printed in the "listening on" line.
        test::write_bytes(path("Dosanova.ini"), Bytes{'p', 'e', 'e', 'r', '_', 'p', 'o', 'r', 't', ' ', '=', ' ', '0', '\n'});
        outbox_ = test::make_temp_dir();
    }
    void TearDown() override {
        test::remove_tree(outbox_);
        test::DataDirTest::TearDown();
    }

    std::vector<std::string> receive_args(std::vector<std::string> flags) const {
        std::vector<std::string> args{"receive", "--data-dir", dir()};
        args.insert(args.end(), flags.begin(), flags.end());
        return args;
    }

    // Beams `bytes` as `name` to the port with the program's sender.
    BeamOutcome beam(int port, const std::string& name, const Bytes& bytes) const {
        const std::string file = outbox_ + "/" + name;
        test::write_bytes(file, bytes);
        Settings s;
        s.peers = {"127.0.0.1:" + std::to_string(port)};
        TcpTransport transport(s);
        BeamTiming timing;
        timing.start_delay = 0;
        timing.consent_timeout = PATIENCE_MS;
        std::atomic<bool> never{false};
        return beam_to_peer(transport, file, {}, never, timing);
    }

    std::string outbox_;
};

// Without a terminal to ask on, and without --yes, it refuses to start in
// one line that says why, and listens on nothing.
TEST_F(ReceiveCommandTest, WithoutATerminalItNeedsYes) {
    const std::vector<std::vector<std::string>> cases = {{}, {"--once"}, {"--replace-log"}};
    for (const auto& flags : cases) {
        const test::ProgramRun run = test::run_program(test::bin_dir() + "/dnv", receive_args(flags),
                                                       {"DOSANOVA_REMINDER=/bin/true"}, PATIENCE_MS);
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(flags);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "dnv: receive asks before it adds what comes, and standard input is not a terminal to ask on; "
                  "give --yes to add without asking\n");
    }
}

// At a terminal it asks, names the items, and adds them only on "y"; any
// other answer adds nothing and the sender is told it was refused.
TEST_F(ReceiveCommandTest, AtATerminalItAsksBeforeAdding) {
    const Bytes file = record_file_of({item_bytes("Aspirin 81mg"), item_bytes("Walk 20 min", false),
                                       item_bytes("Zinc")});
    const std::string question =
        "Receivng...\nAdd 2 medications and 1 to-do from 127.0.0.1?\n  Aspirin 81mg\n  Walk 20 min\n  Zinc\n[y/N] ";
    const struct {
        const char* typed;
        bool added;
    } cases[] = {{"y\n", true}, {"n\n", false}, {"\n", false}, {"yes please\n", false}};
    for (const auto& c : cases) {
        std::remove(path(MASTER_FILE).c_str());
        Program receiver(test::bin_dir() + "/dnv", receive_args({"--once"}), true);
        ASSERT_TRUE(receiver.started());
        const int port = receiver.port();
        ASSERT_GT(port, 0) << receiver.err();
        BeamOutcome sent;
        std::thread sender([&] { sent = beam(port, MASTER_FILE, file); });
        EXPECT_TRUE(receiver.wait_for_out("[y/N] ")) << receiver.out();
        receiver.type(c.typed);
        sender.join();
        EXPECT_EQ(receiver.wait_end(), 0) << c.typed << receiver.err();
        const std::string listening = "listening on 127.0.0.1:" + std::to_string(port) + "\n";
        EXPECT_EQ(receiver.out(), listening + question +
                                      (c.added ? "Updating...\nMeds & ToDos Received\n3 items added\n"
                                               : "nothing added\n"))
            << c.typed;
        EXPECT_EQ(sent.result, c.added ? BeamResult::DONE : BeamResult::REFUSED) << c.typed << sent.reason;
        EXPECT_EQ(master_count(), c.added ? 3 : 0) << c.typed;
    }
}

// Ctrl-C while the question waits for its answer adds nothing and ends the
// server.
TEST_F(ReceiveCommandTest, CtrlCWhileAskingAddsNothing) {
    Program receiver(test::bin_dir() + "/dnv", receive_args({}), true);
    ASSERT_TRUE(receiver.started());
    const int port = receiver.port();
    ASSERT_GT(port, 0) << receiver.err();
    BeamOutcome sent;
    std::thread sender([&] { sent = beam(port, MASTER_FILE, record_file_of({item_bytes("Aspirin")})); });
    EXPECT_TRUE(receiver.wait_for_out("[y/N] "));
    receiver.interrupt();
    sender.join();
    EXPECT_NE(receiver.wait_end(), -1) << "it ended";
    EXPECT_NE(sent.result, BeamResult::DONE);
    EXPECT_EQ(master_count(), 0);
}

// Names that came from outside, a refused file's and the items', are
// printed with every control character written out: no escape sequence
// reaches the terminal and no line can be forged.
TEST_F(ReceiveCommandTest, ReceivedNamesArePrintedWrittenOut) {
    const std::string hostile = std::string("A\x1B[2J\r\nMeds & ToDos Received\0Z", 30);
    Program receiver(test::bin_dir() + "/dnv", receive_args({"--yes"}), false);
    ASSERT_TRUE(receiver.started());
    const int port = receiver.port();
    ASSERT_GT(port, 0) << receiver.err();

    // A file of that name, refused.
    Settings s;
    TcpTransport transport(s);
    Device device;
    ASSERT_EQ(parse_peer("127.0.0.1:" + std::to_string(port), device), 1);
    LinkFailure why;
    auto stream = transport.connect(device, PEER_SERVICE, PATIENCE_MS, nullptr, why);
    ASSERT_TRUE(stream) << why.text;
    stream->set_timeout(PATIENCE_MS);
    Bytes request = obex_connect_request(PEER_MARKER);
    const Bytes name = obex_put_name(hostile + "@12");
    request.insert(request.end(), name.begin(), name.end());
    ASSERT_EQ(stream->send(request.data(), request.size()), 1);
    std::uint8_t answer[16];
    for (long n; (n = stream->receive(answer, sizeof answer)) > 0;) {
    }
    stream->close();

    // Items of such names (Windows-1252 keeps the controls as they are).
    const BeamOutcome sent = beam(port, MASTER_FILE, record_file_of({item_bytes(std::string("A\x1B[2J\r\nB", 8))}));
    EXPECT_EQ(sent.result, BeamResult::DONE) << sent.reason;
    EXPECT_TRUE(receiver.wait_for_out("1 item added"));
    receiver.interrupt();
    EXPECT_EQ(receiver.wait_end(), 1) << "a refused file makes the status 1";

    const std::string out = receiver.out();
    const std::string err = receiver.err();
    EXPECT_FALSE(has_controls(out)) << out;
    EXPECT_FALSE(has_controls(err)) << err;
    EXPECT_EQ(err, "dnv: receive: refused the file \"A\\x1B[2J\\x0D\\x0AMeds & ToDos Received\\x00Z@12\" "
                   "(from 127.0.0.1)\n");
    EXPECT_EQ(test::lines_with(out, "  A\\x1B[2J\\x0D\\x0AB"), 1) << out;
    EXPECT_EQ(test::lines_with(out, "Meds & ToDos Received"), 1) << "only the real status line:\n" << out;
}

}  // namespace
}  // namespace dnv
