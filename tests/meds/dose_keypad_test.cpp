// The dose amount keypad's keys, as a table of texts, selections and keys.
#include "meds/dose_keypad.h"

#include <gtest/gtest.h>

namespace dnv {
namespace {

// The two-byte UTF-8 sequences for the half and quarter characters that the keypad writes.
const char* const HALF = "\xC2\xBD";
const char* const QUARTER = "\xC2\xBC";

// One key press. box holds the text with its selection start and end. digit is read only for
// DIGIT. text and closes are the expected result and whether the key ends the keypad.
struct KeyCase {
    const char* what;
    KeypadText box;
    KeypadKey key;
    char digit;
    std::string text;
    bool closes;
};

TEST(DoseKeypad, EachKeyAsTyped) {
    const std::string h = HALF, q = QUARTER;
    // Lengths are counted in characters, with a limit of five: "12.55" takes no sixth digit or
    // point. A selection covering the whole text, such as (0, 1) on "1", is replaced rather than
    // appended to.
    const KeyCase cases[] = {
        {"a digit replaces the selected amount", {"1", 0, 1}, KeypadKey::DIGIT, '2', "2", false},
        {"a digit is appended", {"1", 1, 1}, KeypadKey::DIGIT, '2', "12", false},
        {"no sixth character", {"12.55", 5, 5}, KeypadKey::DIGIT, '1', "12.55", false},
        {"a selection is replaced whatever the length", {"12.55", 3, 5}, KeypadKey::DIGIT, '7', "12.7", false},
        {"a point on an empty text", {"", 0, 0}, KeypadKey::POINT, 0, "0.", false},
        {"a second point changes nothing", {"0.", 2, 2}, KeypadKey::POINT, 0, "0.", false},
        {"a point is appended", {"12", 2, 2}, KeypadKey::POINT, 0, "12.", false},
        {"a selected amount with a point keeps it", {"1.5", 0, 3}, KeypadKey::POINT, 0, "1.5", false},
        {"a point replaces a selection without one", {"15", 1, 2}, KeypadKey::POINT, 0, "1.", false},
        {"no point after five characters", {"12345", 5, 5}, KeypadKey::POINT, 0, "12345", false},
        {"one half closes with 1½", {"1", 1, 1}, KeypadKey::HALF, 0, "1" + h, true},
        {"one quarter replaces the selection", {"3", 0, 1}, KeypadKey::QUARTER, 0, q, true},
        {"one half at the limit still closes", {"12.55", 5, 5}, KeypadKey::HALF, 0, "12.55", true},
        {"back deletes the last character", {"1" + h, 2, 2}, KeypadKey::BACK, 0, "1", false},
        {"back deletes an older 1/4 whole", {"1/4", 3, 3}, KeypadKey::BACK, 0, "", false},
        {"back after a whole number and 1/4", {"21/4", 4, 4}, KeypadKey::BACK, 0, "2", false},
        {"back on nothing", {"", 0, 0}, KeypadKey::BACK, 0, "", false},
        {"OK on nothing gives 1", {"", 0, 0}, KeypadKey::OK, 0, "1", true},
        {"OK keeps the amount", {"2.5", 3, 3}, KeypadKey::OK, 0, "2.5", true},
        {"an older 1/4 counts as one character", {"1/4", 3, 3}, KeypadKey::DIGIT, '2', "1/42", false},
        {"digits read back nine characters", {"1234567890123", 13, 13}, KeypadKey::DIGIT, '1', "123456789", false},
    };
    // keypad_press is given only the case's text, selection and key, so each row stands alone.
    for (const KeyCase& c : cases) {
        const KeypadStep step = keypad_press(c.box, c.key, c.digit);
        EXPECT_EQ(step.text, c.text) << c.what;
        EXPECT_EQ(step.closes, c.closes) << c.what;
    }
}

TEST(DoseKeypad, CountedLength) {
    // Counted length is in characters. "1/4" counts as one, "1½" as two although ½ takes two
    // bytes, and "" as zero.
    EXPECT_EQ(keypad_length("12.55"), 5);
    EXPECT_EQ(keypad_length("1/4"), 1);
    EXPECT_EQ(keypad_length(std::string("1") + HALF), 2);
    EXPECT_EQ(keypad_length(""), 0);
}

}  // namespace
}  // namespace dnv
