// The pickers and prompts: pick_time (dialog 117), pick_date (dialog 116),
// text_prompt (dialog 126) and notes_prompt (dialog 138).
#include "meds/pickers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/driver.h"
#include "kit/screen.h"
#include "kit/tour.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "schedule/item.h"

namespace dnv {

// Only pick_date sets this, on a calendar pick or "Today" but not on "Cancel"; nothing in this
// file clears it.
bool times_changed = false;

namespace {

// Every entry point cuts the caller's title to this many characters with utf8_prefix before it is
// painted.
constexpr int TITLE_CHARS = 24;


// A white box with a one-pixel frame, for the screens that are boxes over
// the screen beneath (the box is 245 pixels wide: its right edge is the
// device's).
void frame_box(kit::Screen& s, kit::Canvas& c) {
    const kit::Size size = kit::client_size(s);
    // The frame's width is capped at DEVICE_WIDTH, so on a wider client the box's right edge still
    // falls on the device's.
    kit::frame_rect(c, {0, 0, std::min(size.width, kit::DEVICE_WIDTH), size.height});
}

// ---------------------------------------------------------------- pick_time

constexpr int PICK_TIME = 117;
constexpr int TIME_OK = 1031;
constexpr int TIME_CANCEL = 1032;

enum Field { HOUR = 1, TENS = 2, UNITS = 3 };
enum Arrow { NO_ARROW = 0, ARROW_DOWN = 1, ARROW_UP = 2 };

// The pressed arrow is program-wide: it outlives the picker (a pen released
// away from the arrows leaves it marked for the next opening).
int g_pressed_arrow = NO_ARROW;

// The picker's 12-hour working form; the AM/PM half is kept apart from the three wheel fields, so
// the arrows never step it.
struct TimeState {
    int hour = 12;  // 1..12
    int tens = 0;   // 0..5
    int units = 0;  // 0..9
    int am = 1;     // 1 AM, 0 PM
    int field = HOUR;
    SystemTime base;  // the date the result is computed on
};

// Painted parts (client pixels).
constexpr kit::Rect HOUR_BOX{14, 46, 46, 68};
constexpr kit::Rect HOUR_CELL{15, 47, 45, 67};
constexpr kit::Rect COLON{47, 47, 58, 67};
constexpr kit::Rect MINUTES_BOX{59, 46, 121, 68};
constexpr kit::Rect TENS_CELL{60, 47, 90, 67};
constexpr kit::Rect UNITS_CELL{90, 47, 120, 67};
constexpr kit::Rect HALF_BOX{159, 46, 221, 68};
constexpr kit::Rect AM_CELL{160, 47, 190, 67};
constexpr kit::Rect PM_CELL{190, 47, 220, 67};
constexpr kit::Point UP_AT{132, 43};    // bitmap 118, 16 x 14
constexpr kit::Point DOWN_AT{132, 57};  // bitmap 120, 16 x 14
constexpr kit::Rect ARROWS{132, 43, 148, 71};

// A time that does not convert falls back to SystemTime{}, whose hour 0 shows as 12 AM.
TimeState time_state(VariantTime time) {
    TimeState st;
    SystemTime t;
    if (!variant_to_system_time(time, t)) t = SystemTime{};
    st.base = t;
    const int h = t.hour;
    st.am = h < 12 ? 1 : 0;
    // Hour 13 gives am 0 and hour 1; hour 0 gives 12 AM and hour 12 gives 12 PM, so both midnight
    // and noon show 12.
    st.hour = h % 12 == 0 ? 12 : h % 12;
    st.tens = t.minute / 10;
    st.units = t.minute % 10;
    st.field = HOUR;
    return st;
}

// Back to 24 hours on the base date; when the conversion fails the fraction is worked out
// directly, for 1:05 PM 13 * 60 + 5 = 785 over 1440, about 0.5451.
double time_result(const TimeState& st) {
    int hour = st.hour % 12;  // 12 AM is 0, 12 PM is 12
    if (!st.am) hour += 12;
    SystemTime t = st.base;
    t.hour = hour;
    t.minute = st.tens * 10 + st.units;
    t.second = 0;
    t.milliseconds = 0;
    VariantTime v = 0;
    if (!system_time_to_variant(t, v)) return (hour * 60 + t.minute) / 1440.0;
    // Less the whole day (before 1899-12-30 the fraction counts forward
    // from the day's midnight with the whole part negative).
    return std::fabs(v - std::trunc(v));
}

// Stepping past either end wraps around: hour 12 up gives 1, tens 0 down gives 5, units 9 up gives
// 0.
void step(TimeState& st, bool up) {
    auto wrap = [up](int v, int lo, int hi) { return up ? (v == hi ? lo : v + 1) : (v == lo ? hi : v - 1); };
    switch (st.field) {
    case HOUR: st.hour = wrap(st.hour, 1, 12); break;
    case TENS: st.tens = wrap(st.tens, 0, 5); break;
    case UNITS: st.units = wrap(st.units, 0, 9); break;
    default: break;
    }
}

void paint_cell(kit::Canvas& c, kit::Rect cell, const std::string& text, bool chosen) {
    if (chosen) kit::fill_rect(c, cell, kit::TITLE_BLUE);
    kit::draw_text(c, text, cell, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE, kit::FONT_A,
                   chosen ? kit::WHITE : kit::BLACK);
}

void paint_time(const TimeState& st, const std::string& title, kit::Screen& s, kit::Canvas& c) {
    frame_box(s, c);
    kit::draw_title_bar(c, title);
    kit::draw_dashed_box(c, HOUR_BOX);
    paint_cell(c, HOUR_CELL, std::to_string(st.hour), st.field == HOUR);
    kit::draw_text(c, ":", COLON, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE, kit::FONT_A);
    kit::draw_dashed_box(c, MINUTES_BOX);
    paint_cell(c, TENS_CELL, std::to_string(st.tens), st.field == TENS);
    paint_cell(c, UNITS_CELL, std::to_string(st.units), st.field == UNITS);
    kit::draw_dashed_box(c, HALF_BOX);
    paint_cell(c, AM_CELL, "AM", st.am == 1);
    paint_cell(c, PM_CELL, "PM", st.am == 0);
    kit::draw_picture(c, 118, UP_AT, g_pressed_arrow == ARROW_UP ? kit::INVERT : kit::COPY);
    kit::draw_picture(c, 120, DOWN_AT, g_pressed_arrow == ARROW_DOWN ? kit::INVERT : kit::COPY);
}

void time_pen_down(TimeState& st, kit::Screen& s, kit::Point p) {
    // Only the band y 47..67 is tested, so the arrows, drawn over y 43..71, are marked from here
    // only inside it.
    if (p.y < 47 || p.y > 67) return;
    const int x = p.x;
    if (x >= 15 && x <= 45) {
        st.field = HOUR;
    } else if (x >= 60 && x <= 90) {
        st.field = TENS;
    } else if (x >= 91 && x <= 120) {
        st.field = UNITS;
    } else if (x >= 160 && x <= 190) {
        st.am = 1;
    } else if (x >= 191 && x <= 220) {
        st.am = 0;
    } else if (x >= 132 && x <= 148) {
        // A press only marks the arrow for painting; the step waits for the pen to come up, and y
        // 56..58, between the arrows, marks nothing.
        if (p.y <= 55)
            g_pressed_arrow = ARROW_UP;
        else if (p.y >= 59)
            g_pressed_arrow = ARROW_DOWN;
        else
            return;
    } else {
        return;
    }
    kit::redraw(s);
}

void time_pen_up(TimeState& st, kit::Screen& s, kit::Point p) {
    // Released outside the arrows this returns before clearing g_pressed_arrow, which is how the
    // mark can outlast the picker.
    if (!ARROWS.contains_inclusive(p)) return;
    // The step follows where the pen is lifted, not which arrow was pressed; a lift at y 56..58
    // clears the mark without a step.
    if (p.y <= 55)
        step(st, true);
    else if (p.y >= 59)
        step(st, false);
    g_pressed_arrow = NO_ARROW;
    kit::redraw(s);
}

// ---------------------------------------------------------------- pick_date

constexpr int PICK_DATE = 116;
constexpr int CALENDAR = 1027;
constexpr int DATE_CANCEL = 1028;
constexpr int DATE_TODAY = 1029;

// Today's whole day from the current time: the date the calendar opens on for date 0, and the
// answer to "Today".
int today() { return whole_day(now_variant()); }

// -------------------------------------------------------------- the prompts

constexpr int TEXT_PROMPT = 126;
constexpr int TEXT_BOX = 1053;
constexpr int TEXT_DONE = 1054;
// text_prompt lets `limit` characters be typed but keeps 49, so a 60-character answer comes back
// as its first 49.
constexpr int TEXT_KEPT = 49;

constexpr int NOTES_PROMPT = 138;
constexpr int NOTES_BOX = 1095;
constexpr int NOTES_DONE = 1096;
constexpr int NOTES_TYPED = 100;
// notes_prompt allows 100 characters to be typed and keeps 99, cut with cut_notes so that a line
// break is not split.
constexpr int NOTES_KEPT = 99;

// At most `n` characters of multi-line text ("\r\n" counts two); a line
// break cut in half is dropped whole.
std::string cut_notes(const std::string& text, int n) {
    std::string out = utf8_prefix(text, n);
    // A cut that ends inside "\r\n" leaves a lone '\r', which is dropped: "ab\r\ncd" cut to 3
    // gives "ab\r" and then "ab".
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

}  // namespace

double pick_time(const std::string& title_in, VariantTime time) {
    const std::string title = utf8_prefix(title_in, TITLE_CHARS);
    TimeState st = time_state(time);
    kit::ScreenDef def;
    def.dialog = PICK_TIME;
    def.name = "pick_time";
    def.placement = kit::at(kit::du(0, 102, 140, 66));
    def.controls = {
        kit::button(TIME_OK, "OK", kit::du(4, 51, 30, 11)),
        kit::button(TIME_CANCEL, "Cancel", kit::du(43, 51, 30, 11)),
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) { paint_time(st, title, s, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { time_pen_down(st, s, p); };
    def.on_pen_up = [&](kit::Screen& s, kit::Point p) { time_pen_up(st, s, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (code != kit::CLICKED) return;
        if (id == TIME_OK) kit::end_screen(s, TIME_OK);
        if (id == TIME_CANCEL) kit::end_screen(s, TIME_CANCEL);
    };
    // Only OK gives a time; Cancel, or any other way the screen ends, gives NO_TIME.
    return kit::run_screen(def) == TIME_OK ? time_result(st) : NO_TIME;
}

VariantTime pick_date(const std::string& title_in, VariantTime date) {
    const std::string title = utf8_prefix(title_in, TITLE_CHARS);
    // result starts as the given date, so Cancel returns it unchanged; date 0 opens the calendar
    // on today, but a cancelled pick still returns 0.
    VariantTime result = date;
    kit::ScreenDef def;
    def.dialog = PICK_DATE;
    def.name = "pick_date";
    def.controls = {
        kit::calendar(CALENDAR, kit::du(0, 16, 137, 130)),
        kit::button(DATE_CANCEL, "Cancel", kit::du(4, 152, 30, 11)),
        kit::button(DATE_TODAY, "Today", kit::du(43, 152, 30, 11)),
    };
    def.on_init = [&](kit::Screen& s) {
        // whole_day drops any time part before the day is split into year, month and day.
        const CivilDate d = civil_from_day(date == 0 ? today() : whole_day(date));
        kit::set_calendar_date(s, CALENDAR, {d.year, d.month, d.day});
    };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, title); };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        // A day picked on the calendar ends the screen at once; there is no OK to confirm it.
        if (id == CALENDAR && code == kit::DATE_PICKED) {
            const kit::Date d = kit::calendar_date(s, CALENDAR);
            result = day_from_civil(d.year, d.month, d.day);
            times_changed = true;
            kit::end_screen(s, CALENDAR);
        } else if (id == DATE_TODAY && code == kit::CLICKED) {
            result = today();
            times_changed = true;
            kit::end_screen(s, DATE_TODAY);
        } else if (id == DATE_CANCEL && code == kit::CLICKED) {
            kit::end_screen(s, DATE_CANCEL);
        }
    };
    kit::run_screen(def);
    return result;
}

void text_prompt(const std::string& title_in, std::string& text, int limit) {
    const std::string title = utf8_prefix(title_in, TITLE_CHARS);
    std::string content = text;  // the box's content, kept as it changes
    // ready stays false until on_init has filled and limited the box, so change notices that
    // arrive during setup are not copied into content; on_init then reads the box itself.
    bool ready = false;
    kit::ScreenDef def;
    def.dialog = TEXT_PROMPT;
    def.name = "text_prompt";
    def.placement = kit::at(kit::du(0, 40, 140, 66));
    def.controls = {
        // 19 pixels high, so that the dashed line at y 59 shows beneath it.
        kit::edit(TEXT_BOX, kit::du(7, 22, 124, 11)),
        kit::button(TEXT_DONE, "Done", kit::du(52, 49, 30, 11)),
    };
    def.on_init = [&](kit::Screen& s) {
        kit::set_text(s, TEXT_BOX, text);
        kit::set_limit(s, TEXT_BOX, limit);
        // Everything is selected so that the first key typed replaces the old text.
        kit::select_text(s, TEXT_BOX, 0, -1);
        kit::set_focus(s, TEXT_BOX);
        kit::raise_input_panel();
        content = kit::text(s, TEXT_BOX);
        ready = true;
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        frame_box(s, c);
        kit::draw_title_bar(c, title);
        kit::draw_dashed_line(c, {5, 59}, {230, 59});
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == TEXT_BOX && code == kit::EDIT_CHANGED && ready) content = kit::text(s, TEXT_BOX);
        if (id == TEXT_DONE && code == kit::CLICKED) {
            // The box is read again on Done, so the answer is its content at that moment even if a
            // change notice was missed.
            content = kit::text(s, TEXT_BOX);
            kit::end_screen(s, TEXT_DONE);
        }
    };
    kit::run_screen(def);
    // No cancel: however the screen closed, the box's content is the answer.
    text = utf8_prefix(content, TEXT_KEPT);
    // The panel raised in on_init is lowered only after the screen has closed and the text has
    // been cut.
    kit::lower_input_panel();
}

void notes_prompt(const std::string& title_in, std::string& text) {
    const std::string title = utf8_prefix(title_in, TITLE_CHARS);
    std::string content = text;
    bool ready = false;
    kit::ScreenDef def;
    def.dialog = NOTES_PROMPT;
    def.name = "notes_prompt";
    def.placement = kit::at(kit::du(0, 40, 140, 66));
    def.controls = {
        kit::edit(NOTES_BOX, kit::du(7, 15, 124, 32), kit::MULTILINE | kit::BORDER | kit::VSCROLL),
        kit::button(NOTES_DONE, "Done", kit::du(52, 49, 30, 11)),
    };
    def.on_init = [&](kit::Screen& s) {
        kit::set_text(s, NOTES_BOX, text);
        kit::set_limit(s, NOTES_BOX, NOTES_TYPED);
        kit::select_text(s, NOTES_BOX, 0, -1);
        kit::set_focus(s, NOTES_BOX);
        kit::raise_input_panel();
        content = kit::text(s, NOTES_BOX);
        ready = true;
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        frame_box(s, c);
        kit::draw_title_bar(c, title);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == NOTES_BOX && code == kit::EDIT_CHANGED && ready) content = kit::text(s, NOTES_BOX);
        if (id == NOTES_DONE && code == kit::CLICKED) {
            content = kit::text(s, NOTES_BOX);
            kit::end_screen(s, NOTES_DONE);
        }
    };
    kit::run_screen(def);
    // The notes answer is cut with cut_notes rather than a bare utf8_prefix, so half of a trailing
    // line break does not survive.
    text = cut_notes(content, NOTES_KEPT);
    kit::lower_input_panel();
}

void register_pickers_tour() {
    kit::tour_add("pick-time", [] { pick_time("First Time", 0.35); });
    kit::tour_add_scripted("pick-time-pressed", [](kit::Driver& d) {
        // 1:05 PM, the minute units chosen, the up arrow held down.
        d.on(PICK_TIME).tap(100, 57).pen_down(140, 50).shot("pick-time-pressed").pen_up(140, 50).press(TIME_CANCEL);
        pick_time("Time Drug Taken", 13.0 / 24 + 5.0 / 1440);
    });
    kit::tour_add("pick-date", [] { pick_date("Select Start Date", 0); });
    kit::tour_add("text-prompt", [] {
        std::string name = "Aspirin 81mg";
        // 45 characters can be typed and text_prompt keeps 49, so the typing limit alone bounds
        // this answer.
        text_prompt("Drug Name && Strength", name, 45);
    });
    kit::tour_add("notes-prompt", [] {
        std::string notes = "Take with food.\r\nNot with milk or antacids.";
        notes_prompt("ToDo Notes", notes);
    });
}

}  // namespace dnv
