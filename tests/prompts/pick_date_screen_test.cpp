// The date picker, driven as a person would: the month it opens on, a day
// tapped in the calendar (in the month shown or after turning the months),
// "Today" and "Cancel".
#include <gtest/gtest.h>

#include <algorithm>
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

// The darkest pixel of an area: how dark its ink is.
int darkest(const kit::Image& img, kit::Rect area) {
    int least = 255 * 3;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const kit::Color c = img.at(x, y);
            least = std::min(least, c.red + c.green + c.blue);
        }
    return least;
}

TEST_F(PickDateTest, TheNeighbouringMonthsDaysAreGreyAndTheMonthArrowShowsOnTheBar) {
    // March 2026 from a Sunday: the first row of days is 22 to 28 February,
    // the last 29 to 31 March and 1 to 4 April. The calendar lays out a
    // dark blue bar, then a header row and six rows of days of one height.
    const double march_18 = today + 17;
    driver.on(PICK_DATE_DIALOG).locate(PICK_DATE_CALENDAR, "calendar").grab("shown").press(PICK_DATE_CANCEL);
    pick_date("Select date", march_18);
    const kit::Rect cal = driver.rect("calendar");
    const kit::Image img = driver.image("shown");
    int bar_bottom = cal.top;
    // Down its left edge, clear of the buttons on it.
    while (bar_bottom < cal.bottom && img.at(cal.left + 1, bar_bottom) == kit::TITLE_BLUE) ++bar_bottom;
    ASSERT_GT(bar_bottom, cal.top + 10) << "the bar";
    const int row_height = (cal.bottom - bar_bottom) / 7;
    const int column_width = cal.width() / 7;
    auto cell = [&](int row, int column) {
        // Inside the cell, clear of its neighbours.
        const int top = bar_bottom + row * row_height, left = cal.left + column * column_width;
        return kit::Rect{left + 2, top + 2, left + column_width - 2, top + row_height - 2};
    };
    // Black ink (its darkest pixel near 0) for the month's own weekdays,
    // grey ink (all three channels well above black, yet ink) for the
    // neighbouring months' days, weekends among them.
    constexpr int BLACK_INK = 3 * 60;
    constexpr int GREY_INK = 3 * 110;
    for (int column = 1; column <= 5; ++column) {
        EXPECT_LT(darkest(img, cell(2, column)), BLACK_INK) << "2 to 6 March, column " << column;
        EXPECT_LT(darkest(img, cell(5, column)), BLACK_INK) << "23 to 27 March, column " << column;
    }
    for (int column = 0; column < 7; ++column) {
        const int feb = darkest(img, cell(1, column));
        EXPECT_GT(feb, GREY_INK) << "February " << 22 + column;
        EXPECT_LT(feb, 3 * 230) << "February " << 22 + column << " shows";
    }
    for (int column = 3; column < 7; ++column) {
        const int april = darkest(img, cell(6, column));
        EXPECT_GT(april, GREY_INK) << "April " << column - 2;
        EXPECT_LT(april, 3 * 230) << "April " << column - 2 << " shows";
    }
    // The bar's middle (the month's name with its menu arrow, the year)
    // holds nothing darker than the bar: the arrow is drawn light on it.
    const kit::Rect middle{cal.left + cal.width() / 5, cal.top, cal.right - cal.width() / 5, bar_bottom};
    EXPECT_GE(darkest(img, middle), kit::TITLE_BLUE.red + kit::TITLE_BLUE.green + kit::TITLE_BLUE.blue);
}

}  // namespace
}  // namespace dnv
