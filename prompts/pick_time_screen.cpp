// The time picker (dialog 117).
//
// Painted parts (client pixels; the box is 140 x 66 dialog units from 102
// units down):
//
//   hour box 14,46,46,68       ":" 47,47,58,67     minutes box 59,46,121,68
//   AM/PM box 159,46,221,68    up arrow 132,43     down arrow 132,57 (16 x 14)
//
// A tap within y 47..67 chooses the field (hour 15..45, minute tens 60..90,
// minute units 91..120) or the half (AM 160..190, PM 191..220), or holds an
// arrow (x 132..148: up to y 55, down from y 59). The arrow steps the chosen
// field when the pen comes up on the arrows, wrapping within the field with
// no carry into the next.
#include "prompts/pick_time_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/screen.h"
#include "prompts/prompt_title.h"

namespace dnv {
namespace {

enum Field { HOUR = 1, TENS = 2, UNITS = 3 };
enum Arrow { NO_ARROW = 0, ARROW_DOWN = 1, ARROW_UP = 2 };

// The pressed arrow is program-wide: it outlives the picker (a pen released
// away from the arrows leaves it marked for the next opening).
int g_pressed_arrow = NO_ARROW;

struct TimeState {
    int hour = 12;  // 1..12
    int tens = 0;   // 0..5
    int units = 0;  // 0..9
    int am = 1;     // 1 AM, 0 PM
    int field = HOUR;
    SystemTime base;  // the date the result is computed on
    bool half_focused = false;  // the keys work on AM/PM
    bool hour_typed_one = false;  // "1" typed in the hour: a second digit may make 10..12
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

TimeState time_state(VariantTime time) {
    TimeState st;
    SystemTime t;
    if (!variant_to_system_time(time, t)) t = SystemTime{};
    st.base = t;
    const int h = t.hour;
    st.am = h < 12 ? 1 : 0;
    st.hour = h % 12 == 0 ? 12 : h % 12;
    st.tens = t.minute / 10;
    st.units = t.minute % 10;
    st.field = HOUR;
    return st;
}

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
    kit::draw_screen_frame(s, c);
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
    if (!ARROWS.contains_inclusive(p)) return;
    if (p.y <= 55)
        step(st, true);
    else if (p.y >= 59)
        step(st, false);
    g_pressed_arrow = NO_ARROW;
    kit::redraw(s);
}

// ---- The keyboard and a screen reader ----

std::string two_digits(int tens, int units) { return std::to_string(tens) + std::to_string(units); }

void name_fields(const TimeState& st, kit::Screen& s) {
    kit::set_text(s, PICK_TIME_HOUR_AREA, "Hour: " + std::to_string(st.hour));
    kit::set_text(s, PICK_TIME_MINUTES_AREA, "Minutes: " + two_digits(st.tens, st.units));
    kit::set_text(s, PICK_TIME_HALF_AREA, std::string("AM or PM: ") + (st.am ? "AM" : "PM"));
    kit::set_check(s, PICK_TIME_HALF_AREA, st.am == 0);
}

// The field the keys work on: the one focused, else the one chosen.
void follow_focus(TimeState& st, kit::Screen& s) {
    const int focused = kit::focused_control(s);
    st.half_focused = focused == PICK_TIME_HALF_AREA;
    if (focused == PICK_TIME_HOUR_AREA) st.field = HOUR;
    if (focused == PICK_TIME_MINUTES_AREA && st.field == HOUR) st.field = TENS;
}

// Left and Right: hour, minutes tens, minutes units, AM/PM.
void move_field(TimeState& st, kit::Screen& s, bool right) {
    int place = st.half_focused ? 4 : st.field;
    place = right ? std::min(place + 1, 4) : std::max(place - 1, 1);
    st.half_focused = place == 4;
    if (place < 4) st.field = place;
    kit::set_focus(s, place == 4 ? PICK_TIME_HALF_AREA : place == HOUR ? PICK_TIME_HOUR_AREA : PICK_TIME_MINUTES_AREA);
}

void type_digit(TimeState& st, int d) {
    switch (st.field) {
    case HOUR:
        if (st.hour_typed_one && d <= 2) {
            st.hour = 10 + d;
            st.hour_typed_one = false;
        } else if (d >= 1) {
            st.hour = d;
            st.hour_typed_one = d == 1;
        }
        return;
    case TENS:
        if (d <= 5) {
            st.tens = d;
            st.field = UNITS;
        } else {
            st.tens = 0;
            st.units = d;
        }
        return;
    case UNITS: st.units = d; return;
    default: return;
    }
}

bool time_key(TimeState& st, kit::Screen& s, const kit::KeyStroke& k) {
    if (k.ctrl || k.alt) return false;
    follow_focus(st, s);
    const bool was_one = st.hour_typed_one;
    st.hour_typed_one = false;
    bool taken = true;
    if (k.key == kit::KEY_ENTER) {
        // On a button, that button; on a field, "OK".
        const int focused = kit::focused_control(s);
        if (focused == PICK_TIME_OK || focused == PICK_TIME_CANCEL) return false;
        kit::press_control(s, PICK_TIME_OK);
        return true;
    } else if (k.ch >= '0' && k.ch <= '9' && !st.half_focused) {
        st.hour_typed_one = was_one;
        type_digit(st, k.ch - '0');
    } else if (k.ch == 'a' || k.ch == 'A' || k.ch == 'p' || k.ch == 'P') {
        st.am = (k.ch == 'a' || k.ch == 'A') ? 1 : 0;
    } else if (k.key == kit::KEY_UP || k.key == kit::KEY_DOWN) {
        if (st.half_focused)
            st.am = st.am ? 0 : 1;
        else
            step(st, k.key == kit::KEY_UP);
    } else if (k.key == kit::KEY_SPACE && st.half_focused) {
        st.am = st.am ? 0 : 1;
    } else if (k.key == kit::KEY_LEFT || k.key == kit::KEY_RIGHT) {
        move_field(st, s, k.key == kit::KEY_RIGHT);
    } else {
        taken = false;
    }
    if (taken) {
        name_fields(st, s);
        kit::redraw(s);
    }
    return taken;
}

}  // namespace

double pick_time(const std::string& title_in, VariantTime time) {
    const std::string title = prompt_title(title_in);
    TimeState st = time_state(time);
    kit::ScreenDef def;
    def.dialog = PICK_TIME_DIALOG;
    def.name = "pick_time";
    def.placement = kit::at(kit::du(0, 102, 140, 66));
    def.controls = {
        kit::button(PICK_TIME_OK, "OK", kit::du(4, 51, 30, 11)),
        kit::button(PICK_TIME_CANCEL, "Cancel", kit::du(43, 51, 30, 11)),
        kit::area(PICK_TIME_HOUR_AREA, HOUR_BOX, kit::Role::BUTTON, "Hour"),
        kit::area(PICK_TIME_MINUTES_AREA, MINUTES_BOX, kit::Role::BUTTON, "Minutes"),
        kit::area(PICK_TIME_HALF_AREA, HALF_BOX, kit::Role::TOGGLE, "AM or PM"),
    };
    def.default_control = PICK_TIME_OK;
    def.back_control = PICK_TIME_CANCEL;
    def.on_init = [&](kit::Screen& s) {
        name_fields(st, s);
        kit::set_focus(s, PICK_TIME_HOUR_AREA);
    };
    def.on_key = [&](kit::Screen& s, const kit::KeyStroke& k) { return time_key(st, s, k); };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) { paint_time(st, title, s, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) {
        time_pen_down(st, s, p);
        name_fields(st, s);
    };
    def.on_pen_up = [&](kit::Screen& s, kit::Point p) {
        time_pen_up(st, s, p);
        name_fields(st, s);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        // A screen reader's press on a field chooses it, as a tap does.
        if (id == PICK_TIME_HALF_AREA && code == kit::CLICKED) st.am = st.am ? 0 : 1;
        if (id == PICK_TIME_HOUR_AREA || id == PICK_TIME_MINUTES_AREA) st.field = id == PICK_TIME_HOUR_AREA ? HOUR : TENS;
        if (id >= PICK_TIME_HOUR_AREA && id <= PICK_TIME_HALF_AREA) {
            name_fields(st, s);
            kit::redraw(s);
            return;
        }
        if (code != kit::CLICKED) return;
        if (id == PICK_TIME_OK) kit::end_screen(s, PICK_TIME_OK);
        if (id == PICK_TIME_CANCEL) kit::end_screen(s, PICK_TIME_CANCEL);
    };
    return kit::run_screen(def) == PICK_TIME_OK ? time_result(st) : NO_TIME;
}

}  // namespace dnv
