// Whether a DISPLAY's X server answers: a listening socket under the X
// server's abstract name stands in for a server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "support/unused_display.h"

namespace dnv {
namespace {

// Listens where the X server of display `number` would (its abstract name)
// while it lives.
class FakeXServer {
public:
    explicit FakeXServer(int number) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path + 1, path.c_str(), path.size());
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), length) == 0 && ::listen(fd_, 4) == 0;
    }
    ~FakeXServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

TEST(X11Display, AnswersOnlyWhenItsServerListens) {
    // Two numbers no X server of this machine has.
    const int number = test::unused_x_display_number(4711);
    const int other = test::unused_x_display_number(number + 1);
    ASSERT_GE(number, 0);
    ASSERT_GE(other, 0);
    const std::string display = ":" + std::to_string(number);
    EXPECT_FALSE(x11_display_answers(display)) << "nothing listens yet";
    {
        FakeXServer server(number);
        ASSERT_TRUE(server.listening());
        EXPECT_TRUE(x11_display_answers(display));
        EXPECT_TRUE(x11_display_answers(display + ".0")) << "a screen number after the display";
        EXPECT_TRUE(x11_display_answers("unix" + display));
        EXPECT_FALSE(x11_display_answers(":" + std::to_string(other))) << "another display";
    }
    EXPECT_FALSE(x11_display_answers(display)) << "the server has gone";
}

TEST(X11Display, OtherHostsAreTrustedAndNonsenseIsNoDisplay) {
    struct Case {
        const char* display;
        bool answers;
    };
    const Case cases[] = {
        {"remotehost:0", true},  // ssh forwarding: taken on trust
        {"10.0.0.5:1.0", true},
        {"", false},
        {"0", false},
        {":", false},
        {":x", false},
        {":1x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(x11_display_answers(c.display), c.answers) << c.display;
}

}  // namespace
}  // namespace dnv
