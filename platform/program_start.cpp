// A program started twice removed: the starter forks a child that starts a
// new session, forks the program and ends at once; the starter reaps that
// child, and the program, an orphan, belongs to init. A pipe closed on exec
// carries the errno of a failed exec back, so a program that cannot run is
// reported rather than lost.
#include "platform/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace dnv {

int start_program(const std::string& path, const std::vector<std::string>& args, std::string& error) {
    // Everything the children need, made before the fork: between fork
    // and exec a copy of a threaded process may not allocate.
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start ") + path + ": " + std::strerror(errno);
        return 0;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        error = std::string("cannot start ") + path + ": " + std::strerror(err);
        return 0;
    }
    if (child == 0) {
        ::close(report[0]);
        (void)::setsid();
        const pid_t program = ::fork();
        if (program < 0) {
            const int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(1);
        }
        if (program > 0) ::_exit(0);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP) (void)::sigaction(sig, &plain, nullptr);
        sigset_t none;
        sigemptyset(&none);
        (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(path.c_str(), argv.data(), environ);
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes on the program's exec, or carries its errno.
    int failed = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failed, sizeof failed);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failed)) {
        error = std::string("cannot start ") + path + ": " + std::strerror(failed);
        return 0;
    }
    return 1;
}

}  // namespace dnv
