// A window's request for the person's attention on an X11 desktop: the
// urgency hint of its WM_HINTS (which docks and taskbars show by flashing
// or marking the window) and _NET_WM_STATE_DEMANDS_ATTENTION, asked of the
// window manager. A window manager that will not hand the focus to a window
// raised from behind (focus-stealing prevention) shows the window this way
// instead.
//
// Defined in window_attention_x11.cpp, which links with the screens
// (dnv_platform_qt), not with the logic: it talks to the X server that
// DISPLAY names on a connection of its own, so it needs nothing of the
// toolkit that made the window.
#pragma once

#include <cstdint>

namespace dnv {

// Sets (`wanted`) or takes away the attention marks of X11 window `window`.
// 1 when the X server took the requests; 0 without an X server, for a
// window that is gone, or for window 0.
int x11_window_attention(std::uint32_t window, bool wanted);

// Whether window `window` carries either attention mark now.
bool x11_window_asks_attention(std::uint32_t window);

// Whether the X server's keyboard focus is on `window` or inside it (a
// toolkit may hand the focus it asked for to a window of its own within).
// False without an X server.
bool x11_window_focused(std::uint32_t window);

}  // namespace dnv
