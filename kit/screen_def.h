// What a screen is made of: where it sits, its controls, its menu bar and
// keyboard shortcuts, and the callbacks through which it hears what happens.
// A plain description; run_screen() (kit/screen.h) opens it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/geometry.h"

namespace dnv::kit {

struct Screen;  // opaque; exists while the screen is open

// Where a screen sits, in device pixels. Parts outside the 240 x 320 device
// are clipped.
struct Placement {
    Rect rect{0, 0, DEVICE_WIDTH, DEVICE_HEIGHT};
    bool centred = false;  // rect's size, centred over the screen beneath
    // The screen hides the whole device beneath it: what lies outside its
    // rectangle shows white, not the screen it opened over (as the
    // handheld's own bars did above a screen placed at 0,25).
    bool covers_device = false;
};
// The whole device.
inline Placement full_screen() { return {}; }
// A given rectangle of the device: at(du(0, 102, 140, 66)), at(px(0, 25, 240, 300)).
inline Placement at(Rect r) { return {r, false}; }
// Centred over the screen it opens on (or the device).
inline Placement centred(int width, int height) { return {px(0, 0, width, height), true}; }

// A menu entry: a command (command != 0), a popup (items not empty) or a
// separator (neither).
struct MenuItem {
    std::string text;
    int command = 0;
    std::vector<MenuItem> items;
};
inline MenuItem menu_separator() { return {}; }

// A keyboard shortcut ("Ctrl+Q") that sends `command` with code SHORTCUT.
struct Shortcut {
    std::string keys;
    int command = 0;
};

constexpr int MENU_BAR_HEIGHT = 26;

// A key pressed, as on_key hears it.
enum Key {
    KEY_OTHER = 0,  // a printable character: see KeyStroke::ch
    KEY_ENTER, KEY_ESCAPE, KEY_SPACE, KEY_BACKSPACE, KEY_DELETE,
    KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN,
};
struct KeyStroke {
    Key key = KEY_OTHER;
    char ch = 0;  // the character typed (ASCII), 0 for none
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

struct ScreenDef {
    int dialog = 0;        // the dialog number; names the screen to observers
    std::string name;      // e.g. "pick_time"; for observers, failures and the tour
    Placement placement;   // full screen unless said otherwise
    std::vector<ControlDef> controls;  // created in this order, the first on top
    // A menu bar along the bottom (MENU_BAR_HEIGHT pixels, taken from the
    // client area): its entries send their commands with MENU_PICKED.
    std::vector<MenuItem> menu_bar;
    std::vector<Shortcut> shortcuts;
    // When set, nothing is painted beneath on_paint: what lies under the
    // screen shows through where it does not paint.
    bool transparent = false;
    // What a prompt says in words, its caption and message (the message box
    // and the prompt box fill them in). The screen paints them itself; these
    // tell an observer of the screens (kit/observer.h) what it shows.
    std::string caption;
    std::string message;

    // The keyboard (kit/README.md, "Keys"). Tab and Shift+Tab go through
    // every shown, enabled control in reading order, whatever the list's
    // order. Enter presses the focused button or area; from anything else
    // (an edit box, a drop-down list) it presses `default_control`. Escape
    // presses `back_control`, the screen's way back ("Done", "Cancel",
    // "No"). Ids of buttons, areas or check boxes; 0: none.
    int default_control = 0;
    int back_control = 0;
    // Sees each key pressed on the screen before the focused control does
    // (digits and arrows of a picker); true when it took the key. It runs
    // inside the key's handling: it may change and redraw the screen, not
    // open another (post_command for that).
    std::function<bool(Screen&, const KeyStroke&)> on_key;

    std::function<void(Screen&)> on_init;
    std::function<void(Screen&, Canvas&)> on_paint;
    std::function<void(Screen&, Point)> on_pen_down;
    std::function<void(Screen&, Point)> on_pen_move;
    std::function<void(Screen&, Point)> on_pen_up;
    std::function<void(Screen&, int id, int code)> on_command;
    // The desktop window's close button while this is the only screen open.
    // Without it the screen ends with END_CLOSED.
    std::function<void(Screen&)> on_close_request;
};

}  // namespace dnv::kit
