/*
 * Runs the scripted OBEX receiver. The constructor binds a loopback listener on a kernel-chosen
 * port and starts one thread, which waits for a single connection. serve_connection reads each
 * packet by its two-byte length, records it under the mutex, then answers by the script or by
 * opcode. finish sets the stop flag and joins the thread. requests() copies the record under the
 * lock; name, body and body_sizes walk the headers of the recorded PUTs.
 */
#include "support/obex_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace dnv::test {
namespace {

// Reads size bytes, each within the connection's receive limit: false when
// the link closed, failed, or stayed silent that long (a failed test).
bool read_exactly(int fd, std::uint8_t* data, std::size_t size, int limit_ms) {
    // An interrupted poll or recv is retried, and the retried poll waits the full limit again.
    for (std::size_t got = 0; got < size;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, limit_ms);
        if (ready < 0 && errno == EINTR) continue;
        // Only silence fails the test; a close or an error ends the connection quietly.
        if (ready == 0) {
            ADD_FAILURE() << "the test OBEX server's client sent nothing for " << limit_ms << " ms";
            return false;
        }
        if (ready < 0) return false;
        const ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void write_all(int fd, const Bytes& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL makes a closed client give an error instead of a SIGPIPE that would kill
        // the test process; a failed send drops the rest of the answer.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Big-endian: the bytes 0x01 0x0A give 266.
std::size_t u16(const std::uint8_t* at) { return static_cast<std::size_t>(at[0] << 8 | at[1]); }

// The headers of a PUT after its three-byte head: (id, value) pairs of
// the two-byte-length kinds; the walk stops at anything else.
std::vector<std::pair<std::uint8_t, Bytes>> put_headers(const Bytes& put) {
    std::vector<std::pair<std::uint8_t, Bytes>> out;
    std::size_t at = 3;
    // Three bytes must remain for the id and its two length bytes.
    while (at + 3 <= put.size()) {
        const std::uint8_t id = put[at];
        // Ids with the high bit set have no length field, so the walk ends there and later headers
        // go unseen.
        if ((id & 0x80) != 0) break;
        const std::size_t length = u16(&put[at + 1]);
        // The length includes the header's own three bytes.
        if (length < 3 || at + length > put.size()) break;
        out.emplace_back(id, Bytes(put.begin() + static_cast<long>(at + 3), put.begin() + static_cast<long>(at + length)));
        at += length;
    }
    return out;
}

}  // namespace

ObexTestServer::ObexTestServer(ObexServerScript script) : script_(std::move(script)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname reads back the chosen port.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // On any failure port_ stays 0 and no thread starts, so finish returns at once.
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listen_fd_, 1) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "the test OBEX server cannot listen";
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ObexTestServer::~ObexTestServer() {
    finish();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

void ObexTestServer::finish() {
    stop_accepting_ = true;
    if (thread_.joinable()) thread_.join();
}

void ObexTestServer::serve() {
    for (;;) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The stop flag is checked every 20 ms, but a connection already waiting is still accepted
        // and served.
        if (::poll(&p, 1, 20) > 0) break;  // a connection is waiting
        if (stop_accepting_) return;
    }
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    // Only one connection is ever accepted, so connections() is 0 or 1.
    ++connections_;
    serve_connection(fd);
    ::close(fd);
}

void ObexTestServer::serve_connection(int fd) {
    bool holding = false;
    // Numbering from 0 matches the keys of script_.answers, close_at and hold_at.
    for (int number = 0;; ++number) {
        Bytes packet(3);
        if (!read_exactly(fd, packet.data(), 3, script_.receive_limit_ms)) return;
        const std::size_t length = u16(&packet[1]);
        // A length below 3 cannot cover its own head.
        if (length < 3) return;
        packet.resize(length);
        if (!read_exactly(fd, packet.data() + 3, length - 3, script_.receive_limit_ms)) return;
        {
            std::lock_guard lock(mutex_);
            // The packet is recorded before close_at and hold_at are checked, so those requests
            // still appear in requests().
            requests_.push_back(packet);
        }
        if (number == script_.close_at) return;
        if (number == script_.hold_at) {
            holding = true;
            if (script_.on_hold) script_.on_hold();
        }
        // While holding, packets are still read and recorded, but none is answered.
        if (holding) continue;
        Bytes answer;
        if (auto it = script_.answers.find(number); it != script_.answers.end()) {
            answer = it->second;
        } else if (packet[0] == 0x80) {
            // Success with length 7, version 0x10, the flags and the packet size; for example,
            // 10246 is sent as 0x28 0x06.
            answer = {0xA0, 0x00, 0x07, 0x10, script_.connect_flags, static_cast<std::uint8_t>(script_.max_packet >> 8),
                      static_cast<std::uint8_t>(script_.max_packet & 0xFF)};
        } else if (packet[0] == 0x02) {
            // A non-final PUT gets Continue.
            answer = {0x90, 0x00, 0x03};
        } else if (packet[0] == 0x82 || packet[0] == 0x81) {
            answer = {0xA0, 0x00, 0x03};
        } else {
            answer = {0xC0, 0x00, 0x03};
        }
        write_all(fd, answer);
    }
}

std::vector<Bytes> ObexTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string ObexTestServer::opcodes() const {
    std::string out;
    char buf[4];
    for (const Bytes& r : requests()) {
        // Two hex digits and the terminating null fit in buf.
        std::snprintf(buf, sizeof buf, "%02X", r[0]);
        out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
}

std::string ObexTestServer::name() const {
    for (const Bytes& r : requests()) {
        // Only PUT (0x02) and final PUT (0x82) carry Name and Body headers.
        if (r[0] != 0x02 && r[0] != 0x82) continue;
        for (const auto& [id, value] : put_headers(r)) {
            if (id != 0x01) continue;
            std::string text;
            // The Name value is taken as two-byte big-endian characters, keeping the low byte of
            // each pair up to a zero pair: 00 61 00 62 00 00 gives "ab".
            for (std::size_t k = 0; k + 1 < value.size(); k += 2) {
                if (value[k] == 0 && value[k + 1] == 0) break;
                text += static_cast<char>(value[k + 1]);
            }
            return text;
        }
    }
    return "";
}

Bytes ObexTestServer::body() const {
    Bytes out;
    for (const Bytes& r : requests()) {
        if (r[0] != 0x02 && r[0] != 0x82) continue;
        // Body and End-of-Body values are joined in the order they arrived.
        for (const auto& [id, value] : put_headers(r))
            if (id == 0x48 || id == 0x49) out.insert(out.end(), value.begin(), value.end());
    }
    return out;
}

std::vector<std::size_t> ObexTestServer::body_sizes() const {
    std::vector<std::size_t> out;
    for (const Bytes& r : requests()) {
        if (r[0] != 0x02 && r[0] != 0x82) continue;
        for (const auto& [id, value] : put_headers(r))
            if (id == 0x48 || id == 0x49) out.push_back(value.size());
    }
    return out;
}

}  // namespace dnv::test
