// Whether the screens can start here at all.
#pragma once

#include <string>

namespace dnv::kit {

// Whether a GUI can start here: a display (DISPLAY, whose X server answers,
// or WAYLAND_DISPLAY), or QT_QPA_PLATFORM naming a platform that needs none
// (offscreen, minimal, vnc, linuxfb, eglfs). When not, *why (if given) gets
// a one-line reason.
bool gui_available(std::string* why = nullptr);

}  // namespace dnv::kit
