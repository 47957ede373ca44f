// The PIN lock: a blank full-screen background (dialog 141) that
// hides everything beneath, and over it the PIN keypad (dialog 140).
#pragma once

#include <string>

namespace dnv {

constexpr int PIN_BACKGROUND_DIALOG = 141;
constexpr int PIN_KEYPAD_DIALOG = 140;
constexpr int PIN_ENTRY = 1056;    // the PIN as typed, shown as asterisks
constexpr int PIN_DIGIT_1 = 1002;  // 1002..1010: the keys "1".."9"
constexpr int PIN_DIGIT_0 = 1011;
constexpr int PIN_DELETE = 1016;   // "<<"
constexpr int PIN_CANCEL = 1097;

// The key of a digit '0'..'9'.
constexpr int pin_digit_key(char digit) { return digit == '0' ? PIN_DIGIT_0 : PIN_DIGIT_1 + (digit - '1'); }

// The keypad's title at start-up.
constexpr const char* PIN_CAPTION = "Enter PIN";

// Asks for the PIN when one is set, the keypad titled `caption` (another
// caller says why it asks: the reminder before its alarm window). 1 when
// the program may go on: no preferences file, no PIN set, or the right PIN
// entered; 0 when the person cancelled and the program must end.
int pin_lock(const std::string& caption = PIN_CAPTION);

}  // namespace dnv
