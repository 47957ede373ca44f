// Whether the X server a DISPLAY value names answers, before anything tries
// to talk to it (a graphical toolkit aborts the whole program when it
// cannot connect, so a DISPLAY left over from a closed session must read
// as "no display").
#pragma once

#include <string>

namespace dnv {

// True when the X server of `display` (":0", "unix:1.0", "host:2") accepts
// a connection on its local socket, abstract or in /tmp/.X11-unix. A
// display on another host (ssh forwarding) is taken on trust; a value that
// names no display is false.
bool x11_display_answers(const std::string& display);

}  // namespace dnv
