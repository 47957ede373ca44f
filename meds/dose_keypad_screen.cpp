// The dose amount keypad: the keys act on the amount box's text and its
// selection by the rules of meds/dose_keypad.h. The keys take no focus, so
// a selection made in the box survives the tap on a key.
#include "meds/dose_keypad_screen.h"

#include "kit/screen.h"
#include "meds/dose_keypad.h"
#include "platform/text.h"

namespace dnv {
namespace {

constexpr const char* TITLE = "Dose Amount";
// The box holds 11 characters, the same number the keypad reads back for the point, fractions and
// "<<".
constexpr int CAPACITY = 11;

struct Key {
    int id;
    KeypadKey key;
    char digit;
};

// Digits 1..9 have consecutive ids, so id KEYPAD_DIGIT_1 + 3 gives '1' + 3 = '4'. Any other id,
// such as the amount box, returns false and is ignored by the command handler.
bool key_of(int id, Key& out) {
    if (id >= KEYPAD_DIGIT_1 && id < KEYPAD_DIGIT_1 + 9) {
        out = {id, KeypadKey::DIGIT, static_cast<char>('1' + (id - KEYPAD_DIGIT_1))};
        return true;
    }
    switch (id) {
        case KEYPAD_DIGIT_0: out = {id, KeypadKey::DIGIT, '0'}; return true;
        case KEYPAD_POINT: out = {id, KeypadKey::POINT, 0}; return true;
        case KEYPAD_QUARTER: out = {id, KeypadKey::QUARTER, 0}; return true;
        case KEYPAD_HALF: out = {id, KeypadKey::HALF, 0}; return true;
        case KEYPAD_BACK: out = {id, KeypadKey::BACK, 0}; return true;
        case KEYPAD_OK: out = {id, KeypadKey::OK, 0}; return true;
        default: return false;
    }
}

// The layout is in dialog units. The nine digit buttons are 12 wide in one row from x=2, so "9"
// starts at 98; "0" follows at 110 and the point at 122.
std::vector<kit::ControlDef> controls() {
    std::vector<kit::ControlDef> out = {
        kit::edit(KEYPAD_AMOUNT, kit::du(12, 17, 96, 12), kit::BORDER, CAPACITY),
        kit::button(KEYPAD_BACK, "<<", kit::du(120, 20, 14, 12), kit::NO_FOCUS),
    };
    const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 9; ++i)
        out.push_back(kit::button(KEYPAD_DIGIT_1 + i, digits[i], kit::du(2 + 12 * i, 33, 12, 12), kit::NO_FOCUS));
    out.push_back(kit::button(KEYPAD_DIGIT_0, "0", kit::du(110, 33, 12, 12), kit::NO_FOCUS));
    out.push_back(kit::button(KEYPAD_POINT, ".", kit::du(122, 33, 12, 12), kit::NO_FOCUS));
    out.push_back(kit::button(KEYPAD_OK, "OK", kit::du(18, 51, 22, 11), kit::NO_FOCUS));
    out.push_back(kit::button(KEYPAD_QUARTER, "1/4", kit::du(53, 51, 22, 11), kit::NO_FOCUS));
    out.push_back(kit::button(KEYPAD_HALF, "1/2", kit::du(88, 51, 22, 11), kit::NO_FOCUS));
    return out;
}

}  // namespace

std::string dose_keypad(const std::string& text) {
    // The result starts as the incoming text and follows every change, so however the screen
    // closes it returns the last text shown.
    std::string result = text;
    kit::ScreenDef def;
    def.dialog = DOSE_KEYPAD_DIALOG;
    def.name = "dose_keypad";
    def.placement = kit::at(kit::du(0, 102, 140, 66));
    def.controls = controls();
    def.on_init = [&](kit::Screen& s) {
        kit::set_text(s, KEYPAD_AMOUNT, text);
        // All selected: the first key replaces the old amount.
        kit::select_text(s, KEYPAD_AMOUNT, 0, -1);
        kit::set_focus(s, KEYPAD_AMOUNT);
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, TITLE);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == KEYPAD_AMOUNT && code == kit::EDIT_CHANGED) {
            // Text typed on a keyboard bypasses keypad_press and its five-character limit, and is
            // bounded only by the box capacity.
            result = kit::text(s, KEYPAD_AMOUNT);  // typed on a keyboard
            return;
        }
        Key key;
        // Notifications other than clicks, and ids that are not keys, change nothing.
        if (code != kit::CLICKED || !key_of(id, key)) return;
        const kit::TextSelection sel = kit::selection(s, KEYPAD_AMOUNT);
        // The key works from the box's current text and selection, not from the result, so a
        // selection made by hand is honoured.
        const KeypadStep step = keypad_press({kit::text(s, KEYPAD_AMOUNT), sel.start, sel.end}, key.key, key.digit);
        result = step.text;
        // On closing, the box is not refreshed; the result already holds the step's text. The
        // screen ends with the id of the key that closed it.
        if (step.closes) {
            kit::end_screen(s, id);
            return;
        }
        kit::set_text(s, KEYPAD_AMOUNT, step.text);
        // The caret is placed in characters, the same units keypad_press reads for the selection.
        const int end = static_cast<int>(utf8_length(step.text));
        kit::select_text(s, KEYPAD_AMOUNT, end, end);  // the caret at the end
        // With the caret collapsed at the end, the next key sees no selection and appends rather
        // than replacing.
        kit::set_focus(s, KEYPAD_AMOUNT);
    };
    def.default_control = KEYPAD_OK;
    def.back_control = KEYPAD_OK;
    kit::run_screen(def);
    return result;
}

}  // namespace dnv
