// The alarm window: the ringing doses listed, the chosen one shown, and the
// four answers. The data files hold Windows-1252; the window shows UTF-8.
#include "remind/alarm_screen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/cursor.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "prefs/pin_lock_screen.h"
#include "remind/reminder.h"
#include "schedule/item_words.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr const char* TITLE = "Alarm";
constexpr int REFRESHED = 1;  // the POSTED command that repaints the list

struct AlarmWindow {
    std::vector<Alarm> alarms;
    int chosen = 0;
    std::string message;  // to tell once the list is repainted
    const AlarmWindowHooks* hooks = nullptr;
    kit::Screen* screen = nullptr;
};

// The one open alarm window, for the reminder's refreshes.
AlarmWindow* g_open = nullptr;

bool same_dose(const Alarm& a, const Alarm& b) {
    return a.item.name == b.item.name && a.due_day == b.due_day && a.due_time == b.due_time;
}

// "8:00 PM" today, "2/28 8:00 PM" on another day.
std::string due_words(VariantTime due) {
    if (due == NO_TIME) return {};
    if (std::floor(due) == std::floor(now_variant())) return format_picture(due, "h:mm tt");
    return format_picture(due, "M/d h:mm tt");
}

// A "With:" or "For:" value that says something: not blank, and not the
// "?" an entry leaves when nothing was chosen.
bool says_something(const std::string& stored) {
    const std::string value = trimmed_text(stored);
    return !value.empty() && value != "?";
}

// One line of the chosen dose ("With:", "For:"): its caption and value,
// shown only when the value says something.
void show_line(kit::Screen& s, int id, bool medication, const std::string& stored) {
    const bool shows = medication && says_something(stored);
    kit::set_text(s, id, shows ? shown_text(stored) : "");
    kit::show_control(s, id - 100, shows);
    kit::show_control(s, id, shows);
}

void show_chosen(kit::Screen& s, AlarmWindow& w) {
    if (w.alarms.empty()) return;
    const Alarm& a = w.alarms[static_cast<size_t>(w.chosen)];
    const bool medication = a.item.is_medication != 0;
    kit::set_text(s, ALARM_NAME, shown_text(a.item.name));
    kit::set_text(s, ALARM_DOSE, medication ? dose_sentence(a.item) : "");
    show_line(s, ALARM_WITH, medication, a.item.take_with);
    show_line(s, ALARM_FOR, medication, a.item.purpose);
    kit::set_text(s, ALARM_DUE, "Due " + due_words(a.due));
    kit::show_control(s, ALARM_DETAILS, medication && !trimmed_text(a.item.directions).empty());
    // A to-do is done or not; the answers are the same.
    kit::set_text(s, ALARM_TAKEN, medication ? ALARM_TAKEN_CAPTION : ALARM_DONE_CAPTION);
    kit::set_text(s, ALARM_NOT_TAKEN, medication ? ALARM_NOT_TAKEN_CAPTION : ALARM_NOT_DONE_CAPTION);
}

void fill_list(kit::Screen& s, AlarmWindow& w) {
    kit::list_clear(s, ALARM_LIST);
    for (const Alarm& a : w.alarms) kit::list_add(s, ALARM_LIST, due_words(a.due) + "  " + shown_text(a.item.name));
    if (w.chosen >= static_cast<int>(w.alarms.size())) w.chosen = 0;
    if (!w.alarms.empty()) kit::list_select(s, ALARM_LIST, w.chosen);
    show_chosen(s, w);
}

// Nothing is left to answer: the window closes, and a box it shows over
// itself (the directions, a message) closes with it rather than holding it
// open for nothing.
void close_answered(AlarmWindow& w) {
    kit::Screen* top = kit::top_screen();
    if (top && top != w.screen) kit::end_screen(*top, kit::ID_OK);
    kit::end_screen(*w.screen, ALARM_ALL_ANSWERED);
}

// The list becomes `ringing`: the chosen dose stays chosen while it is
// listed, else the one now in its place. The window repaints (and tells
// `message`) from its own loop; an empty list with nothing to tell closes
// it at once.
void replace_list(AlarmWindow& w, const std::vector<Alarm>& ringing, const std::string& message) {
    int chosen = w.chosen;
    if (chosen < static_cast<int>(w.alarms.size())) {
        const Alarm& was = w.alarms[static_cast<size_t>(chosen)];
        for (size_t i = 0; i < ringing.size(); ++i) {
            if (same_dose(ringing[i], was)) {
                chosen = static_cast<int>(i);
                break;
            }
        }
    }
    w.alarms = ringing;
    w.chosen = std::clamp(chosen, 0, std::max(0, static_cast<int>(w.alarms.size()) - 1));
    if (!message.empty()) w.message = message;
    if (w.alarms.empty() && w.message.empty()) {
        close_answered(w);
        return;
    }
    kit::post_command(*w.screen, REFRESHED);
}

// Repaints the list, tells what is to be told, and closes the window when
// nothing is left.
void refreshed(kit::Screen& s, AlarmWindow& w) {
    fill_list(s, w);
    if (!w.message.empty()) {
        const std::string text = w.message;
        w.message.clear();
        kit::message_box(text, ALARM_MESSAGE_CAPTION, kit::MB_OK, kit::ICON_WARNING);
    }
    if (w.alarms.empty()) close_answered(w);
}

// Answers the chosen dose: through the reminder, which refreshes the
// window, or without one by the same rule here.
void answer(AlarmWindow& w, AlarmAnswer a) {
    if (w.alarms.empty()) return;
    const Alarm dose = w.alarms[static_cast<size_t>(w.chosen)];
    const kit::Cursor before = kit::show_wait_cursor();
    if (w.hooks && w.hooks->answer) {
        w.hooks->answer(dose, a);
    } else {
        std::vector<Alarm> left = w.alarms;
        const ListedAnswer done = answer_listed(left, dose, a);
        replace_list(w, left, done.message);
    }
    kit::restore_cursor(before);
}

// Offered only for a dose with directions.
void show_details(const AlarmWindow& w) {
    if (w.alarms.empty()) return;
    const ItemRecord& item = w.alarms[static_cast<size_t>(w.chosen)].item;
    if (trimmed_text(item.directions).empty()) return;
    kit::message_box(shown_text(item.directions), ALARM_DIRECTIONS_CAPTION, kit::MB_OK, kit::ICON_INFORMATION);
}

void command(kit::Screen& s, AlarmWindow& w, int id, int code) {
    if (id == ALARM_LIST && code == kit::SELECTION_CHANGED) {
        const int row = kit::list_selection(s, ALARM_LIST);
        if (row >= 0 && row < static_cast<int>(w.alarms.size())) w.chosen = row;
        show_chosen(s, w);
        return;
    }
    if (id == REFRESHED && code == kit::POSTED) {
        refreshed(s, w);
        return;
    }
    if (code != kit::CLICKED) return;
    switch (id) {
        case ALARM_TAKEN: answer(w, AlarmAnswer::TAKEN); break;
        case ALARM_NOT_TAKEN: answer(w, AlarmAnswer::NOT_TAKEN); break;
        case ALARM_WAIT_15: answer(w, AlarmAnswer::WAIT_15); break;
        case ALARM_WAIT_30: answer(w, AlarmAnswer::WAIT_30); break;
        case ALARM_DETAILS: show_details(w); break;
        default: break;
    }
}

std::vector<kit::ControlDef> controls() {
    const unsigned right = kit::RIGHT;
    return {
        kit::list_box(ALARM_LIST, kit::px(4, 24, 232, 74)),
        kit::label(ALARM_NAME, "", kit::px(8, 104, 228, 20), kit::NO_PREFIX),
        kit::label(ALARM_DOSE, "", kit::px(8, 128, 228, 16), kit::NO_PREFIX),
        kit::label(ALARM_WITH - 100, "With:", kit::px(4, 148, 40, 16), right),
        kit::label(ALARM_WITH, "", kit::px(48, 148, 188, 16), kit::NO_PREFIX),
        kit::label(ALARM_FOR - 100, "For:", kit::px(4, 166, 40, 16), right),
        kit::label(ALARM_FOR, "", kit::px(48, 166, 188, 16), kit::NO_PREFIX),
        kit::label(ALARM_DUE, "", kit::px(8, 188, 140, 16), kit::NO_PREFIX),
        kit::button(ALARM_DETAILS, "Details", kit::px(166, 186, 70, 20)),
        kit::button(ALARM_TAKEN, ALARM_TAKEN_CAPTION, kit::px(4, 228, 114, 28)),
        kit::button(ALARM_NOT_TAKEN, ALARM_NOT_TAKEN_CAPTION, kit::px(122, 228, 114, 28)),
        kit::button(ALARM_WAIT_15, "Wait 15 min", kit::px(4, 262, 114, 28)),
        kit::button(ALARM_WAIT_30, "Wait 30 min", kit::px(122, 262, 114, 28)),
    };
}

}  // namespace

AlarmScreenEnd alarm_screen(const std::vector<Alarm>& alarms, const AlarmWindowHooks& hooks) {
    if (alarms.empty()) return ALARM_ALL_ANSWERED;
    if (pin_lock(ALARM_PIN_CAPTION) == 0) return ALARM_PIN_CANCELLED;
    AlarmWindow w;
    w.alarms = alarms;
    w.hooks = &hooks;
    kit::ScreenDef def;
    def.dialog = ALARM_DIALOG;
    def.name = "alarm";
    def.placement = kit::full_screen();
    def.controls = controls();
    def.on_init = [&](kit::Screen& s) {
        w.screen = &s;
        g_open = &w;
        kit::set_control_font(s, ALARM_NAME, kit::FONT_A);
        fill_list(s, w);
        kit::set_name(s, ALARM_LIST, "Doses due");
        kit::set_window_title("Dosanova Alarm");
        if (hooks.on_open) hooks.on_open();
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, TITLE);
        kit::draw_dashed_line(c, {4, 216}, {235, 216});
    };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, w, id, code); };
    const int code = kit::run_screen(def);
    g_open = nullptr;
    if (code == ALARM_ALL_ANSWERED && w.alarms.empty()) return ALARM_ALL_ANSWERED;
    return w.alarms.empty() ? ALARM_ALL_ANSWERED : ALARM_WINDOW_CLOSED;
}

bool alarm_screen_refresh(const std::vector<Alarm>& ringing, const std::string& message) {
    if (!g_open || !g_open->screen) return false;
    replace_list(*g_open, ringing, message);
    return true;
}

bool alarm_screen_choose(const Alarm& dose) {
    if (!g_open || !g_open->screen) return false;
    AlarmWindow& w = *g_open;
    for (size_t i = 0; i < w.alarms.size(); ++i) {
        if (same_dose(w.alarms[i], dose)) {
            w.chosen = static_cast<int>(i);
            kit::post_command(*w.screen, REFRESHED);
            return true;
        }
    }
    return false;
}

}  // namespace dnv
