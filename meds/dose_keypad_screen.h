// The dose amount keypad (dialog 127): a box at the bottom of the screen
// with digits, a point, the fractions ¼ and ½, "<<" and "OK".
#pragma once

#include <string>

namespace dnv {

constexpr int DOSE_KEYPAD_DIALOG = 127;
constexpr int KEYPAD_AMOUNT = 1056;   // the amount being typed
constexpr int KEYPAD_BACK = 1016;     // "<<"
constexpr int KEYPAD_DIGIT_1 = 1002;  // "1" .. "9" are 1002 .. 1010
constexpr int KEYPAD_DIGIT_0 = 1011;
constexpr int KEYPAD_POINT = 1015;
constexpr int KEYPAD_OK = 1030;
constexpr int KEYPAD_QUARTER = 1013;  // "1/4": types ¼ and closes
constexpr int KEYPAD_HALF = 1014;     // "1/2": types ½ and closes

// Edits a copy of the dose amount text (UTF-8) and returns it when the
// keypad closes through "OK", "1/4" or "1/2". There is no cancel; closed any
// other way it returns the text as it then stands.
std::string dose_keypad(const std::string& text);

}  // namespace dnv
