// The test driver's hands: what a person does to the screens, sent the way
// the window system sends it. Taps are mouse presses and releases handed to
// a window (the device window, or a drop-down list's popup) at a point, so
// that Qt routes them to whatever lies there; keystrokes go to whatever
// has the focus.
//
// Each call works on the top screen `s` and answers DONE, FAILED (with
// `error` set), or AGAIN when the person must wait for the screen before
// going on (a popup opening, a month turning); `phase` counts how far a
// step of several moves has come and starts at 0.
#pragma once

#include <string>

#include "kit/geometry.h"
#include "kit/qt_internal.h"
#include "testkit/driver.h"

namespace dnv::kit::person {

enum class Move { DONE, AGAIN, FAILED };

// TAP, TAP_DEVICE, TAPS, PEN_DOWN, PEN_MOVE, PEN_UP.
Move pen(Screen& s, const Script::Step& st, std::string& error);
// PRESS and CHECK: a tap in the middle of the control (a check box's box).
Move press(Screen& s, const Script::Step& st, std::string& error);
// TYPE and KEY.
Move keys(Screen& s, const Script::Step& st, std::string& error);
// SELECT_TEXT.
Move select_text(Screen& s, const Script::Step& st, int& phase, std::string& error);
// PICK_ROW and PICK_TEXT.
Move pick(Screen& s, const Script::Step& st, int& phase, std::string& error);
// PICK_DATE.
Move pick_date(Screen& s, const Script::Step& st, int& phase, std::string& error);
// SPIN.
Move spin(Screen& s, const Script::Step& st, std::string& error);
// A tap on the menu bar's entry `index`.
Move tap_menu_bar(Screen& s, size_t index, std::string& error);

// The control by id, when it is shown and enabled; null and `error` set
// otherwise.
const Control* usable_control(const Screen& s, int id, std::string& error);

}  // namespace dnv::kit::person
