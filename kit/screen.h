// Screens: modal views opened inside the one 240 x 320 device window.
//
// A screen is a plain structure of its own state plus a ScreenDef
// (kit/screen_def.h): its dialog number, where it sits, its controls
// (kit/controls.h) and the callbacks through which the kit hands it what
// happens:
//
//   on_init      the screen and its controls exist and are shown; fill them
//   on_paint     draw the painted parts (Canvas, client pixels)
//   on_pen_down  the pen went down on the screen itself, not on a control;
//   on_pen_move  the point is in the screen's client pixels, the pixel
//   on_pen_up    rectangles of the screen's tap table
//   on_command   a control reported something (id, Notify code), a menu
//                command was chosen, or post_command() arrived
//
// run_screen() opens the screen over whatever is open, runs a nested event
// loop like a modal dialog and returns the code given to end_screen()
// (kit/modal.h).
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

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/geometry.h"
#include "kit/modal.h"
#include "kit/notify.h"
#include "kit/screen_def.h"

namespace dnv::kit {

// Opens the screen modally over the screens open now, with its menu bar,
// and returns the code of end_screen() once it has closed. `def` must
// outlive the call.
int run_screen(const ScreenDef& def);

// A one-pixel black frame round the part of the client area that lies on
// the device: the outline of a box shown over the screen beneath.
void draw_screen_frame(Screen& s, Canvas& c);

}  // namespace dnv::kit
