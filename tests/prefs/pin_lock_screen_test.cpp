// The start-up PIN lock: when it asks at all, what unlocks it (the first
// four characters of the entry, on every change), the keypad's buttons and
// "Cancel".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit_fixture.h"
#include "kit/screen.h"
#include "prefs/banner_screen.h"
#include "prefs/pin_lock_screen.h"
#include "prefs/preferences_screen.h"
#include "prefs/prefs_screen_fixture.h"

namespace dnv {
namespace {

using kit::Rect;

constexpr int BACKGROUND = PIN_BACKGROUND_DIALOG;
constexpr int KEYPAD = PIN_KEYPAD_DIALOG;
constexpr int ENTRY = PIN_ENTRY;
constexpr int DELETE = PIN_DELETE;
constexpr int CANCEL = PIN_CANCEL;

constexpr int UNLOCKED = 1;
constexpr int CANCELLED = 0;

int key(char digit) { return pin_digit_key(digit); }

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
    EXPECT_EQ(pin_lock(), UNLOCKED) << "no preferences file";
    set_pin("NIL");
    EXPECT_EQ(pin_lock(), UNLOCKED);
    EXPECT_TRUE(driver.openings().empty());
}

TEST_F(PinLockTest, TheFourDigitsOfThePinUnlockOnTheFourth) {
    set_pin("2468");
    // No further step: a keypad still open after the fourth digit would be
    // ended by the watchdog, a failure.
    press_digits(keypad(), "2468");
    EXPECT_EQ(pin_lock(), UNLOCKED);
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
    EXPECT_EQ(pin_lock(), UNLOCKED);
    EXPECT_EQ(driver.value("wrong"), "12468");
    EXPECT_EQ(driver.value("emptied"), "");
}

TEST_F(PinLockTest, CharactersAfterTheFourthDoNotMatter) {
    set_pin("2468");
    kit::Script& s = keypad();
    press_digits(s, "14689");
    s.select_text(ENTRY, 0, 1).press(key('2'));  // "24689": its first four are the PIN
    EXPECT_EQ(pin_lock(), UNLOCKED);
}

TEST_F(PinLockTest, TheKeypadOpensWithTheFocusInTheEntryAndTypingUnlocksToo) {
    set_pin("0007");
    keypad().type("0007");  // no tap first: the keystrokes land in the entry
    EXPECT_EQ(pin_lock(), UNLOCKED);
}

TEST_F(PinLockTest, AKeyActsWhenThePenComesUpOnItAndLooksPressedWhileHeld) {
    // The "1" key, client pixels of the keypad (which lies from device y 70).
    const Rect one = kit::du(19, 36, 30, 13);
    const kit::Point middle = one.centre();
    set_pin("2468");
    keypad()
        .pen_down(middle.x, middle.y)
        .grab("held")
        .read(ENTRY, "while held")
        .pen_up(middle.x, middle.y)
        .grab("released")
        .read(ENTRY, "released")
        .tap(one.left + 1, one.top + 1)  // the key's corner counts as the key
        .read(ENTRY, "corner")
        .pen_down(middle.x, middle.y)  // slid off before coming up: nothing
        .pen_move(middle.x, one.bottom + 5)
        .pen_up(middle.x, one.bottom + 5)
        .read(ENTRY, "slid off")
        .tap(one.right + 2, middle.y)  // between two keys: nothing
        .read(ENTRY, "between")
        .press(CANCEL);
    EXPECT_EQ(pin_lock(), CANCELLED);
    EXPECT_EQ(driver.value("while held"), "");
    EXPECT_EQ(driver.value("released"), "1");
    EXPECT_EQ(driver.value("corner"), "11");
    EXPECT_EQ(driver.value("slid off"), "11");
    EXPECT_EQ(driver.value("between"), "11");
    const Rect on_device{one.left, one.top + 70, one.right, one.bottom + 70};
    const Rect inside{on_device.left + 3, on_device.top + 3, on_device.right - 3, on_device.bottom - 3};
    // Held: dark blue with a white caption; released: white with a black one.
    const int area = inside.width() * inside.height();
    EXPECT_GT(kit::fixture::count_pixels(driver.image("held"), inside, kit::TITLE_BLUE), area / 2);
    EXPECT_EQ(kit::fixture::count_pixels(driver.image("released"), inside, kit::TITLE_BLUE), 0);
}

TEST_F(PinLockTest, KeyCaptionsAreCentredOnTheirKeys) {
    set_pin("2468");
    keypad().grab("keypad").press(CANCEL);
    EXPECT_EQ(pin_lock(), CANCELLED);
    const kit::Image img = driver.image("keypad");
    struct Case {
        char key;
        int column;
        int row;
    };
    const Case cases[] = {{'1', 0, 0}, {'5', 1, 1}, {'9', 2, 2}, {'0', 1, 3}};
    for (const Case& c : cases) {
        const Rect cell = kit::du(19 + 34 * c.column, 36 + 16 * c.row, 30, 13);
        // Inside the key's one-pixel outline: the caption's ink.
        const Rect inside{cell.left + 2, cell.top + 70 + 2, cell.right - 2, cell.bottom + 70 - 2};
        const Rect ink = kit::fixture::ink_box(img, inside);
        ASSERT_FALSE(ink.empty()) << c.key;
        EXPECT_LE(std::abs((ink.left - inside.left) - (inside.right - ink.right)), 1) << c.key;
        EXPECT_LE(std::abs((ink.top - inside.top) - (inside.bottom - ink.bottom)), 2) << c.key;
    }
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
    EXPECT_EQ(pin_lock(), CANCELLED);
    EXPECT_EQ(driver.value("replaced"), "3");
    EXPECT_EQ(driver.value("appended at the end"), "31");
    EXPECT_EQ(driver.value("selection deleted"), "1");
}

TEST_F(PinLockTest, ButtonsAddNineDigitsAtMost) {
    set_pin("2468");
    kit::Script& s = keypad();
    press_digits(s, "1357913579");
    s.read(ENTRY, "entry").type(ENTRY, "05").read(ENTRY, "typed").press(CANCEL);
    EXPECT_EQ(pin_lock(), CANCELLED);
    EXPECT_EQ(driver.value("entry"), "135791357");
    EXPECT_EQ(driver.value("typed"), "1357913570") << "typing reaches the box's limit of 10";
}

TEST_F(PinLockTest, CancelEndsWithOneAndChangesNoFile) {
    set_pin("2468");
    const auto before = folder_files();
    kit::Script& s = keypad();
    press_digits(s, "246");
    s.press(CANCEL);
    EXPECT_EQ(pin_lock(), CANCELLED);
    EXPECT_EQ(folder_files(), before);
}

TEST_F(PinLockTest, AKeypadEndedOtherwiseDoesNotUnlock) {
    set_pin("2468");
    keypad().press(key('2')).end(kit::END_CLOSED);
    EXPECT_EQ(pin_lock(), CANCELLED);
}

// The height of the asterisks a password box shows: the tallest run of
// ink (any pixel clearly darker than white) down a column of the box,
// leaving out the caret: a lone column, ten rows or more, whose
// neighbours hold little ink.
int asterisk_height(const kit::Image& img, Rect box) {
    auto inked_rows = [&](int x, int& top, int& bottom) {
        int n = 0;
        top = box.bottom;
        bottom = box.top;
        for (int y = box.top + 2; y < box.bottom - 2; ++y) {
            const kit::Color c = img.at(x, y);
            if (c.red + c.green + c.blue >= 3 * 200) continue;
            ++n;
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
        return n;
    };
    int tallest = 0;
    for (int x = box.left + 2; x < box.right - 2; ++x) {
        int top = 0, bottom = 0, t = 0, b = 0;
        if (inked_rows(x, top, bottom) == 0) continue;
        const int run = bottom - top;
        const bool caret = run >= 10 && 2 * inked_rows(x - 1, t, b) < run && 2 * inked_rows(x + 1, t, b) < run;
        if (!caret) tallest = std::max(tallest, run);
    }
    return tallest;
}

TEST_F(PinLockTest, EveryPasswordBoxShowsAsterisksAsTallAsADigit) {
    // The keypad's entry, the PIN box of the preferences and the banner's
    // password prompt: what is typed shows as asterisks at least 7 pixels
    // high (a digit of the dialog font is 9), inside the box.
    set_pin("2468");
    Rect entry, pin_box, password;
    keypad().press(key('1')).press(key('3')).locate(ENTRY, "entry").grab("keypad").press(CANCEL);
    EXPECT_EQ(pin_lock(), CANCELLED);
    const Rect keypad_at = driver.openings().back().rect;
    driver.on(PREFERENCES_DIALOG)
        .check(PREFS_SECURITY, true)
        .type("1357")
        .locate(PREFS_PIN_BOX, "pin box")
        .grab("preferences")
        .end(0);
    preferences_screen();
    const Rect preferences_at = driver.openings().back().rect;
    driver.on(BANNER_PASSWORD_DIALOG)
        .type(BANNER_PASSWORD_BOX, "secret")
        .locate(BANNER_PASSWORD_BOX, "password")
        .grab("banner")
        .end(0);
    banner_password_prompt();
    const Rect banner_at = driver.openings().back().rect;
    struct Case {
        const char* image;
        const char* box;
        Rect at;  // the screen on the device
    };
    for (const Case& c : {Case{"keypad", "entry", keypad_at}, Case{"preferences", "pin box", preferences_at},
                          Case{"banner", "password", banner_at}}) {
        SCOPED_TRACE(c.image);
        const Rect r = driver.rect(c.box);
        const Rect on_device{c.at.left + r.left, c.at.top + r.top, c.at.left + r.right, c.at.top + r.bottom};
        EXPECT_GE(asterisk_height(driver.image(c.image), on_device), 7);
    }
}

}  // namespace
}  // namespace dnv
