// A tiny OBEX receiver for tests: listens on a free loopback port, serves
// one connection by a script and records every request it got. It frames
// and answers packets with code of its own, so that a fault of the
// program's codec cannot hide itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"

namespace dnv::test {

struct ObexServerScript {
    // The flags byte and the largest packet of the answer to CONNECT.
    std::uint8_t connect_flags = 0x00;
    std::uint16_t max_packet = 10246;
    // Requests are numbered from 0 (CONNECT) in the order they come. For a
    // number listed here, these bytes are the answer instead of the usual
    // one (CONNECT: success with the fields above; PUT 0x02: continue;
    // final PUT and DISCONNECT: success; anything else: 0xC0).
    std::map<int, Bytes> answers;
    // On getting request number close_at, close the link without an answer.
    int close_at = -1;
    // On getting request number hold_at, call on_hold and answer nothing more.
    int hold_at = -1;
    std::function<void()> on_hold;
    // A client that sends nothing for this long (neither a byte nor its
    // close) ends the connection, and the test fails: the server never waits
    // for a client that has stopped. Longer than any wait of the sender's.
    int receive_limit_ms = 60000;
};

class ObexTestServer {
public:
    explicit ObexTestServer(ObexServerScript script = {});
    ~ObexTestServer();
    ObexTestServer(const ObexTestServer&) = delete;
    ObexTestServer& operator=(const ObexTestServer&) = delete;

    int port() const { return port_; }
    // Waits until the connection it serves has ended (at once when nobody
    // connected). The records below are complete afterwards.
    void finish();

    // Every request as it came, each framed by its own length.
    std::vector<Bytes> requests() const;
    // The opcodes of the requests, "80 02 02 82 81".
    std::string opcodes() const;
    // The text of the first Name header (ASCII), or "" when none came.
    std::string name() const;
    // The values of every Body and End-of-Body header, joined.
    Bytes body() const;
    // The length of every Body or End-of-Body value, in order.
    std::vector<std::size_t> body_sizes() const;
    // How many connections it accepted (0 or 1).
    int connections() const { return connections_; }

private:
    void serve();
    void serve_connection(int fd);

    ObexServerScript script_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_accepting_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
    std::thread thread_;
};

}  // namespace dnv::test
