// The date picker, driven as a person would: the month it opens on, a day
// tapped in the calendar (in the month shown or after turning the months),
// "Today" and "Cancel".
#include <gtest/gtest.h>

#include <string>

#include "kit/kit_fixture.h"
#include "kit/screen.h"
#include "platform/clock.h"
#include "platform/variant_time.h"
#include "prompts/pick_date_screen.h"
#include "support/screen_test.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

class PickDateTest : public test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        VariantTime now = 0;
        ASSERT_TRUE(parse_moment("2026-03-01 09:30", now));
        set_fixed_now(now);
        today = whole_day(now);
    }
    int today = 0;
};

TEST_F(PickDateTest, ZeroOpensOnTodayAndCancelKeepsTheDate) {
    struct Case {
        const char* shot;
        double date;
    };
    const Case cases[] = {
        {"zero", 0.0},
        {"today", double(today)},
        {"tomorrow", double(today + 1)},
        {"later", today + 0.75},  // a date with a time of day comes back unchanged
    };
    for (const Case& c : cases) {
        driver.on(PICK_DATE_DIALOG).grab(c.shot).press(PICK_DATE_CANCEL);
        const PickedDate picked = pick_date("Select date", c.date);
        EXPECT_EQ(picked.date, c.date) << c.shot;
        EXPECT_FALSE(picked.chosen) << c.shot;
    }
    const kit::Image zero = driver.image("zero"), on_today = driver.image("today");
    EXPECT_EQ(zero.pixels, on_today.pixels);  // the calendar shows today
    EXPECT_NE(zero.pixels, driver.image("tomorrow").pixels);
    EXPECT_EQ(driver.image("later").pixels, on_today.pixels);
}

TEST_F(PickDateTest, ADayTappedIsTheAnswerAndChosen) {
    struct Case {
        double opened_on;
        kit::Date tapped;
    };
    const Case cases[] = {
        {0, {2026, 3, 1}},  // the day already shown
        {0, {2026, 3, 31}},
        {double(day_from_civil(2026, 3, 14)), {2026, 4, 15}},  // a month on
        {double(day_from_civil(2026, 3, 14)), {2026, 2, 28}},  // a month back
        {double(day_from_civil(2026, 1, 1)), {2025, 12, 24}},  // the year before
    };
    for (const Case& c : cases) {
        driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, c.tapped);
        const PickedDate picked = pick_date("Ending on", c.opened_on);
        SCOPED_TRACE(::testing::Message() << c.tapped.year << "-" << c.tapped.month << "-" << c.tapped.day);
        EXPECT_EQ(picked.date, day_from_civil(c.tapped.year, c.tapped.month, c.tapped.day));
        EXPECT_TRUE(picked.chosen);
    }
}

TEST_F(PickDateTest, TodayAnswersTodayAndChosen) {
    driver.on(PICK_DATE_DIALOG).press(PICK_DATE_TODAY);
    const PickedDate picked = pick_date("Select Start Date", today + 40.5);
    EXPECT_EQ(picked.date, today);
    EXPECT_TRUE(picked.chosen);
}

}  // namespace
}  // namespace dnv
