// The repeat editor's painted kinds, weekdays and monthly choice as a
// screen reader and the keys reach them: named, shown only with their
// rule, pressed and toggled, Enter for "OK" and Escape for "Cancel".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/screen.h"
#include "meds/repeat_screen.h"
#include "meds/times_screen_fixture.h"
#include "platform/variant_time.h"
#include "testkit/accessibility.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

using test::TimesScreenTest;

constexpr unsigned MON = 1u << 1, WED = 1u << 3, FRI = 1u << 5;

class RepeatKeysTest : public TimesScreenTest {
protected:
    void SetUp() override {
        TimesScreenTest::SetUp();
        item.start_day = day_from_civil(2026, 3, 2);  // a Monday
    }
    // A step that runs a screen reader's action on the control named `name`.
    static kit::Script& act(kit::Script& s, const std::string& name, const std::string& action) {
        return s.wait_for([name, action] { return kit::accessible_action(*kit::top_screen(), name, action); },
                          action + " " + name);
    }
    // A step that notes whether the control named `name` is there (shown).
    kit::Script& note(kit::Script& s, const std::string& name) {
        return s.wait_for(
            [this, name] {
                const kit::AccessibleControl c = kit::accessible_control(*kit::top_screen(), name);
                notes.push_back(name + (c.role.empty() ? " hidden" : c.checked ? " checked" : " shown"));
                return true;
            },
            "noted " + name);
    }
    std::vector<std::string> notes;
};

TEST_F(RepeatKeysTest, WeekdaysShowWithAWeeklyRuleAndToggleAsTheirBoxesDo) {
    kit::Script& s = driver.on(REPEAT_DIALOG);
    note(s, "Friday");
    act(s, "Week", "Press");
    note(s, "Monday");
    act(s, "Wednesday", "Toggle");
    act(s, "Friday", "Toggle");
    note(s, "Friday");
    note(s, "By date");
    s.key("Return");
    EXPECT_EQ(edit_repeat(item), 1);
    EXPECT_EQ(notes, (std::vector<std::string>{"Friday hidden", "Monday checked", "Friday checked", "By date hidden"}));
    EXPECT_EQ(item.repeat_type, REPEAT_WEEKLY);
    EXPECT_EQ(item.repeat_weekdays, MON | WED | FRI);
}

TEST_F(RepeatKeysTest, TheMonthlyChoiceIsAPairOfTogglesAndEscapeCancels) {
    kit::Script& s = driver.on(REPEAT_DIALOG);
    act(s, "Month", "Press");
    note(s, "By date");
    act(s, "By weekday", "Toggle");
    note(s, "By weekday");
    s.key("Return");
    EXPECT_EQ(edit_repeat(item), 1);
    EXPECT_EQ(notes, (std::vector<std::string>{"By date checked", "By weekday checked"}));
    EXPECT_EQ(item.repeat_type, REPEAT_MONTHLY_WEEKDAY);

    driver.on(REPEAT_DIALOG).wait_for([] { return kit::accessible_action(*kit::top_screen(), "Day", "Press"); },
                                      "Day pressed").key("Escape");
    EXPECT_EQ(edit_repeat(item), 0);
    EXPECT_EQ(item.repeat_type, REPEAT_MONTHLY_WEEKDAY) << "Cancel keeps the rule";
}

}  // namespace
}  // namespace dnv
