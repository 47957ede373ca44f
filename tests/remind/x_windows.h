// The X server's view of the windows, for the reminder's tests on a real X
// display (Xvfb): which top-level windows show and in what stacking order,
// their titles and class, where the keyboard focus is and whether a window
// asks for attention; and a plain window of the test's own, laid over
// everything as another program's window would be; and, where a test
// asks for one, a stand-in window manager that may refuse the focus; and a
// tap into a window of another program.
//
//   test::XWindows x(display.name());
//   const uint32_t alarm = x.find("Dosanova Alarm");
//   const uint32_t cover = x.cover();
//   EXPECT_EQ(x.top(), cover);
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace dnv::test {

class XWindows {
public:
    explicit XWindows(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~XWindows() {
        if (c_) xcb_disconnect(c_);
    }
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool connected() const { return root_ != 0; }

    // The root's children that are mapped and viewable, bottom to top.
    std::vector<uint32_t> shown() {
        pump();
        std::vector<uint32_t> out;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree) return out;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
                out.push_back(children[i]);
            std::free(a);
        }
        std::free(tree);
        return out;
    }
    // The shown window on top of the others; 0 when none shows.
    uint32_t top() {
        const std::vector<uint32_t> all = shown();
        return all.empty() ? 0 : all.back();
    }
    // The shown window of this title (_NET_WM_NAME, else WM_NAME); 0 for none.
    uint32_t find(const std::string& title) {
        for (uint32_t w : shown())
            if (this->title(w) == title) return w;
        return 0;
    }
    std::string title(uint32_t w) {
        const std::string net = text(w, atom("_NET_WM_NAME"));
        return net.empty() ? text(w, XCB_ATOM_WM_NAME) : net;
    }
    // The window's width and height.
    std::pair<int, int> size(uint32_t w) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        const std::pair<int, int> out = g ? std::pair<int, int>{g->width, g->height} : std::pair<int, int>{};
        std::free(g);
        return out;
    }
    // WM_CLASS: the instance and the class.
    std::pair<std::string, std::string> wm_class(uint32_t w) {
        const std::string both = text(w, XCB_ATOM_WM_CLASS);
        const size_t end = both.find('\0');
        if (end == std::string::npos) return {both, ""};
        std::string cls = both.substr(end + 1);
        if (!cls.empty() && cls.back() == '\0') cls.pop_back();
        return {both.substr(0, end), cls};
    }
    // The window that has the keyboard focus.
    uint32_t focus() {
        pump();
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const uint32_t w = r ? r->focus : 0;
        std::free(r);
        return w;
    }
    // The window asks for attention: the urgency hint of WM_HINTS, or
    // _NET_WM_STATE_DEMANDS_ATTENTION in its state.
    bool urgent(uint32_t w) {
        pump();
        constexpr uint32_t URGENCY_HINT = 1u << 8;
        const std::vector<uint32_t> hints = words(w, XCB_ATOM_WM_HINTS);
        if (!hints.empty() && (hints[0] & URGENCY_HINT)) return true;
        const uint32_t wanted = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
        for (uint32_t state : words(w, atom("_NET_WM_STATE")))
            if (state == wanted) return true;
        return false;
    }

    // Stands in for a window manager (EWMH) that hands the focus to a
    // window asking for it with _NET_ACTIVE_WINDOW until refuse_focus(),
    // and keeps the _NET_WM_STATE a window asks for. Call before the
    // programs connect: Qt reads what the window manager supports once.
    // Its requests are served by pump(), which every query here calls.
    void act_as_window_manager() {
        wm_ = true;
        check_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, check_, root_, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        for (xcb_window_t on : {root_, check_})
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, on, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32,
                                1, &check_);
        const uint32_t supported[] = {atom("_NET_SUPPORTED"), atom("_NET_SUPPORTING_WM_CHECK"),
                                      atom("_NET_ACTIVE_WINDOW"), atom("_NET_WM_STATE"),
                                      atom("_NET_WM_STATE_DEMANDS_ATTENTION")};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(std::size(supported)), supported);
        // Clients send their requests to the root with one or the other.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c_);
    }
    // From now on the window manager keeps the focus where it is.
    void refuse_focus() {
        pump();
        refusing_ = true;
    }
    // The activations asked for and refused.
    int refused() {
        pump();
        return refused_;
    }
    // Serves what was asked of the window manager meanwhile.
    void pump() {
        if (!wm_) return;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                serve(*reinterpret_cast<xcb_client_message_event_t*>(e));
            std::free(e);
        }
    }

    // A tap with the first button at (x, y) in window `w`, as the X server
    // would report it: a press and a release sent to the program that made
    // the window (which takes them as it takes the server's own).
    void tap(uint32_t w, int16_t x, int16_t y) {
        for (const uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
            xcb_button_press_event_t e{};
            e.response_type = type;
            e.detail = 1;
            e.time = XCB_CURRENT_TIME;
            e.root = root_;
            e.event = w;
            e.child = XCB_NONE;
            e.root_x = x;
            e.root_y = y;
            e.event_x = x;
            e.event_y = y;
            e.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
            e.same_screen = 1;
            xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        }
        xcb_flush(c_);
    }

    // Maps a plain window over the whole screen, on top of every other, and
    // gives it the keyboard focus once it shows; its id.
    uint32_t cover() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t w = xcb_generate_id(c_);
        const uint32_t background = screen->black_pixel;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, &background);
        const std::string name = "cover";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(name.size()), name.data());
        xcb_map_window(c_, w);
        xcb_flush(c_);
        for (int i = 0; i < 500 && top() != w; ++i) xcb_flush(c_);
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        xcb_flush(c_);
        return w;
    }

    // Gives `w` the keyboard focus, as a click on it would.
    void focus_on(uint32_t w) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

private:
    void serve(const xcb_client_message_event_t& m) {
        if (m.type == atom("_NET_ACTIVE_WINDOW")) {
            if (refusing_) {
                ++refused_;
                return;
            }
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, m.window, XCB_CURRENT_TIME);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                                &m.window);
        } else if (m.type == atom("_NET_WM_STATE")) {
            // data: the action (0 remove, 1 add, 2 toggle) and up to two states.
            const uint32_t action = m.data.data32[0];
            std::vector<uint32_t> state = words(m.window, atom("_NET_WM_STATE"));
            for (uint32_t asked : {m.data.data32[1], m.data.data32[2]}) {
                if (asked == 0) continue;
                const auto at = std::find(state.begin(), state.end(), asked);
                const bool has = at != state.end();
                if (has && (action == 0 || action == 2)) state.erase(at);
                if (!has && (action == 1 || action == 2)) state.push_back(asked);
            }
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, m.window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(state.size()), state.data());
        }
        xcb_flush(c_);
    }

    uint32_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const uint32_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    xcb_get_property_reply_t* property(uint32_t w, uint32_t name) {
        return xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                      nullptr);
    }
    std::string text(uint32_t w, uint32_t name) {
        xcb_get_property_reply_t* r = property(w, name);
        std::string out;
        if (r && r->format == 8)
            out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                       static_cast<size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return out;
    }
    std::vector<uint32_t> words(uint32_t w, uint32_t name) {
        xcb_get_property_reply_t* r = property(w, name);
        std::vector<uint32_t> out;
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    bool wm_ = false;           // stands in for a window manager
    xcb_window_t check_ = 0;    // its _NET_SUPPORTING_WM_CHECK window
    bool refusing_ = false;     // it keeps the focus where it is
    int refused_ = 0;
};

}  // namespace dnv::test
