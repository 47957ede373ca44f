// The dose-time screen (dialog 104), moved to 0,25 and sized 240 x 300.
//
// Painted parts (client pixels), for a routine item (an as-needed one has
// none of them but the title bar):
//
//   title bar 0,0,240,20 with the caller's title, tips symbol at 218,0
//   time box i (i = 0..5, those below n; the first also for an hourly
//   item): dashed 15,50+35i,100,75+35i, its time "h:mm t" centred in
//   20,55+35i,95,70+35i
//   start date box: dashed 155,50,230,75, the date centred in 160,55,225,70
//   repeat box: dashed 155,130,230,155, "None", "Daily", "Weekly",
//   "Monthly" or "Yearly" centred in 160,135,225,150
//   hourly: the pair "12" 155,205,192,225 and "24" 192,205,229,225, the
//   chosen one dark blue
//
// Taps (bounds inclusive):
//
//   x 16..99, y 51+35i..74+35i   the time picker for box i
//   x 156..229, y 51..74         the start date picker
//   x 156..229, y 131..154       the repeat editor
//   y 205..225                   hourly: x 155..192 "12", 193..229 "24"
//   x 221..239, y 1..19          the tips
//
// The 12/24 choice is program-wide: it outlives the screen, and each
// opening for an hourly routine item takes it from the item.
#include "meds/dose_time_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/screen.h"
#include "meds/repeat_screen.h"
#include "meds/repeat_text.h"
#include "platform/clock.h"
#include "platform/time_format.h"
#include "prefs/preferences.h"
#include "prompts/pick_date_screen.h"
#include "prompts/pick_time_screen.h"
#include "schedule/dose_times.h"
#include "schedule/item.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// 1: "12", the hourly doses stop at midnight; 0: "24", around the clock.
int g_span_12 = 1;

constexpr const char* TIME_TITLES[6] = {"First Time", "Second Time", "Third Time",
                                        "Fourth Time", "Fifth Time", "Sixth Time"};

kit::Rect time_box(int i) { return {15, 50 + 35 * i, 100, 75 + 35 * i}; }
kit::Rect time_text_rect(int i) { return {20, 55 + 35 * i, 95, 70 + 35 * i}; }
kit::Rect time_tap(int i) { return {16, 51 + 35 * i, 99, 74 + 35 * i}; }
constexpr kit::Rect START_BOX{155, 50, 230, 75};
constexpr kit::Rect START_TEXT{160, 55, 225, 70};
constexpr kit::Rect START_TAP{156, 51, 229, 74};
constexpr kit::Rect REPEAT_BOX{155, 130, 230, 155};
constexpr kit::Rect REPEAT_TEXT{160, 135, 225, 150};
constexpr kit::Rect REPEAT_TAP{156, 131, 229, 154};
constexpr kit::Rect PAIR{155, 205, 229, 225};
constexpr kit::Rect PAIR_12{155, 205, 192, 225};
constexpr kit::Rect PAIR_24{192, 205, 229, 225};
constexpr kit::Rect PAIR_12_TAP{155, 205, 192, 225};
constexpr kit::Rect PAIR_24_TAP{193, 205, 229, 225};
constexpr kit::Rect TIPS_TAP{221, 1, 239, 19};

struct DoseTimeScreen {
    ItemRecord* item = nullptr;  // the item being edited
    int n = 1;
    int as_needed = 0;
    std::string title;
    WorkTimes times{};
    VariantTime start = 0;
    std::string start_label;
    std::string repeat_text;
    bool changed = false;

    bool routine() const { return as_needed == 0; }
    bool hourly() const { return n == FREQ_HOURLY; }
    // Box 0 for every routine item; the others for the daily times.
    bool box_shown(int i) const { return routine() && (i == 0 || (n <= 6 && i < n)); }
    bool pair_shown() const { return routine() && hourly(); }
};

std::string time_text(double time_of_day) { return format_picture(time_of_day, "h:mm t"); }

void open(DoseTimeScreen& st, kit::Screen& s) {
    prefs_load();  // the day's start and end for the defaults
    const DoseTimeLoad load = load_dose_times((*st.item), st.n, st.as_needed, now_variant(), preferences, g_span_12);
    st.times = load.times;
    st.start = load.start;
    st.changed = load.changed;
    g_span_12 = load.span_12;
    st.start_label = format_picture(st.start, "MM'/'dd'/'yy");
    st.repeat_text = repeat_label((*st.item).repeat_type);

    if (st.hourly()) {
        for (int id : {DOSE_TIME_EVERY_LABEL, DOSE_TIME_INTERVAL_LIST, DOSE_TIME_HOURS_LABEL})
            kit::show_control(s, id, true);
        for (int hours : HOURLY_INTERVALS) kit::list_add(s, DOSE_TIME_INTERVAL_LIST, std::to_string(hours));
        kit::list_select(s, DOSE_TIME_INTERVAL_LIST, hourly_interval_index((*st.item).dose_times[1]));
    }
    // An as-needed item has no time, start date or repeat box: their
    // headings go with them.
    if (!st.routine())
        for (int id : {DOSE_TIME_TIME_LABEL, DOSE_TIME_START_LABEL, DOSE_TIME_REPEAT_LABEL})
            kit::show_control(s, id, false);
}

void paint(const DoseTimeScreen& st, kit::Canvas& c) {
    kit::draw_title_bar(c, st.title);
    kit::draw_tips_symbol(c, {218, 0});
    if (!st.routine()) return;
    const unsigned centred = kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE;
    for (int i = 0; i < 6; ++i) {
        if (!st.box_shown(i)) continue;
        kit::draw_dashed_box(c, time_box(i));
        kit::draw_text(c, time_text(st.times[static_cast<size_t>(i)]), time_text_rect(i), centred);
    }
    kit::draw_dashed_box(c, START_BOX);
    kit::draw_text(c, st.start_label, START_TEXT, centred);
    kit::draw_dashed_box(c, REPEAT_BOX);
    kit::draw_text(c, st.repeat_text, REPEAT_TEXT, centred);
    if (st.pair_shown()) {
        kit::draw_toggle_cell(c, PAIR_12, "12", g_span_12 == 1);
        kit::draw_toggle_cell(c, PAIR_24, "24", g_span_12 == 0);
        kit::frame_rect(c, PAIR);
        kit::draw_line(c, {PAIR_24.left, PAIR.top}, {PAIR_24.left, PAIR.bottom});
    }
}

void pick_dose_time(DoseTimeScreen& st, kit::Screen& s, int i) {
    double& time = st.times[static_cast<size_t>(i)];
    const double picked = pick_time(TIME_TITLES[i], time);
    if (picked != NO_TIME) {  // "Cancel" leaves the time as it was
        time = picked;
        st.changed = true;
    }
    kit::redraw(s, time_box(i));
}

void pick_start_date(DoseTimeScreen& st, kit::Screen& s) {
    if (st.start == 0) st.start = now_variant();
    const PickedDate picked = pick_date("Select Start Date", st.start);
    st.start = picked.date;  // "Cancel": the date it opened on
    if (picked.chosen) st.changed = true;
    (*st.item).start_day = whole_day(st.start);
    st.start_label = format_picture(st.start, "M/dd/yy");
    kit::redraw(s, START_BOX);
}

void open_repeat_editor(DoseTimeScreen& st, kit::Screen& s) {
    // The rule's weekday and dates follow the start date shown.
    (*st.item).start_day = whole_day(st.start);
    if (edit_repeat(*st.item) == 1) st.changed = true;
    st.repeat_text = repeat_label((*st.item).repeat_type);
    kit::redraw(s, REPEAT_BOX);
}

void choose_span(DoseTimeScreen& st, kit::Screen& s, int span_12) {
    g_span_12 = span_12;
    st.changed = true;
    kit::redraw(s, PAIR);
}

// The areas over the painted boxes: shown with their boxes, named after
// what they show.
void name_areas(const DoseTimeScreen& st, kit::Screen& s) {
    for (int i = 0; i < 6; ++i) {
        const int id = DOSE_TIME_BOX_AREA + i;
        kit::show_control(s, id, st.box_shown(i));
        kit::set_text(s, id, std::string(TIME_TITLES[i]) + ": " + time_text(st.times[static_cast<size_t>(i)]));
    }
    kit::show_control(s, DOSE_TIME_START_AREA, st.routine());
    kit::set_text(s, DOSE_TIME_START_AREA, "Start Date: " + st.start_label);
    kit::show_control(s, DOSE_TIME_REPEAT_AREA, st.routine());
    kit::set_text(s, DOSE_TIME_REPEAT_AREA, "Repeat: " + st.repeat_text);
    kit::show_control(s, DOSE_TIME_SPAN_AREA, st.pair_shown());
    kit::set_text(s, DOSE_TIME_SPAN_AREA, std::string("Hours a day: ") + (g_span_12 == 1 ? "12" : "24"));
    kit::set_check(s, DOSE_TIME_SPAN_AREA, g_span_12 == 0);
}

std::vector<kit::ControlDef> areas() {
    std::vector<kit::ControlDef> out;
    for (int i = 0; i < 6; ++i)
        out.push_back(kit::area(DOSE_TIME_BOX_AREA + i, time_box(i), kit::Role::BUTTON, TIME_TITLES[i], kit::HIDDEN));
    out.push_back(kit::area(DOSE_TIME_START_AREA, START_BOX, kit::Role::BUTTON, "Start Date", kit::HIDDEN));
    out.push_back(kit::area(DOSE_TIME_REPEAT_AREA, REPEAT_BOX, kit::Role::BUTTON, "Repeat", kit::HIDDEN));
    out.push_back(kit::area(DOSE_TIME_SPAN_AREA, PAIR, kit::Role::TOGGLE, "Hours a day", kit::HIDDEN));
    out.push_back(kit::area(DOSE_TIME_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips"));
    return out;
}

void area_command(DoseTimeScreen& st, kit::Screen& s, int id, int code) {
    if (id == DOSE_TIME_SPAN_AREA) {
        if (code == kit::CLICKED) choose_span(st, s, g_span_12 == 1 ? 0 : 1);
        if (code == kit::SPIN_BACK) choose_span(st, s, 1);
        if (code == kit::SPIN_FORWARD) choose_span(st, s, 0);
    } else if (code == kit::CLICKED) {
        if (id >= DOSE_TIME_BOX_AREA && id < DOSE_TIME_BOX_AREA + 6) pick_dose_time(st, s, id - DOSE_TIME_BOX_AREA);
        if (id == DOSE_TIME_START_AREA) pick_start_date(st, s);
        if (id == DOSE_TIME_REPEAT_AREA) open_repeat_editor(st, s);
        if (id == DOSE_TIME_TIPS_AREA) show_tip(TIP_DOSE_TIMES);
    }
    name_areas(st, s);
}

void pen_down(DoseTimeScreen& st, kit::Screen& s, kit::Point p) {
    if (TIPS_TAP.contains_inclusive(p)) {
        show_tip(TIP_DOSE_TIMES);
        return;
    }
    if (!st.routine()) return;
    for (int i = 0; i < 6; ++i) {
        if (st.box_shown(i) && time_tap(i).contains_inclusive(p)) {
            pick_dose_time(st, s, i);
            return;
        }
    }
    if (START_TAP.contains_inclusive(p)) {
        pick_start_date(st, s);
    } else if (REPEAT_TAP.contains_inclusive(p)) {
        open_repeat_editor(st, s);
    } else if (st.pair_shown() && PAIR_12_TAP.contains_inclusive(p)) {
        choose_span(st, s, 1);
    } else if (st.pair_shown() && PAIR_24_TAP.contains_inclusive(p)) {
        choose_span(st, s, 0);
    }
    name_areas(st, s);
}

void press_done(DoseTimeScreen& st, kit::Screen& s) {
    if (st.as_needed != (*st.item).as_needed) st.changed = true;
    if (st.changed) {
        DoseTimeEdits edits;
        edits.start = st.start;
        edits.as_needed = st.as_needed;
        edits.count = std::clamp(st.n, 1, 6);
        std::copy_n(st.times.begin(), edits.times.size(), edits.times.begin());
        edits.interval_index = st.hourly() ? kit::list_selection(s, DOSE_TIME_INTERVAL_LIST) : 0;
        edits.span_24 = g_span_12 == 0 ? 1 : 0;
        apply_dose_times((*st.item), edits);
        compute_next_due((*st.item), now_variant());
        st.changed = false;
    }
    kit::end_screen(s, DOSE_TIME_DONE);
}

}  // namespace

void set_dose_times(ItemRecord& item, int n, int as_needed, const std::string& title) {
    DoseTimeScreen st;
    st.item = &item;
    st.n = n;
    st.as_needed = as_needed;
    st.title = title;
    kit::ScreenDef def;
    def.dialog = DOSE_TIME_DIALOG;
    def.name = "dose_times";
    def.placement = kit::at(kit::px(0, 25, 240, 300));
    def.controls = {
        kit::label(DOSE_TIME_TIME_LABEL, "Time", kit::du(24, 16, 22, 8), kit::BOLD),
        kit::label(DOSE_TIME_START_LABEL, "Start Date", kit::du(91, 16, 41, 8), kit::BOLD),
        kit::label(DOSE_TIME_REPEAT_LABEL, "Repeat", kit::du(93, 60, 39, 8), kit::BOLD),
        kit::label(DOSE_TIME_EVERY_LABEL, "Every:", kit::du(5, 60, 23, 8), kit::BOLD | kit::HIDDEN),
        kit::combo(DOSE_TIME_INTERVAL_LIST, kit::du(32, 58, 21, 82), kit::HIDDEN),
        kit::label(DOSE_TIME_HOURS_LABEL, "Hours", kit::du(58, 60, 20, 8), kit::HIDDEN),
        kit::button(DOSE_TIME_12, "12", kit::du(90, 100, 14, 14), kit::HIDDEN),
        kit::button(DOSE_TIME_24, "24", kit::du(104, 100, 14, 14), kit::HIDDEN),
        kit::button(DOSE_TIME_DONE, "Done", kit::du(93, 152, 33, 12)),
    };
    for (const kit::ControlDef& a : areas()) def.controls.push_back(a);
    def.default_control = DOSE_TIME_DONE;
    def.back_control = DOSE_TIME_DONE;
    def.on_init = [&](kit::Screen& s) {
        open(st, s);
        kit::set_name(s, DOSE_TIME_INTERVAL_LIST, "Every, hours");
        name_areas(st, s);
    };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { paint(st, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(st, s, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == DOSE_TIME_INTERVAL_LIST && code == kit::SELECTION_CHANGED) st.changed = true;
        if (id == DOSE_TIME_DONE && code == kit::CLICKED) press_done(st, s);
        if (id >= DOSE_TIME_BOX_AREA && id <= DOSE_TIME_TIPS_AREA) area_command(st, s, id, code);
    };
    kit::run_screen(def);
}

}  // namespace dnv
