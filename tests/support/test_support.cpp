/*
 * Supplies the shared helpers behind the tests: a per-test data folder and fixed clock, scoped
 * changes to the time zone and the file size limit, hex rendering of bytes, and ways to run a
 * function or a built program in a separate process with a time limit. DataDirTest::SetUp sets the
 * data folder, the reminder program and the clock, and TearDown undoes them in reverse order
 * before deleting the folder. run_program builds its environment through program_environment,
 * which adds the leak suppressions from leak_sanitizer_options when no LSAN_OPTIONS entry is
 * present.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <grp.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/timed_start.h"

// The process's own environment, which program_environment copies entry by entry.
extern char** environ;

namespace {
// Under LeakSanitizer (make sanitize): fontconfig keeps a cache it never
// frees at exit, and libdbus the shared state of the accessibility bus's
// connection that Qt opens on a real X server; those are the libraries',
// not ours.
constexpr const char* LEAK_SUPPRESSIONS = "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}  // namespace

// Every test binary links this file, so the suppression is said once here.
extern "C" const char* __lsan_default_suppressions() { return LEAK_SUPPRESSIONS; }

namespace dnv::test {

// The suppressions file name carries the process id, so test binaries running at the same time
// each write their own file.
std::string leak_sanitizer_options() {
    // The file lives as long as the test binary.
    struct File {
        std::string path =
            (std::filesystem::temp_directory_path() / ("dnv-lsan-" + std::to_string(::getpid()) + ".supp")).string();
        File() { std::ofstream(path) << LEAK_SUPPRESSIONS; }
        ~File() { std::remove(path.c_str()); }
    };
    // A function-local static, so the file is written on the first call only and removed when the
    // binary exits normally.
    static const File file;
    // LSAN_OPTIONS settings are separated by colons; print_suppressions=0 keeps the list of
    // matched suppressions out of the program's output.
    return "suppressions=" + file.path + ":print_suppressions=0";
}

std::string make_temp_dir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer that
    // ends in exactly those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "dnv-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed";
        return "/tmp";
    }
    return pattern;
}

void remove_tree(const std::string& dir) {
    std::error_code ec;
    // The error_code overload reports failure quietly, so removing a folder that is missing or
    // already gone is not a failure.
    std::filesystem::remove_all(dir, ec);
}

void DataDirTest::SetUp() {
    dir_ = make_temp_dir();
    set_data_dir(dir_);
    // Alarms handed over by a test start a harmless program, not the
    // reminder (whose moments in the test calendar have long passed).
    ::setenv("DOSANOVA_REMINDER", "/bin/true", 1);
    VariantTime noon;
    // The clock is fixed after the data folder is set, and TearDown clears the clock before it
    // clears the folder.
    parse_moment("2026-03-01 12:00", noon);
    set_fixed_now(noon);
}

void DataDirTest::TearDown() {
    // This check runs while the data folder and the fixed clock are still set.
    EXPECT_EQ(timed_start_cancel(), 1) << "a start the test left pending";
    ::unsetenv("DOSANOVA_REMINDER");
    set_fixed_now(std::nullopt);
    set_data_dir("");
    remove_tree(dir_);
}

VariantTime moment_of(const std::string& text) {
    // Starting at 0 means a text that does not parse gives 0 along with the recorded failure.
    VariantTime v = 0;
    EXPECT_EQ(parse_moment(text, v), 1) << text;
    return v;
}

std::string double_hex(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Bytes out;
    // The most significant byte comes first, so 1.0 (bits 0x3FF0000000000000) renders as "3F F0 00
    // 00 00 00 00 00".
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
    return hex(out);
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code form, a folder that cannot be opened yields an empty list; sorting makes
    // the order independent of the file system.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    // Records whether TZ was set at all, so the destructor can tell an unset TZ from an empty one.
    if (const char* tz = std::getenv("TZ")) {
        had_ = true;
        old_ = tz;
    }
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (had_)
        ::setenv("TZ", old_.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    old_cur_ = limit.rlim_cur;
    // Only the soft limit changes; the hard limit is passed back as it was read.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(old_cur_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, old_handler_);
}

Bytes read_bytes(const std::string& path) {
    Bytes out;
    EXPECT_EQ(read_whole_file(path, out), 1) << path;
    return out;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string hex(const Bytes& bytes) {
    std::string out;
    // Four bytes hold two hex digits and the terminator; {0x3F, 0x80} becomes "3F 80".
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

Bytes from_hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) out.push_back(static_cast<std::uint8_t>(std::stoi(token, nullptr, 16)));
    return out;
}

std::string bin_dir() {
    // An empty DNV_BIN_DIR counts as unset; otherwise the folder holding the running test binary
    // is used, found through /proc/self/exe.
    if (const char* env = std::getenv("DNV_BIN_DIR"); env && *env) return env;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

namespace {
constexpr uid_t NOBODY = 65534;
}

int in_unprivileged_child(const std::function<int()>& fn) {
    // Buffered output is flushed before fork so that parent and child do not both print it.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Supplementary groups and the group are dropped before the user id, because once the
        // process is no longer root it cannot change them; exit status 99 marks a failed switch.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
            ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int in_child_within(int limit_ms, const std::function<int()>& fn) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(fn());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    int status = 0;
    for (;;) {
        // WNOHANG together with the 2 ms sleep below polls the child's state until it exits or the
        // deadline passes.
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (got < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // The killed child is still waited for, so it does not linger as a zombie before -2 is
            // returned.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -2;
        }
        ::usleep(2000);
    }
}

std::vector<std::string> unprivileged_prefix() {
    if (::geteuid() != 0) return {};
    // The same user and group 65534 that in_unprivileged_child switches to.
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

std::vector<std::string> program_environment(const std::vector<std::string>& env) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // For example, with env {"TZ=UTC"} an inherited TZ is dropped and TZ=UTC is appended at
        // the end; inherited DOSANOVA_REMINDER is the only DOSANOVA_ entry that is kept.
        bool replaced = name.rfind("DOSANOVA_", 0) == 0 && name != "DOSANOVA_REMINDER";
        for (const std::string& add : env) replaced = replaced || add.rfind(name + "=", 0) == 0;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    // A sanitizer build's program (one that loads Qt's fonts, say) gets the
    // test binaries' leak suppressions unless `env` says otherwise.
    bool lsan = false;
    // An inherited LSAN_OPTIONS counts too, as well as one supplied in env.
    for (const std::string& entry : environment) lsan = lsan || entry.rfind("LSAN_OPTIONS=", 0) == 0;
    if (!lsan) environment.push_back("LSAN_OPTIONS=" + leak_sanitizer_options());
    return environment;
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int limit_ms) {
    std::vector<std::string> environment = program_environment(env);
    std::vector<char*> envp;
    // These pointers point into environment and words, which must outlive the spawn call.
    for (auto& s : environment) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    ProgramRun run;
    int out_pipe[2], err_pipe[2];
    // With close-on-exec, only the copies placed on descriptors 1 and 2 reach the program; if a
    // pipe cannot be made, run keeps status -1 and empty output.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // Standard input is /dev/null, so a program that reads input sees end-of-file at once instead
    // of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (spawned == 0) {
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&run.out, &run.err};
        int open_count = 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        // Both pipes are drained in the same loop until each reports end-of-file, so a program
        // that fills one pipe does not stall while the other is read.
        while (open_count > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A deadline that has already passed counts as a timeout without calling poll.
            const int ready = left.count() > 0 ? ::poll(fds, 2, static_cast<int>(left.count())) : 0;
            if (ready == 0) {
                // Past its time: the program is stopped, and the test fails
                // on what it did not print instead of hanging.
                ::kill(pid, SIGKILL);
                run.timed_out = true;
                // The limit is shown in whole seconds: 120000 ms appears as "120 s".
                run.err += "\n[killed after " + std::to_string(limit_ms / 1000) + " s]";
                break;
            }
            if (ready < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                // POLLHUP is read as well, since the final read returns 0 at end-of-file; after
                // that the descriptor is set to -1, and poll ignores negative descriptors.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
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
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A run that was killed for timing out reports -1, whatever status the wait returned.
        run.status = WIFEXITED(status) && !run.timed_out ? WEXITSTATUS(status) : -1;
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return run;
}

int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = -1;
    // sin_port is left at zero, so bind takes any free port, and getsockname reports which one;
    // closing the socket frees the port for the test to bind later.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

}  // namespace dnv::test
