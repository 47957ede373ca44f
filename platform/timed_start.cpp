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
//                      key=5f0e3c2a9b1d4e67
//                    "epoch" is the requested instant (seconds since the
//                    Unix epoch); "at" is the same as local time with its
//                    UTC offset, for people. "key" is a digest of what the
//                    waiter was started with besides the instant (the
//                    program, the environment it hands on, the time zone
//                    file it watches); only a waiter that can be told a new
//                    instant records one. Absent when nothing is pending.
//   DNVRemind.move   a new instant offered to the waiter: the whole state
//                    file the requester asks for, with the waiter's pid.
//   *.tmp            the state file or the offer while being written; each
//                    takes its name complete (by exchange or rename), never
//                    half written.
//
// Neither the state file nor the offer is flushed to disk: they describe a
// process, and a reboot ends the process anyway.
//
// A request, under the store lock:
//   - Moving. When a waiter holds the pid lock and the state file names its
//     pid, the request's program and key, the request writes the offer and
//     sends the waiter MOVE_SIGNAL. The waiter (reading the signal from a
//     signalfd) checks that the offer names its own pid, program and key,
//     re-arms its timer at the new instant, puts the offer's bytes in place
//     as the state file and removes the offer; it removes a wrong offer without
//     taking it. The requester waits for the offer to go (up to
//     MOVE_WAIT_MS), and the move counts only when the state file then holds
//     exactly the offer.
//   - Replacing, in every other case (another program or environment, no
//     key, no answer in time). A new waiter is started first and waits for
//     the pid lock; then the old one is stopped (SIGTERM and SIGCONT, then
//     SIGKILL). The request returns once the new waiter reports that it
//     holds the lock and has written its pid and the state file.
//
// Invariants:
//   1. Request, cancel and query hold the store lock of the data directory,
//      so at most one caller (thread or process) changes the waiter at a time.
//   2. A request returns 1 only when a waiter holds the pid lock, has written
//      its pid and is armed with the requested instant: whoever next finds
//      the lock held finds the right pid in the file.
//   3. The waiter takes the store lock itself before it execs the program.
//      So a caller that holds the store lock and finds the pid lock held
//      knows the waiter cannot exec under its feet: the signals it sends
//      reach the waiter, never the program that replaced it. While the store
//      lock is busy at its moment the waiter still listens for offers.
//   4. The waiter is a grandchild in its own session: the caller reaps the
//      intermediate child at once and never sees the waiter as a child.
//   5. Only the holder of the pid lock writes the state file, and only with
//      the instant its timer is armed with.
//
// A requester killed mid-request leaves the old instant pending (the offer
// not yet signalled, or the new waiter still waiting for the lock, which it
// gives up after LOCK_WAIT_MS) or the new one (the waiter takes a signalled
// offer on its own; the new waiter takes the lock once the old one is
// stopped), never none. A killed waiter drops the pid lock, so the next
// request starts a fresh one.
//
// Between fork and exec the waiter may be the copy of one thread of a
// threaded program, so it runs only async-signal-safe system calls on
// memory prepared before the fork: no allocation, no stdio, no locks.
#include "platform/timed_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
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

constexpr const char* OFFER_FILE = "DNVRemind.move";
constexpr const char* TEMP_SUFFIX = ".tmp";

// The signal that tells the waiter an offer is waiting.
constexpr int MOVE_SIGNAL = SIGUSR1;
// How long a requester waits for the waiter to take or refuse an offer.
constexpr int MOVE_WAIT_MS = 1000;
// How often the requester looks whether the waiter has answered.
constexpr long ANSWER_POLL_US = 100;
// How long a stopped waiter may take to let go of the lock before SIGKILL.
constexpr int STOP_WAIT_MS = 2000;
constexpr int STOP_POLL_MS = 5;
// How long a new waiter waits for the pid lock (the old waiter to go).
constexpr int LOCK_WAIT_MS = 2 * STOP_WAIT_MS + 1000;
// How long a requester waits for a new waiter's report: longer than the
// waiter waits for the lock, so it has reported or given up by then.
constexpr int REPORT_WAIT_MS = LOCK_WAIT_MS + 2000;
static_assert(LOCK_WAIT_MS % 1000 == 0, "the waiter counts it in whole seconds");
// The largest state file or offer (a program path is at most PATH_MAX).
constexpr size_t OFFER_MAX = 8192;
// The last instant a request may name: 9999-12-31 23:59:59 UTC.
constexpr Instant LAST_INSTANT = 253402300799;
// How often a waiting waiter looks at the time zone file, besides the
// changes its folder reports.
constexpr int ZONE_CHECK_SECONDS = 60;

// Opens without waiting: a named pipe in a file's place opens at once (or,
// to write with no reader, fails) instead of holding the caller until
// something opens its other end. Regular files and /dev/null ignore the flag.
int open_retry(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_fd(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Puts the complete file `temp` in the place of `path`. Exchanged rather
// than renamed over: ext4 starts writing out the data of a file renamed
// over another (auto_da_alloc), which on a busy disk costs about as much as
// a flush; an exchange swaps the two names without it, and the old file
// then goes under the temporary name. A plain rename where there is nothing
// to exchange with, or the file system cannot exchange. Async-signal-safe.
bool put_in_place(const char* temp, const char* path) {
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, path, RENAME_EXCHANGE) == 0) {
        ::unlink(temp);
        return true;
    }
    if (::rename(temp, path) == 0) return true;
    ::unlink(temp);
    return false;
}

// Writes `size` bytes to `temp` and puts it in the place of `path`: readers
// see the old file or the new one whole. Not flushed (see the top of the
// file). Async-signal-safe.
bool write_whole(const char* temp, const char* path, const char* data, size_t size) {
    const int fd = open_retry(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const bool written = write_fd(fd, data, size);
    if (::close(fd) != 0 || !written) {
        ::unlink(temp);
        return false;
    }
    return put_in_place(temp, path);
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

// The live waiter's pid: 0 when none holds the lock, -1 when the lock is
// held by something that is not a waiter (no usable pid in the file) or
// cannot be probed.
long live_waiter(const std::string& pid_path) {
    switch (probe_pid_lock(pid_path)) {
        case LockProbe::Free:
            return 0;
        case LockProbe::Error:
            return -1;
        case LockProbe::Held:
            break;
    }
    const long pid = read_pid_file(pid_path);
    if (pid <= 1 || pid == static_cast<long>(::getpid())) return -1;
    return pid;
}

// A waiter to be signalled: by pidfd where the kernel has them (called
// through syscall, as the C library's declarations of them are not usable
// from C++ on every system), which cannot reach another process that later
// takes the same pid.
struct OldWaiter {
    long pid = 0;
    int pidfd = -1;

    OldWaiter() = default;
    OldWaiter(const OldWaiter&) = delete;
    OldWaiter& operator=(const OldWaiter&) = delete;
    ~OldWaiter() {
        if (pidfd >= 0) ::close(pidfd);
    }

    bool send(int sig) const {
        if (pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0U) == 0;
        return ::kill(static_cast<pid_t>(pid), sig) == 0;
    }
    // Sends SIGTERM or SIGKILL; SIGCONT after SIGTERM, which a stopped
    // process would otherwise leave pending.
    void stop(int sig) const {
        send(sig);
        if (sig != SIGKILL) send(SIGCONT);
    }
};

// Finds the live waiter and opens a pidfd on it. False when the lock is
// held by something that is not a waiter.
bool find_old_waiter(const std::string& pid_path, OldWaiter& old) {
    const long pid = live_waiter(pid_path);
    if (pid < 0) return false;
    if (pid == 0) return true;
    old.pid = pid;
    old.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U));
    // The process behind the pidfd is the waiter when the waiter still holds
    // the lock now: it was alive when the pidfd was opened. (Under the store
    // lock it cannot exec; only a kill from outside ends it.)
    if (old.pidfd >= 0 && live_waiter(pid_path) != pid) {
        ::close(old.pidfd);
        old.pidfd = -1;
        old.pid = 0;
    }
    return true;
}

// Stops the live waiter, if any. Holds the store lock (invariant 3).
bool stop_waiter(const std::string& pid_path) {
    OldWaiter old;
    if (!find_old_waiter(pid_path, old)) return false;
    if (old.pid == 0) return true;
    for (int sig : {SIGTERM, SIGKILL}) {
        old.stop(sig);
        if (wait_lock_free(pid_path, STOP_WAIT_MS)) {
            // The lock goes as the process starts to exit; with a pidfd,
            // wait until it has ended too.
            pollfd ended{old.pidfd, POLLIN, 0};
            if (old.pidfd >= 0) ::poll(&ended, 1, STOP_WAIT_MS);
            return true;
        }
    }
    return false;
}

// ---- State file -------------------------------------------------------------

std::string state_tail(Instant at, const std::string& program) {
    return "at=" + format_instant(at) + "\nepoch=" + std::to_string(at) + "\nprogram=" + program + "\n";
}

struct StateFile {
    long pid = 0;
    bool has_at = false;
    Instant at = 0;
    std::string program;
    std::string key;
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
        } else if (key == "key") {
            out.key = std::string(value);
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
    std::string state_temp;
    std::string offer_path;
    std::string offer_temp;
    std::string store_lock_path;
    std::string exec_error;  // message head for a failed exec
    std::vector<std::string> env_strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
    struct timespec wake {};
    Instant at = 0;
    std::string zone_path;  // the time zone file in force ("" when none can change)
    std::string zone_dir;   // its folder, watched for the file being replaced
    std::string key;        // see "key" at the top of the file
    std::string state_tail;  // the state file after its pid line, without key
    std::string key_line;    // "key=...\n"
    std::vector<char> buffer;  // room for a state file or an offer
    // The replaced waiter, stopped by the new one, and the caller's hold on
    // the store lock, kept by the new waiter until it has taken over.
    long old_pid = 0;
    int old_pidfd = -1;
    int store_fd = -1;
};

// The waiter's descriptors; -1 where one could not be made.
struct WaiterFds {
    int timer = -1;    // timerfd on CLOCK_REALTIME
    int moves = -1;    // signalfd of MOVE_SIGNAL
    int changes = -1;  // inotify on the time zone file's folder
    bool listening() const { return timer >= 0 && moves >= 0; }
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

// A whole non-negative decimal number, at most `limit`.
bool parse_decimal(const char* text, size_t size, long long limit, long long& out) {
    if (size == 0 || size > 18) return false;
    long long value = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value > limit) return false;
    out = value;
    return true;
}

bool equals(const char* text, size_t size, const std::string& expected) {
    return size == expected.size() && std::memcmp(text, expected.data(), size) == 0;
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

void close_span(unsigned first, unsigned last) {
    if (first > last) return;
    if (::close_range(first, last, 0) == 0) return;
    for (unsigned fd = first; fd <= last; ++fd) ::close(static_cast<int>(fd));
}

// Closes every descriptor from 3 up but the `count` in `keep` (each 3 or
// more, -1 for none); sorts `keep`.
void close_all_but(int* keep, int count) {
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && keep[j - 1] > keep[j]; --j) {
            const int t = keep[j];
            keep[j] = keep[j - 1];
            keep[j - 1] = t;
        }
    }
    unsigned from = 3;
    for (int i = 0; i < count; ++i) {
        if (keep[i] < 3) continue;
        if (static_cast<unsigned>(keep[i]) > from) close_span(from, static_cast<unsigned>(keep[i]) - 1);
        from = static_cast<unsigned>(keep[i]) + 1;
    }
    close_from(from);
}

// A descriptor numbered 3 or more for fd (a copy when fd is a standard
// stream's number, which gets /dev/null); -1 for -1.
int above_stdio(int fd) { return fd < 0 || fd > STDERR_FILENO ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// Signals the waiter being replaced.
void signal_old(const WaiterPlan& plan, int sig) {
    if (plan.old_pidfd >= 0)
        ::syscall(SYS_pidfd_send_signal, plan.old_pidfd, sig, nullptr, 0U);
    else
        ::kill(static_cast<pid_t>(plan.old_pid), sig);
}

bool passed(const timespec& now, const timespec& start, int ms) {
    const long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000L;
    return elapsed >= ms;
}

// Takes the pid lock. With a waiter to replace, first stops it (SIGTERM and
// SIGCONT, SIGKILL after STOP_WAIT_MS) and waits for it to let go of the
// lock, up to LOCK_WAIT_MS.
bool take_pid_lock(const WaiterPlan& plan, int pid_fd) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    if (plan.old_pid > 0) {
        signal_old(plan, SIGTERM);
        signal_old(plan, SIGCONT);  // a stopped process acts on no other signal
    }
    bool killed = false;
    while (::flock(pid_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (passed(now, start, LOCK_WAIT_MS)) return false;
        if (plan.old_pid > 0 && !killed && passed(now, start, STOP_WAIT_MS)) {
            signal_old(plan, SIGKILL);
            killed = true;
        }
        sleep_ms(STOP_POLL_MS);
    }
    // The lock goes as the old waiter starts to exit; with a pidfd, wait
    // until it has ended too, so the request returns with it gone.
    if (plan.old_pidfd >= 0) {
        pollfd ended{plan.old_pidfd, POLLIN, 0};
        ::poll(&ended, 1, STOP_WAIT_MS);
    }
    return true;
}

bool arm_timer(int timer, const timespec& wake) {
    itimerspec when{};
    when.it_value = wake;
    return ::timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

// Writes the waiter's own state file: its pid, then the request's lines,
// and the key when it can be told a new instant.
bool write_own_state(WaiterPlan& plan, pid_t self, bool listening) {
    char* out = plan.buffer.data();
    const size_t room = plan.buffer.size();
    size_t n = 0;
    std::memcpy(out, "pid=", 4);
    n += 4;
    n += format_decimal(self, out + n, 24);
    out[n++] = '\n';
    const size_t tail = plan.state_tail.size();
    const size_t key = listening ? plan.key_line.size() : 0;
    if (n + tail + key > room) return false;
    std::memcpy(out + n, plan.state_tail.data(), tail);
    n += tail;
    std::memcpy(out + n, plan.key_line.data(), key);
    n += key;
    return write_whole(plan.state_temp.c_str(), plan.state_path.c_str(), out, n);
}

// Reads the offer, if there is one, and takes it when it is meant for this
// waiter: the timer re-armed at its instant and its bytes made the state
// file, in an order that never leaves the state file naming an instant the
// timer is not armed with. The offer is removed either way: its going is
// the requester's answer.
void take_offer(WaiterPlan& plan, const WaiterFds& fds, pid_t self, timespec& wake) {
    const int fd = open_retry(plan.offer_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;  // nothing offered: a stray signal
    char* text = plan.buffer.data();
    size_t size = 0;
    while (size < plan.buffer.size()) {
        const ssize_t n = ::read(fd, text + size, plan.buffer.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<size_t>(n);
    }
    // The requester holds the offer locked while it waits; an offer that can
    // be locked here was left by a requester that is gone, and is dropped.
    const bool requester_waits = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);

    bool pid_ok = false, program_ok = false, key_ok = false, epoch_ok = false;
    long long epoch = 0;
    const bool whole = size > 0 && size < plan.buffer.size() && text[size - 1] == '\n';
    for (size_t pos = 0; whole && pos < size;) {
        size_t eol = pos;
        while (text[eol] != '\n') ++eol;
        const char* line = text + pos;
        const size_t length = eol - pos;
        pos = eol + 1;
        size_t eq = 0;
        while (eq < length && line[eq] != '=') ++eq;
        if (eq == length) continue;
        const char* value = line + eq + 1;
        const size_t value_size = length - eq - 1;
        long long number = 0;
        if (eq == 3 && std::memcmp(line, "pid", 3) == 0) {
            pid_ok = parse_decimal(value, value_size, 1LL << 30, number) && number == self;
        } else if (eq == 5 && std::memcmp(line, "epoch", 5) == 0) {
            epoch_ok = parse_decimal(value, value_size, LAST_INSTANT, epoch);
        } else if (eq == 7 && std::memcmp(line, "program", 7) == 0) {
            program_ok = equals(value, value_size, plan.program);
        } else if (eq == 3 && std::memcmp(line, "key", 3) == 0) {
            key_ok = equals(value, value_size, plan.key);
        }
    }
    if (requester_waits && whole && pid_ok && program_ok && key_ok && epoch_ok) {
        timespec moved{};
        moved.tv_sec = static_cast<time_t>(epoch);
        // The new state is written first and put in place only once the
        // timer holds its instant; if that fails the old instant goes back.
        const int out = open_retry(plan.state_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                                   0644);
        bool ok = out >= 0 && write_fd(out, text, size);
        if (out >= 0 && ::close(out) != 0) ok = false;
        ok = ok && arm_timer(fds.timer, moved);
        if (ok && !put_in_place(plan.state_temp.c_str(), plan.state_path.c_str())) {
            arm_timer(fds.timer, wake);
            ok = false;
        }
        if (ok)
            wake = moved;
        else
            ::unlink(plan.state_temp.c_str());
    }
    ::unlink(plan.offer_path.c_str());
}

// Reads every queued MOVE_SIGNAL from the signalfd.
void drain_signals(int moves) {
    signalfd_siginfo info;
    while (::read(moves, &info, sizeof info) > 0) {
    }
}

// Sleeps until the moment, or until the time zone changes, taking offers of
// a new moment meanwhile. The timer runs on CLOCK_REALTIME to an absolute
// instant, so it follows changes of the clock and time spent suspended. A
// changed zone moves the instant of a local moment: the program then starts
// at once, to work its moment out anew under the new rules. The zone file's
// folder is watched (a new /etc/localtime link arrives by rename), and the
// file is looked at every ZONE_CHECK_SECONDS in any case. `zone` is the
// zone when the waiter started: a change seen later is a change still.
void wait_for_moment(WaiterPlan& plan, const WaiterFds& fds, const ZoneMark& zone, pid_t self, timespec& wake) {
    const bool watch_zone = !plan.zone_path.empty();
    if (fds.timer >= 0) {
        for (;;) {
            pollfd polled[3] = {{fds.timer, POLLIN, 0}, {fds.moves, POLLIN, 0}, {fds.changes, POLLIN, 0}};
            const int rc = ::poll(polled, 3, watch_zone ? ZONE_CHECK_SECONDS * 1000 : -1);
            if (rc < 0 && errno != EINTR) return;  // cannot wait: start now rather than never
            if (rc > 0 && (polled[0].revents & POLLIN)) {
                // Re-arming clears a pending expiry, so one read empty-handed
                // was an expiry of an instant no longer asked for.
                std::uint64_t expiries = 0;
                if (::read(fds.timer, &expiries, sizeof expiries) == sizeof expiries) return;
            }
            if (rc > 0 && (polled[1].revents & POLLIN)) {
                drain_signals(fds.moves);
                take_offer(plan, fds, self, wake);
            }
            if (rc > 0 && (polled[2].revents & POLLIN)) {
                char events[4096];
                while (::read(fds.changes, events, sizeof events) > 0) {
                }
            }
            if (watch_zone && !same_zone(zone, zone_mark(plan.zone_path.c_str()))) return;
        }
    }
    // No timer descriptor: sleep in steps, looking at the zone between. Such a
    // waiter records no key, so it is never offered a new moment.
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec >= wake.tv_sec) return;
        timespec step = wake;
        if (watch_zone && step.tv_sec - now.tv_sec > ZONE_CHECK_SECONDS) {
            step.tv_sec = now.tv_sec + ZONE_CHECK_SECONDS;
            step.tv_nsec = now.tv_nsec;
        }
        if (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &step, nullptr) == EINTR) continue;
        if (watch_zone && !same_zone(zone, zone_mark(plan.zone_path.c_str()))) return;
    }
}

// Takes the store lock before the program starts (invariant 3). While a
// requester holds it the waiter goes on taking offers; one taken sends it
// back to waiting (false, lock not held). True once the lock is held (or
// cannot be had at all: the program then starts without it).
bool lock_store(WaiterPlan& plan, const WaiterFds& fds, pid_t self, timespec& wake, int& store_fd) {
    store_fd = open_retry(plan.store_lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (store_fd < 0) return true;
    if (!fds.listening()) {
        while (::flock(store_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        return true;
    }
    for (;;) {
        if (::flock(store_fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return true;
        pollfd polled{fds.moves, POLLIN, 0};
        if (::poll(&polled, 1, STOP_POLL_MS) > 0) {
            drain_signals(fds.moves);
            const timespec before = wake;
            take_offer(plan, fds, self, wake);
            if (wake.tv_sec != before.tv_sec) {
                ::close(store_fd);
                store_fd = -1;
                return false;
            }
        }
    }
}

[[noreturn]] void run_waiter(WaiterPlan& plan, int ready_fd) {
    // A clean signal state: the caller may block or ignore SIGTERM, or catch
    // it with a handler that makes no sense in this copy of its memory. Only
    // MOVE_SIGNAL is blocked, to be read from a signalfd.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t move_set;
    sigemptyset(&move_set);
    sigaddset(&move_set, MOVE_SIGNAL);
    ::sigprocmask(SIG_SETMASK, &move_set, nullptr);
    ::prctl(PR_SET_NAME, WAITER_NAME, 0, 0, 0);

    // Keep only the readiness pipe, the copy of the caller's store lock and
    // the old waiter's pidfd.
    const int ready = above_stdio(ready_fd);
    int store_copy = above_stdio(plan.store_fd);
    plan.old_pidfd = above_stdio(plan.old_pidfd);
    if (ready < 0) ::_exit(1);
    int keep[3] = {ready, store_copy, plan.old_pidfd};
    close_all_but(keep, 3);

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

    // The timer, the signal descriptor and the zone watch. Without the first
    // two the waiter cannot be told a new moment, and records no key.
    WaiterFds fds;
    fds.timer = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fds.timer >= 0) fds.moves = ::signalfd(-1, &move_set, SFD_CLOEXEC | SFD_NONBLOCK);
    const bool watch_zone = !plan.zone_path.empty();
    if (watch_zone && fds.timer >= 0) {
        fds.changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fds.changes >= 0 &&
            ::inotify_add_watch(fds.changes, plan.zone_dir.c_str(),
                                IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB |
                                    IN_DONT_FOLLOW) < 0) {
            ::close(fds.changes);
            fds.changes = -1;
        }
    }
    if (fds.timer >= 0 && !arm_timer(fds.timer, plan.wake)) {
        ::close(fds.timer);
        fds.timer = -1;
    }
    const ZoneMark zone = watch_zone ? zone_mark(plan.zone_path.c_str()) : ZoneMark{};

    // Take over: stop the old waiter, take the pid lock, write the pid and
    // the state, then let go of the store lock and tell the caller. All of
    // it happens even when the caller dies meanwhile, and no other request
    // can come between, since the copy of the store lock holds it until then.
    const int pid_fd = open_retry(plan.pid_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (pid_fd < 0 || !take_pid_lock(plan, pid_fd)) ::_exit(1);
    if (plan.old_pidfd >= 0) ::close(plan.old_pidfd);
    const pid_t self = ::getpid();
    char line[32];
    size_t len = format_decimal(self, line, sizeof line - 1);
    line[len++] = '\n';
    if (::ftruncate(pid_fd, 0) != 0 || ::pwrite(pid_fd, line, len, 0) != static_cast<ssize_t>(len)) ::_exit(1);
    // Without its record the start still happens; timed_start_pending says
    // the moment is unknown. A record of an earlier waiter must not stay.
    if (!write_own_state(plan, self, fds.listening())) ::unlink(plan.state_path.c_str());
    if (store_copy >= 0) ::close(store_copy);  // closed, never unlocked: the caller's hold stays
    // A caller that died meanwhile must not take the waiter with it: SIGPIPE
    // is ignored for the report (a write to a pipe nobody reads fails).
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGPIPE, &ign, nullptr);
    write_fd(ready, reinterpret_cast<const char*>(&self), sizeof self);
    ::close(ready);
    ::sigaction(SIGPIPE, &dfl, nullptr);

    timespec wake = plan.wake;
    int store_fd = -1;
    do {
        wait_for_moment(plan, fds, zone, self, wake);
    } while (!lock_store(plan, fds, self, wake, store_fd));

    // Nothing is pending once the program runs; both locks go with exec. An
    // offer left now was meant for no one (no request runs while the store
    // lock is held).
    ::unlink(plan.state_path.c_str());
    ::unlink(plan.offer_path.c_str());
    // The program starts with no signal blocked and no MOVE_SIGNAL pending:
    // ignoring a signal discards it, and the default comes back before exec.
    ::sigaction(MOVE_SIGNAL, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::sigaction(MOVE_SIGNAL, &dfl, nullptr);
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

// ---- The caller's side ------------------------------------------------------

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

// 64-bit FNV-1a over the parts, each ended by a zero byte.
std::string digest(const std::vector<const std::string*>& parts) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::string* part : parts) {
        for (size_t i = 0; i <= part->size(); ++i) {
            hash ^= static_cast<unsigned char>(i < part->size() ? (*part)[i] : '\0');
            hash *= 1099511628211ULL;
        }
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = HEX[hash & 15];
    return text;
}

bool build_plan(const std::string& program, Instant at, WaiterPlan& plan) {
    const std::string dir = absolute_path(data_dir());
    if (dir.empty()) return false;
    plan.program = program;
    plan.pid_path = dir + "/" + TIMED_START_PID_FILE;
    plan.state_path = dir + "/" + TIMED_START_STATE_FILE;
    plan.state_temp = plan.state_path + TEMP_SUFFIX;
    plan.offer_path = dir + "/" + OFFER_FILE;
    plan.offer_temp = plan.offer_path + TEMP_SUFFIX;
    plan.store_lock_path = dir + "/" + STORE_LOCK_FILE;
    plan.exec_error = "dosanova: timed start could not run " + program + ": ";
    plan.at = at;
    plan.wake.tv_sec = static_cast<time_t>(at < 0 ? 0 : at);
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

    std::vector<const std::string*> parts = {&plan.program, &plan.zone_path};
    for (const auto& s : plan.env_strings) parts.push_back(&s);
    plan.key = digest(parts);
    plan.key_line = "key=" + plan.key + "\n";
    plan.state_tail = state_tail(at, program);
    plan.buffer.assign(OFFER_MAX, '\0');
    return plan.state_tail.size() + plan.key_line.size() + 32 <= OFFER_MAX;
}

// Milliseconds left until a deadline, at least 0.
int ms_left(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Offers the live waiter `pid` the plan's instant. True once it has taken
// it: the state file then is exactly the offer. False when the waiter was
// started for something else, refused, or did not answer in time (the
// offer is then withdrawn; a waiter that takes it late is replaced anyway).
bool move_waiter(const WaiterPlan& plan, const OldWaiter& old) {
    const long pid = old.pid;
    StateFile current;
    if (!read_state_file(plan.state_path, current) || current.pid != pid || current.program != plan.program ||
        current.key != plan.key)
        return false;
    const std::string offer = "pid=" + std::to_string(pid) + "\n" + plan.state_tail + plan.key_line;
    // The offer stays locked while this request waits for the answer: the
    // waiter takes only an offer whose requester is still there (and holds
    // the store lock), so no reader sees the state file part-way.
    const int offer_fd =
        open_retry(plan.offer_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (offer_fd < 0) return false;
    struct OfferHold {
        int fd;
        ~OfferHold() { ::close(fd); }
    } hold{offer_fd};
    if (::flock(offer_fd, LOCK_EX | LOCK_NB) != 0 || !write_fd(offer_fd, offer.data(), offer.size()) ||
        !put_in_place(plan.offer_temp.c_str(), plan.offer_path.c_str())) {
        ::unlink(plan.offer_temp.c_str());
        return false;
    }

    // The answer is the offer going from the folder, looked for every
    // ANSWER_POLL_US: the waiter answers within a fraction of a millisecond,
    // about what setting up and closing an inotify watch would cost.
    bool answered = old.send(MOVE_SIGNAL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(MOVE_WAIT_MS);
    while (answered && file_exists(plan.offer_path)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            answered = false;
            break;
        }
        const timespec step{0, ANSWER_POLL_US * 1000L};
        ::nanosleep(&step, nullptr);
    }
    if (!answered) {
        ::unlink(plan.offer_path.c_str());
        return false;
    }
    Bytes now;
    return read_whole_file(plan.state_path, now) && now.size() == offer.size() &&
           std::memcmp(now.data(), offer.data(), offer.size()) == 0;
}

// Waits for the new waiter's report: its pid, then end of file (the waiter
// closes the pipe right after its report, so once this returns it holds
// nothing of this call any more). The new waiter's pid, or 0 when it gave
// up or did not report in time.
pid_t await_report(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REPORT_WAIT_MS);
    pid_t waiter = 0;
    size_t got = 0;
    char* buf = reinterpret_cast<char*>(&waiter);
    for (;;) {
        pollfd polled{fd, POLLIN, 0};
        const int rc = ::poll(&polled, 1, ms_left(deadline));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) break;
        char extra;
        const ssize_t n =
            got < sizeof waiter ? ::read(fd, buf + got, sizeof waiter - got) : ::read(fd, &extra, sizeof extra);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (got < sizeof waiter) got += static_cast<size_t>(n);
    }
    return got == sizeof waiter ? waiter : 0;
}

// Starts a new waiter, which stops the old one and takes its place. The
// new waiter's pid once it holds the lock, or 0. Holds the store lock.
pid_t replace_waiter(WaiterPlan& plan, const OldWaiter& old) {
    plan.old_pid = old.pid;
    plan.old_pidfd = old.pidfd;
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
    const pid_t waiter = await_report(pipe_fds[0]);
    ::close(pipe_fds[0]);
    return waiter;
}

}  // namespace

int timed_start_request(const std::string& program, Instant at) {
    // Check everything before the pending start is touched: a request that
    // cannot be carried out leaves it in place.
    if (at < 0 || at > LAST_INSTANT) return 0;
    if (program.empty() || program.find('\n') != std::string::npos) return 0;
    const std::string exe = absolute_path(program);
    if (exe.empty() || !is_runnable(exe)) return 0;
    WaiterPlan plan;
    if (!build_plan(exe, at, plan)) return 0;

    const std::string pid_path = data_path(TIMED_START_PID_FILE);
    StoreLockGuard guard(pid_path);
    OldWaiter old;
    if (!find_old_waiter(pid_path, old)) return 0;
    if (old.pid > 0 && move_waiter(plan, old)) return 1;
    // No offer outlives the waiter it was meant for.
    ::unlink(plan.offer_path.c_str());
    plan.store_fd = store_lock_fd(pid_path);
    return replace_waiter(plan, old) > 0 ? 1 : 0;
}

int timed_start_cancel() {
    const std::string pid_path = data_path(TIMED_START_PID_FILE);
    const std::string state_path = data_path(TIMED_START_STATE_FILE);
    StoreLockGuard guard(pid_path);
    if (!stop_waiter(pid_path)) return 0;
    for (const std::string& name : {std::string(OFFER_FILE), std::string(OFFER_FILE) + TEMP_SUFFIX,
                                    std::string(TIMED_START_STATE_FILE) + TEMP_SUFFIX})
        ::unlink(data_path(name).c_str());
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
