// The Preferences screen (dialog 137): alarm sound, start and end of the
// day, the start-up PIN and the way to the banner editor. It has no cancel:
// "OK" saves and closes.
//
// Layout (client pixels; controls in dialog units):
//
//   title bar 0,0,240,20 "Preferences", tips symbol at its right end
//   "Alarm sound:" 1090            [ sound list 1091           v]
//   "Start of day:" 1085           +- - - - - - - -+  y 55..74, 97 wide,
//   "End of day:"   1086           +- - - - - - - -+  y 73..92, from the
//                                                      sound list's left edge
//   [x] Security 1088
//   "PIN:" 1087  [****] 1103 (underline 1095)
//   [ OK 1094 ]                                  [ Banner 1102 ]
#include "prefs/preferences_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/cursor.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "platform/settings.h"
#include "platform/sound_qt.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "prefs/alarm_sounds.h"
#include "prefs/banner_screen.h"
#include "prefs/preferences.h"
#include "prompts/pick_time_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr kit::Rect PREFS_SOUND_LIST_RECT = kit::du(46, 16, 87, 70);
// The time boxes: 97 pixels wide from the sound list's left edge. As drawn
// (outline on their first and last rows) they share the row y 73.
constexpr int BOX_LEFT = PREFS_SOUND_LIST_RECT.left;
constexpr int BOX_RIGHT = BOX_LEFT + 97;
constexpr kit::Rect START_BOX{BOX_LEFT, 55, BOX_RIGHT, 74};
constexpr kit::Rect END_BOX{BOX_LEFT, 73, BOX_RIGHT, 92};

constexpr kit::Rect PREFS_PIN_BOX_RECT = kit::du(24, 76, 30, 11);

std::string time_text(float time_of_day) { return format_picture(static_cast<double>(time_of_day), "h:mm t"); }

bool four_digits(const std::string& pin) {
    return pin.size() == PIN_MAX &&
           std::all_of(pin.begin(), pin.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

void show_pin(kit::Screen& s, bool shown) {
    for (int id : {PREFS_PIN_BOX, PREFS_PIN_LABEL, PREFS_PIN_LINE}) kit::show_control(s, id, shown);
}

void open(kit::Screen& s) {
    const std::vector<std::string> sounds = alarm_sound_list(sound_folder());
    for (const std::string& name : sounds) kit::list_add(s, PREFS_SOUND_LIST, name);

    // A missing (or unreadable) file is replaced by the defaults, silently.
    if (!prefs_load()) {
        // Whether or not the file can be made, the screen shows the defaults.
        (void)prefs_ensure_file();
        prefs_load();
    }
    kit::list_select(s, PREFS_SOUND_LIST, alarm_sound_index(sounds, cp1252_to_utf8(preferences.alarm_sound)));

    const bool secure = pin_is_set(preferences.pin);
    kit::set_check(s, PREFS_SECURITY, secure);
    if (secure) kit::set_text(s, PREFS_PIN_BOX, cp1252_to_utf8(preferences.pin));
    show_pin(s, secure);
}

void paint(kit::Canvas& c) {
    kit::draw_title_bar(c, "Preferences");
    kit::draw_tips_symbol(c);
    const unsigned centred = kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE;
    kit::draw_dashed_box(c, START_BOX);
    kit::draw_text(c, time_text(preferences.day_start), START_BOX, centred);
    kit::draw_dashed_box(c, END_BOX);
    kit::draw_text(c, time_text(preferences.day_end), END_BOX, centred);
}

void pick_day_time(kit::Screen& s, const char* title, float& field, kit::Rect box) {
    const double picked = pick_time(title, static_cast<double>(field));
    if (picked < 0) return;  // NO_TIME: cancelled, unchanged
    field = static_cast<float>(picked);  // in memory; "OK" or the banner editor saves it
    kit::redraw(s, box);
}

void pen_down(kit::Screen& s, kit::Point p) {
    if (p.x > 219 && p.x <= 240 && p.y < 21) {
        show_tip(TIP_PREFERENCES);
    } else if (p.x >= BOX_LEFT && p.x <= BOX_RIGHT && p.y >= 55 && p.y <= 74) {
        pick_day_time(s, "Start of Day", preferences.day_start, START_BOX);
    } else if (p.x >= BOX_LEFT && p.x <= BOX_RIGHT && p.y > 74 && p.y <= 92) {
        pick_day_time(s, "End of Day", preferences.day_end, END_BOX);
    }
}

void press_ok(kit::Screen& s) {
    const std::string sound = utf8_to_cp1252(kit::text(s, PREFS_SOUND_LIST)).substr(0, ALARM_SOUND_MAX);
    std::string pin = NO_PIN;
    if (kit::checked(s, PREFS_SECURITY)) {
        // Only digits can be typed on the start-up keypad, so anything but
        // four digits (a stored PIN from elsewhere, say) is refused too.
        const std::string typed = utf8_to_cp1252(kit::text(s, PREFS_PIN_BOX));
        if (!four_digits(typed)) {
            kit::message_box("Pin must be 4 digits", "Preferences", kit::MB_OK);
            kit::set_focus(s, PREFS_PIN_BOX);
            return;
        }
        pin = typed;
    }
    preferences.alarm_sound = sound;
    preferences.pin = pin;
    if (!prefs_save())
        kit::message_box("The preferences could not be saved.", "Preferences", kit::MB_OK, kit::ICON_ERROR);
    kit::end_screen(s, PREFS_OK);
}

void command(kit::Screen& s, int id, int code) {
    switch (id) {
    case PREFS_SOUND_LIST:
        if (code == kit::SELECTION_CHANGED) {
            const kit::Cursor before = kit::show_wait_cursor();
            WavPcm samples;
            if (alarm_sound_samples(sound_folder(), kit::list_selection(s, PREFS_SOUND_LIST),
                                    kit::text(s, PREFS_SOUND_LIST), SOUND_PLAY_LIMIT_MS, samples))
                play_sound(samples);
            kit::restore_cursor(before);
        }
        break;
    case PREFS_SECURITY:
        if (code == kit::TOGGLED) {
            const bool on = kit::checked(s, PREFS_SECURITY);
            show_pin(s, on);  // the box keeps its text while hidden
            if (on) kit::set_focus(s, PREFS_PIN_BOX);
        }
        break;
    case PREFS_OK:
        if (code == kit::CLICKED) press_ok(s);
        break;
    case PREFS_BANNER:
        if (code == kit::CLICKED) banner_password_prompt();
        break;
    default: break;
    }
}

}  // namespace

void preferences_screen() {
    kit::ScreenDef def;
    def.dialog = PREFERENCES_DIALOG;
    def.name = "preferences";
    def.placement = kit::full_screen();
    def.controls = {
        kit::label(PREFS_SOUND_LABEL, "Alarm sound:", kit::du(4, 19, 42, 9)),
        kit::combo(PREFS_SOUND_LIST, PREFS_SOUND_LIST_RECT),
        kit::label(PREFS_START_LABEL, "Start of day:", kit::du(4, 33, 42, 9)),
        kit::label(PREFS_END_LABEL, "End of day:", kit::du(4, 44, 42, 9)),
        kit::check_box(PREFS_SECURITY, "Security", kit::du(4, 62, 50, 11)),
        kit::label(PREFS_PIN_LABEL, "PIN:", kit::du(4, 78, 18, 9)),
        kit::edit(PREFS_PIN_BOX, PREFS_PIN_BOX_RECT, kit::PASSWORD | kit::DIGITS | kit::CENTER, static_cast<int>(PIN_MAX)),
        // The underline: a one-pixel bordered strip just under the box.
        kit::label(PREFS_PIN_LINE, "", {PREFS_PIN_BOX_RECT.left, PREFS_PIN_BOX_RECT.bottom, PREFS_PIN_BOX_RECT.right, PREFS_PIN_BOX_RECT.bottom + 1},
                   kit::BORDER),
        kit::button(PREFS_OK, "OK", kit::du(4, 150, 34, 12)),
        kit::button(PREFS_BANNER, "Banner", kit::du(99, 150, 34, 12)),
    };
    def.on_init = open;
    def.on_paint = [](kit::Screen&, kit::Canvas& c) { paint(c); };
    def.on_pen_down = pen_down;
    def.on_command = command;
    def.default_control = PREFS_OK;
    def.back_control = PREFS_OK;
    def.controls.push_back(kit::area(PREFS_START_AREA, {BOX_LEFT, 56, BOX_RIGHT, 73}, kit::Role::BUTTON, "Start of day", kit::TAP));
    def.controls.push_back(kit::area(PREFS_END_AREA, {BOX_LEFT, 75, BOX_RIGHT, 92}, kit::Role::BUTTON, "End of day", kit::TAP));
    def.controls.push_back(kit::area(PREFS_TIPS_AREA, {220, 0, 240, 20}, kit::Role::BUTTON, "Tips", kit::TAP));
    kit::run_screen(def);
}

}  // namespace dnv
