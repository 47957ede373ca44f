// The X server's local socket, tried with a plain connect.
#include "platform/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace dnv {

bool x11_display_answers(const std::string& display) {
    // The last colon splits host from number: "unix:1.0" gives host "unix" and number "1".
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    // For ":0" no dot follows, so the length wraps to a huge value and substr takes the rest, "0";
    // for "unix:1.0" the dot at 6 gives length 1.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un addr{};
        // With offset 1, sun_path[0] stays zero from the value-initialised addr, which puts the
        // name in the abstract namespace; the length counts no terminator.
        addr.sun_family = AF_UNIX;
        // The abstract name comes first: X servers listen on both.
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(addr.sun_path + offset, path.c_str(), path.size());
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0;
        ::close(fd);
        if (connected) return true;
    }
    return false;
}

}  // namespace dnv
