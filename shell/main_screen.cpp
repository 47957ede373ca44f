// The main screen: its controls, painting, tap regions, menu commands and
// the alarm mute.
#include "shell/main_screen.h"

#include <string>
#include <vector>

#include "emergency/emergency_screen.h"
#include "help/about_screen.h"
#include "help/tips.h"
#include "help/tips_screen.h"
#include "ir/beam_commands_screen.h"
#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/cursor.h"
#include "kit/message_box.h"
#include "kit/pictures.h"
#include "kit/scale.h"
#include "kit/screen.h"
#include "log/log_screen.h"
#include "log/save_log_screen.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "prefs/alarm_mute.h"
#include "prefs/preferences.h"
#include "prefs/preferences_screen.h"
#include "report/report_screen.h"
#include "views/calendar_export_screen.h"
#include "views/day_schedule_screen.h"
#include "views/med_list_screen.h"
#include "views/today_screen.h"
#include "todo/todo_list_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr int MUTE_ENTRY_COUNT = static_cast<int>(MUTE_ENTRIES.size());

// The painted parts (client pixels).
constexpr kit::Point MEDS_BUTTON{2, 200};       // pictures 104 / 142 pressed, 75 x 19
constexpr kit::Point SCHEDULE_BUTTON{2, 225};   // pictures 105 / 146 pressed, 75 x 18
constexpr kit::Point LOG_BUTTON{160, 200};      // pictures 107 / 144 pressed, 75 x 19
constexpr kit::Point EMERGENCY_BUTTON{160, 225};  // pictures 106 / 143 pressed, 75 x 18
constexpr kit::Point BANNER_BACKGROUND{28, 57};   // picture 131, 184 x 81
constexpr kit::Point MEDICAL_SYMBOL{88, 155};     // picture 133, 62 x 62; inverted while pressed
constexpr kit::Rect MUTE_LABEL{160, 155, 190, 200};
constexpr kit::Point MUTE_ICON{195, 170};  // picture 114, 16 x 16
constexpr kit::Rect MUTE_TEXT{212, 170, 238, 185};


kit::Rect banner_line_rect(int i) { return {20, 65 + 21 * i, 222, 85 + 21 * i}; }

const std::vector<kit::MenuItem>& main_menu_bar() {
    static const std::vector<kit::MenuItem> bar = {
        {"&Menu",
         0,
         {
             {"ToDoToday", CMD_TODAY, {}},
             {"ToDoList", CMD_TODO_LIST, {}},
             {"Edit 911", CMD_EDIT_911, {}},
             {"Help", CMD_HELP, {}},
             kit::menu_separator(),
             {"Report...", CMD_REPORT, {}},
             {"Save Log As...", CMD_SAVE_LOG_AS, {}},
             {"Export to Calendar...", CMD_EXPORT_CALENDAR, {}},
             kit::menu_separator(),
             {"Share DNV Info", CMD_SHARE_INFO, {}},
             {"Beam Log", CMD_BEAM_LOG, {}},
             {"Beam Meds && ToDos", CMD_BEAM_ITEMS, {}},
             kit::menu_separator(),
             {"About Dosanova", CMD_ABOUT, {}},
         }},
        {"&Options",
         0,
         {
             {"Preference...", CMD_PREFERENCES, {}},
             {"Larger Text", CMD_LARGER_TEXT, {}},
             {"Smaller Text", CMD_SMALLER_TEXT, {}},
         }},
        {"E&xit", CMD_EXIT, {}},
    };
    return bar;
}

// ---- Where the other screens open ----
//
// The main screen's buttons and menu commands open the screens of the other
// parts of the program:
//
//   region 1          medication list (dialog 121)
//   region 2          day schedule (dialog 122)
//   region 3          log list (dialog 109)
//   region 4          911 view (emergency screen, view mode)
//   CMD_TODAY         today list (dialog 125)
//   CMD_TODO_LIST     to-do list (dialog 124)
//   CMD_EDIT_911      911 editor (emergency screen, edit mode)
//   CMD_SHARE_INFO    share-note beam
//   CMD_REPORT        the report screen (doctor's report, PDF)
//   CMD_SAVE_LOG_AS   the log's export to a file chosen in the save dialog
//   CMD_EXPORT_CALENDAR  the schedule as an iCalendar file chosen in the save dialog
//   CMD_BEAM_LOG      confirm, export the log, beam it, delete the export
//                     (kept, and where said, when it was not delivered)
//   CMD_BEAM_ITEMS    confirm, then beam "DNVMst.pdb" when it exists

void open_region(int region) {
    switch (region) {
    case REGION_TIPS: show_tip(TIP_WELCOME); break;
    case REGION_MEDS: open_med_list(); break;
    case REGION_SCHEDULE: open_day_schedule(); break;
    case REGION_LOG: open_log_screen(); break;
    case REGION_911: emergency_screen(true); break;
    default: break;
    }
}

// A menu command that opens a screen; false for commands that are not.
bool open_command(int command) {
    switch (command) {
    case CMD_HELP: show_tip(TIP_MAIN_HELP); return true;
    case CMD_ABOUT: about_screen(); return true;
    case CMD_PREFERENCES: preferences_screen(); return true;
    case CMD_TODAY: open_today(); return true;
    case CMD_TODO_LIST: open_todo_list(); return true;
    case CMD_EDIT_911: emergency_screen(false); return true;
    case CMD_SHARE_INFO: share_dnv_info(); return true;
    case CMD_REPORT: report_screen(); return true;
    case CMD_SAVE_LOG_AS: save_log_as(); return true;
    case CMD_EXPORT_CALENDAR: export_to_calendar(); return true;
    case CMD_BEAM_LOG: beam_log(); return true;
    case CMD_BEAM_ITEMS: beam_meds_and_todos(); return true;
    default: return false;
    }
}

// ---- The screen ----

// The areas over the painted buttons, and the region each stands for.
struct RegionArea {
    int id;
    int region;
    const char* name;
};
constexpr RegionArea REGION_AREAS[] = {
    {MAIN_MEDS_AREA, REGION_MEDS, "Meds"},
    {MAIN_SCHEDULE_AREA, REGION_SCHEDULE, "Schedule"},
    {MAIN_LOG_AREA, REGION_LOG, "Log"},
    {MAIN_911_AREA, REGION_911, "911"},
    {MAIN_TIPS_AREA, REGION_TIPS, "Tips"},
};

std::string mute_name(const std::string& entry) { return "Alarm mute: " + entry; }

// The mute list, shown from the keyboard: the focus on it, the chosen row
// where the mute is.
void open_mute_list(MainScreen& st, kit::Screen& s) {
    kit::list_select(s, MUTE_LIST, kit::list_find(s, MUTE_LIST, st.mute_text));
    kit::show_control(s, MUTE_LIST, true);
    kit::set_focus(s, MUTE_LIST);
}

void close_mute_list(kit::Screen& s) {
    const bool had_focus = kit::focused_control(s) == MUTE_LIST;
    kit::show_control(s, MUTE_LIST, false);
    if (had_focus) kit::set_focus(s, MAIN_MUTE_AREA);
}

std::vector<kit::ControlDef> main_areas() {
    std::vector<kit::ControlDef> out;
    for (const RegionArea& a : REGION_AREAS)
        out.push_back(kit::area(a.id, main_region_rect(a.region), kit::Role::BUTTON, a.name));
    out.push_back(kit::area(MAIN_MUTE_AREA, MUTE_REGION, kit::Role::MENU_BUTTON, mute_name("Off")));
    return out;
}

void create_main_controls(MainScreen& st, kit::Screen& s) {
    for (const char* entry : MUTE_ENTRIES) kit::list_add(s, MUTE_LIST, entry);
    // A record that cannot be read leaves the preferences in memory as
    // they were; their banner and mute are shown then.
    prefs_load();
    const std::array<std::string, 3> lines = banner_lines(preferences.banner);
    for (size_t i = 0; i < lines.size(); ++i) st.banner[i] = cp1252_to_utf8(lines[i]);
    const int index = mute_entry_index(preferences.mute_until, now_whole_minute());
    kit::list_select(s, MUTE_LIST, index);
    st.mute_text = MUTE_ENTRIES[static_cast<size_t>(index)];
    kit::set_text(s, MAIN_MUTE_AREA, mute_name(st.mute_text));
    kit::set_name(s, MAIN_TITLE, "Dosanova");
    kit::set_name(s, MUTE_LIST, "Alarm mute");
    // Opened once the main screen shows, so that the log's "Done" comes
    // back to it.
    if (st.log_first) kit::post_command(s, CMD_SHOW_LOG);
}

void pen_down(MainScreen& st, kit::Screen& s, kit::Point p) {
    if (const int region = main_region_at(p)) {
        st.highlight = main_region_rect(region);
        st.pressed = region;
    }
    kit::redraw(s, st.highlight);
}

void pen_move(MainScreen& st, kit::Screen& s, kit::Point p) {
    if (st.highlight.contains_strict(p)) return;
    st.pressed = REGION_NONE;
    kit::redraw(s, st.highlight);
    st.highlight = {};
}

void pen_up(MainScreen& st, kit::Screen& s, kit::Point p) {
    kit::show_control(s, MUTE_LIST, false);
    const int region = main_region_at(p);
    int open = REGION_NONE;
    if (region != REGION_NONE) {
        st.released = main_region_rect(region);
        if (region == st.pressed) open = region;
    } else if (MUTE_REGION.contains_strict(p)) {
        st.released = MUTE_REGION;
        kit::show_control(s, MUTE_LIST, true);
    }
    // The button is drawn released before its screen opens over it.
    st.pressed = REGION_NONE;
    kit::redraw(s, st.highlight);
    kit::redraw(s, st.released);
    st.highlight = {};
    if (open != REGION_NONE) open_region(open);
}

void choose_mute(MainScreen& st, kit::Screen& s) {
    const int index = kit::list_selection(s, MUTE_LIST);
    if (index < 0 || index >= MUTE_ENTRY_COUNT) return;
    const std::string before = st.mute_text;
    st.mute_text = MUTE_ENTRIES[static_cast<size_t>(index)];
    close_mute_list(s);
    kit::set_text(s, MAIN_MUTE_AREA, mute_name(st.mute_text));
    kit::redraw(s);
    if (!store_alarm_mute(index)) {
        // The reminder goes by the file: showing a mute that was not stored
        // would claim alarms are silenced (or sound) when they are not.
        st.mute_text = before;
        kit::list_select(s, MUTE_LIST, kit::list_find(s, MUTE_LIST, before));
        kit::set_text(s, MAIN_MUTE_AREA, mute_name(st.mute_text));
        kit::redraw(s);
        kit::message_box("The alarm mute could not be saved.", "Alarm Mute", kit::MB_OK, kit::ICON_ERROR);
    }
}

void orderly_exit(MainScreen& st, kit::Screen& s) {
    st.exit_cursor = kit::show_wait_cursor();
    kit::end_screen(s, CMD_EXIT);
}

void main_command(MainScreen& st, kit::Screen& s, int id, int code) {
    if (code == kit::CLICKED) {
        for (const RegionArea& a : REGION_AREAS)
            if (a.id == id) open_region(a.region);
        if (id == MAIN_MUTE_AREA) open_mute_list(st, s);
        return;
    }
    if (id == MUTE_LIST) {
        if (code == kit::SELECTION_CHANGED) choose_mute(st, s);
        return;
    }
    if (id == CMD_CLOSE && code == kit::SHORTCUT) {
        kit::end_screen(s, CMD_CLOSE);
        return;
    }
    if (id == CMD_SHOW_LOG && code == kit::POSTED) {
        // Posted while another screen opened over this one: not taken from it.
        if (kit::top_screen() == &s) open_region(REGION_LOG);
        return;
    }
    if (code != kit::MENU_PICKED) return;
    if (id == CMD_EXIT) {
        orderly_exit(st, s);
        return;
    }
    if (id == CMD_LARGER_TEXT || id == CMD_SMALLER_TEXT) {
        kit::step_scale(id == CMD_LARGER_TEXT);
        return;
    }
    open_command(id);
}

}  // namespace

kit::Rect main_region_rect(int region) {
    switch (region) {
    case REGION_MEDS: return {2, 200, 77, 219};
    case REGION_SCHEDULE: return {2, 225, 77, 243};
    case REGION_LOG: return {160, 200, 235, 218};
    case REGION_911: return {160, 225, 235, 243};
    case REGION_TIPS: return {88, 155, 150, 217};
    default: return {};
    }
}

int main_region_at(kit::Point p) {
    for (int region : {REGION_MEDS, REGION_SCHEDULE, REGION_LOG, REGION_911, REGION_TIPS})
        if (main_region_rect(region).contains_strict(p)) return region;
    return REGION_NONE;
}

void paint_main_screen(kit::Canvas& c, const MainScreen& st) {
    kit::draw_picture(c, st.pressed == REGION_MEDS ? 142 : 104, MEDS_BUTTON);
    kit::draw_picture(c, st.pressed == REGION_SCHEDULE ? 146 : 105, SCHEDULE_BUTTON);
    kit::draw_picture(c, st.pressed == REGION_LOG ? 144 : 107, LOG_BUTTON);
    kit::draw_picture(c, st.pressed == REGION_911 ? 143 : 106, EMERGENCY_BUTTON);
    kit::draw_picture(c, 131, BANNER_BACKGROUND);
    kit::draw_picture(c, 133, MEDICAL_SYMBOL, st.pressed == REGION_TIPS ? kit::INVERT : kit::COPY);
    kit::draw_text(c, "Alarm\r\nMute:", MUTE_LABEL, kit::TEXT_WORD_BREAK);
    kit::draw_picture(c, 114, MUTE_ICON);
    kit::draw_text(c, st.mute_text, MUTE_TEXT,
                   kit::TEXT_SINGLE_LINE | kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_NO_CLIP);
    // The banner is the user's own text: an '&' in it is shown as typed.
    for (int i = 0; i < 3; ++i)
        kit::draw_text(c, st.banner[static_cast<size_t>(i)], banner_line_rect(i),
                       kit::TEXT_SINGLE_LINE | kit::TEXT_CENTER | kit::TEXT_NO_CLIP | kit::TEXT_NO_PREFIX, kit::FONT_B);
}

int run_main_screen(MainScreen& st) {
    const kit::Size title = kit::picture_size(130);
    kit::ScreenDef def;
    def.dialog = MAIN_SCREEN_DIALOG;
    def.name = "main_screen";
    def.placement = kit::full_screen();
    def.controls = {
        // A picture control takes the size of its picture (209 x 41), as the
        // handheld's bitmap statics do, not the 94 x 35 it was created with.
        kit::picture(MAIN_TITLE, 130, kit::px(15, 8, title.width, title.height)),
        kit::list_box(MUTE_LIST, kit::px(195, 170, 40, 77), kit::HIDDEN | kit::BORDER | kit::VSCROLL | kit::ENTER_PICKS),
    };
    for (const kit::ControlDef& a : main_areas()) def.controls.push_back(a);
    def.menu_bar = main_menu_bar();
    def.shortcuts = {{"Ctrl+Q", CMD_CLOSE}};
    def.on_init = [&](kit::Screen& s) { create_main_controls(st, s); };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { paint_main_screen(c, st); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(st, s, p); };
    def.on_pen_move = [&](kit::Screen& s, kit::Point p) { pen_move(st, s, p); };
    def.on_pen_up = [&](kit::Screen& s, kit::Point p) { pen_up(st, s, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { main_command(st, s, id, code); };
    def.on_close_request = [&](kit::Screen& s) { orderly_exit(st, s); };
    // Escape leaves the mute list as it was.
    def.on_key = [](kit::Screen& s, const kit::KeyStroke& k) {
        if (k.key != kit::KEY_ESCAPE || kit::focused_control(s) != MUTE_LIST) return false;
        close_mute_list(s);
        return true;
    };
    // The scale a person chooses holds for the next start too. One that
    // cannot be written (a settings file that is not ours to change) still
    // holds for this run; nothing else depends on it.
    kit::watch_scale_keys([](double factor) { (void)settings_store_scale(factor); });
    const int end = kit::run_screen(def);
    kit::watch_scale_keys({});
    return end;
}

bool main_screen_show_log() {
    kit::Screen* top = kit::top_screen();
    if (!top || kit::screen_dialog(*top) != MAIN_SCREEN_DIALOG) return false;
    kit::post_command(*top, CMD_SHOW_LOG);
    return true;
}

}  // namespace dnv
