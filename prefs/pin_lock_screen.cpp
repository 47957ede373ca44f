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
//   title bar "Enter PIN"
//              [ ****** 1056 ]
//        [ 1 ]   [ 2 ]   [ 3 ]        1002 1003 1004
//        [ 4 ]   [ 5 ]   [ 6 ]        1005 1006 1007
//        [ 7 ]   [ 8 ]   [ 9 ]        1008 1009 1010
//        [ << ]  [ 0 ]   [Cancel]     1016 1011 1097
#include <string>
#include <vector>

#include "kit/screen.h"
#include "platform/text.h"
#include "prefs/preferences.h"
#include "prefs/prefs_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr int BACKGROUND = 141;
constexpr int KEYPAD = 140;
constexpr int OPEN_KEYPAD = 700;

constexpr int ENTRY = 1056;
constexpr int DIGIT_1 = 1002;  // 1002..1010: "1".."9"
constexpr int DIGIT_0 = 1011;
constexpr int DELETE = 1016;
constexpr int CANCEL = 1097;

constexpr int ENTRY_LIMIT = 10;   // the box's own limit
constexpr int BUTTON_LIMIT = 9;   // the buttons add digits below this length
constexpr size_t PIN_COMPARED = 4;

constexpr int GO_ON = 0;
constexpr int CANCELLED = 1;

// UTF-8 helpers: the entry may hold any character typed on a keyboard.
bool continuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

int char_count(const std::string& s) {
    int n = 0;
    for (char ch : s) n += continuation(ch) ? 0 : 1;
    return n;
}

// The first `n` characters.
std::string first_chars(const std::string& s, size_t n) {
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i) {
        if (!continuation(s[i]) && seen++ == n) break;
    }
    return s.substr(0, i);
}

std::string without_last_char(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && continuation(s[end - 1])) --end;
    return s.substr(0, end > 0 ? end - 1 : 0);
}

struct Keypad {
    std::string pin;  // the stored PIN's first four characters, UTF-8
    bool unlocked = false;
};

void add_digit(Keypad& k, kit::Screen& s, char digit) {
    const kit::TextSelection sel = kit::selection(s, ENTRY);
    if (sel.end > sel.start) {
        kit::replace_selection(s, ENTRY, std::string(1, digit));
        if (k.unlocked) return;
        const int end = char_count(kit::text(s, ENTRY));
        kit::select_text(s, ENTRY, end, end);  // the caret to the end
        return;
    }
    const std::string text = kit::text(s, ENTRY);
    if (char_count(text) < BUTTON_LIMIT) kit::set_text(s, ENTRY, text + digit);
}

void delete_back(kit::Screen& s) {
    const kit::TextSelection sel = kit::selection(s, ENTRY);
    if (sel.end > sel.start) {
        kit::replace_selection(s, ENTRY, "");
        return;
    }
    const std::string text = kit::text(s, ENTRY);
    if (!text.empty()) kit::set_text(s, ENTRY, without_last_char(text));
}

void press_key(Keypad& k, kit::Screen& s, int id) {
    if (k.unlocked) return;
    if (id >= DIGIT_1 && id <= DIGIT_1 + 8) {
        add_digit(k, s, static_cast<char>('1' + (id - DIGIT_1)));
    } else if (id == DIGIT_0) {
        add_digit(k, s, '0');
    } else if (id == DELETE) {
        delete_back(s);
    } else if (id == CANCEL) {
        kit::end_screen(s, CANCELLED);
        return;
    } else {
        return;
    }
    if (!k.unlocked) kit::set_focus(s, ENTRY);  // typing goes on in the box
}

void keypad_command(Keypad& k, kit::Screen& s, int id, int code) {
    if (k.unlocked) return;
    if (id == ENTRY) {
        // Typing and the keys alike: only the first four characters count,
        // exactly as stored.
        if (code == kit::EDIT_CHANGED && first_chars(kit::text(s, ENTRY), PIN_COMPARED) == k.pin) {
            k.unlocked = true;
            kit::end_screen(s, GO_ON);
        }
        return;
    }
    if (code == kit::CLICKED) press_key(k, s, id);
}

// The keys. Each is a painted box with its caption in a label that reports
// taps: unlike a push button, a label takes no focus, so a selection made
// in the entry survives the tap that is to replace it. Taps on the box's
// margin around the label count as well.
struct Key {
    int id;
    const char* caption;
    kit::Rect cell;
};

std::vector<Key> keys() {
    std::vector<Key> out;
    const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    auto cell = [](int column, int row) { return kit::du(19 + 34 * column, 36 + 16 * row, 30, 13); };
    for (int i = 0; i < 9; ++i) out.push_back({DIGIT_1 + i, digits[i], cell(i % 3, i / 3)});
    out.push_back({DELETE, "<<", cell(0, 3)});
    out.push_back({DIGIT_0, "0", cell(1, 3)});
    out.push_back({CANCEL, "Cancel", cell(2, 3)});
    return out;
}

// The caption's label: the cell less a margin, one text line high, in the
// middle of the cell.
kit::Rect caption_rect(kit::Rect cell) {
    constexpr int LINE = 16;
    const int top = cell.top + (cell.height() - LINE) / 2;
    return {cell.left + 2, top, cell.right - 2, top + LINE};
}

int run_keypad(const std::string& pin) {
    Keypad k;
    k.pin = pin;
    kit::ScreenDef def;
    def.dialog = KEYPAD;
    def.name = "pin_keypad";
    def.placement = kit::at(kit::px(0, 70, 240, 180));
    const std::vector<Key> pad = keys();
    def.controls = {kit::edit(ENTRY, kit::du(33, 16, 71, 13), kit::PASSWORD | kit::CENTER | kit::BORDER, ENTRY_LIMIT)};
    for (const Key& key : pad)
        def.controls.push_back(
            kit::label(key.id, key.caption, caption_rect(key.cell), kit::CENTER | kit::NOTIFY | kit::NO_PREFIX));
    def.on_init = [](kit::Screen& s) {
        kit::set_focus(s, ENTRY);
        kit::lower_input_panel();
    };
    def.on_paint = [&pad](kit::Screen& s, kit::Canvas& c) {
        kit::draw_title_bar(c, "Enter PIN");
        for (const Key& key : pad) kit::draw_box(c, key.cell);
        const kit::Size size = kit::client_size(s);
        kit::frame_rect(c, {0, 0, size.width, size.height});
    };
    def.on_pen_down = [&k, &pad](kit::Screen& s, kit::Point p) {
        for (const Key& key : pad)
            if (key.cell.contains(p)) press_key(k, s, key.id);
    };
    def.on_command = [&k](kit::Screen& s, int id, int code) { keypad_command(k, s, id, code); };
    // Only a matching PIN unlocks: any other way the keypad closes counts as
    // "Cancel", so the program never runs unlocked by accident.
    return kit::run_screen(def) == GO_ON && k.unlocked ? GO_ON : CANCELLED;
}

}  // namespace

int pin_lock() {
    std::string stored;
    if (!prefs_read_pin(stored)) return GO_ON;  // no preferences file: no lock
    if (!pin_is_set(stored)) return GO_ON;
    const std::string pin = first_chars(cp1252_to_utf8(stored), PIN_COMPARED);

    int result = CANCELLED;
    kit::ScreenDef def;
    def.dialog = BACKGROUND;
    def.name = "pin_background";
    def.placement = kit::full_screen();
    def.on_init = [](kit::Screen& s) { kit::post_command(s, OPEN_KEYPAD); };
    def.on_paint = [](kit::Screen& s, kit::Canvas& c) {
        const kit::Size size = kit::client_size(s);
        kit::fill_white(c, {0, 0, size.width, size.height});
    };
    def.on_command = [&result, &pin](kit::Screen& s, int id, int) {
        if (id != OPEN_KEYPAD) return;
        result = run_keypad(pin);
        kit::end_screen(s, result);
    };
    def.on_close_request = [](kit::Screen&) {};  // only the keypad decides
    kit::run_screen(def);
    return result;
}

}  // namespace dnv
