// The attention marks over a connection of our own to the X server.
//
// The urgency hint is the window's own property, read and written back
// with only its bit changed (the other hints are the toolkit's). The
// _NET_WM_STATE change is a client message to the root window, as EWMH asks
// of a mapped window: the window manager, which owns that state, applies it.
#include "platform/window_attention.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace dnv {
namespace {

// WM_HINTS: nine 32-bit fields, the first the flags; UrgencyHint is bit 8.
constexpr std::uint32_t URGENCY_HINT = 1u << 8;
constexpr int WM_HINTS_FIELDS = 9;
// _NET_WM_STATE's actions.
constexpr std::uint32_t STATE_REMOVE = 0;
constexpr std::uint32_t STATE_ADD = 1;
// The request comes from an application (not a pager).
constexpr std::uint32_t SOURCE_APPLICATION = 1;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The window's WM_HINTS with the urgency bit set or cleared; false when the
// window is gone.
bool set_urgency_hint(xcb_connection_t* c, xcb_window_t w, bool wanted) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, WM_HINTS_FIELDS), &error);
    if (!r || error) {
        std::free(r);
        std::free(error);
        return false;
    }
    std::uint32_t hints[WM_HINTS_FIELDS] = {};
    if (r->format == 32) {
        const int n = xcb_get_property_value_length(r) / 4;
        std::memcpy(hints, xcb_get_property_value(r), static_cast<size_t>(n < WM_HINTS_FIELDS ? n : WM_HINTS_FIELDS) * 4);
    }
    std::free(r);
    const std::uint32_t flags = wanted ? hints[0] | URGENCY_HINT : hints[0] & ~URGENCY_HINT;
    if (flags == hints[0] && !wanted) return true;  // nothing to take away
    hints[0] = flags;
    const xcb_void_cookie_t done = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS,
                                                               XCB_ATOM_WM_HINTS, 32, WM_HINTS_FIELDS, hints);
    xcb_generic_error_t* failed = xcb_request_check(c, done);
    std::free(failed);
    return failed == nullptr;
}

void ask_state(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, bool wanted) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = atom(c, "_NET_WM_STATE");
    m.data.data32[0] = wanted ? STATE_ADD : STATE_REMOVE;
    m.data.data32[1] = atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
    m.data.data32[2] = 0;
    m.data.data32[3] = SOURCE_APPLICATION;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
}

}  // namespace

bool x11_window_asks_attention(std::uint32_t window) {
    if (window == 0) return false;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    bool asks = false;
    if (!xcb_connection_has_error(c)) {
        xcb_get_property_reply_t* h = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 1), nullptr);
        if (h && h->format == 32 && xcb_get_property_value_length(h) >= 4)
            asks = (*static_cast<const std::uint32_t*>(xcb_get_property_value(h)) & URGENCY_HINT) != 0;
        std::free(h);
        const xcb_atom_t demands = atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
        xcb_get_property_reply_t* st = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
        if (st && st->format == 32) {
            const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(st));
            for (int i = 0; i < xcb_get_property_value_length(st) / 4; ++i) asks = asks || states[i] == demands;
        }
        std::free(st);
    }
    xcb_disconnect(c);
    return asks;
}

bool x11_window_focused(std::uint32_t window) {
    if (window == 0) return false;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    bool inside = false;
    if (!xcb_connection_has_error(c)) {
        xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        xcb_window_t w = f ? f->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(f);
        // Up from the focus window to the root, looking for ours.
        while (w != XCB_WINDOW_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && !inside) {
            if (w == window) {
                inside = true;
                break;
            }
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            const xcb_window_t parent = t && t->parent != t->root ? t->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
            std::free(t);
            w = parent;
        }
    }
    xcb_disconnect(c);
    return inside;
}

int x11_window_attention(std::uint32_t window, bool wanted) {
    if (window == 0) return 0;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return 0;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    int ok = 0;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (set_urgency_hint(c, window, wanted)) {
            ask_state(c, root, window, wanted);
            ok = xcb_flush(c) > 0 ? 1 : 0;
        }
    }
    xcb_disconnect(c);
    return ok;
}

}  // namespace dnv
