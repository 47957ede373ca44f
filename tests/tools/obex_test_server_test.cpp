// The tests' OBEX server itself: a client that connects and then neither
// sends nor closes cannot hold a test, the server gives up on it and the
// test fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "support/obex_server.h"

namespace dnv {
namespace {

int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

TEST(ObexTestServer, GivesUpOnAClientThatSendsNothing) {
    for (const char* silent_after : {"the connect", "half a packet"}) {
        SCOPED_TRACE(silent_after);
        test::ObexServerScript script;
        script.receive_limit_ms = 300;
        bool ended = false;
        const auto serve_a_silent_client = [&] {
            test::ObexTestServer server(script);
            // (A client that cannot connect brings no failure of the
            // server, and the expectation fails.)
            const int client = connect_to(server.port());
            if (client >= 0 && std::string(silent_after) == "half a packet") {
                const std::uint8_t head[] = {0x80, 0x00};  // CONNECT, its length cut short
                (void)::send(client, head, sizeof head, MSG_NOSIGNAL);
            }
            auto finished = std::async(std::launch::async, [&server] { server.finish(); });
            // Bounds a server without a limit: the close ends its wait.
            ended = finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            if (client >= 0) ::close(client);
            finished.wait();
        };
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(serve_a_silent_client(), "sent nothing for 300 ms");
        EXPECT_TRUE(ended) << "the server waited past its limit";
    }
}

}  // namespace
}  // namespace dnv
