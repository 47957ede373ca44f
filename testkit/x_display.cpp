#include "testkit/x_display.h"
#include "testkit/first_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace dnv::kit {
namespace {

// How long Xvfb may take to say which display it serves.
constexpr int X_START_MS = 10000;

}  // namespace

PrivateXDisplay::PrivateXDisplay(const std::string& screen) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Xvfb writes the display number to descriptor 3 once it serves.
        dup2(out[1], 3);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
        // -noreset: a server that resets once its last client leaves (a
        // program's probe of the display connects and leaves at once)
        // refuses connections while it does.
        const char* argv[] = {"Xvfb",   "-displayfd", "3", "-nolisten",   "tcp",
                              "-noreset", "-screen",  "0", screen.c_str(), nullptr};
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        error_ = std::string("cannot fork: ") + std::strerror(errno);
        return;
    }
    const std::string line = read_first_line(out[0], X_START_MS);
    close(out[0]);
    const size_t end = line.find('\n');
    if (end == std::string::npos || end == 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        error_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed"
                                                                  : "Xvfb did not start";
        return;
    }
    pid_ = pid;
    name_ = ":" + line.substr(0, end);
}

PrivateXDisplay::~PrivateXDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::vector<std::string> rerun_on_display(const PrivateXDisplay& x, const std::string& gtest_filter, int seconds) {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // env sets the display for the program alone (replacing what this
    // process was started with); timeout ends it when it hangs.
    const std::string program = n > 0 ? std::string(self) : std::string("/proc/self/exe");
    return {"/usr/bin/env", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.name(), "WAYLAND_DISPLAY=",
            "timeout", std::to_string(seconds), program, "--gtest_filter=" + gtest_filter};
}

}  // namespace dnv::kit
