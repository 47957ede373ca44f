// The today screen: one day's medication doses and to-do times.
//
// Layout (controls in dialog units):
//
//   title strip 0,0,140,20 px "ToDoToday    M/D"   arrows 1041 (95,2 19x10)
//   list 1051 (0,15 137x76): medications
//   separator (picture 111, 160 x 1 px) at 0,93
//   list 1052 (0,96 137x55): to-dos
//   [ Done 1047 ] [ GoTo 1048 ] [ New Med 1049 ] [ New ToDo 1050 ]   row at 156 units
//
// Every return from an entry screen and every change of day refills both
// lists from the master file.
#include "views/today_screen.h"

#include <string>

#include "kit/message_box.h"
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
constexpr int BUTTONS[] = {TODAY_DONE, TODAY_GOTO, TODAY_NEW_MED, TODAY_NEW_TODO};

struct Today {
    int shown_day = 0;
    std::string title;
};

void refill(kit::Screen& s, const Today& t) {
    fill_day_med_list(s, TODAY_MEDS, t.shown_day);
    fill_day_task_list(s, TODAY_TODOS, t.shown_day);
}

void show_day(kit::Screen& s, Today& t, int day) {
    t.shown_day = day;
    t.title = day_list_title("ToDoToday", day);
    refill(s, t);
    kit::redraw(s, TITLE_STRIP);
}

void open_medication(kit::Screen& s, const Today& t, int record) {
    open_drug_entry(record);
    refill(s, t);
}

void open_todo(kit::Screen& s, const Today& t, int record) {
    open_todo_entry(record);
    refill(s, t);
}

void new_todo(kit::Screen& s, const Today& t) {
    for (int id : BUTTONS) kit::show_control(s, id, false);
    open_todo(s, t, -1);
    for (int id : BUTTONS) kit::show_control(s, id, true);
}

void command(kit::Screen& s, Today& t, int id, int code) {
    if (id == TODAY_MEDS || id == TODAY_TODOS) {
        if (const int record = row_to_open(s, id, code)) {
            if (id == TODAY_MEDS)
                open_medication(s, t, record);
            else
                open_todo(s, t, record);
        }
        return;
    }
    if (id == TODAY_ARROWS) {
        if (code == kit::SPIN_BACK) show_day(s, t, t.shown_day - 1);
        if (code == kit::SPIN_FORWARD) show_day(s, t, t.shown_day + 1);
        return;
    }
    if (code != kit::CLICKED) return;
    switch (id) {
    case TODAY_DONE: kit::end_screen(s, TODAY_DONE); break;
    case TODAY_GOTO:
        // A cancelled picker gives back the day it was shown.
        show_day(s, t, whole_day(pick_date("Select date", t.shown_day).date));
        break;
    case TODAY_NEW_MED: open_medication(s, t, -1); break;
    case TODAY_NEW_TODO: new_todo(s, t); break;
    default: break;
    }
}

}  // namespace

int open_today() {
    Today t;
    kit::ScreenDef def;
    def.dialog = TODAY_DIALOG;
    def.name = "today";
    def.placement = kit::full_screen();
    def.controls = {
        kit::list_view(TODAY_MEDS, kit::du(0, 15, 137, 76), kit::VSCROLL),
        kit::picture(0, 111, kit::du(0, 93, 160, 1)),
        kit::list_view(TODAY_TODOS, kit::du(0, 96, 137, 55), kit::VSCROLL),
        kit::spin(TODAY_ARROWS, kit::du(95, 2, 19, 10), kit::HORIZONTAL),
        kit::button(TODAY_DONE, "Done", kit::du(1, 156, 24, 11)),
        kit::button(TODAY_GOTO, "GoTo", kit::du(28, 156, 24, 11)),
        kit::button(TODAY_NEW_MED, "New Med", kit::du(55, 156, 37, 11)),
        kit::button(TODAY_NEW_TODO, "New ToDo", kit::du(94, 156, 41, 11)),
        kit::edit(TODAY_ARROWS_BUDDY, kit::du(67, 0, 40, 14), kit::HIDDEN),
    };
    def.on_init = [&](kit::Screen& s) {
        setup_item_list(s, TODAY_MEDS);
        setup_item_list(s, TODAY_TODOS);
        show_day(s, t, whole_day(now_variant()));
        // As a dialog gives its first control the focus: Enter opens a row.
        kit::set_focus(s, TODAY_MEDS);
    };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, t.title, TITLE_STRIP); };
    def.on_pen_down = [](kit::Screen&, kit::Point p) {
        if (p.x >= 220 && p.x <= 240 && p.y < 21) kit::message_box("ToDay ToDo Help", "Window", kit::MB_OK);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, t, id, code); };
    def.default_control = TODAY_DONE;
    def.back_control = TODAY_DONE;
    def.controls.push_back(kit::area(TODAY_TIPS_AREA, {220, 0, 240, 20}, kit::Role::BUTTON, "Tips", kit::TAP));
    return kit::run_screen(def);
}

}  // namespace dnv
