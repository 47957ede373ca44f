#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace dnv {
namespace {

constexpr char REQUEST[] = "front\n";
constexpr size_t REQUEST_LENGTH = sizeof REQUEST - 1;
constexpr char CHECK_REQUEST[] = "check\n";
constexpr char LOG_REQUEST[] = "log\n";
static_assert(sizeof CHECK_REQUEST - 1 <= REQUEST_LENGTH && sizeof LOG_REQUEST - 1 <= REQUEST_LENGTH);
// How long the running instance waits for the request line of a connection.
constexpr int REQUEST_WAIT_MS = 500;
// Pause between connection attempts while the running instance starts up.
constexpr int CONNECT_RETRY_MS = 50;

// A socket address for the socket file of `dir`. A path too long for
// sun_path goes through the /proc link of a descriptor of the folder, which
// the caller closes (dir_fd) once it has bound or connected.
struct Address {
    sockaddr_un addr{};
    socklen_t length = 0;
    int dir_fd = -1;
};

std::string socket_file(const std::string& name) { return name + ".sock"; }

bool make_address(const std::string& dir, const std::string& name, Address& out) {
    out.addr.sun_family = AF_UNIX;
    std::string path = dir + "/" + socket_file(name);
    if (path.size() >= sizeof out.addr.sun_path) {
        out.dir_fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (out.dir_fd < 0) return false;
        path = "/proc/self/fd/" + std::to_string(out.dir_fd) + "/" + socket_file(name);
        if (path.size() >= sizeof out.addr.sun_path) return false;
    }
    std::memcpy(out.addr.sun_path, path.c_str(), path.size() + 1);
    out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

void close_address(Address& a) {
    if (a.dir_fd >= 0) ::close(a.dir_fd);
    a.dir_fd = -1;
}

std::string socket_path(const std::string& dir, const std::string& name) { return dir + "/" + socket_file(name); }

long long monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}


// Waits until fd is readable or the deadline passes; true when readable.
bool wait_readable(int fd, long long deadline) {
    for (;;) {
        const long long left = deadline - monotonic_ms();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Reads one line of at most `limit` bytes (newline included) before the
// deadline. False on a timeout, an end of file or a longer line.
bool read_line(int fd, std::string& line, size_t limit, long long deadline) {
    line.clear();
    while (line.size() < limit) {
        if (!wait_readable(fd, deadline)) return false;
        char ch = 0;
        const ssize_t n = ::recv(fd, &ch, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        line.push_back(ch);
        if (ch == '\n') return true;
    }
    return false;
}

bool send_all(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, REQUEST_WAIT_MS) <= 0) return false;
            continue;
        }
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The listening socket of a process that has just taken the lock; -1 when
// it cannot be made. Any socket file there now is a crashed instance's.
int listen_on(const std::string& dir, const std::string& name) {
    ::unlink(socket_path(dir, name).c_str());
    Address a;
    if (!make_address(dir, name, a)) {
        close_address(a);
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) != 0 ||
                    ::chmod(socket_path(dir, name).c_str(), 0600) != 0 || ::listen(fd, 16) != 0)) {
        ::close(fd);
        ::unlink(socket_path(dir, name).c_str());
        fd = -1;
    }
    close_address(a);
    return fd;
}

// Whether the process at the other end of connection `fd` is this one.
bool from_this_process(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid == ::getpid();
}

}  // namespace

SingleInstanceResult single_instance_acquire(const std::string& dir, SingleInstance& instance,
                                             const std::string& name, InstanceAsk ask) {
    single_instance_release(instance);
    instance.answered = false;
    const std::string lock_path = dir + "/" + name + ".lock";
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return INSTANCE_ERROR;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        ::close(fd);
        if (err != EWOULDBLOCK) return INSTANCE_ERROR;
        instance.answered = single_instance_notify(dir, nullptr, 3000, name, ask) == 1;
        return INSTANCE_RUNNING;
    }
    instance.dir = dir;
    instance.name = name;
    instance.lock_fd = fd;
    instance.served = 0;
    instance.listen_fd = listen_on(dir, name);
    return INSTANCE_FIRST;
}

int single_instance_serve(SingleInstance& instance, int* checks, int* logs) {
    if (checks) *checks = 0;
    if (logs) *logs = 0;
    if (instance.listen_fd < 0) return 0;
    int front = 0;
    for (;;) {
        const int c = ::accept4(instance.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;  // EAGAIN: none left; anything else: try again on the next wake-up
        }
        std::string line;
        if (read_line(c, line, REQUEST_LENGTH, monotonic_ms() + REQUEST_WAIT_MS)) {
            if (line == REQUEST || line == LOG_REQUEST) {
                ++instance.served;
                ++front;
                if (line == LOG_REQUEST && logs) ++*logs;
                send_all(c, "front " + std::to_string(instance.served) + "\n");
            } else if (line == CHECK_REQUEST && checks && !from_this_process(c)) {
                // The running instance's own writes ask it nothing.
                ++*checks;
            }
        }
        ::close(c);
    }
    return front;
}

void single_instance_release(SingleInstance& instance) {
    // The socket file goes while the lock is still held, so it is never a
    // newer instance's socket that is removed.
    if (instance.listen_fd >= 0) {
        ::close(instance.listen_fd);
        ::unlink(socket_path(instance.dir, instance.name).c_str());
        instance.listen_fd = -1;
    }
    if (instance.lock_fd >= 0) {
        ::close(instance.lock_fd);
        instance.lock_fd = -1;
    }
}

int single_instance_notify(const std::string& dir, int* served, int wait_ms, const std::string& name,
                           InstanceAsk ask) {
    const long long deadline = monotonic_ms() + (wait_ms > 0 ? wait_ms : 0);
    Address a;
    if (!make_address(dir, name, a)) {
        close_address(a);
        return 0;
    }
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0) break;
        const int err = errno;
        ::close(fd);
        fd = -1;
        // Not listening yet (starting up), or its queue is full: try again.
        const bool again = err == ENOENT || err == ECONNREFUSED || err == EAGAIN || err == EINTR;
        if (!again || monotonic_ms() + CONNECT_RETRY_MS >= deadline) break;
        sleep_ms(CONNECT_RETRY_MS);
    }
    close_address(a);
    if (fd < 0) return 0;
    std::string line;
    int ok = 0;
    if (send_all(fd, ask == ASK_LOG ? LOG_REQUEST : REQUEST) && read_line(fd, line, 32, deadline)) {
        int count = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "front %d%c", &count, &tail) == 2 && tail == '\n') {
            if (served) *served = count;
            ok = 1;
        }
    }
    ::close(fd);
    return ok;
}

int single_instance_ask_check(const std::string& dir, const std::string& name) {
    Address a;
    if (!make_address(dir, name, a)) {
        close_address(a);
        return 0;
    }
    // Never waits: no instance listening, or one too busy to take the
    // connection now, is simply not asked.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0;
    close_address(a);
    const bool sent = connected && ::send(fd, CHECK_REQUEST, sizeof CHECK_REQUEST - 1, MSG_NOSIGNAL) ==
                                       static_cast<ssize_t>(sizeof CHECK_REQUEST - 1);
    if (fd >= 0) ::close(fd);
    return sent ? 1 : 0;
}

}  // namespace dnv
