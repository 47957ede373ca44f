// dnv beam against a third-party OBEX server: obex_test of openobex-apps,
// which in server mode over TCP ("-i", then the command "s") takes one
// push on port 650 and stores the file in its working folder.
//
// Port 650 is below 1024, so only root can serve it; the test is skipped
// otherwise, and when obex_test is not installed (scripts/setup installs
// it). After a run the port lingers in TIME-WAIT for about a minute, so this
// is the only test that uses it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/file_io.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// The full path of a program found on PATH, or "".
std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Whether some socket listens on TCP port `port` (IPv4 or IPv6), from the
// kernel's tables: a probe connection would use up the server's one
// transfer.
bool port_listening(int port) {
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local_address, remote_address, state;
            fields >> slot >> local_address >> remote_address >> state;
            if (state == "0A" && local_address.size() > 5 && local_address.substr(local_address.size() - 5) == local)
                return true;
        }
    }
    return false;
}

// obex_test running in a folder of its own, told to serve.
class ObexTestProcess {
public:
    ObexTestProcess(const std::string& program, const std::string& folder, const std::string& log) {
        int commands[2];
        if (::pipe(commands) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(commands[0], 0);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::close(commands[0]);
            ::close(commands[1]);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::execl(program.c_str(), program.c_str(), "-i", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(commands[0]);
        stdin_ = commands[1];
        const char serve[] = "s\n";
        if (::write(stdin_, serve, 2) != 2) ADD_FAILURE() << "cannot tell obex_test to serve";
    }
    ~ObexTestProcess() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ObexTestProcess(const ObexTestProcess&) = delete;
    ObexTestProcess& operator=(const ObexTestProcess&) = delete;

    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
};

class ObexInteropTest : public test::DataDirTest {};

TEST_F(ObexInteropTest, ObexTestStoresTheBeamedFileByteForByte) {
    if (::geteuid() != 0) GTEST_SKIP() << "obex_test -i serves TCP port 650, which only root may open";
    const std::string program = find_on_path("obex_test");
    if (program.empty()) GTEST_SKIP() << "obex_test is not installed (package openobex-apps; see scripts/setup)";
    if (port_listening(650)) GTEST_SKIP() << "something else already listens on port 650";

    // Larger than a body of 10240 bytes, and more than one of the 1024-byte
    // packets that obex_test announces.
    Bytes sent(23456);
    for (std::size_t k = 0; k < sent.size(); ++k) sent[k] = static_cast<std::uint8_t>((k * 131 + k / 509) & 0xFF);
    const std::string name = "DNV-Log 3-01-26.xls";
    test::write_bytes(path(name), sent);

    const std::string folder = test::make_temp_dir();
    {
        ObexTestProcess server(program, folder, path("obex_test.log"));
        for (int k = 0; k < 100 && server.running() && !port_listening(650); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!port_listening(650)) {
            test::remove_tree(folder);
            GTEST_SKIP() << "obex_test did not listen on port 650 (still in TIME-WAIT from an earlier run?)";
        }

        // dnv beam, as a script would run it: the program's sender on the
        // OBEX port of the settings (650).
        const test::ProgramRun run = test::run_program(
            test::bin_dir() + "/dnv", {"beam", path(name), "--to", "127.0.0.1", "--data-dir", dir()});

        std::ifstream log_file(path("obex_test.log"));
        const std::string log((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(run.status, 0) << run.err << "\nobex_test said:\n" << log;
        EXPECT_EQ(run.out, "Preparing...\nSearching...\nSending...\nDone\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(test::list_dir(folder), std::vector<std::string>{name});
    EXPECT_EQ(test::read_bytes(folder + "/" + name), sent) << "the stored file is ours, byte for byte";
    test::remove_tree(folder);
}

}  // namespace
}  // namespace dnv
