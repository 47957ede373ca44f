/*
 * Applies one keypad key to the amount text as a pure function that neither reads nor changes the
 * screen. keypad_press cuts the text to its read-back length, clamps the selection into it, and
 * then either replaces the selection or appends while keypad_length reports room under five. The
 * helpers turn character positions into byte offsets so that multibyte fractions are never split.
 */
#include "meds/dose_keypad.h"

#include "platform/text.h"

namespace dnv {
namespace {

constexpr const char* QUARTER_TEXT = "\xC2\xBC";  // ¼
constexpr const char* HALF_TEXT = "\xC2\xBD";     // ½
constexpr int TYPED_LIMIT = 5;                    // counted characters a typed amount may have
constexpr int READ_BACK_SHORT = 9;                // digits and OK read back this many characters
constexpr int READ_BACK_LONG = 11;                // the others: the text's capacity

// Byte offset of character `n` of UTF-8 text (the end when past it).
size_t byte_at(const std::string& text, int n) {
    // A negative position counts as character 0.
    return utf8_prefix(text, n < 0 ? 0 : static_cast<size_t>(n)).size();
}

// The start and end are in characters. For example, "12.5" with 1..3 replaced by "7" gives "1" +
// "7" + "5" = "175".
std::string replace_selection(const std::string& text, int start, int end, const std::string& with) {
    const size_t from = byte_at(text, start);
    const size_t to = byte_at(text, end);
    return text.substr(0, from) + with + text.substr(to);
}

}  // namespace

int keypad_length(const std::string& text) {
    // For example, "1/4" has 3 characters, less 2 for its slash, which counts as 1; "2½" counts as
    // 2.
    int n = static_cast<int>(utf8_length(text));
    for (char ch : text)
        if (ch == '/') n -= 2;
    return n;
}

KeypadStep keypad_press(const KeypadText& box, KeypadKey key, char digit) {
    const bool short_read = key == KeypadKey::DIGIT || key == KeypadKey::OK;
    // For example, a digit read from an 11-character text typed on a keyboard drops the last two
    // characters.
    const std::string text = utf8_prefix(box.text, short_read ? READ_BACK_SHORT : READ_BACK_LONG);
    const int length = static_cast<int>(utf8_length(text));
    // The start is clamped into 0..length and the end into start..length, so a reversed selection
    // becomes no selection.
    int start = box.sel_start < 0 ? 0 : (box.sel_start > length ? length : box.sel_start);
    int end = box.sel_end < start ? start : (box.sel_end > length ? length : box.sel_end);
    const bool selection = end > start;
    // Room only limits appending. A selection is replaced even when the text is full: "12345" with
    // everything selected and "6" pressed gives "6".
    const bool room = keypad_length(text) < TYPED_LIMIT;

    switch (key) {
        case KeypadKey::DIGIT: {
            const std::string d(1, digit);
            if (selection) return {replace_selection(text, start, end, d), false};
            return {room ? text + d : text, false};
        }
        case KeypadKey::POINT:
            if (selection) {
                // A point anywhere in the text, including inside the selection, refuses the
                // replacement: "1.5" fully selected stays "1.5".
                if (text.find('.') != std::string::npos) return {text, false};
                return {replace_selection(text, start, end, "."), false};
            }
            if (!room) return {text, false};
            // A point on empty text gives "0.", and a second point is ignored.
            if (text.empty()) return {"0.", false};
            return {text.find('.') == std::string::npos ? text + "." : text, false};
        case KeypadKey::QUARTER:
        case KeypadKey::HALF: {
            const std::string fraction = key == KeypadKey::QUARTER ? QUARTER_TEXT : HALF_TEXT;
            // A fraction closes the keypad even when there is no room and the text is unchanged.
            if (selection) return {replace_selection(text, start, end, fraction), true};
            return {room ? text + fraction : text, true};
        }
        case KeypadKey::BACK: {
            const int n = static_cast<int>(utf8_length(text));
            if (n == 0) return {text, false};
            // An older fraction such as "1/4" goes as a whole.
            const bool fraction = n >= 2 && text[byte_at(text, n - 2)] == '/';
            // For example, "1/4" (n=3, '/' at character 1) keeps 0 characters and gives "".
            const int keep = fraction ? (n >= 3 ? n - 3 : 0) : n - 1;
            return {utf8_prefix(text, static_cast<size_t>(keep)), false};
        }
        // "OK" on an empty amount gives "1".
        case KeypadKey::OK: return {text.empty() ? "1" : text, true};
    }
    return {text, false};
}

}  // namespace dnv
