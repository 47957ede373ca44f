/*
 * Reads from a descriptor until a newline arrives, the pipe closes, or a deadline in milliseconds
 * passes.
 */
#include "testkit/first_line.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace dnv::kit {

std::string read_first_line(int fd, int ms) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The loop stops at the first newline, but bytes after it in the same read stay in the result.
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is recomputed on every round, so the whole call waits at most `ms`
        // milliseconds, however the data arrives.
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        // A result of 0 (end of file) or an error ends the reading with whatever has arrived so
        // far.
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    return line;
}

}  // namespace dnv::kit
