// The dose amount keypad driven as a person: keys tapped, a selection made
// in the box before a key, and the amount it answers.
#include <gtest/gtest.h>

#include <functional>

#include "kit/kit_fixture.h"
#include "meds/dose_keypad_screen.h"
#include "support/screen_test.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

// Uses the screen fixture unchanged; each case scripts the keypad dialog before dose_keypad opens
// it.
class DoseKeypadTest : public test::ScreenTest {};

TEST_F(DoseKeypadTest, KeysAsAPersonTapsThem) {
    using Steps = std::function<void(kit::Script&)>;
    struct Case {
        const char* what;
        std::string start;
        Steps steps;
        std::string answer;
    };
    // The digit keys' ids are consecutive from KEYPAD_DIGIT_1, so the key for digit d is
    // KEYPAD_DIGIT_1 + d − 1.
    const int one = KEYPAD_DIGIT_1, two = KEYPAD_DIGIT_1 + 1, five = KEYPAD_DIGIT_1 + 4;
    // The steps run in the keypad dialog and the amount it answers is compared. The half and
    // quarter keys close the keypad without OK, so those cases press no OK.
    const Case cases[] = {
        {"the first digit replaces the amount", "1", [&](kit::Script& s) { s.press(two).press(KEYPAD_OK); }, "2"},
        {"<< then OK gives 1 again", "1", [&](kit::Script& s) { s.press(KEYPAD_BACK).press(KEYPAD_OK); }, "1"},
        {"a point on nothing, and a second one",
         "1",
         [&](kit::Script& s) { s.press(KEYPAD_BACK).press(KEYPAD_POINT).press(KEYPAD_POINT).press(five).press(KEYPAD_OK); },
         "0.5"},
        {"1 then 1/2 closes with 1½", "3", [&](kit::Script& s) { s.press(one).press(KEYPAD_HALF); }, "1\xC2\xBD"},
        {"five characters at most, 1/2 still closes",
         "12.55",
         [&](kit::Script& s) {
             // The caret is put after "12.55" so nothing is selected. At five characters, the 1
             // and the point are dropped and ½ closes the keypad with the amount unchanged.
             s.select_text(KEYPAD_AMOUNT, 5, 5).press(one).press(KEYPAD_POINT).press(KEYPAD_HALF);
         },
         "12.55"},
        {"a selection made by hand is replaced", "12.55",
         [&](kit::Script& s) { s.select_text(KEYPAD_AMOUNT, 3, 5).press(KEYPAD_QUARTER); }, "12.\xC2\xBC"},
        {"an older 1/4 goes whole", "1/4", [&](kit::Script& s) {
             // The caret is put after the older "1/4" form, so one back removes all three bytes.
             // The text is then empty and 2 becomes the amount.
             s.select_text(KEYPAD_AMOUNT, 3, 3).press(KEYPAD_BACK).press(two).press(KEYPAD_OK);
         }, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh script for the keypad dialog, which the following dose_keypad
        // call uses.
        kit::Script& s = driver.on(DOSE_KEYPAD_DIALOG);
        c.steps(s);
        EXPECT_EQ(dose_keypad(c.start), c.answer);
    }
}

TEST_F(DoseKeypadTest, TypingOnTheKeyboardGoesIntoTheBox) {
    // Text typed on the keyboard replaces the starting "1", so OK answers "3".
    driver.on(DOSE_KEYPAD_DIALOG).type(KEYPAD_AMOUNT, "3").press(KEYPAD_OK);
    EXPECT_EQ(dose_keypad("1"), "3");
}

}  // namespace
}  // namespace dnv
