// The day schedule: one day's medication doses, day by day.
//
// Layout (controls in dialog units):
//
//   title strip 0,0,140,20 px "RireZuze    M/D"   arrows 1041 (95,2 19x10)   tips 220,0 px
//   list 1036 (0,19 137x131)
//   [ Done 1037 ] [ GoTo 1038 ] [ New Med 1039 ] [ New ToDo 1040 ]   row at 154 units
//
// Every return from an entry screen and every change of day refills the
// list from the master file.
#include "views/day_schedule_screen.h"

#include <string>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/screen.h"
#include "meds/drug_entry_screen.h"
#include "platform/clock.h"
#include "platform/variant_time.h"
#include "prompts/pick_date_screen.h"
#include "schedule/item.h"
#include "views/item_list_screen.h"
#include "todo/todo_entry_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr kit::Rect TITLE_STRIP{0, 0, 140, 20};
constexpr kit::Point TIPS_SYMBOL{220, 0};  // picture 123, 20 x 20
constexpr int BUTTONS[] = {DAY_SCHEDULE_DONE, DAY_SCHEDULE_GOTO, DAY_SCHEDULE_NEW_MED, DAY_SCHEDULE_NEW_TODO};

struct DaySchedule {
    int shown_day = 0;
    std::string title;
};

void show_day(kit::Screen& s, DaySchedule& d, int day) {
    d.shown_day = day;
    d.title = day_list_title("RireZuze", day);
    fill_day_med_list(s, DAY_SCHEDULE_LIST, day);
    kit::redraw(s, TITLE_STRIP);
}

void refill(kit::Screen& s, const DaySchedule& d) { fill_day_med_list(s, DAY_SCHEDULE_LIST, d.shown_day); }

void open_medication(kit::Screen& s, const DaySchedule& d, int record) {
    open_drug_entry(record);
    refill(s, d);
}

void new_todo(kit::Screen& s, const DaySchedule& d) {
    for (int id : BUTTONS) kit::show_control(s, id, false);
    open_todo_entry(-1);
    refill(s, d);
    for (int id : BUTTONS) kit::show_control(s, id, true);
}

void command(kit::Screen& s, DaySchedule& d, int id, int code) {
    if (id == DAY_SCHEDULE_LIST) {
        if (const int record = row_to_open(s, id, code)) open_medication(s, d, record);
        return;
    }
    if (id == DAY_SCHEDULE_ARROWS) {
        if (code == kit::SPIN_BACK) show_day(s, d, d.shown_day - 1);
        if (code == kit::SPIN_FORWARD) show_day(s, d, d.shown_day + 1);
        return;
    }
    if (code != kit::CLICKED) return;
    switch (id) {
    case DAY_SCHEDULE_DONE: kit::end_screen(s, DAY_SCHEDULE_DONE); break;
    case DAY_SCHEDULE_GOTO:
        // A cancelled picker gives back the day it was shown.
        show_day(s, d, whole_day(pick_date("Select date", d.shown_day).date));
        break;
    case DAY_SCHEDULE_NEW_MED: open_medication(s, d, -1); break;
    case DAY_SCHEDULE_NEW_TODO: new_todo(s, d); break;
    default: break;
    }
}

}  // namespace

int open_day_schedule() {
    DaySchedule d;
    kit::ScreenDef def;
    def.dialog = DAY_SCHEDULE_DIALOG;
    def.name = "day_schedule";
    def.placement = kit::full_screen();
    def.controls = {
        kit::list_view(DAY_SCHEDULE_LIST, kit::du(0, 19, 137, 131), kit::VSCROLL),
        kit::spin(DAY_SCHEDULE_ARROWS, kit::du(95, 2, 19, 10), kit::HORIZONTAL),
        kit::button(DAY_SCHEDULE_DONE, "Done", kit::du(1, 154, 24, 11)),
        kit::button(DAY_SCHEDULE_GOTO, "GoTo", kit::du(27, 154, 24, 11)),
        kit::button(DAY_SCHEDULE_NEW_MED, "New Med", kit::du(53, 154, 37, 11)),
        kit::button(DAY_SCHEDULE_NEW_TODO, "New ToDo", kit::du(93, 154, 43, 11)),
        kit::edit(DAY_SCHEDULE_ARROWS_BUDDY, kit::du(67, 0, 40, 14), kit::HIDDEN),
        kit::area(DAY_SCHEDULE_TIPS_AREA, {220, 0, 240, 20}, kit::Role::BUTTON, "Tips"),
    };
    def.default_control = DAY_SCHEDULE_DONE;
    def.back_control = DAY_SCHEDULE_DONE;
    def.on_init = [&](kit::Screen& s) {
        setup_item_list(s, DAY_SCHEDULE_LIST);
        show_day(s, d, whole_day(now_variant()));
        // As a dialog gives its first control the focus: Enter opens a row.
        kit::set_focus(s, DAY_SCHEDULE_LIST);
        kit::set_name(s, DAY_SCHEDULE_LIST, "Schedule");
        kit::set_name(s, DAY_SCHEDULE_ARROWS, "Day");
    };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) {
        kit::draw_title_bar(c, d.title, TITLE_STRIP);
        kit::draw_picture(c, 123, TIPS_SYMBOL);
    };
    def.on_pen_down = [](kit::Screen&, kit::Point p) {
        if (p.x >= 220 && p.x <= 240 && p.y < 21) show_tip(TIP_DAY_SCHEDULE);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == DAY_SCHEDULE_TIPS_AREA && code == kit::CLICKED) show_tip(TIP_DAY_SCHEDULE);
        command(s, d, id, code);
    };
    return kit::run_screen(def);
}

}  // namespace dnv
