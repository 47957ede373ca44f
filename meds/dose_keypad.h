// The dose amount keypad's rules: how each key changes the amount being
// typed. Digits, a point, and the fractions ¼ and ½ as single characters;
// a typed amount has at most five counted characters.
#pragma once

#include <string>

namespace dnv {

// The keys, by what they type.
enum class KeypadKey { DIGIT, POINT, QUARTER, HALF, BACK, OK };

// The text being edited (UTF-8) and its selection in characters (start ==
// end: nothing selected).
struct KeypadText {
    std::string text;
    int sel_start = 0;
    int sel_end = 0;
};

// What a key leaves: the new text, and whether the keypad closes.
struct KeypadStep {
    std::string text;
    bool closes = false;
};

// Characters of the amount counted against the five allowed: its length in
// characters, less two for every "/" (an older "1/4" counts as one).
int keypad_length(const std::string& text);

// The text after `key` (with `digit` for DIGIT). The box's text is first cut
// to what the keypad reads back from it: 9 characters for digits and "OK",
// 11 for the others.
KeypadStep keypad_press(const KeypadText& box, KeypadKey key, char digit = '0');

}  // namespace dnv
