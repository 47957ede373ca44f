// The "ToDoToday" screen (dialog 125): one day's whole plan, the medication
// doses in the upper list and the to-do times in the lower one, each by
// time with green dots at what is due next. It opens on today; the arrows
// step a day back or forward, "GoTo" picks a date, a row opens its item
// (the drug entry above, the to-do entry below), "New Med" and "New ToDo"
// create one. Full screen.
//
// Painted (client pixels): the title strip 0,0,140,20 with
// "ToDoToday    M/D" and the arrows to its right; no tips symbol, but a tap
// at x 220..240 above y 21 shows a short help message.
#pragma once

namespace dnv {

constexpr int TODAY_DIALOG = 125;

// Controls.
constexpr int TODAY_MEDS = 1051;   // the medication doses of the day
constexpr int TODAY_TODOS = 1052;  // the to-do times of the day
constexpr int TODAY_ARROWS = 1041;
constexpr int TODAY_ARROWS_BUDDY = 1043;  // hidden edit box, partner of the arrows
constexpr int TODAY_DONE = 1047;
constexpr int TODAY_GOTO = 1048;
constexpr int TODAY_NEW_MED = 1049;
constexpr int TODAY_NEW_TODO = 1050;
constexpr int TODAY_TIPS_AREA = 1300;  // the tips symbol as a control (kit::area)

// Shows the screen on today and returns TODAY_DONE once "Done" closed it.
int open_today();

}  // namespace dnv
