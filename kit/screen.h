// Screens: modal views opened inside the one 240 x 320 device window.
//
// A screen is a plain structure of its own state plus a ScreenDef: its
// dialog number, where it sits, its controls (kit/controls.h) and the
// callbacks through which the kit hands it what happens:
//
//   on_init      the screen and its controls exist and are shown; fill them
//   on_paint     draw the painted parts (Canvas, client pixels)
//   on_pen_down  the pen went down on the screen itself, not on a control;
//   on_pen_move  the point is in the screen's client pixels (the rectangles
//   on_pen_up    of the descriptions)
//   on_command   a control reported something (id, Notify code), a menu
//                command was chosen, or post_command() arrived
//
// run_screen() opens the screen over whatever is open, runs a nested event
// loop like a modal dialog and returns the code given to end_screen(). While
// a screen is open every screen beneath it stays visible and inert: it gets
// no pen, key or focus input until the screens above it have closed.
// Screens nest to any depth.
//
// Everything here runs on the user-interface thread, except
// post_command(ScreenTicket, ...), which any thread may call.
//
//   struct PickTime { int hour = 12; ... };
//
//   double pick_time(const std::string& title, double time) {
//       PickTime st = ...;
//       kit::ScreenDef def;
//       def.dialog = 117;
//       def.name = "pick_time";
//       def.placement = kit::at(kit::du(0, 102, 140, 66));   // a box at the bottom
//       def.controls = {kit::button(1031, "OK", kit::du(4, 51, 30, 11)),
//                       kit::button(1032, "Cancel", kit::du(43, 51, 30, 11))};
//       def.on_paint = [&](kit::Screen&, kit::Canvas& c) {
//           kit::draw_title_bar(c, title);
//           kit::draw_dashed_box(c, {14, 46, 46, 68}); ...
//       };
//       def.on_pen_down = [&](kit::Screen& s, kit::Point p) {
//           if (kit::Rect{15, 47, 45, 67}.contains_inclusive(p)) { st.field = 1; kit::redraw(s); }
//       };
//       def.on_command = [&](kit::Screen& s, int id, int) {
//           if (id == 1031) kit::end_screen(s, 1);
//           if (id == 1032) kit::end_screen(s, 0);
//       };
//       return kit::run_screen(def) == 1 ? result(st) : NO_TIME;
//   }
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/geometry.h"

namespace dnv::kit {

struct Screen;  // opaque; exists while the screen is open

// Notification codes passed to on_command with the control's id.
enum Notify : int {
    CLICKED = 0,            // button tapped; picture or label (NOTIFY style) tapped
    SELECTION_CHANGED = 1,  // list box, drop-down list or list view: the person chose a row
    TOGGLED = 2,            // check box ticked or unticked by the person
    EDIT_CHANGED = 3,       // edit box text changed (typing, or set_text)
    GOT_FOCUS = 4,          // edit box received the input focus
    LOST_FOCUS = 5,         // edit box lost the input focus
    ROW_TAPPED = 6,         // list view: a row was tapped (it is selected by then)
    ENTER_PRESSED = 7,      // list view: Enter pressed
    SPIN_BACK = 8,          // arrow pair: the left (horizontal) or down arrow
    SPIN_FORWARD = 9,       // arrow pair: the right (horizontal) or up arrow
    DATE_PICKED = 10,       // month calendar: a day was tapped
    MENU_PICKED = 11,       // id is the command of a menu entry
    SHORTCUT = 12,          // id is the command of a keyboard shortcut
    POSTED = 13,            // default code of post_command()
};

// End codes the kit itself gives (a screen's own codes are its business).
constexpr int END_CLOSED = -9000;        // the desktop window was closed
constexpr int END_WATCHDOG = -9001;      // test driver: the screen waited too long
constexpr int END_NO_SCRIPT = -9002;     // test driver: no script for the screen
constexpr int END_SCRIPT_ERROR = -9003;  // test driver: a step could not be done
constexpr int END_TOUR = -9004;          // screenshot tour: captured and closed

// Where a screen sits, in device pixels. Parts outside the 240 x 320 device
// are clipped.
struct Placement {
    Rect rect{0, 0, DEVICE_WIDTH, DEVICE_HEIGHT};
    bool centred = false;  // rect's size, centred over the screen beneath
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

struct ScreenDef {
    int dialog = 0;        // the dialog number; names the screen to the test driver
    std::string name;      // e.g. "pick_time"; for the driver, failures and the tour
    Placement placement;   // full screen unless said otherwise
    std::vector<ControlDef> controls;  // created in this order, the first on top
    // A menu bar along the bottom (MENU_BAR_HEIGHT pixels, taken from the
    // client area): its entries send their commands with MENU_PICKED.
    std::vector<MenuItem> menu_bar;
    std::vector<Shortcut> shortcuts;
    // When set, nothing is painted beneath on_paint: what lies under the
    // screen shows through where it does not paint.
    bool transparent = false;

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

// Opens the screen modally over the screens open now and returns the code of
// end_screen() once it has closed. `def` must outlive the call.
int run_screen(const ScreenDef& def);
// Closes the screen with `code` as soon as control returns to its loop. Later
// calls on an ending screen are ignored.
void end_screen(Screen& s, int code);

// The screen's client area needs painting again (all of it, or r).
void redraw(Screen& s);
void redraw(Screen& s, Rect r);
// Moves and sizes the screen (device pixels; may lie partly outside).
void move_screen(Screen& s, Rect device_rect);
// Where the screen is (device pixels) and the size of its client area.
Rect screen_rect(const Screen& s);
Size client_size(const Screen& s);
int screen_dialog(const Screen& s);
const std::string& screen_name(const Screen& s);
// The screen open on top of all others, or null.
Screen* top_screen();
// Tells the test driver what a prompt shows (its caption and message), for
// its record of openings; does nothing otherwise. The message box does this
// itself; a screen of the same kind (a prompt box) calls it from on_init.
void describe_screen(Screen& s, const std::string& caption, const std::string& text);

// Delivers on_command(id, code) from the screen's loop, after what is
// happening now has finished (e.g. from on_init, once the screen shows).
void post_command(Screen& s, int id, int code = POSTED);
// The same from any thread: a ticket names the screen without touching it;
// a command for a screen that has closed is dropped.
struct ScreenTicket {
    unsigned serial = 0;
};
ScreenTicket screen_ticket(const Screen& s);
void post_command(ScreenTicket t, int id, int code = POSTED);

// A popup menu with its top-left corner at a client point of `s`. It is a
// screen of its own (dialog POPUP_MENU); a tap outside closes it. The chosen
// command is delivered to s's on_command with MENU_PICKED before this
// returns, and returned as well (0 when none was chosen).
constexpr int POPUP_MENU = -2;
int popup_menu(Screen& s, const std::vector<MenuItem>& items, Point client_top_left);

// The platform message box, shown inside the device window (dialog
// MESSAGE_BOX). Returns ID_OK or ID_CANCEL (also the id of its buttons).
constexpr int MESSAGE_BOX = -1;
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;
enum MessageButtons { MB_OK, MB_OK_CANCEL };
enum MessageIcon { ICON_NONE, ICON_INFORMATION, ICON_QUESTION, ICON_WARNING, ICON_ERROR };
int message_box(const std::string& text, const std::string& caption, MessageButtons buttons = MB_OK,
                MessageIcon icon = ICON_NONE);

// The wait cursor: show_wait_cursor() returns the cursor shown before;
// restore_cursor() shows that one again. Pairs nest.
enum Cursor { CURSOR_ARROW, CURSOR_WAIT };
Cursor show_wait_cursor();
void restore_cursor(Cursor previous);
Cursor current_cursor();

// The on-screen input panel. On the desktop the real keyboard types; the
// panel is a state that screens raise and lower and tests read.
void raise_input_panel();
void lower_input_panel();
bool input_panel_up();

// Whether a GUI can start here: a display (DISPLAY or WAYLAND_DISPLAY), or
// QT_QPA_PLATFORM naming a platform that needs none (offscreen, minimal,
// vnc, linuxfb, eglfs). When not, *why (if given) gets a one-line reason.
bool gui_available(std::string* why = nullptr);

// Scale factor of the device window on the desktop (--scale); it multiplies
// Qt's own high-DPI scaling. Takes effect only before the GUI starts
// (init_app() or the first screen); returns false when called too late or
// with a factor outside 0.5..8.
bool set_scale(double factor);

// Starts the GUI with the program's command line (Qt takes its own options
// from it). Optional: the first screen starts it with an empty command line.
// Check gui_available() first: without a display Qt aborts.
void init_app(int& argc, char** argv);
void set_window_title(const std::string& title);

// The device window as shown now, every open screen included (at the scale
// of the window: 240 x 320 pixels at scale 1).
Image grab_device();

}  // namespace dnv::kit
