// "Change Repeat" (dialog 113), full screen.
//
// Painted parts (client pixels):
//
//   title bar 0,0,240,20 "Change Repeat", tips symbol at 220,0
//   kind buttons in the frame 6,29,231,51, each y 30..50:
//     "None" 7..52  "Day" 52..97  "Week" 97..142  "Month" 142..187  "Year" 187..230
//   unit label 110,72,170,92 beside the N field, a line 80,95..100,95 under it
//   drop-down arrow (picture 114) at 85,105, end label 110,102,220,122
//   options frame 89,139,231,161: weekly, seven day boxes 90+20i..110+20i
//   (Sunday first), y 140..160; monthly, "Day" 90..160 and "Date" 160..230
//
// Taps (bounds inclusive) first hide the end list:
//
//   y 30..50     x 7..52 none, 53..97 days, 98..142 weeks, 143..187 months
//                (by date), 188..230 years: the rule is changed
//   y 140..160   weekly: the day box under x (90..110 Sunday, then 20 each,
//                111..130 Monday .. 211..230 Saturday) toggles; monthly:
//                x 90..160 "Day" (by weekday), 161..230 "Date"
//   y 105..121   x 85..195: the end list (not for no repeat, whose end
//                date lies under the hint)
//   y 1..19      x 221..239: the tips
//
// The sentence follows every change of kind, N, weekdays and monthly
// choice; the end date does not enter it.
#include "meds/repeat_screen.h"

#include <cstdint>
#include <string>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/input_panel.h"
#include "kit/screen.h"
#include "meds/repeat_text.h"
#include "platform/variant_time.h"
#include "prompts/pick_date_screen.h"
#include "schedule/item.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr int END_NONE_ROW = 0;    // "No End Date"
constexpr int END_CHOOSE_ROW = 1;  // "Choose Date..."

constexpr kit::Rect KIND_FRAME{6, 29, 231, 51};
constexpr int KIND_TOP = 30;
constexpr int KIND_BOTTOM = 50;
struct KindButton {
    const char* label;
    int left;
    int right;  // painted up to, not including, right; tapped up to and including it
    int kind;
};
constexpr KindButton KIND_BUTTONS[5] = {
    {"None", 7, 52, REPEAT_NONE},   {"Day", 52, 97, REPEAT_DAILY},     {"Week", 97, 142, REPEAT_WEEKLY},
    {"Month", 142, 187, REPEAT_MONTHLY_DATE}, {"Year", 187, 230, REPEAT_YEARLY},
};
constexpr kit::Rect UNIT_LABEL{110, 72, 170, 92};
constexpr kit::Point EVERY_LINE_FROM{80, 95};
constexpr kit::Point EVERY_LINE_TO{100, 95};
constexpr kit::Point END_ARROW{85, 105};  // picture 114, 16 x 16
constexpr kit::Rect END_LABEL{110, 102, 220, 122};
constexpr kit::Rect END_TAP{85, 105, 195, 121};
constexpr kit::Rect OPTIONS_FRAME{89, 139, 231, 161};
constexpr int OPTIONS_TOP = 140;
constexpr int OPTIONS_BOTTOM = 160;
constexpr const char* DAY_LETTERS[7] = {"S", "M", "T", "W", "T", "F", "S"};
constexpr kit::Rect MONTH_BY_DAY{90, 140, 160, 160};
constexpr kit::Rect MONTH_BY_DATE{160, 140, 230, 160};
constexpr kit::Rect TIPS_TAP{221, 1, 239, 19};

kit::Rect day_box(int weekday) { return {90 + 20 * weekday, OPTIONS_TOP, 110 + 20 * weekday, OPTIONS_BOTTOM}; }

// The weekday box under x: 90..110 Sunday, then 111..130 Monday and 20
// more for each day to 211..230 Saturday; -1 outside.
int day_box_at(int x) {
    if (x < 90 || x > 230) return -1;
    return x <= 110 ? 0 : (x - 91) / 20;
}

// The number of the N field: its leading digits (two at most); 0, and a
// field without digits, count as 1.
int every_number(const std::string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size() && i < 2 && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
    return n == 0 ? 1 : n;
}

// The editor's working copy of the rule.
struct RepeatEdit {
    int kind = REPEAT_NONE;
    int every = 1;
    unsigned days = 0;    // bit 0 Sunday .. bit 6 Saturday
    VariantTime end = 0;  // 0: no end date
    int week = 0;
    int start_day = 0;
    int start_weekday = 0;
    std::string end_label;
    bool keyboard = false;  // the input panel is up for the N field
    int changed = 0;        // what edit_repeat answers
};

RepeatEdit load_repeat_editor(const ItemRecord& item) {
    RepeatEdit e;
    // A kind the editor does not know (a damaged record) edits as none.
    e.kind = item.repeat_type >= REPEAT_NONE && item.repeat_type <= REPEAT_YEARLY ? item.repeat_type : REPEAT_NONE;
    e.every = item.repeat_every;
    e.start_day = item.start_day;
    e.start_weekday = civil_from_day(item.start_day).day_of_week;
    e.days = item.repeat_weekdays & 0x7Fu;
    if (e.days == 0) e.days = 1u << e.start_weekday;
    e.end = item.repeat_end;
    e.end_label = repeat_end_text(item.repeat_end);
    e.week = item.repeat_week_of_month;
    return e;
}

void store_repeat(RepeatEdit& e, ItemRecord& item) {
    item.repeat_type = e.kind;
    if (e.kind > REPEAT_NONE) e.changed = 1;
    item.repeat_every = e.every;
    item.repeat_weekdays = static_cast<std::uint8_t>(e.days);
    item.repeat_end = whole_day(e.end);
    item.last_day = item.repeat_end;
    item.repeat_week_of_month = e.week;
}

constexpr const char* WEEKDAY_NAMES[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// The painted options as controls: shown with the options they stand for,
// checked as they are chosen.
void show_option_areas(const RepeatEdit& e, kit::Screen& s) {
    const bool monthly = e.kind == REPEAT_MONTHLY_DATE || e.kind == REPEAT_MONTHLY_WEEKDAY;
    for (int d = 0; d < 7; ++d) {
        kit::show_control(s, REPEAT_DAY_AREA + d, e.kind == REPEAT_WEEKLY);
        kit::set_check(s, REPEAT_DAY_AREA + d, (e.days >> d) & 1u);
    }
    kit::show_control(s, REPEAT_BY_WEEKDAY_AREA, monthly);
    kit::show_control(s, REPEAT_BY_DATE_AREA, monthly);
    kit::set_check(s, REPEAT_BY_WEEKDAY_AREA, e.kind == REPEAT_MONTHLY_WEEKDAY);
    kit::set_check(s, REPEAT_BY_DATE_AREA, e.kind == REPEAT_MONTHLY_DATE);
}

void describe(RepeatEdit& e, kit::Screen& s) {
    const RepeatDescription d = describe_repeat(e.kind, e.every, e.days, e.week, e.start_day);
    e.days = d.days;
    e.week = d.week;
    kit::set_text(s, REPEAT_DESCRIPTION, d.text);
    show_option_areas(e, s);
}

void show_repeat_controls(const RepeatEdit& e, kit::Screen& s) {
    const bool options = e.kind == REPEAT_WEEKLY || e.kind == REPEAT_MONTHLY_DATE || e.kind == REPEAT_MONTHLY_WEEKDAY;
    kit::show_control(s, REPEAT_HINT, e.kind == REPEAT_NONE);
    kit::show_control(s, REPEAT_COVER, !options);
    if (options) kit::set_text(s, REPEAT_ON_LABEL, e.kind == REPEAT_WEEKLY ? "Repeat on:" : "Repeat by:");
    kit::redraw(s);
}

void raise_keyboard(RepeatEdit& e, kit::Screen& s) {
    kit::raise_input_panel();
    kit::show_control(s, REPEAT_OK, false);
    kit::show_control(s, REPEAT_CANCEL, false);
    e.keyboard = true;
}

void lower_keyboard(RepeatEdit& e, kit::Screen& s) {
    kit::lower_input_panel();
    kit::show_control(s, REPEAT_OK, true);
    kit::show_control(s, REPEAT_CANCEL, true);
    kit::set_focus(s, REPEAT_OK);
    e.keyboard = false;
}

void paint(const RepeatEdit& e, kit::Canvas& c) {
    kit::draw_title_bar(c, "Change Repeat");
    kit::draw_tips_symbol(c, {220, 0});

    kit::frame_rect(c, KIND_FRAME);
    const int shown_kind = e.kind == REPEAT_MONTHLY_WEEKDAY ? REPEAT_MONTHLY_DATE : e.kind;
    for (const KindButton& b : KIND_BUTTONS) {
        kit::draw_toggle_cell(c, {b.left, KIND_TOP, b.right, KIND_BOTTOM}, b.label, b.kind == shown_kind);
        if (b.left > KIND_BUTTONS[0].left) kit::draw_line(c, {b.left, KIND_TOP}, {b.left, KIND_BOTTOM});
    }

    const unsigned left_middle = kit::TEXT_LEFT | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE;
    kit::draw_text(c, repeat_unit_text(e.kind), UNIT_LABEL, left_middle);
    kit::draw_line(c, EVERY_LINE_FROM, EVERY_LINE_TO);
    kit::draw_picture(c, 114, END_ARROW);
    kit::draw_text(c, e.end_label, END_LABEL, left_middle);

    if (e.kind == REPEAT_WEEKLY) {
        kit::frame_rect(c, OPTIONS_FRAME);
        for (int d = 0; d < 7; ++d) {
            kit::draw_toggle_cell(c, day_box(d), DAY_LETTERS[d], (e.days >> d) & 1u);
            kit::frame_rect(c, day_box(d));
        }
    } else if (e.kind == REPEAT_MONTHLY_DATE || e.kind == REPEAT_MONTHLY_WEEKDAY) {
        kit::frame_rect(c, OPTIONS_FRAME);
        kit::draw_toggle_cell(c, MONTH_BY_DAY, "Day", e.kind == REPEAT_MONTHLY_WEEKDAY);
        kit::frame_rect(c, MONTH_BY_DAY);
        kit::draw_toggle_cell(c, MONTH_BY_DATE, "Date", e.kind == REPEAT_MONTHLY_DATE);
        kit::frame_rect(c, MONTH_BY_DATE);
    }
}

void choose_kind(RepeatEdit& e, kit::Screen& s, int kind) {
    e.kind = kind;
    e.changed = 1;
    show_repeat_controls(e, s);
    describe(e, s);
}

void pen_down(RepeatEdit& e, kit::Screen& s, kit::Point p) {
    kit::show_control(s, REPEAT_END_LIST, false);
    if (p.y >= KIND_TOP && p.y <= KIND_BOTTOM && p.x >= 7 && p.x <= 230) {
        // Each button's right edge belongs to it, its left edge (but the
        // first's) to the button before.
        for (const KindButton& b : KIND_BUTTONS) {
            if (p.x <= b.right) {
                choose_kind(e, s, b.kind);
                break;
            }
        }
    } else if (p.y >= OPTIONS_TOP && p.y <= OPTIONS_BOTTOM && e.kind == REPEAT_WEEKLY) {
        const int d = day_box_at(p.x);
        if (d < 0) return;
        e.days ^= 1u << d;
        describe(e, s);  // none left: the start weekday again
        kit::redraw(s, OPTIONS_FRAME);
    } else if (p.y >= OPTIONS_TOP && p.y <= OPTIONS_BOTTOM &&
               (e.kind == REPEAT_MONTHLY_DATE || e.kind == REPEAT_MONTHLY_WEEKDAY)) {
        if (p.x >= 90 && p.x <= 160)
            e.kind = REPEAT_MONTHLY_WEEKDAY;
        else if (p.x >= 161 && p.x <= 230)
            e.kind = REPEAT_MONTHLY_DATE;
        else
            return;
        kit::redraw(s, OPTIONS_FRAME);
        describe(e, s);
    } else if (END_TAP.contains_inclusive(p) && e.kind != REPEAT_NONE) {
        kit::show_control(s, REPEAT_END_LIST, true);
    } else if (TIPS_TAP.contains_inclusive(p)) {
        show_tip(TIP_REPEAT_RULE);
        if (e.keyboard) kit::raise_input_panel();
    }
}

void choose_end(RepeatEdit& e, kit::Screen& s, const ItemRecord& item) {
    const int row = kit::list_selection(s, REPEAT_END_LIST);
    if (row == END_CHOOSE_ROW) {
        // The picker opens on the stored end date (today when there is
        // none); "Cancel" leaves that.
        e.end = pick_date("Ending on", static_cast<VariantTime>(item.repeat_end)).date;
        if (whole_day(e.end) >= e.start_day) {
            e.end_label = repeat_end_text(whole_day(e.end));
        } else {
            // An end before the start (or none) is no end.
            e.end_label = repeat_end_text(0);
            e.end = 0;
        }
    } else if (row == END_NONE_ROW) {
        e.end_label = repeat_end_text(0);
        e.end = 0;
    }
    kit::show_control(s, REPEAT_END_LIST, false);
    kit::redraw(s, END_LABEL);
    if (e.keyboard) kit::raise_input_panel();
}

void command(RepeatEdit& e, ItemRecord& item, kit::Screen& s, int id, int code) {
    switch (id) {
    case REPEAT_OK:
        if (code == kit::CLICKED) {
            store_repeat(e, item);
            kit::end_screen(s, REPEAT_OK);
        }
        break;
    case REPEAT_CANCEL:
        if (code == kit::CLICKED) {
            e.changed = 0;
            kit::end_screen(s, REPEAT_CANCEL);
        }
        break;
    case REPEAT_EVERY_BOX:
        if (code == kit::EDIT_CHANGED) {
            e.every = every_number(kit::text(s, REPEAT_EVERY_BOX));
            describe(e, s);
        } else if (code == kit::GOT_FOCUS && !kit::last_input_was_key()) {
            // A tap asks for the keyboard; Tab only passes by (the real
            // keyboard types, and "OK" stays within the keys' reach).
            raise_keyboard(e, s);
        }
        break;
    case REPEAT_KEYBOARD:
        if (code == kit::CLICKED) {
            if (e.keyboard)
                lower_keyboard(e, s);
            else
                raise_keyboard(e, s);
        }
        break;
    case REPEAT_END_LIST:
        if (code == kit::SELECTION_CHANGED) choose_end(e, s, item);
        break;
    default: break;
    }
}

}  // namespace

int edit_repeat(ItemRecord& item) {
    RepeatEdit e = load_repeat_editor(item);
    kit::ScreenDef def;
    def.dialog = REPEAT_DIALOG;
    def.name = "repeat";
    def.placement = kit::full_screen();
    def.controls = {
        kit::list_box(REPEAT_END_LIST, kit::du(63, 60, 56, 23), kit::BORDER | kit::HIDDEN),
        kit::label(REPEAT_HINT, "Tap one of the above buttons to set a repeat interval", kit::du(5, 43, 124, 29)),
        kit::label(REPEAT_COVER, "", kit::du(4, 78, 131, 19)),
        kit::button(REPEAT_OK, "OK", kit::du(4, 152, 30, 11)),
        kit::button(REPEAT_CANCEL, "Cancel", kit::du(43, 152, 30, 11)),
        kit::label(REPEAT_EVERY_LABEL, "Every:", kit::du(11, 43, 31, 8), kit::RIGHT),
        kit::label(0, "End on:", kit::du(11, 60, 31, 8), kit::RIGHT),
        kit::label(REPEAT_ON_LABEL, "Repeat on:", kit::du(4, 80, 38, 8)),
        kit::edit(REPEAT_EVERY_BOX, kit::du(47, 42, 15, 12), kit::DIGITS | kit::CENTER, 2),
        kit::label(REPEAT_DESCRIPTION, "", kit::du(6, 108, 125, 31), kit::BOLD),
        kit::picture(REPEAT_KEYBOARD, 115, kit::du(124, 158, 13, 9), kit::NOTIFY),
    };
    def.on_init = [&](kit::Screen& s) {
        kit::set_text(s, REPEAT_EVERY_BOX, std::to_string(e.every));
        e.every = every_number(kit::text(s, REPEAT_EVERY_BOX));
        describe(e, s);
        kit::list_add(s, REPEAT_END_LIST, "No End Date");
        kit::list_add(s, REPEAT_END_LIST, "Choose Date...");
        show_repeat_controls(e, s);
    };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { paint(e, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(e, s, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(e, item, s, id, code); };
    def.default_control = REPEAT_OK;
    def.back_control = REPEAT_CANCEL;
    def.controls.push_back(kit::area(REPEAT_KIND_AREA + 0, {7, KIND_TOP, 52, KIND_BOTTOM}, kit::Role::BUTTON, "None", kit::TAP));
    def.controls.push_back(kit::area(REPEAT_KIND_AREA + 1, {52, KIND_TOP, 97, KIND_BOTTOM}, kit::Role::BUTTON, "Day", kit::TAP));
    def.controls.push_back(kit::area(REPEAT_KIND_AREA + 2, {97, KIND_TOP, 142, KIND_BOTTOM}, kit::Role::BUTTON, "Week", kit::TAP));
    def.controls.push_back(kit::area(REPEAT_KIND_AREA + 3, {142, KIND_TOP, 187, KIND_BOTTOM}, kit::Role::BUTTON, "Month", kit::TAP));
    def.controls.push_back(kit::area(REPEAT_KIND_AREA + 4, {187, KIND_TOP, 230, KIND_BOTTOM}, kit::Role::BUTTON, "Year", kit::TAP));
    def.controls.push_back(kit::area(REPEAT_END_AREA, END_TAP, kit::Role::MENU_BUTTON, "End date", kit::TAP));
    for (int d = 0; d < 7; ++d)
        def.controls.push_back(kit::area(REPEAT_DAY_AREA + d, day_box(d), kit::Role::TOGGLE, WEEKDAY_NAMES[d],
                                         kit::TAP | kit::HIDDEN));
    def.controls.push_back(
        kit::area(REPEAT_BY_WEEKDAY_AREA, MONTH_BY_DAY, kit::Role::TOGGLE, "By weekday", kit::TAP | kit::HIDDEN));
    def.controls.push_back(
        kit::area(REPEAT_BY_DATE_AREA, MONTH_BY_DATE, kit::Role::TOGGLE, "By date", kit::TAP | kit::HIDDEN));
    def.controls.push_back(kit::area(REPEAT_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips", kit::TAP));
    kit::run_screen(def);
    return e.changed;
}

}  // namespace dnv
