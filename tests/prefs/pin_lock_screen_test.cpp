// The start-up PIN lock: when it asks at all, what unlocks it (the first
// four characters of the entry, on every change), the keypad's buttons and
// "Cancel".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/screen.h"
#include "prefs/prefs_screen.h"
#include "prefs/prefs_screen_fixture.h"

namespace dnv {
namespace {

constexpr int BACKGROUND = 141;
constexpr int KEYPAD = 140;
constexpr int ENTRY = 1056;
constexpr int DELETE = 1016;
constexpr int CANCEL = 1097;

// The button of a digit: "1".."9" are 1002..1010, "0" is 1011.
int key(char digit) { return digit == '0' ? 1011 : 1002 + (digit - '1'); }

class PinLockTest : public test::PrefsScreenTest {
protected:
    void set_pin(const std::string& pin) {
        Preferences p;
        p.pin = pin;
        ASSERT_EQ(prefs_save(p), 1);
    }
    // The keypad's script, behind the background's (which does nothing).
    kit::Script& keypad() {
        driver.on(BACKGROUND);
        return driver.on(KEYPAD);
    }
    static void press_digits(kit::Script& s, const std::string& digits) {
        for (char d : digits) s.press(key(d));
    }
};

TEST_F(PinLockTest, NoPinOrNoFileNeverShowsTheKeypad) {
    EXPECT_EQ(pin_lock(), 0) << "no preferences file";
    set_pin("NIL");
    EXPECT_EQ(pin_lock(), 0);
    EXPECT_TRUE(driver.openings().empty());
}

TEST_F(PinLockTest, TheFourDigitsOfThePinUnlockOnTheFourth) {
    set_pin("2468");
    // No further step: a keypad still open after the fourth digit would be
    // ended by the watchdog, a failure.
    press_digits(keypad(), "2468");
    EXPECT_EQ(pin_lock(), 0);
    ASSERT_EQ(driver.openings().size(), 2u);
    EXPECT_EQ(driver.openings()[0].dialog, BACKGROUND);
    EXPECT_EQ(driver.openings()[1].dialog, KEYPAD);
    EXPECT_TRUE(driver.openings()[0].closed && driver.openings()[1].closed);
}

TEST_F(PinLockTest, OnlyTheFirstFourCharactersCount) {
    set_pin("2468");
    kit::Script& s = keypad();
    press_digits(s, "12468");  // begins wrong: stays locked
    s.read(ENTRY, "wrong");
    for (int i = 0; i < 5; ++i) s.press(DELETE);
    s.read(ENTRY, "emptied");
    s.press(DELETE);  // on an empty entry: nothing
    press_digits(s, "2468");
    EXPECT_EQ(pin_lock(), 0);
    EXPECT_EQ(driver.value("wrong"), "12468");
    EXPECT_EQ(driver.value("emptied"), "");
}

TEST_F(PinLockTest, CharactersAfterTheFourthDoNotMatter) {
    set_pin("2468");
    kit::Script& s = keypad();
    press_digits(s, "14689");
    s.select_text(ENTRY, 0, 1).press(key('2'));  // "24689": its first four are the PIN
    EXPECT_EQ(pin_lock(), 0);
}

TEST_F(PinLockTest, TypingIntoTheBoxUnlocksToo) {
    set_pin("0007");
    keypad().type(ENTRY, "0007");
    EXPECT_EQ(pin_lock(), 0);
}

TEST_F(PinLockTest, ASelectionIsReplacedByTheDigitOrDeleted) {
    set_pin("2468");
    keypad()
        .press(key('9'))
        .press(key('7'))
        .press(key('5'))
        .select_text(ENTRY, 0)
        .press(key('3'))
        .read(ENTRY, "replaced")
        .press(key('1'))
        .read(ENTRY, "appended at the end")
        .select_text(ENTRY, 0, 1)
        .press(DELETE)
        .read(ENTRY, "selection deleted")
        .press(CANCEL);
    EXPECT_EQ(pin_lock(), 1);
    EXPECT_EQ(driver.value("replaced"), "3");
    EXPECT_EQ(driver.value("appended at the end"), "31");
    EXPECT_EQ(driver.value("selection deleted"), "1");
}

TEST_F(PinLockTest, ButtonsAddNineDigitsAtMost) {
    set_pin("2468");
    kit::Script& s = keypad();
    press_digits(s, "1357913579");
    s.read(ENTRY, "entry").type(ENTRY, "05").read(ENTRY, "typed").press(CANCEL);
    EXPECT_EQ(pin_lock(), 1);
    EXPECT_EQ(driver.value("entry"), "135791357");
    EXPECT_EQ(driver.value("typed"), "1357913570") << "typing reaches the box's limit of 10";
}

TEST_F(PinLockTest, CancelEndsWithOneAndChangesNoFile) {
    set_pin("2468");
    const auto before = folder_files();
    kit::Script& s = keypad();
    press_digits(s, "246");
    s.press(CANCEL);
    EXPECT_EQ(pin_lock(), 1);
    EXPECT_EQ(folder_files(), before);
}

TEST_F(PinLockTest, AKeypadEndedOtherwiseDoesNotUnlock) {
    set_pin("2468");
    keypad().press(key('2')).end(kit::END_CLOSED);
    EXPECT_EQ(pin_lock(), 1);
}

}  // namespace
}  // namespace dnv
