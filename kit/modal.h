// The modal stack: screens open one over another inside the one 240 x 320
// device window, each with its own nested event loop, like modal dialogs.
//
// While a screen is open every screen beneath it stays visible and inert:
// it gets no pen, key or focus input until the screens above it have
// closed. Screens nest to any depth. Everything here runs on the
// user-interface thread, except post_command(ScreenTicket, ...), which any
// thread may call.
#pragma once

#include <string>

#include "kit/canvas.h"
#include "kit/geometry.h"
#include "kit/notify.h"
#include "kit/screen_def.h"

namespace dnv::kit {

// The end code of a screen whose desktop window was closed (ScreenDef's
// on_close_request decides otherwise).
constexpr int END_CLOSED = -9000;

// Closes the screen with `code` as soon as control returns to its loop. Later
// calls on an ending screen are ignored.
void end_screen(Screen& s, int code);

// Takes the screen out of sight, or shows it again. A hidden screen stays
// open and on top: the screens beneath stay inert.
void show_screen(Screen& s, bool shown);

// The screen's client area needs painting again (all of it, or r).
void redraw(Screen& s);
void redraw(Screen& s, Rect r);
// Paints the screen and its controls at once, before a long piece of work
// keeps the loop from doing it ("Purging log, please wait...").
void paint_now(Screen& s);
// Moves and sizes the screen (device pixels; may lie partly outside).
void move_screen(Screen& s, Rect device_rect);
// Where the screen is (device pixels) and the size of its client area.
Rect screen_rect(const Screen& s);
Size client_size(const Screen& s);
int screen_dialog(const Screen& s);
const std::string& screen_name(const Screen& s);
// The screen open on top of all others, or null.
Screen* top_screen();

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

// The device window's title on the desktop.
void set_window_title(const std::string& title);

// The device window as shown now, every open screen included (at the scale
// of the window: 240 x 320 pixels at scale 1).
Image grab_device();

}  // namespace dnv::kit
