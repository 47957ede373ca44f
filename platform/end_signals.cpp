/*
 * Turns SIGTERM and SIGHUP into events on a descriptor: they are blocked and routed to a signalfd,
 * read one record at a time, and unblocked again by end_signals_reset.
 */
#include "platform/end_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace dnv {
namespace {

sigset_t end_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

int end_signals_watch() {
    const sigset_t set = end_set();
    // Blocking comes first: a signal still unblocked would run its default action and end the
    // process instead of reaching the descriptor.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
    const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    // Undoing the block leaves the signals acting as they did before.
    if (fd < 0) end_signals_reset();
    return fd;
}

int end_signal_read(int fd) {
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t n = ::read(fd, &info, sizeof info);
        if (n == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
        if (n < 0 && errno == EINTR) continue;
        // An empty non-blocking descriptor, another error or a short read all give 0.
        return 0;
    }
}

std::string end_signal_name(int sig) {
    if (sig == SIGTERM) return "SIGTERM";
    if (sig == SIGHUP) return "SIGHUP";
    return "signal " + std::to_string(sig);
}

void end_signals_reset() {
    const sigset_t set = end_set();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void end_process_now(int status) {
    // Flushes stdio buffers, which _exit would discard.
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace dnv
