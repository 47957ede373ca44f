// The start-up PIN lock: a blank full-screen background (dialog 141) that
// hides everything beneath, and over it the PIN keypad (dialog 140), opened
// by a command the background posts to itself once it shows.
//
// The keypad has no OK: every change of the entry compares its first four
// characters with the stored PIN and closes the keypad on a match. There is
// no count of attempts and no delay; "Cancel" ends the program.
//
// Keypad layout (a box across the screen; controls in dialog units):
//
//   title bar "Enter PIN" (or the caller's caption)
//              [ ****** 1056 ]
//        [ 1 ]   [ 2 ]   [ 3 ]        1002 1003 1004
//        [ 4 ]   [ 5 ]   [ 6 ]        1005 1006 1007
//        [ 7 ]   [ 8 ]   [ 9 ]        1008 1009 1010
//        [ << ]  [ 0 ]   [Cancel]     1016 1011 1097
//
// The keys are buttons that take no focus: the entry keeps the focus, and
// with it a selection that the next key is to replace. A key shows pressed
// while the pen holds it and acts when the pen comes up on it.
#include "prefs/pin_lock_screen.h"

#include <string>
#include <vector>

#include "kit/input_panel.h"
#include "kit/screen.h"
#include "platform/text.h"
#include "prefs/preferences.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr int OPEN_KEYPAD = 700;

constexpr int ENTRY_LIMIT = 10;   // the box's own limit
constexpr int BUTTON_LIMIT = 9;   // the keys add digits below this length
constexpr size_t PIN_COMPARED = 4;

// How the keypad closed.
constexpr int UNLOCKED = 1;
constexpr int CANCELLED = 0;

struct Keypad {
    std::string pin;  // the stored PIN's first four characters, UTF-8
    bool unlocked = false;
};

void add_digit(Keypad& k, kit::Screen& s, char digit) {
    const kit::TextSelection sel = kit::selection(s, PIN_ENTRY);
    if (sel.end > sel.start) {
        kit::replace_selection(s, PIN_ENTRY, std::string(1, digit));
        if (k.unlocked) return;
        const int end = static_cast<int>(utf8_length(kit::text(s, PIN_ENTRY)));
        kit::select_text(s, PIN_ENTRY, end, end);  // the caret to the end
        return;
    }
    const std::string text = kit::text(s, PIN_ENTRY);
    if (utf8_length(text) < BUTTON_LIMIT) kit::set_text(s, PIN_ENTRY, text + digit);
}

void delete_back(kit::Screen& s) {
    const kit::TextSelection sel = kit::selection(s, PIN_ENTRY);
    if (sel.end > sel.start) {
        kit::replace_selection(s, PIN_ENTRY, "");
        return;
    }
    const std::string text = kit::text(s, PIN_ENTRY);
    if (!text.empty()) kit::set_text(s, PIN_ENTRY, utf8_prefix(text, utf8_length(text) - 1));
}

void press_key(Keypad& k, kit::Screen& s, int id) {
    if (k.unlocked) return;
    if (id >= PIN_DIGIT_1 && id <= PIN_DIGIT_1 + 8) {
        add_digit(k, s, static_cast<char>('1' + (id - PIN_DIGIT_1)));
    } else if (id == PIN_DIGIT_0) {
        add_digit(k, s, '0');
    } else if (id == PIN_DELETE) {
        delete_back(s);
    } else if (id == PIN_CANCEL) {
        kit::end_screen(s, CANCELLED);
        return;
    } else {
        return;
    }
    if (!k.unlocked) kit::set_focus(s, PIN_ENTRY);  // typing goes on in the box
}

void keypad_command(Keypad& k, kit::Screen& s, int id, int code) {
    if (k.unlocked) return;
    if (id == PIN_ENTRY) {
        // Typing and the keys alike: only the first four characters count,
        // exactly as stored.
        if (code == kit::EDIT_CHANGED && utf8_prefix(kit::text(s, PIN_ENTRY), PIN_COMPARED) == k.pin) {
            k.unlocked = true;
            kit::end_screen(s, UNLOCKED);
        }
        return;
    }
    if (code == kit::CLICKED) press_key(k, s, id);
}

// The keys: id, caption and where it lies.
struct Key {
    int id;
    const char* caption;
    kit::Rect cell;
};

std::vector<Key> keys() {
    std::vector<Key> out;
    const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    auto cell = [](int column, int row) { return kit::du(19 + 34 * column, 36 + 16 * row, 30, 13); };
    for (int i = 0; i < 9; ++i) out.push_back({PIN_DIGIT_1 + i, digits[i], cell(i % 3, i / 3)});
    out.push_back({PIN_DELETE, "<<", cell(0, 3)});
    out.push_back({PIN_DIGIT_0, "0", cell(1, 3)});
    out.push_back({PIN_CANCEL, "Cancel", cell(2, 3)});
    return out;
}

int run_keypad(const std::string& pin, const std::string& caption) {
    Keypad k;
    k.pin = pin;
    kit::ScreenDef def;
    def.dialog = PIN_KEYPAD_DIALOG;
    def.name = "pin_keypad";
    def.caption = caption;
    def.placement = kit::at(kit::px(0, 70, 240, 180));
    def.controls = {
        kit::edit(PIN_ENTRY, kit::du(33, 16, 71, 13), kit::PASSWORD | kit::CENTER | kit::BORDER, ENTRY_LIMIT)};
    for (const Key& key : keys()) def.controls.push_back(kit::button(key.id, key.caption, key.cell, kit::NO_FOCUS));
    def.on_init = [](kit::Screen& s) {
        kit::set_focus(s, PIN_ENTRY);
        kit::lower_input_panel();
    };
    def.on_paint = [&caption](kit::Screen& s, kit::Canvas& c) {
        kit::draw_title_bar(c, caption);
        kit::draw_screen_frame(s, c);
    };
    def.on_command = [&k](kit::Screen& s, int id, int code) { keypad_command(k, s, id, code); };
    // Only a matching PIN unlocks: any other way the keypad closes counts as
    // "Cancel", so the program never runs unlocked by accident.
    def.back_control = PIN_CANCEL;
    return kit::run_screen(def) == UNLOCKED && k.unlocked ? UNLOCKED : CANCELLED;
}

}  // namespace

int pin_lock(const std::string& caption) {
    std::string stored;
    if (!prefs_read_pin(stored)) return UNLOCKED;  // no preferences file: no lock
    if (!pin_is_set(stored)) return UNLOCKED;
    const std::string pin = utf8_prefix(cp1252_to_utf8(stored), PIN_COMPARED);

    int result = CANCELLED;
    kit::ScreenDef def;
    def.dialog = PIN_BACKGROUND_DIALOG;
    def.name = "pin_background";
    def.placement = kit::full_screen();
    def.on_init = [](kit::Screen& s) { kit::post_command(s, OPEN_KEYPAD); };
    def.on_paint = [](kit::Screen& s, kit::Canvas& c) {
        const kit::Size size = kit::client_size(s);
        kit::fill_white(c, {0, 0, size.width, size.height});
    };
    def.on_command = [&result, &pin, &caption](kit::Screen& s, int id, int) {
        if (id != OPEN_KEYPAD) return;
        result = run_keypad(pin, caption);
        kit::end_screen(s, result);
    };
    def.on_close_request = [](kit::Screen&) {};  // only the keypad decides
    kit::run_screen(def);
    return result;
}

}  // namespace dnv
