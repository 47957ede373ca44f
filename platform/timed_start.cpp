// The timed start as a detached waiting process.
//
// Files in the data directory:
//
//   DNVRemind.pid    the waiter's pid in decimal and a newline. The waiter
//                    holds an exclusive flock on it for as long as it waits;
//                    the lock, not the file, says whether a start is pending
//                    (a killed waiter leaves the file but drops the lock).
//                    The file is written in place, never renamed, so every
//                    process locks the same inode.
//   DNVRemind.state  the pending request, one key=value a line:
//                      pid=12345
//                      at=2027-03-28 03:00:00+02:00
//                      epoch=1806195600
//                      program=/usr/lib/dosanova/dosanova-remind
//                    "epoch" is the requested instant (seconds since the
//                    Unix epoch); "at" is the same as local time with its
//                    UTC offset, for people. Absent when nothing is pending.
//
// Invariants:
//   1. Request, cancel and query hold the store lock of the data directory,
//      so at most one caller (thread or process) changes the waiter at a time.
//   2. A request returns only after the new waiter holds the pid lock and
//      has written its pid: whoever next finds the lock held finds the right
//      pid in the file.
//   3. The waiter takes the store lock itself before it execs the program.
//      So a caller that holds the store lock and finds the pid lock held
//      knows the waiter cannot exec under its feet: the SIGTERM it sends
//      reaches the waiter, never the program that replaced it.
//   4. The waiter is a grandchild in its own session: the caller reaps the
//      intermediate child at once and never sees the waiter as a child.
//
// Between fork and exec the waiter may be the copy of one thread of a
// threaded program, so it runs only async-signal-safe system calls on
// memory prepared before the fork: no allocation, no stdio, no locks.
#include "platform/timed_start.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"

extern char** environ;

namespace dnv {
namespace {

// The waiter locks STORE_LOCK_FILE by hand: it cannot use the process-wide
// store lock state it inherited from its parent.
// Name the waiter shows in ps and pgrep (at most 15 characters).
constexpr const char* WAITER_NAME = "dnv-timed-start";

// How long a stopped waiter may take to let go of the lock, per signal.
constexpr int STOP_WAIT_MS = 2000;
constexpr int STOP_POLL_MS = 5;
// How long a new waiter tries to take the pid lock (it should be free).
constexpr int LOCK_TRIES = 400;
// The last instant a request may name: 9999-12-31 23:59:59 UTC.
constexpr Instant LAST_INSTANT = 253402300799;
// How often a waiting waiter looks at the time zone file, besides the
// changes its folder reports.
constexpr int ZONE_CHECK_SECONDS = 60;


int open_retry(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// ---- Pid file probing (caller side) --------------------------------------

enum class LockProbe { Free, Held, Error };

// Whether a waiter holds the pid file's lock. A missing file counts as free.
LockProbe probe_pid_lock(const std::string& pid_path) {
    const int fd = open_retry(pid_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LockProbe::Free : LockProbe::Error;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    LockProbe result;
    if (rc == 0) {
        ::flock(fd, LOCK_UN);
        result = LockProbe::Free;
    } else {
        result = errno == EWOULDBLOCK ? LockProbe::Held : LockProbe::Error;
    }
    ::close(fd);
    return result;
}

// The pid written in the pid file, or 0.
long read_pid_file(const std::string& pid_path) {
    Bytes bytes;
    if (!read_whole_file(pid_path, bytes)) return 0;
    const char* first = reinterpret_cast<const char*>(bytes.data());
    const char* last = first + bytes.size();
    long pid = 0;
    auto [end, ec] = std::from_chars(first, last, pid);
    if (ec != std::errc() || end == first || (end != last && *end != '\n')) return 0;
    return pid;
}

// Waits until the pid lock is free, up to ms milliseconds.
bool wait_lock_free(const std::string& pid_path, int ms) {
    for (int waited = 0;; waited += STOP_POLL_MS) {
        const LockProbe probe = probe_pid_lock(pid_path);
        if (probe == LockProbe::Free) return true;
        if (probe == LockProbe::Error || waited >= ms) return false;
        sleep_ms(STOP_POLL_MS);
    }
}

// Stops the live waiter, if any. Holds the store lock (invariant 3).
bool stop_waiter(const std::string& pid_path) {
    const LockProbe probe = probe_pid_lock(pid_path);
    if (probe != LockProbe::Held) return probe == LockProbe::Free;
    const long pid = read_pid_file(pid_path);
    // A held lock with no usable pid in the file means someone else's lock.
    if (pid <= 1 || pid == static_cast<long>(::getpid())) return false;
    for (int sig : {SIGTERM, SIGKILL}) {
        if (::kill(static_cast<pid_t>(pid), sig) != 0 && errno != ESRCH) return false;
        if (wait_lock_free(pid_path, STOP_WAIT_MS)) return true;
    }
    return false;
}

// ---- State file -------------------------------------------------------------

Bytes state_bytes(long pid, Instant at, const std::string& program) {
    std::string text;
    text += "pid=" + std::to_string(pid) + "\n";
    text += "at=" + format_instant(at) + "\n";
    text += "epoch=" + std::to_string(at) + "\n";
    text += "program=" + program + "\n";
    return Bytes(text.begin(), text.end());
}

struct StateFile {
    long pid = 0;
    bool has_at = false;
    Instant at = 0;
    std::string program;
};

bool read_state_file(const std::string& path, StateFile& out) {
    Bytes bytes;
    if (!read_whole_file(path, bytes)) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        const char* first = value.data();
        const char* last = first + value.size();
        if (key == "pid") {
            std::from_chars(first, last, out.pid);
        } else if (key == "epoch") {
            Instant t = 0;
            auto [end, ec] = std::from_chars(first, last, t);
            if (ec == std::errc() && end == last) {
                out.at = t;
                out.has_at = true;
            }
        } else if (key == "program") {
            out.program = std::string(value);
        }
    }
    return true;
}

// ---- The waiter (child side) -----------------------------------------------

// Everything the waiter needs, prepared before the fork.
struct WaiterPlan {
    std::string program;
    std::string pid_path;
    std::string state_path;
    std::string store_lock_path;
    std::string exec_error;  // message head for a failed exec
    std::vector<std::string> env_strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
    struct timespec wake {};
    std::string zone_path;  // the time zone file in force ("" when none can change)
    std::string zone_dir;   // its folder, watched for the file being replaced
};

// What identifies the time zone file: the link and what it leads to. A
// changed zone (a new /etc/localtime link, a rewritten file) changes one of
// them. stat and lstat are async-signal-safe.
struct ZoneMark {
    int link_rc = -1, file_rc = -1;
    dev_t link_dev = 0, file_dev = 0;
    ino_t link_ino = 0, file_ino = 0;
    struct timespec link_mtime {}, file_mtime {};
    off_t file_size = 0;
};

ZoneMark zone_mark(const char* path) {
    ZoneMark m;
    struct stat st {};
    m.link_rc = ::lstat(path, &st);
    if (m.link_rc == 0) {
        m.link_dev = st.st_dev;
        m.link_ino = st.st_ino;
        m.link_mtime = st.st_mtim;
    }
    m.file_rc = ::stat(path, &st);
    if (m.file_rc == 0) {
        m.file_dev = st.st_dev;
        m.file_ino = st.st_ino;
        m.file_mtime = st.st_mtim;
        m.file_size = st.st_size;
    }
    return m;
}

bool same_zone(const ZoneMark& a, const ZoneMark& b) {
    return a.link_rc == b.link_rc && a.file_rc == b.file_rc && a.link_dev == b.link_dev &&
           a.link_ino == b.link_ino && a.link_mtime.tv_sec == b.link_mtime.tv_sec &&
           a.link_mtime.tv_nsec == b.link_mtime.tv_nsec && a.file_dev == b.file_dev &&
           a.file_ino == b.file_ino && a.file_mtime.tv_sec == b.file_mtime.tv_sec &&
           a.file_mtime.tv_nsec == b.file_mtime.tv_nsec && a.file_size == b.file_size;
}

// The time zone file the C library reads for local time: the file TZ
// names (":/path", "/path", or a zone name under TZDIR or the zoneinfo
// folder), /etc/localtime when TZ is unset or empty.
std::string zone_file_path() {
    const char* tz = std::getenv("TZ");
    if (!tz || !*tz) return "/etc/localtime";
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (name.empty()) return "/etc/localtime";
    if (name.front() == '/') return name;
    const char* tzdir = std::getenv("TZDIR");
    return std::string(tzdir && *tzdir ? tzdir : "/usr/share/zoneinfo") + "/" + name;
}

void write_fd(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void write_cstr(int fd, const char* text) { write_fd(fd, text, std::strlen(text)); }

// Decimal digits of a non-negative number into buf; returns their count.
size_t format_decimal(long long value, char* buf, size_t size) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < sizeof digits);
    size_t out = 0;
    while (n > 0 && out < size) buf[out++] = digits[--n];
    return out;
}

// Closes every descriptor from `from` up, falling back to a plain loop on
// kernels without close_range.
void close_from(unsigned from) {
    if (::close_range(from, ~0U, 0) == 0) return;
    struct rlimit rl {};
    rlim_t limit = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) limit = rl.rlim_cur;
    for (rlim_t fd = from; fd < limit; ++fd) ::close(static_cast<int>(fd));
}

// Sleeps until the moment, or until the time zone changes. The timer runs
// on CLOCK_REALTIME to an absolute instant, so it follows changes of the
// clock and time spent suspended. A changed zone moves the instant of a
// local moment: the program then starts at once, to work its moment out
// anew under the new rules. The zone file's folder is watched (a new
// /etc/localtime link arrives by rename), and the file is looked at every
// ZONE_CHECK_SECONDS in any case.
void wait_for_moment(const WaiterPlan& plan) {
    const bool watch_zone = !plan.zone_path.empty();
    const ZoneMark zone = watch_zone ? zone_mark(plan.zone_path.c_str()) : ZoneMark{};
    const int timer = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    int changes = -1;
    if (watch_zone && timer >= 0) {
        changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (changes >= 0 && ::inotify_add_watch(changes, plan.zone_dir.c_str(),
                                                IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                                    IN_CLOSE_WRITE | IN_ATTRIB | IN_DONT_FOLLOW) < 0) {
            ::close(changes);
            changes = -1;
        }
    }
    itimerspec when{};
    when.it_value = plan.wake;
    if (timer >= 0 && ::timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr) == 0) {
        for (;;) {
            pollfd fds[2] = {{timer, POLLIN, 0}, {changes, POLLIN, 0}};
            const int rc = ::poll(fds, changes >= 0 ? 2 : 1, watch_zone ? ZONE_CHECK_SECONDS * 1000 : -1);
            if (rc < 0 && errno != EINTR) break;  // cannot wait: start now rather than never
            if (rc > 0 && (fds[0].revents & POLLIN)) break;
            if (changes >= 0 && rc > 0 && (fds[1].revents & POLLIN)) {
                char events[4096];
                while (::read(changes, events, sizeof events) > 0) {
                }
            }
            if (watch_zone && !same_zone(zone, zone_mark(plan.zone_path.c_str()))) break;
        }
    } else {
        // No timer descriptor: sleep in steps, looking at the zone between.
        for (;;) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            if (now.tv_sec >= plan.wake.tv_sec) break;
            timespec step = plan.wake;
            if (watch_zone && step.tv_sec - now.tv_sec > ZONE_CHECK_SECONDS) {
                step.tv_sec = now.tv_sec + ZONE_CHECK_SECONDS;
                step.tv_nsec = now.tv_nsec;
            }
            if (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &step, nullptr) == EINTR) continue;
            if (watch_zone && !same_zone(zone, zone_mark(plan.zone_path.c_str()))) break;
        }
    }
    if (timer >= 0) ::close(timer);
    if (changes >= 0) ::close(changes);
}

[[noreturn]] void run_waiter(const WaiterPlan& plan, int ready_fd) {
    // A clean signal state: the caller may block or ignore SIGTERM, or catch
    // it with a handler that makes no sense in this copy of its memory.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_NAME, WAITER_NAME, 0, 0, 0);

    // Keep only the readiness pipe, moved to the lowest free number >= 3.
    const int ready = ::fcntl(ready_fd, F_DUPFD_CLOEXEC, 3);
    if (ready < 0) ::_exit(1);
    if (ready > 3 && ::close_range(3, static_cast<unsigned>(ready) - 1, 0) != 0) {
        for (int fd = 3; fd < ready; ++fd) ::close(fd);
    }
    close_from(static_cast<unsigned>(ready) + 1);

    // Standard input and output go to /dev/null, so the waiter holds no pipe
    // of its caller open (a shell reading the caller's output would wait for
    // the alarm). Standard error stays when it is a terminal or a file, so a
    // failed exec can still be reported.
    const int null_fd = open_retry("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        struct stat st {};
        if (::fstat(STDERR_FILENO, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISREG(st.st_mode)))
            ::dup2(null_fd, STDERR_FILENO);
        if (null_fd > STDERR_FILENO)
            ::close(null_fd);
        else
            ::fcntl(null_fd, F_SETFD, 0);  // it is a standard stream itself
    }
    if (::chdir("/") != 0) {
        // Harmless: every path the waiter uses is absolute.
    }

    // Take the pid lock and write the pid, then tell the caller.
    const int pid_fd = open_retry(plan.pid_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (pid_fd < 0) ::_exit(1);
    int tries = 0;
    while (::flock(pid_fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || ++tries >= LOCK_TRIES) ::_exit(1);
        sleep_ms(STOP_POLL_MS);
    }
    const pid_t self = ::getpid();
    char line[32];
    size_t len = format_decimal(self, line, sizeof line - 1);
    line[len++] = '\n';
    if (::ftruncate(pid_fd, 0) != 0 || ::pwrite(pid_fd, line, len, 0) != static_cast<ssize_t>(len)) ::_exit(1);
    write_fd(ready, reinterpret_cast<const char*>(&self), sizeof self);
    ::close(ready);

    wait_for_moment(plan);

    // Invariant 3: no request or cancel runs while the program is started.
    const int store_fd = open_retry(plan.store_lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (store_fd >= 0) {
        while (::flock(store_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Nothing is pending once the program runs; both locks go with exec.
    ::unlink(plan.state_path.c_str());
    ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());

    const int err = errno;
    char num[24];
    const size_t num_len = format_decimal(err, num, sizeof num);
    write_cstr(STDERR_FILENO, plan.exec_error.c_str());
    const char* name = ::strerrorname_np(err);
    write_cstr(STDERR_FILENO, name ? name : "error");
    write_cstr(STDERR_FILENO, " (errno ");
    write_fd(STDERR_FILENO, num, num_len);
    write_cstr(STDERR_FILENO, ")\n");
    ::_exit(127);
}

// An absolute form of a path; relative ones are resolved against the
// current folder, since the waiter runs in "/".
std::string absolute_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::error_code ec;
    auto abs = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) return {};
    return abs.string();
}

bool is_runnable(const std::string& program) {
    struct stat st {};
    return ::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(program.c_str(), X_OK) == 0;
}

bool build_plan(const std::string& program, Instant wake_epoch, WaiterPlan& plan) {
    const std::string dir = absolute_path(data_dir());
    if (dir.empty()) return false;
    plan.program = program;
    plan.pid_path = dir + "/" + TIMED_START_PID_FILE;
    plan.state_path = dir + "/" + TIMED_START_STATE_FILE;
    plan.store_lock_path = dir + "/" + STORE_LOCK_FILE;
    plan.exec_error = "dosanova: timed start could not run " + program + ": ";
    plan.wake.tv_sec = static_cast<time_t>(wake_epoch < 0 ? 0 : wake_epoch);
    plan.wake.tv_nsec = 0;
    plan.zone_path = zone_file_path();
    plan.zone_dir = std::filesystem::path(plan.zone_path).parent_path().string();
    if (plan.zone_dir.empty()) plan.zone_path.clear();

    const std::string data_var = "DOSANOVA_DATA_DIR=";
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, data_var.c_str(), data_var.size()) != 0) plan.env_strings.emplace_back(*e);
    }
    plan.env_strings.push_back(data_var + dir);
    for (auto& s : plan.env_strings) plan.envp.push_back(s.data());
    plan.envp.push_back(nullptr);
    plan.argv = {plan.program.data(), nullptr};
    return true;
}

// Starts the waiter; its pid, or 0 when it could not be started.
pid_t start_waiter(const WaiterPlan& plan) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return 0;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return 0;
    }
    if (child == 0) {
        // Intermediate child: a new session, the waiter, and gone at once.
        ::close(pipe_fds[0]);
        if (::setsid() < 0) ::_exit(1);
        const pid_t waiter = ::fork();
        if (waiter < 0) ::_exit(1);
        if (waiter == 0) run_waiter(plan, pipe_fds[1]);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The waiter reports its pid once it holds the lock; end of file means
    // it gave up (or was never born).
    pid_t waiter = 0;
    size_t got = 0;
    char* buf = reinterpret_cast<char*>(&waiter);
    while (got < sizeof waiter) {
        const ssize_t n = ::read(pipe_fds[0], buf + got, sizeof waiter - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Then wait for end of file: the waiter closes the pipe right after its
    // report, so once this returns it holds nothing of this call any more.
    if (got == sizeof waiter) {
        char extra;
        while (true) {
            const ssize_t n = ::read(pipe_fds[0], &extra, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
        }
    }
    ::close(pipe_fds[0]);
    return got == sizeof waiter ? waiter : 0;
}

}  // namespace

int timed_start_request(const std::string& program, Instant at) {
    // Check everything before the pending start is touched: a request that
    // cannot be carried out leaves it in place.
    if (at < 0 || at > LAST_INSTANT) return 0;
    const Instant wake = at;
    if (program.empty() || program.find('\n') != std::string::npos) return 0;
    const std::string exe = absolute_path(program);
    if (exe.empty() || !is_runnable(exe)) return 0;
    WaiterPlan plan;
    if (!build_plan(exe, wake, plan)) return 0;

    const std::string pid_path = data_path(TIMED_START_PID_FILE);
    const std::string state_path = data_path(TIMED_START_STATE_FILE);
    StoreLockGuard guard(pid_path);
    if (!stop_waiter(pid_path)) return 0;
    ::unlink(state_path.c_str());
    const pid_t waiter = start_waiter(plan);
    if (waiter <= 0) return 0;
    // The waiter cannot exec before the store lock is released (invariant
    // 3), so the record is in place before anyone can act on it. Without
    // the record the start still happens; timed_start_pending says so.
    replace_file_atomically(state_path, state_bytes(waiter, at, exe));
    return 1;
}

int timed_start_cancel() {
    const std::string pid_path = data_path(TIMED_START_PID_FILE);
    const std::string state_path = data_path(TIMED_START_STATE_FILE);
    StoreLockGuard guard(pid_path);
    if (!stop_waiter(pid_path)) return 0;
    if (::unlink(state_path.c_str()) != 0 && errno != ENOENT) return 0;
    return 1;
}

int timed_start_pending(TimedStartState& state) {
    state = {};
    const std::string pid_path = data_path(TIMED_START_PID_FILE);
    StoreLockGuard guard(pid_path);
    switch (probe_pid_lock(pid_path)) {
        case LockProbe::Free:
            return 1;
        case LockProbe::Error:
            return 0;
        case LockProbe::Held:
            break;
    }
    state.pending = true;
    state.pid = read_pid_file(pid_path);
    StateFile file;
    if (!read_state_file(data_path(TIMED_START_STATE_FILE), file) || file.pid != state.pid || !file.has_at)
        return 0;  // a live waiter without its record: the moment is unknown
    state.at = file.at;
    state.program = file.program;
    return 1;
}

}  // namespace dnv
