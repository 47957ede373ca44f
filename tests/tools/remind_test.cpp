// dosanova-remind run as the timed start runs it: a separate process that
// finds the data folder through DOSANOVA_DATA_DIR.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "schedule/next_alarm.h"
#include "support/test_support.h"

extern char** environ;

namespace dnv {
namespace {

struct RemindRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the built dosanova-remind with DOSANOVA_DATA_DIR=dir and, when
// given, DOSANOVA_NOW=now; the rest of the environment is ours.
RemindRun run_remind(const std::string& dir, const std::string& now) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DOSANOVA_", 9) != 0) env.emplace_back(*e);
    }
    env.push_back("DOSANOVA_DATA_DIR=" + dir);
    if (!now.empty()) env.push_back("DOSANOVA_NOW=" + now);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    const std::string program = test::bin_dir() + "/dosanova-remind";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};

    RemindRun run;
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc == 0) {
        // Both pipes until both are closed; the outputs are a line or two.
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&run.out, &run.err};
        int open_count = 2;
        while (open_count > 0 && ::poll(fds, 2, -1) >= 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buf[512];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    sinks[i]->append(buf, static_cast<size_t>(n));
                } else {
                    fds[i].fd = -1;
                    --open_count;
                }
            }
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    } else {
        ADD_FAILURE() << "cannot run " << program << ": " << std::strerror(rc);
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return run;
}

std::string read_text(const std::string& path) {
    const Bytes bytes = test::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class RemindTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::make_temp_dir(); }
    void TearDown() override { test::remove_tree(dir_); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(RemindTest, LogsAndPrintsTheHandedOverRecord) {
    test::write_bytes(path(ACCESS_FILE), test::from_hex("31 00 32 00"));  // "12"
    const RemindRun first = run_remind(dir_, "2026-03-01 08:00:05");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "2026-03-01 08:00:05 record=12\n");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(read_text(path("DNVRemind.log")), "2026-03-01 08:00:05 record=12\n");

    // Every start adds a line; earlier ones stay.
    test::write_bytes(path(ACCESS_FILE), test::from_hex("37 00"));
    const RemindRun second = run_remind(dir_, "2026-03-01 20:30");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read_text(path("DNVRemind.log")),
              "2026-03-01 08:00:05 record=12\n"
              "2026-03-01 20:30:00 record=7\n");
}

TEST_F(RemindTest, StampsTheWallClockWhenNoMomentIsFixed) {
    test::write_bytes(path(ACCESS_FILE), test::from_hex("30 00"));  // "0": nothing due
    const RemindRun run = run_remind(dir_, "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d record=0\n)"))) << run.out;
    EXPECT_EQ(read_text(path("DNVRemind.log")), run.out);
}

TEST_F(RemindTest, FailsCleanlyWithoutARecordNumber) {
    struct Case {
        const char* what;
        const char* access_hex;  // nullptr: no Access.pdb
    };
    for (const Case& c : {Case{"missing", nullptr}, Case{"ASCII digits", "31 32"}, Case{"odd length", "31 00 32"},
                          Case{"empty", ""}}) {
        SCOPED_TRACE(c.what);
        std::remove(path("DNVRemind.log").c_str());
        std::remove(path(ACCESS_FILE).c_str());
        if (c.access_hex) test::write_bytes(path(ACCESS_FILE), test::from_hex(c.access_hex));

        const RemindRun run = run_remind(dir_, "2026-03-01 08:00");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // One line of explanation naming the file.
        EXPECT_NE(run.err.find(ACCESS_FILE), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The attempt is still on record.
        const std::string log = read_text(path("DNVRemind.log"));
        EXPECT_EQ(log.rfind("2026-03-01 08:00:00 ", 0), 0U) << log;
        EXPECT_EQ(log.find("record="), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

}  // namespace
}  // namespace dnv
