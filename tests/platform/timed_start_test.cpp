// The timed start with real waiting processes. The "program" is a small
// shell script that leaves a marker file holding its pid, the data
// directory it was given, the second it ran and its blocked signals. Waits
// for a start are bounded polls; nothing here depends on how precisely the
// moment is kept.
#include "platform/timed_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// The instant `seconds` from now on the wall clock.
Instant moment_in(long long seconds) { return wall_clock_instant() + seconds; }

bool wait_until(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string read_link(const std::string& path) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

// Alive and not a zombie (an orphan may wait a while to be reaped).
bool process_running(long pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const auto paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
    const char state = stat[paren + 2];
    return state != 'Z' && state != 'X';
}

// Open descriptors of a process: number -> target.
std::vector<std::pair<int, std::string>> open_fds(long pid) {
    std::vector<std::pair<int, std::string>> fds;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        fds.emplace_back(std::stoi(entry.path().filename().string()), read_link(entry.path().string()));
    return fds;
}

// Waiting processes whose lock is on the pid file of `dir`.
std::vector<long> waiters_of(const std::string& dir) {
    const std::string pid_file = dir + "/" + TIMED_START_PID_FILE;
    std::vector<long> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (read_text(entry.path().string() + "/comm") != "dnv-timed-start\n") continue;
        const long pid = std::stol(name);
        for (const auto& [fd, target] : open_fds(pid)) {
            if (target == pid_file) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// The instant a waiter's timer is armed with, read from the kernel's view
// of its timerfd (the time left, added to now); -1 when it has none.
Instant armed_instant(long pid) {
    for (const auto& [fd, target] : open_fds(pid)) {
        if (target != "anon_inode:[timerfd]") continue;
        const std::string info =
            read_text("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
        const auto at = info.find("it_value: (");
        if (at == std::string::npos) return -1;
        long long seconds = 0, nanos = 0;
        if (std::sscanf(info.c_str() + at, "it_value: (%lld, %lld)", &seconds, &nanos) != 2) return -1;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const long long now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
        const long long ns = now_ns % 1000000000LL + nanos;
        return now_ns / 1000000000LL + seconds + (ns + 500000000LL) / 1000000000LL;
    }
    return -1;
}

// Runs timed_start_request in a child process, so that a request that
// hangs fails the test instead of hanging it: the child's exit status
// (0 for a request that returned 1), or -1 when it did not end in time.
int request_in_child(const std::string& program, Instant at, int seconds = 30) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(timed_start_request(program, at) == 1 ? 0 : 1);
    int status = 0;
    const bool ended = wait_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }, seconds);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the program left in its marker file.
struct Marker {
    long pid = 0;
    std::string data_dir;
    Instant ran_at = 0;
    std::string blocked;  // SigBlk, in hex
};

class TimedStartTest : public test::DataDirTest {
protected:
    void TearDown() override {
        EXPECT_EQ(timed_start_cancel(), 1);
        EXPECT_TRUE(waiters_of(dir()).empty()) << "a waiter outlived the test";
        test::DataDirTest::TearDown();
    }

    // A program that leaves "<name>.marker": its pid, DOSANOVA_DATA_DIR, the
    // second it ran and its blocked signals (read by shell builtins alone,
    // so the mask is the one it was started with).
    std::string script(const std::string& name) {
        const std::string file = path(name + ".sh");
        const std::string marker = path(name + ".marker");
        std::ofstream out(file);
        out << "#!/bin/sh\n"
            << "blocked=\n"
            << "while read -r key value; do\n"
            << "  if [ \"$key\" = SigBlk: ]; then blocked=$value; fi\n"
            << "done < /proc/$$/status\n"
            << "printf '%s\\n%s\\n%s\\n%s\\n' \"$$\" \"$DOSANOVA_DATA_DIR\" \"$(date +%s)\" \"$blocked\""
            << " > '" << marker << ".tmp'\n"
            << "mv '" << marker << ".tmp' '" << marker << "'\n";
        out.close();
        ::chmod(file.c_str(), 0755);
        return file;
    }
    Marker read_marker(const std::string& name) const {
        std::istringstream lines(read_text(marker(name)));
        Marker m;
        lines >> m.pid >> m.data_dir >> m.ran_at >> m.blocked;
        return m;
    }
    std::string marker(const std::string& name) const { return path(name + ".marker"); }
    bool ran(const std::string& name) const { return file_exists(marker(name)); }
    bool wait_ran(const std::string& name) {
        return wait_until([&] { return ran(name); });
    }

    TimedStartState pending() {
        TimedStartState state;
        EXPECT_EQ(timed_start_pending(state), 1);
        return state;
    }
};

TEST_F(TimedStartTest, RunsTheProgramAtTheMomentInTheWaitingProcess) {
    const std::string program = script("remind");
    const Instant at = moment_in(2);
    ASSERT_EQ(timed_start_request(program, at), 1);

    const TimedStartState state = pending();
    EXPECT_TRUE(state.pending);
    EXPECT_EQ(state.at, at);
    EXPECT_EQ(state.program, program);
    ASSERT_GT(state.pid, 0);
    EXPECT_EQ(waiters_of(dir()), std::vector<long>{state.pid});
    // The record names the instant twice: exactly, and as local time with
    // its UTC offset for people.
    const std::string record = read_text(path(TIMED_START_STATE_FILE));
    EXPECT_NE(record.find("\nat=" + format_instant(at) + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nepoch=" + std::to_string(at) + "\n"), std::string::npos) << record;

    ASSERT_TRUE(wait_ran("remind"));
    std::istringstream lines(read_text(marker("remind")));
    long pid = 0;
    std::string data_dir_var;
    lines >> pid >> data_dir_var;
    EXPECT_EQ(pid, state.pid) << "the waiter execs the program rather than starting a child";
    EXPECT_TRUE(std::filesystem::equivalent(data_dir_var, dir())) << data_dir_var;
    EXPECT_EQ(read_marker("remind").blocked, "0000000000000000") << "the program starts with no signal blocked";

    // Once the program runs nothing is pending, and the record is gone.
    EXPECT_FALSE(pending().pending);
    EXPECT_FALSE(file_exists(path(TIMED_START_STATE_FILE)));
}

TEST_F(TimedStartTest, MomentInThePastRunsAtOnce) {
    ASSERT_EQ(timed_start_request(script("late"), moment_in(-86400)), 1);
    EXPECT_TRUE(wait_ran("late"));
}

TEST_F(TimedStartTest, ProgramGoneAtTheMomentIsReportedOnStandardError) {
    const std::string program = script("gone");
    const std::string err_file = path("stderr.txt");
    const int saved_err = ::dup(STDERR_FILENO);
    const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err_fd, 0);
    ::dup2(err_fd, STDERR_FILENO);
    ::close(err_fd);
    int requested = 0;
    {
        // The waiter starts the program only under the store lock, so
        // holding it keeps a start that is already due from happening
        // before the program is removed.
        StoreLockGuard hold(path(TIMED_START_PID_FILE));
        requested = timed_start_request(program, moment_in(-1));
        std::remove(program.c_str());
    }
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_err);
    ASSERT_EQ(requested, 1);

    ASSERT_TRUE(wait_until([&] { return read_text(err_file).find('\n') != std::string::npos; }));
    const std::string message = read_text(err_file);
    EXPECT_NE(message.find(program), std::string::npos) << message;
    EXPECT_NE(message.find("ENOENT"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_FALSE(pending().pending);
    EXPECT_FALSE(ran("gone"));
}

TEST_F(TimedStartTest, WaiterIsDetachedAndHoldsNothingOfItsCaller) {
    // Caller state the waiter must not carry: SIGTERM ignored, a blocked
    // signal, and an inheritable pipe.
    struct sigaction ignore {}, old_term {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &old_term), 0);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &old_mask), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);

    const int requested = timed_start_request(script("late"), moment_in(3600));

    ::sigaction(SIGTERM, &old_term, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    const std::string pipe_name = read_link("/proc/self/fd/" + std::to_string(fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_EQ(requested, 1);

    const long pid = pending().pid;
    ASSERT_GT(pid, 0);
    // No zombie and no child left with the caller: the waiter is a
    // grandchild in a session of its own, and not its leader (so it can
    // never gain a controlling terminal).
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    const pid_t session = ::getsid(static_cast<pid_t>(pid));
    EXPECT_GT(session, 0);
    EXPECT_NE(session, ::getsid(0));
    EXPECT_NE(session, static_cast<pid_t>(pid));

    // Only the standard streams, the pid file and the waiter's own timer,
    // signal descriptor and time zone watch are open.
    int others = 0;
    for (const auto& [fd, target] : open_fds(pid)) {
        EXPECT_NE(target, pipe_name);
        if (fd == 0 || fd == 1) {
            EXPECT_EQ(target, "/dev/null") << "fd " << fd;
        } else if (target == "anon_inode:[timerfd]" || target == "anon_inode:inotify" ||
                   target == "anon_inode:[signalfd]") {
            continue;
        } else if (fd > 2) {
            ++others;
            EXPECT_EQ(target, path(TIMED_START_PID_FILE)) << "fd " << fd;
        }
    }
    EXPECT_EQ(others, 1);

    // Of the caller's blocked signals none is left; the waiter blocks only
    // SIGUSR1, which it reads from its signal descriptor.
    const std::string status_text = read_text("/proc/" + std::to_string(pid) + "/status");
    EXPECT_NE(status_text.find("SigBlk:\t0000000000000200"), std::string::npos) << status_text;
    const auto ign = status_text.find("SigIgn:\t");
    ASSERT_NE(ign, std::string::npos);
    const unsigned long long ignored = std::stoull(status_text.substr(ign + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGTERM - 1)), 0ULL) << "SIGTERM is ignored by the waiter";
}

TEST_F(TimedStartTest, SecondRequestReplacesTheFirst) {
    ASSERT_EQ(timed_start_request(script("first"), moment_in(2)), 1);
    const long first = pending().pid;
    ASSERT_GT(first, 0);

    const std::string second_program = script("second");
    ASSERT_EQ(timed_start_request(second_program, moment_in(4)), 1);
    const TimedStartState state = pending();
    EXPECT_TRUE(state.pending);
    EXPECT_EQ(state.program, second_program);
    EXPECT_NE(state.pid, first);
    EXPECT_FALSE(process_running(first));
    EXPECT_EQ(waiters_of(dir()), std::vector<long>{state.pid});

    // The second runs after the first one's moment: by then the first
    // would have run had it survived.
    ASSERT_TRUE(wait_ran("second"));
    EXPECT_FALSE(ran("first"));
}

// A second request for the same program moves the waiting process: the
// same process, its timer armed at the new instant before the request
// returns, and the program run from it at that instant, no earlier.
TEST_F(TimedStartTest, ASecondRequestMovesTheWaiterToItsMoment) {
    constexpr long long LAST = 253402300799;  // 9999-12-31 23:59:59 UTC, the last instant taken
    constexpr long long KERNEL_TIMER_END = 9223372036;
    struct Case {
        const char* name;
        std::vector<long long> moments;  // seconds from now (LAST: that instant); the last one runs
    };
    const Case cases[] = {
        {"earlier", {3600, 2}},
        {"later", {3, 5}},
        {"to the last instant and back", {3600, LAST, 2}},
        {"into the past", {3600, -60}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "moving" + std::to_string(k++);
        const std::string program = script(name);
        long pid = 0;
        Instant at = 0;
        for (long long moment : c.moments) {
            at = moment == LAST ? LAST : moment_in(moment);
            ASSERT_EQ(timed_start_request(program, at), 1);
            // Moved into the past, the waiter runs the program at once and
            // may be gone already; who ran it, and when, is checked below.
            if (moment < 0) continue;
            const TimedStartState state = pending();
            if (pid == 0) pid = state.pid;
            ASSERT_GT(pid, 0);
            EXPECT_EQ(state.pid, pid) << "the waiter was replaced rather than told";
            EXPECT_EQ(state.at, at);
            EXPECT_EQ(waiters_of(dir()), std::vector<long>{pid});
            // The kernel's timers count nanoseconds in 64 bits and end in
            // 2262: an instant after that is held as that end.
            if (at > wall_clock_instant() + 1 && at < KERNEL_TIMER_END) {
                EXPECT_EQ(armed_instant(pid), at) << "the timer does not hold the new instant";
            }
            const std::string record = read_text(path(TIMED_START_STATE_FILE));
            EXPECT_NE(record.find("\nepoch=" + std::to_string(at) + "\n"), std::string::npos) << record;
            EXPECT_NE(record.find("\nat=" + format_instant(at) + "\n"), std::string::npos) << record;
        }

        ASSERT_TRUE(wait_ran(name));
        const Marker m = read_marker(name);
        EXPECT_EQ(m.pid, pid) << "the moved waiter itself runs the program";
        EXPECT_GE(m.ran_at, at) << "ran before its moment";
        EXPECT_EQ(m.blocked, "0000000000000000") << "the program starts with no signal blocked";
        EXPECT_FALSE(pending().pending);
        for (const std::string& file : test::list_dir(dir()))
            EXPECT_EQ(file.find("DNVRemind.move"), std::string::npos) << file << " stayed behind";
    }
}

// What the waiter was started with besides its moment: a request with
// another environment or time zone replaces it, since the program would
// otherwise start with the old one.
TEST_F(TimedStartTest, ARequestWithAnotherEnvironmentReplacesTheWaiter) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a variable set", [] { ::setenv("DNV_TIMED_START_TEST", "1", 1); }},
        {"another time zone", [] { ::setenv("TZ", "America/New_York", 1); }},
    };
    const char* old_tz = std::getenv("TZ");
    const std::string saved_tz = old_tz ? old_tz : "";
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "environment" + std::to_string(k++);
        const std::string program = script(name);
        ASSERT_EQ(timed_start_request(program, moment_in(3600)), 1);
        const long first = pending().pid;
        ASSERT_GT(first, 0);

        c.change();
        const int requested = timed_start_request(program, moment_in(2));
        ::unsetenv("DNV_TIMED_START_TEST");
        if (old_tz)
            ::setenv("TZ", saved_tz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ASSERT_EQ(requested, 1);

        const TimedStartState state = pending();
        EXPECT_NE(state.pid, first);
        EXPECT_TRUE(wait_until([&] { return !process_running(first); }));
        EXPECT_EQ(waiters_of(dir()), std::vector<long>{state.pid});
        ASSERT_TRUE(wait_ran(name));
        EXPECT_EQ(read_marker(name).pid, state.pid);
    }
}

TEST_F(TimedStartTest, CancelAfterAMoveStopsTheWaiter) {
    const std::string program = script("moved");
    ASSERT_EQ(timed_start_request(program, moment_in(2)), 1);
    const long pid = pending().pid;
    ASSERT_EQ(timed_start_request(program, moment_in(3)), 1);
    ASSERT_EQ(pending().pid, pid);

    EXPECT_EQ(timed_start_cancel(), 1);
    EXPECT_FALSE(pending().pending);
    EXPECT_FALSE(process_running(pid));
    EXPECT_TRUE(waiters_of(dir()).empty());
    EXPECT_FALSE(file_exists(path(TIMED_START_STATE_FILE)));

    // Neither the first moment nor the moved one starts it.
    ASSERT_EQ(timed_start_request(script("later"), moment_in(4)), 1);
    ASSERT_TRUE(wait_ran("later"));
    EXPECT_FALSE(ran("moved"));
}

// A waiter killed outright leaves its record behind, naming the same
// program: the next request finds no lock and starts a fresh waiter
// rather than telling a dead one.
TEST_F(TimedStartTest, AfterAKilledWaiterTheNextRequestStartsAFreshOne) {
    const std::string program = script("again");
    ASSERT_EQ(timed_start_request(program, moment_in(3600)), 1);
    const long killed = pending().pid;
    ASSERT_GT(killed, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return !pending().pending; }));

    ASSERT_EQ(request_in_child(program, moment_in(2)), 0);
    const TimedStartState state = pending();
    EXPECT_TRUE(state.pending);
    EXPECT_NE(state.pid, killed);
    EXPECT_EQ(waiters_of(dir()), std::vector<long>{state.pid});
    ASSERT_TRUE(wait_ran("again"));
    EXPECT_EQ(read_marker("again").pid, state.pid);
}

// A waiter that cannot answer (stopped) is replaced once the request has
// waited for it long enough; the request still returns, with the new
// waiter armed.
TEST_F(TimedStartTest, AStoppedWaiterIsReplaced) {
    const std::string program = script("stopped");
    ASSERT_EQ(timed_start_request(program, moment_in(3600)), 1);
    const long stopped = pending().pid;
    ASSERT_GT(stopped, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped), SIGSTOP), 0);

    const Instant at = moment_in(3);
    EXPECT_EQ(request_in_child(program, at), 0);
    const TimedStartState state = pending();
    EXPECT_TRUE(state.pending);
    EXPECT_NE(state.pid, stopped);
    EXPECT_EQ(state.at, at);
    EXPECT_TRUE(wait_until([&] { return !process_running(stopped); })) << "the stopped waiter was left";
    EXPECT_EQ(waiters_of(dir()), std::vector<long>{state.pid});
    EXPECT_FALSE(file_exists(path("DNVRemind.move"))) << "the unanswered offer stayed";
    ASSERT_TRUE(wait_ran("stopped"));
    EXPECT_EQ(read_marker("stopped").pid, state.pid);
    ::kill(static_cast<pid_t>(stopped), SIGKILL);  // in case it survived
}

// A requester killed at any point of its request leaves a start pending:
// the old moment or the new one, and a record that names the live waiter.
// Requesters here alternate moves with replacements (another program) and
// are killed after varying delays.
TEST_F(TimedStartTest, ARequesterKilledMidRequestLeavesAStartPending) {
    const std::vector<std::string> programs = {script("kept0"), script("kept1")};
    const Instant base = moment_in(3600);
    constexpr int REQUESTS = 40;
    ASSERT_EQ(timed_start_request(programs[0], base), 1);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t requester = ::fork();
        ASSERT_GE(requester, 0);
        if (requester == 0) {
            for (int i = 1; i <= REQUESTS; ++i)
                (void)timed_start_request(programs[static_cast<size_t>(i % 4 == 0)], base + i);  // racing: any may lose
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(round * 1500));
        ::kill(requester, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(requester, &status, 0), requester);

        // A new waiter taking over on its own may need a moment to settle;
        // then one waiter holds the lock, armed with what the record says.
        TimedStartState state;
        int known = 0;
        std::vector<long> waiters;
        Instant armed = -1;
        ASSERT_TRUE(wait_until([&] {
            known = timed_start_pending(state);
            waiters = waiters_of(dir());
            armed = state.pending ? armed_instant(state.pid) : -1;
            return known == 1 && state.pending && waiters == std::vector<long>{state.pid} && armed == state.at;
        })) << "known=" << known << " pending=" << state.pending << " pid=" << state.pid
            << " waiters=" << waiters.size() << " armed=" << armed << "\n"
            << read_text(path(TIMED_START_STATE_FILE));
        EXPECT_GE(state.at, base);
        EXPECT_LE(state.at, base + REQUESTS);
        EXPECT_NE(std::find(programs.begin(), programs.end(), state.program), programs.end()) << state.program;
    }
}

TEST_F(TimedStartTest, CancelStopsThePendingStart) {
    EXPECT_EQ(timed_start_cancel(), 1) << "nothing pending is fine";

    ASSERT_EQ(timed_start_request(script("cancelled"), moment_in(2)), 1);
    const long pid = pending().pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(timed_start_cancel(), 1);
    const TimedStartState state = pending();
    EXPECT_FALSE(state.pending);
    EXPECT_EQ(state.pid, 0);
    EXPECT_FALSE(process_running(pid));
    EXPECT_TRUE(waiters_of(dir()).empty());
    EXPECT_FALSE(file_exists(path(TIMED_START_STATE_FILE)));
    EXPECT_EQ(timed_start_cancel(), 1);

    // A later start still works and runs after the cancelled moment.
    ASSERT_EQ(timed_start_request(script("later"), moment_in(3)), 1);
    ASSERT_TRUE(wait_ran("later"));
    EXPECT_FALSE(ran("cancelled"));
}

TEST_F(TimedStartTest, KilledWaiterReadsAsNotPending) {
    ASSERT_EQ(timed_start_request(script("killed"), moment_in(3600)), 1);
    const long pid = pending().pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);

    EXPECT_TRUE(wait_until([&] { return !pending().pending; }));
    ASSERT_TRUE(file_exists(path(TIMED_START_STATE_FILE))) << "the stale record is what this test is about";

    // The next request and cancel are not disturbed by the leftovers.
    ASSERT_EQ(timed_start_request(script("next"), moment_in(-1)), 1);
    EXPECT_TRUE(wait_ran("next"));
    EXPECT_EQ(timed_start_cancel(), 1);
}

TEST_F(TimedStartTest, StalePidIsNeverSignalled) {
    // A live process whose pid sits in an unlocked pid file, as after a
    // waiter died and its pid was reused.
    const pid_t bystander = ::fork();
    ASSERT_GE(bystander, 0);
    if (bystander == 0) {
        ::pause();
        ::_exit(0);
    }
    std::ofstream(path(TIMED_START_PID_FILE)) << bystander << "\n";
    std::ofstream(path(TIMED_START_STATE_FILE))
        << "pid=" << bystander << "\nat=2026-03-01 12:00:00+01:00\nepoch=1772362800\nprogram=/bin/true\n";
    EXPECT_FALSE(pending().pending);
    EXPECT_EQ(timed_start_cancel(), 1);
    EXPECT_EQ(timed_start_request(script("replacing"), moment_in(3600)), 1);

    int status = 0;
    EXPECT_EQ(::waitpid(bystander, &status, WNOHANG), 0) << "the bystander was signalled";
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, &status, 0);
}

TEST_F(TimedStartTest, RefusedRequestLeavesThePendingStartAlone) {
    const std::string program = script("kept");
    const Instant at = moment_in(3600);
    ASSERT_EQ(timed_start_request(program, at), 1);
    const long pid = pending().pid;

    const std::string not_executable = path("plain.txt");
    std::ofstream(not_executable) << "text\n";
    EXPECT_EQ(timed_start_request(path("missing.sh"), moment_in(1)), 0);
    EXPECT_EQ(timed_start_request(not_executable, moment_in(1)), 0);
    EXPECT_EQ(timed_start_request(dir(), moment_in(1)), 0);
    EXPECT_EQ(timed_start_request("", moment_in(1)), 0);
    EXPECT_EQ(timed_start_request(program, -1), 0);
    EXPECT_EQ(timed_start_request(program, 253402300800), 0) << "the year 10000";

    const TimedStartState state = pending();
    EXPECT_TRUE(state.pending);
    EXPECT_EQ(state.pid, pid);
    EXPECT_EQ(state.at, at);
    EXPECT_EQ(state.program, program);
    EXPECT_TRUE(process_running(pid));
}

TEST_F(TimedStartTest, NothingPendingInAFreshFolder) {
    TimedStartState state;
    state.pending = true;
    state.pid = 7;
    EXPECT_EQ(timed_start_pending(state), 1);
    EXPECT_FALSE(state.pending);
    EXPECT_EQ(state.pid, 0);
    EXPECT_TRUE(state.program.empty());
}

TEST_F(TimedStartTest, RelativeDataFolderReachesTheProgramAbsolute) {
    const std::string program = script("relative");
    const auto relative = std::filesystem::relative(dir(), std::filesystem::current_path());
    ASSERT_FALSE(relative.is_absolute());
    set_data_dir(relative.string());
    ASSERT_EQ(timed_start_request(program, moment_in(-1)), 1);
    set_data_dir(dir());

    ASSERT_TRUE(wait_ran("relative"));
    std::istringstream lines(read_text(marker("relative")));
    long pid = 0;
    std::string data_dir_var;
    lines >> pid >> data_dir_var;
    EXPECT_EQ(data_dir_var.front(), '/') << data_dir_var;
    EXPECT_TRUE(std::filesystem::equivalent(data_dir_var, dir())) << data_dir_var;
}

TEST_F(TimedStartTest, RacingCallersLeaveOneWaiter) {
    // Several processes replace the start at once; the store lock
    // serialises them, so exactly one waiter survives and the record is its.
    constexpr int CALLERS = 4;
    constexpr int ROUNDS = 4;
    std::vector<std::string> programs;
    for (int i = 0; i < CALLERS; ++i) programs.push_back(script("caller" + std::to_string(i)));
    std::vector<pid_t> callers;
    for (int i = 0; i < CALLERS; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int ok = 1;
            for (int round = 0; round < ROUNDS; ++round) {
                ok &= timed_start_request(programs[static_cast<size_t>(i)], moment_in(3600));
                if (round % 2) ok &= timed_start_cancel();
            }
            ::_exit(ok ? 0 : 1);
        }
        callers.push_back(child);
    }
    for (pid_t child : callers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const auto alive = waiters_of(dir());
    // Each caller's last call was a cancel, so none survives...
    EXPECT_TRUE(alive.empty());
    EXPECT_FALSE(pending().pending);

    // ... and with a final request from each, exactly one does.
    callers.clear();
    for (int i = 0; i < CALLERS; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(timed_start_request(programs[static_cast<size_t>(i)], moment_in(3600)) ? 0 : 1);
        callers.push_back(child);
    }
    for (pid_t child : callers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TimedStartState state = pending();
    EXPECT_TRUE(state.pending);
    EXPECT_EQ(waiters_of(dir()), std::vector<long>{state.pid});
    EXPECT_NE(std::find(programs.begin(), programs.end(), state.program), programs.end()) << state.program;
}

// A changed time zone moves the instant of every local due moment: the
// waiter starts the program at once so that it works its moment out anew,
// also after it was moved. The zone here is a link named by TZ, replaced as
// a system replaces /etc/localtime (a new link renamed over the old one).
TEST_F(TimedStartTest, AChangedTimeZoneStartsTheProgramAtOnce) {
    const char* old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "not moved");
        const std::string name = moved ? "zone_moved" : "zone_kept";
        const std::string zone_dir = path(name);
        std::filesystem::create_directories(zone_dir);
        const std::string zone = zone_dir + "/localtime";
        std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Berlin", zone);
        ::setenv("TZ", (":" + zone).c_str(), 1);

        const std::string program = script(name);
        ASSERT_EQ(timed_start_request(program, moment_in(3600)), 1);
        const long pid = pending().pid;
        if (moved) {
            ASSERT_EQ(timed_start_request(program, moment_in(7200)), 1);
            ASSERT_EQ(pending().pid, pid);
        }
        // Another file of the folder changing is not a zone change.
        std::ofstream(zone_dir + "/other") << "x";
        EXPECT_TRUE(pending().pending);

        std::filesystem::create_symlink("/usr/share/zoneinfo/America/New_York", zone + ".new");
        std::filesystem::rename(zone + ".new", zone);
        EXPECT_TRUE(wait_ran(name));
        EXPECT_EQ(read_marker(name).pid, pid);
    }
    if (old_tz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
}

}  // namespace
}  // namespace dnv
