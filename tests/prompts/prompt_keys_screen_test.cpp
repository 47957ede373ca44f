// The prompts without a pointer: the time picker's digits, arrows and
// letters, Enter for "OK" or "Done" and Escape for "Cancel" or "No", the
// date picker's arrows; and the names a screen reader hears for the
// picker's painted fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "platform/variant_time.h"
#include "prompts/ask_box_screen.h"
#include "prompts/pick_date_screen.h"
#include "prompts/pick_time_screen.h"
#include "prompts/text_prompt_screen.h"
#include "support/screen_test.h"
#include "testkit/accessibility.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

// Turns hours and minutes into a fraction of a day, the form pick_time answers in; for example
// hm(20, 30) is 1230 / 1440, about 0.854.
double hm(int h, int m) { return (h * 60 + m) / 1440.0; }

// Each test here sets up a script for a dialog on driver before calling the prompt that shows it,
// so the keys are sent once that dialog opens.
class PromptKeysTest : public test::ScreenTest {};

TEST_F(PromptKeysTest, TheTimePickerTakesDigitsArrowsAndLetters) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;  // from 9:00 AM, the hour focused
        double expected;
    };
    // Traced from 9:00 AM: "8" sets the hour, Right moves to the minutes, "3" then "0" fill the
    // tens and units, "P" picks the afternoon, so 8:30 PM is hm(20, 30); "1" then "5" can't make
    // 15 on a 12-hour face, so the hour is 5; Down on tens 0 wraps to 5, giving 9:50; four Tabs
    // from the hour reach Cancel.
    const Case cases[] = {
        {"8, Right, 3 0, P, Enter", {"8", "Right", "3", "0", "P", "Return"}, hm(20, 30)},
        {"1 2 makes 12, A is midnight's half", {"1", "2", "Right", "4", "5", "A", "Return"}, hm(0, 45)},
        {"1 then 5: the hour is 5", {"1", "5", "Return"}, hm(5, 0)},
        {"a first minute digit above 5 is the units", {"Right", "7", "Return"}, hm(9, 7)},
        {"Up steps the hour", {"Up", "Up", "Return"}, hm(11, 0)},
        {"Down on the tens wraps to 5", {"Right", "Down", "Return"}, hm(9, 50)},
        {"Right to AM/PM, Space flips it", {"Right", "Right", "Right", "Space", "Return"}, hm(21, 0)},
        {"Left stops at the hour", {"Left", "Left", "3", "Return"}, hm(3, 0)},
        {"Escape is Cancel", {"5", "Escape"}, NO_TIME},
        {"Tab to Cancel, Enter", {"Tab", "Tab", "Tab", "Tab", "Return"}, NO_TIME},
    };
    for (const Case& c : cases) {
        kit::Script& script = driver.on(PICK_TIME_DIALOG);
        // Keys go by name, such as "Return" for Enter and "Space".
        for (const std::string& k : c.keys) script.key(k);
        // Exact equality: the answer must be the same double that hm gives, or NO_TIME on a
        // cancel.
        EXPECT_EQ(pick_time("First Time", hm(9, 0)), c.expected) << c.what;
    }
}

// From 9:05 PM, Right then "4" puts 4 in the minutes' tens and leaves the 5, so the minutes read
// 45 while the hour reads 9 on the 12-hour face.
TEST_F(PromptKeysTest, TheTimePickersFieldsAreNamedByWhatTheyShow) {
    std::vector<kit::AccessibleControl> seen;
    driver.on(PICK_TIME_DIALOG)
        .key("Right")
        .key("4")
        .wait_for(
            [&] {
                // The callback returns true at once, so the controls are read a single time, while
                // the picker is still open and before Escape closes it.
                seen = kit::accessible_controls(*kit::top_screen());
                return true;
            },
            "the fields read")
        .key("Escape");
    pick_time("First Time", hm(21, 5));
    std::vector<std::string> said;
    for (const kit::AccessibleControl& c : seen)
        said.push_back(c.role + " " + c.name + (c.focused ? " (focused)" : "") + (c.checked ? " (checked)" : ""));
    // Sorting makes the check independent of the order the controls are listed in.
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{"button Cancel", "button Hour: 9", "button Minutes: 45 (focused)",
                                              "button OK", "check box AM or PM: PM (checked)"}));
}

// Both the text prompt and the ask box answer Enter with their default and Escape with the way
// back.
TEST_F(PromptKeysTest, EnterPressesTheDefaultAndEscapeTheWayBack) {
    std::string name = "Aspirin";
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Ibuprofen\n");
    text_prompt("Drug Name", name, 45);
    EXPECT_EQ(name, "Ibuprofen") << "Enter in the box is Done";

    struct Case {
        const char* keys;
        int answer;
    };
    // Return gives 1 (the first answer), Escape gives 0, and Tab then Space presses the second
    // button, which also gives 0.
    for (const Case& c : {Case{"Return", 1}, Case{"Escape", 0}, Case{"Tab", 0}}) {
        kit::Script& script = driver.on(ASK_BOX_DIALOG).key(c.keys);
        if (std::string(c.keys) == "Tab") script.key("Space");  // from the first button to the second
        EXPECT_EQ(ask_box("Take Now", "Take it now?", ASK_QUESTION, "Yes", "No", false), c.answer) << c.keys;
    }
    driver.on(ASK_BOX_DIALOG).key("Escape");
    // With only one answer, Escape can't mean "No", so it answers 1.
    EXPECT_EQ(ask_box("Note", "Saved.", ASK_INFORMATION, "OK", "", false), 1) << "Escape with one answer gives it";
}

// Right moves the marked day one on and Down seven on, so the day chosen is eight days after the
// one the picker opened on.
TEST_F(PromptKeysTest, TheDatePickerMovesByArrowsAndEnterChooses) {
    driver.on(PICK_DATE_DIALOG).key("Right").key("Down").key("Return");
    const PickedDate picked = pick_date("Start Date", day_from_civil(2026, 3, 1));
    EXPECT_TRUE(picked.chosen);
    EXPECT_EQ(picked.date, day_from_civil(2026, 3, 9)) << "a day on, then a week on";
    // Moving the mark and then pressing Escape still answers not chosen.
    driver.on(PICK_DATE_DIALOG).key("Right").key("Escape");
    EXPECT_FALSE(pick_date("Start Date", day_from_civil(2026, 3, 1)).chosen);
}

}  // namespace
}  // namespace dnv
