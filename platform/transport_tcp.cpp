/*
 * Implements the beaming link over TCP. Devices are the configured peer strings, the directory
 * query answers a port, and each service name maps to a port. connect resolves the host and tries
 * each address with a non-blocking socket. listen binds the first resolved address. TcpStream and
 * TcpListener each own one descriptor and keep the last failure. Every wait goes through
 * wait_ready's short polls, so a raised cancel flag or a passed time limit is seen within one
 * slice.
 */
#include "platform/transport_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace dnv {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The longest single wait before the cancel flag is looked at again.
constexpr int POLL_SLICE_MS = 50;

// A null flag is never raised, so a caller without a cancel flag passes null.
bool cancelled(const CancelFlag* cancel) { return cancel && cancel->load(); }

LinkFailure failure_of(LinkError error, const std::string& step, int code, const std::string& text) {
    LinkFailure f;
    f.error = error;
    f.step = step;
    f.code = code;
    f.text = text;
    return f;
}

// Failures reported by the operating system: the code is an errno value, and the text is the step
// followed by the system's message for it.
LinkFailure os_failure(const std::string& step, int code) {
    return failure_of(LinkError::FAILED, step, code, step + " failed: " + std::strerror(code));
}

LinkFailure cancel_failure(const std::string& step) {
    return failure_of(LinkError::CANCELLED, step, 0, step + " cancelled");
}

LinkFailure timeout_failure(const std::string& step) {
    return failure_of(LinkError::TIMED_OUT, step, 0, step + " timed out");
}

// Waits until `fd` is ready for `events`, the time limit has passed
// (timeout_ms < 0: none) or the cancel flag is raised.
LinkError wait_ready(int fd, short events, int timeout_ms, const CancelFlag* cancel) {
    // A negative limit is clamped to 0 here only to build a valid time point; the deadline is read
    // only when timeout_ms is not negative.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        if (cancelled(cancel)) return LinkError::CANCELLED;
        // Each poll lasts at most the slice or what is left. With a 120 ms limit the polls last
        // about 50, 50 and 20 ms, and then TIMED_OUT is returned.
        int slice = POLL_SLICE_MS;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
            if (left <= 0) return LinkError::TIMED_OUT;
            slice = static_cast<int>(std::min<long long>(slice, left));
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, slice);
        // An interrupted poll goes round again, so the cancel flag and the deadline are checked
        // anew. On FAILED, errno is left for the caller to read. A poll that timed out (n == 0)
        // also just loops.
        if (n < 0 && errno != EINTR) return LinkError::FAILED;
        if (n > 0) return LinkError::NONE;  // ready, or an error the next call will report
    }
}

std::string address_label(const sockaddr* address, socklen_t size) {
    char host[NI_MAXHOST] = "";
    char port[NI_MAXSERV] = "";
    if (::getnameinfo(address, size, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return std::strchr(host, ':') ? std::string("[") + host + "]:" + port : std::string(host) + ":" + port;
}

// The result of setsockopt is ignored; a socket that keeps Nagle's delay still works, only more
// slowly for small exchanges.
void set_no_delay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Empty text is refused, so "host:" fails. Five digits allow "65536" past the length check, but
// the range check stops it; 0 is refused as well.
bool parse_port(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

// Owns a non-blocking descriptor and closes it on destruction; copying is deleted so the
// descriptor is never closed twice. EAGAIN from the socket leads to a poll-based wait bounded by
// timeout_ms_ and cancel_.
class TcpStream : public Stream {
public:
    TcpStream(int fd, const CancelFlag* cancel) : fd_(fd), cancel_(cancel) {}
    ~TcpStream() override { close(); }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Loops until every byte is taken, advancing past partial sends and checking closed and cancel
    // state before each call. A size of 0 returns 1 once the stream is found open.
    int send(const std::uint8_t* data, std::size_t size) override {
        if (!check_open("send")) return 0;
        std::size_t sent = 0;
        while (sent < size) {
            if (!check_open("send")) return 0;
            // MSG_NOSIGNAL turns writing to a closed peer into an EPIPE error instead of SIGPIPE.
            const ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!wait("send", POLLOUT)) return 0;
                continue;
            }
            const int code = errno;
            // A broken pipe or reset is reported as CLOSED rather than FAILED, so callers can tell
            // the peer hanging up from a local error.
            failure_ = code == EPIPE || code == ECONNRESET
                           ? failure_of(LinkError::CLOSED, "send", code, "the other side closed the link")
                           : os_failure("send", code);
            return 0;
        }
        return 1;
    }

    // Returns as soon as any bytes arrive. An orderly shutdown (recv returning 0) is recorded as
    // CLOSED and returns 0, apart from the -1 of failures. A max of 0 also makes recv return 0 and
    // is read the same way.
    long receive(std::uint8_t* data, std::size_t max) override {
        for (;;) {
            if (!check_open("recv")) return -1;
            const ssize_t n = ::recv(fd_, data, max, 0);
            if (n > 0) return static_cast<long>(n);
            if (n == 0) {
                failure_ = failure_of(LinkError::CLOSED, "recv", 0, "the other side closed the link");
                return 0;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!wait("recv", POLLIN)) return -1;
                continue;
            }
            const int code = errno;
            failure_ = code == ECONNRESET ? failure_of(LinkError::CLOSED, "recv", code, "the other side reset the link")
                                          : os_failure("recv", code);
            return -1;
        }
    }

    // Setting fd_ to -1 makes a repeated close harmless and makes later sends and receives fail in
    // check_open with EBADF.
    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Only the pointer is kept, so the flag must outlive the stream or be replaced first.
    void set_cancel(const CancelFlag* cancel) override { cancel_ = cancel; }
    void set_timeout(int milliseconds) override { timeout_ms_ = milliseconds; }
    const LinkFailure& failure() const override { return failure_; }

    std::string peer_label() const override {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "?";
        return address_label(reinterpret_cast<sockaddr*>(&address), size);
    }

private:
    // Runs before every system call in send and receive, so a closed stream or a raised flag stops
    // the loop before the next try.
    bool check_open(const char* step) {
        if (fd_ < 0) {
            failure_ = os_failure(step, EBADF);
            return false;
        }
        if (cancelled(cancel_)) {
            failure_ = cancel_failure(step);
            return false;
        }
        return true;
    }

    // Turns wait_ready's result into failure_. The default branch is FAILED, whose errno still
    // holds poll's error.
    bool wait(const char* step, short events) {
        switch (wait_ready(fd_, events, timeout_ms_, cancel_)) {
            case LinkError::NONE: return true;
            case LinkError::CANCELLED: failure_ = cancel_failure(step); return false;
            case LinkError::TIMED_OUT: failure_ = timeout_failure(step); return false;
            default: failure_ = os_failure(step, errno); return false;
        }
    }

    int fd_;
    const CancelFlag* cancel_;
    // Negative means no limit, as set_timeout documents; accepted streams keep this default.
    int timeout_ms_ = -1;
    LinkFailure failure_;
};

class TcpListener : public Listener {
public:
    explicit TcpListener(int fd) : fd_(fd) {}
    ~TcpListener() override { close(); }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Each round checks for a closed listener and a raised flag, then tries accept4. A would-block
    // result waits with no time limit for the next connection. The returned stream has no cancel
    // flag yet.
    std::unique_ptr<Stream> accept(const CancelFlag* cancel) override {
        for (;;) {
            if (fd_ < 0) {
                failure_ = os_failure("accept", EBADF);
                return nullptr;
            }
            if (cancelled(cancel)) {
                failure_ = cancel_failure("accept");
                return nullptr;
            }
            // The accepted socket is made non-blocking so TcpStream's EAGAIN and poll path applies
            // to it, and close-on-exec so it does not leak into an exec'd program.
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                set_no_delay(fd);
                return std::make_unique<TcpStream>(fd, nullptr);
            }
            // A connection that went away before it was taken is not the
            // listener's failure; wait for the next.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // With no limit, wait_ready cannot time out here; NONE loops back to accept.
                const LinkError waited = wait_ready(fd_, POLLIN, -1, cancel);
                if (waited == LinkError::CANCELLED) {
                    failure_ = cancel_failure("accept");
                    return nullptr;
                }
                if (waited == LinkError::FAILED) {
                    failure_ = os_failure("accept", errno);
                    return nullptr;
                }
                continue;
            }
            failure_ = os_failure("accept", errno);
            return nullptr;
        }
    }

    // Reads the bound address, so a listen asked for port 0 reports the port the system picked.
    // Returns 0 once closed or when getsockname fails.
    int port() const override {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
        if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }

    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    const LinkFailure& failure() const override { return failure_; }

private:
    int fd_;
    LinkFailure failure_;
};

// Frees the getaddrinfo result when it leaves scope, so every return path in connect and listen
// releases it.
struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first) ::freeaddrinfo(first);
    }
};

// Resolves host and port; 1, or 0 with why filled.
int resolve(const std::string& host, int port, bool passive, AddressList& out, LinkFailure& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV because the service is always a decimal port; AI_PASSIVE lets a listen on an
    // empty or wildcard address bind to all interfaces.
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &out.first);
    if (rc != 0) {
        // The code here is getaddrinfo's own, not an errno value. listen_refusal therefore checks
        // the "resolve" step before it looks at any code.
        why = failure_of(LinkError::FAILED, "resolve", rc, "cannot find " + host + ": " + ::gai_strerror(rc));
        return 0;
    }
    return 1;
}

}  // namespace

// Only bind and listen codes are read as errno values. A bind failure with EADDRINUSE gives
// PORT_IN_USE, while a failure at "socket" gives OTHER whatever its code.
ListenRefusal listen_refusal(const LinkFailure& failure) {
    if (failure.error == LinkError::NONE) return ListenRefusal::NONE;
    if (failure.step == "resolve") return ListenRefusal::ADDRESS_UNKNOWN;
    if (failure.step != "bind" && failure.step != "listen") return ListenRefusal::OTHER;
    switch (failure.code) {
        case EADDRINUSE: return ListenRefusal::PORT_IN_USE;
        case EACCES:
        case EPERM: return ListenRefusal::PORT_NOT_ALLOWED;
        case EADDRNOTAVAIL: return ListenRefusal::ADDRESS_NOT_HERE;
        default: return ListenRefusal::OTHER;
    }
}

// "[::1]:7000" gives host "::1" and port 7000; "[::1]" gives port 0. "[]" is refused, and anything
// other than ":port" after the bracket fails.
int parse_peer(const std::string& text, Device& out) {
    Device d;
    if (text.empty()) return 0;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close == 1) return 0;
        d.host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty() && (rest[0] != ':' || !parse_port(rest.substr(1), d.port))) return 0;
    } else {
        const size_t colon = text.find(':');
        // Exactly one colon means host:port, so ":7000" fails for its empty host. Two or more
        // colons are taken as a bare IPv6 host, as in "::1" with port 0.
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
            d.host = text.substr(0, colon);
            if (d.host.empty() || !parse_port(text.substr(colon + 1), d.port)) return 0;
        } else {
            d.host = text;  // a host name, or an IPv6 address without a port
        }
    }
    // Whitespace and stray brackets are refused; "a]:1" reaches here with host "a]" and fails.
    if (d.host.find_first_of(" \t[]") != std::string::npos) return 0;
    // out is written only on success, so a refused entry leaves the caller's Device unchanged.
    out = d;
    return 1;
}

TcpTransport::TcpTransport(const Settings& settings)
    : peers_(settings.peers),
      obex_port_(settings.obex_port),
      peer_port_(settings.peer_port),
      listen_address_(settings.listen_address) {}

// The receive service uses the device's own port when it has one, else peer_port_; "LSAP-SEL<n>"
// gives port n. Any other name is refused.
int TcpTransport::service_port(const std::string& service, int device_port, int& port) const {
    if (service == PEER_SERVICE) {
        port = device_port ? device_port : peer_port_;
        return 1;
    }
    return selector_of_service(service, port);
}

// Keeps the order of the setting. A single malformed entry empties the list and fails the whole
// search rather than skipping that entry.
int TcpTransport::list_devices(std::vector<Device>& out, LinkFailure& why) {
    out.clear();
    for (const std::string& peer : peers_) {
        Device d;
        if (!parse_peer(peer, d)) {
            out.clear();
            why = failure_of(LinkError::FAILED, "peers", 0, "peers: \"" + peer + "\" is not host or host:port");
            return 0;
        }
        out.push_back(d);
    }
    return 1;
}

// Only the OBEX selector attribute is answered; a device's own port takes precedence over
// obex_port_.
int TcpTransport::query_directory(const Device& device, const std::string& class_name, const std::string& attribute,
                                  int& value, LinkFailure& why) {
    if (class_name == OBEX_CLASS && attribute == OBEX_SELECTOR_ATTRIBUTE) {
        value = device.port ? device.port : obex_port_;
        return 1;
    }
    why = failure_of(LinkError::FAILED, "directory", 0,
                     device.label() + " has no " + attribute + " of class " + class_name);
    return 0;
}

std::unique_ptr<Stream> TcpTransport::connect(const Device& device, const std::string& service, int timeout_ms,
                                              const CancelFlag* cancel, LinkFailure& why) {
    int port = 0;
    // An unknown service fails before the cancel check and before any name lookup.
    if (!service_port(service, device.port, port)) {
        why = failure_of(LinkError::FAILED, "service", 0, "no service \"" + service + "\"");
        return nullptr;
    }
    if (cancelled(cancel)) {
        why = cancel_failure("connect");
        return nullptr;
    }
    AddressList addresses;
    if (!resolve(device.host, port, false, addresses, why)) return nullptr;
    const std::string target = device.host + ":" + std::to_string(port);
    // Preset so that an empty address list still reports something. Each address that fails
    // overwrites it, so the last address's failure is what is returned.
    why = failure_of(LinkError::FAILED, "connect", 0, "cannot connect to " + target);
    for (addrinfo* a = addresses.first; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            why = os_failure("socket", errno);
            continue;
        }
        // A non-blocking connect normally reports EINPROGRESS. An immediate success or an
        // immediate error skips the wait and goes straight to the check below.
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        int code = rc == 0 ? 0 : errno;
        if (rc != 0 && code == EINPROGRESS) {
            // The time limit applies to each address in turn. A cancel or a timeout gives up on
            // all remaining addresses at once.
            const LinkError waited = wait_ready(fd, POLLOUT, timeout_ms, cancel);
            if (waited == LinkError::CANCELLED || waited == LinkError::TIMED_OUT) {
                ::close(fd);
                why = waited == LinkError::CANCELLED ? cancel_failure("connect") : timeout_failure("connect");
                why.text = (waited == LinkError::CANCELLED ? "connecting to " : "no answer from ") + target;
                return nullptr;
            }
            socklen_t size = sizeof code;
            // Once the socket is writable, SO_ERROR holds the outcome of the connect; 0 means
            // connected.
            if (waited == LinkError::FAILED || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
        }
        if (code == 0) {
            set_no_delay(fd);
            // why is cleared on success; the stream keeps the cancel flag for its own waits.
            why = LinkFailure{};
            return std::make_unique<TcpStream>(fd, cancel);
        }
        ::close(fd);
        why = os_failure("connect", code);
        why.text = "cannot connect to " + target + ": " + std::strerror(code);
    }
    return nullptr;
}

std::unique_ptr<Listener> TcpTransport::listen(const std::string& service, int backlog, LinkFailure& why) {
    int port = 0;
    if (service == PEER_SERVICE) {
        port = peer_port_;  // may be 0: any free port
    } else if (!selector_of_service(service, port)) {
        why = failure_of(LinkError::FAILED, "service", 0, "no service \"" + service + "\"");
        return nullptr;
    }
    AddressList addresses;
    if (!resolve(listen_address_, port, true, addresses, why)) return nullptr;
    // Only the first resolved address is bound; getaddrinfo's success guarantees there is at least
    // one.
    const addrinfo* a = addresses.first;
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
        why = os_failure("socket", errno);
        return nullptr;
    }
    // A restarted program must get its port back while the last run's
    // connections linger in TIME-WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The failure keeps step "bind" and the errno code so that listen_refusal can classify it;
    // only the text is replaced to name the address.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
        why = os_failure("bind", errno);
        why.text = "cannot listen on " + address_label(a->ai_addr, a->ai_addrlen) + ": " + std::strerror(why.code);
        ::close(fd);
        return nullptr;
    }
    // A failure here keeps step "listen" and its errno, which listen_refusal also classifies.
    if (::listen(fd, backlog) != 0) {
        why = os_failure("listen", errno);
        ::close(fd);
        return nullptr;
    }
    why = LinkFailure{};
    return std::make_unique<TcpListener>(fd);
}

}  // namespace dnv
