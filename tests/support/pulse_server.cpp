#include "support/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_support.h"
#include "support/without_modules.h"

namespace dnv::test {
namespace {

// How long the server may take to answer after it was started, and the
// limit of one question to it.
constexpr int START_MS = 10000;
constexpr int ASK_MS = 10000;
constexpr const char* SINK = "dnv_test";

// The program's path by the PATH search; "" when it is not installed.
std::string installed(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// pactl, parec and the like on the server at `address`, through env (which
// finds them on the PATH), within ASK_MS or `limit_ms`.
ProgramRun ask(const std::string& address, const std::vector<std::string>& words, int limit_ms = ASK_MS) {
    return run_program("/usr/bin/env", words, {"PULSE_SERVER=" + address}, limit_ms);
}

}  // namespace

PrivatePulseServer::PrivatePulseServer() {
    const std::string program = installed("pulseaudio");
    if (program.empty() || installed("pactl").empty()) {
        error_ = "PulseAudio is not installed (Debian package pulseaudio): no sound server to play on";
        return;
    }
    dir_ = make_temp_dir();
    for (const char* sub : {"home", "runtime", "config", "state"}) {
        std::filesystem::create_directory(dir_ + "/" + sub);
        ::chmod((dir_ + "/" + sub).c_str(), 0700);  // the server insists on a private runtime folder
    }
    address_ = "unix:" + dir_ + "/native";

    // Everything the child needs is made before the fork: a test process
    // has threads, and the child only sets up its descriptors and runs the
    // server.
    std::vector<std::string> words{program,
                                   "-n",
                                   "--daemonize=no",
                                   "--system=no",
                                   "--exit-idle-time=-1",
                                   "--disallow-exit",
                                   "--use-pid-file=no",
                                   "--log-target=stderr",
                                   "-L",
                                   std::string("module-null-sink sink_name=") + SINK,
                                   "-L",
                                   "module-native-protocol-unix socket=" + dir_ + "/native auth-anonymous=1"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Nothing of the desktop's: its sound server, its bus, its display.
        if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name.rfind("PULSE_", 0) == 0 ||
            name == "DBUS_SESSION_BUS_ADDRESS" || name == "DISPLAY" || name == "WAYLAND_DISPLAY")
            continue;
        env.push_back(entry);
    }
    for (const std::string& setting :
         {"HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_ + "/runtime", "XDG_CONFIG_HOME=" + dir_ + "/config",
          "XDG_STATE_HOME=" + dir_ + "/state", "PULSE_RUNTIME_PATH=" + dir_ + "/runtime",
          "PULSE_STATE_PATH=" + dir_ + "/state"})
        env.push_back(setting);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string log = dir_ + "/log";

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ends with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        const int null_fd = ::open("/dev/null", O_RDONLY);
        const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
        if (log_fd >= 0) {
            ::dup2(log_fd, STDOUT_FILENO);
            ::dup2(log_fd, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) {
        error_ = std::string("cannot fork: ") + std::strerror(errno);
        return;
    }
    pid_ = pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_MS);
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "pulseaudio ended at its start:\n" + text_of(log);
            return;
        }
        if (ask(address_, {"pactl", "info"}, 2000).status == 0) return;
        if (std::chrono::steady_clock::now() >= end) break;
        ::usleep(50000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    error_ = "pulseaudio did not answer within " + std::to_string(START_MS / 1000) + " s:\n" + text_of(log);
}

PrivatePulseServer::~PrivatePulseServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);  // one that was paused ends too
        ::kill(pid_, SIGTERM);
        int waited = 0;
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (waited >= START_MS) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            ::usleep(10000);
            waited += 10;
        }
    }
    if (!dir_.empty()) remove_tree(dir_);
}

std::vector<int> PrivatePulseServer::streams() const { return listed("sink-inputs"); }

std::vector<int> PrivatePulseServer::recorders() const { return listed("source-outputs"); }

std::vector<int> PrivatePulseServer::listed(const std::string& what) const {
    std::vector<int> out;
    if (!running()) return out;
    const ProgramRun run = ask(address_, {"pactl", "list", "short", what});
    if (run.status != 0) return out;
    std::stringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) out.push_back(std::atoi(line.c_str()));
    return out;
}

PulseRecording::PulseRecording(const PrivatePulseServer& server) {
    // A short latency: the sink then hands on what it plays every few
    // milliseconds once the recording listens.
    run_ = std::make_unique<Background>(
        "/usr/bin/env",
        std::vector<std::string>{"parec", "--raw", "--format=s16le", "--channels=1", "--rate=" + std::to_string(RATE),
                                 "--latency-msec=20", std::string("--device=") + SINK + ".monitor"},
        std::vector<std::string>{"PULSE_SERVER=" + server.address()});
}

PulseRecording::~PulseRecording() = default;

int PulseRecording::recorded_ms() const { return static_cast<int>(run_->out().size() / 2 * 1000 / RATE); }

std::vector<std::int16_t> PulseRecording::stop() {
    run_->stop();  // what parec got is in its file already
    return samples();
}

std::vector<std::int16_t> PulseRecording::samples() const {
    const std::string raw = run_->out();
    std::vector<std::int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

std::string PulseRecording::err() const { return run_->err(); }

void PrivatePulseServer::pause() {
    if (running()) ::kill(pid_, SIGSTOP);
}

void PrivatePulseServer::resume() {
    if (running()) ::kill(pid_, SIGCONT);
}

PrivatePulseServer& process_pulse_server() {
    // Kept to the end, never destroyed: Qt in this process stays connected
    // to it. Its folder goes at the exit; the server ends with the process.
    static PrivatePulseServer* const server = [] {
        auto* s = new PrivatePulseServer;
        if (s->running()) ::setenv("PULSE_SERVER", s->address().c_str(), 1);
        std::atexit([] { remove_tree(process_pulse_server().folder()); });
        return s;
    }();
    return *server;
}

int sound_bursts(const std::vector<std::int16_t>& samples, int rate, int gap_ms) {
    // Loud: a 10 ms stretch whose peak passes a murmur's level.
    constexpr int LOUD = 1000;
    const size_t window = static_cast<size_t>(std::max(rate / 100, 1));
    const int quiet_needed = std::max(gap_ms / 10, 1);
    int bursts = 0;
    int quiet = quiet_needed;  // the start counts as quiet
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        int peak = 0;
        for (size_t i = at; i < at + window; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        if (peak < LOUD) {
            ++quiet;
            continue;
        }
        if (quiet >= quiet_needed) ++bursts;
        quiet = 0;
    }
    return bursts;
}

}  // namespace dnv::test
