// The display check: the environment Qt would start from, read before Qt
// starts (without a display Qt aborts the program).
#include "kit/display.h"

#include <cstdlib>

#include "platform/display.h"

namespace dnv::kit {
namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// One platform name of QT_QPA_PLATFORM (options after ':' dropped) and
// whether it can start.
bool platform_can_start(const std::string& name, bool x11, bool wayland) {
    if (name == "offscreen" || name == "minimal" || name == "vnc" || name == "linuxfb" || name == "eglfs" ||
        name == "minimalegl")
        return true;
    if (name == "xcb") return x11;
    if (name.rfind("wayland", 0) == 0) return wayland;
    return false;
}

}  // namespace

bool gui_available(std::string* why) {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const std::string platforms = qpa ? qpa : "";
    const bool x11 = env_set("DISPLAY") && x11_display_answers(std::getenv("DISPLAY"));
    const bool wayland = env_set("WAYLAND_DISPLAY");
    bool ok = false;
    if (platforms.empty()) {
        ok = x11 || wayland;
    } else {
        // A list such as "wayland;xcb"; options follow a ':'.
        size_t start = 0;
        while (start <= platforms.size() && !ok) {
            size_t end = platforms.find(';', start);
            if (end == std::string::npos) end = platforms.size();
            const std::string name = platforms.substr(start, end - start);
            ok = platform_can_start(name.substr(0, name.find(':')), x11, wayland);
            start = end + 1;
        }
    }
    if (!ok && why) {
        *why = platforms.empty() || platforms == "xcb" || platforms.rfind("wayland", 0) == 0
                   ? (env_set("DISPLAY") ? "no display: the X server of DISPLAY=" + std::string(std::getenv("DISPLAY")) +
                                                " does not answer"
                                          : "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (QT_QPA_PLATFORM=offscreen "
                                            "runs without one)")
                   : "no display for QT_QPA_PLATFORM=" + platforms;
    }
    return ok;
}

}  // namespace dnv::kit
