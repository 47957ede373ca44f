// The "RireZuze" day schedule (dialog 122): every medication dose of one
// day, earliest first, with a green dot at the next due dose(s). It opens on
// today; the arrows step a day back or forward, "GoTo" picks a date, a row
// opens its medication in the drug entry, "New Med" and "New ToDo" create
// an item. Full screen.
//
// Painted (client pixels): the title strip 0,0,140,20 with
// "RireZuze    M/D", the arrows to its right, and the tips symbol (picture
// 123) at 220,0; a tap at x 220..240 above y 21 opens the tips.
#pragma once

namespace dnv {

constexpr int DAY_SCHEDULE_DIALOG = 122;

// Controls.
constexpr int DAY_SCHEDULE_LIST = 1036;
constexpr int DAY_SCHEDULE_ARROWS = 1041;  // left: a day back, right: a day forward
constexpr int DAY_SCHEDULE_ARROWS_BUDDY = 1043;  // hidden edit box, partner of the arrows
constexpr int DAY_SCHEDULE_DONE = 1037;
constexpr int DAY_SCHEDULE_GOTO = 1038;
constexpr int DAY_SCHEDULE_NEW_MED = 1039;
constexpr int DAY_SCHEDULE_NEW_TODO = 1040;
constexpr int DAY_SCHEDULE_TIPS_AREA = 1044;  // the tips symbol as a control: "Tips"

// Shows the screen on today and returns DAY_SCHEDULE_DONE once "Done"
// closed it.
int open_day_schedule();

}  // namespace dnv
