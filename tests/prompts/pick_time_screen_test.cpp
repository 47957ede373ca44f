// The time picker, driven as a person would: the fields and the half
// chosen by taps, the arrows stepping the chosen field, "OK" and "Cancel".
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_fixture.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "platform/variant_time.h"
#include "prompts/pick_time_screen.h"
#include "schedule/item.h"
#include "support/screen_test.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

// Taps on pick_time's painted parts (client pixels).
void hour(kit::Script& s) { s.tap(30, 57); }
void tens(kit::Script& s) { s.tap(75, 57); }
void units(kit::Script& s) { s.tap(105, 57); }
void am(kit::Script& s) { s.tap(175, 57); }
void pm(kit::Script& s) { s.tap(205, 57); }
void up(kit::Script& s) { s.tap(140, 50); }
void down(kit::Script& s) { s.tap(140, 63); }

double hm(int h, int m) { return (h * 60 + m) / 1440.0; }

class PickTimeTest : public test::ScreenTest {};

TEST_F(PickTimeTest, PickTimeStepsAndAnswers) {
    using Step = std::function<void(kit::Script&)>;
    struct Case {
        const char* what;
        double start;  // days
        std::vector<Step> steps;
        double answer;
    };
    const double day = day_from_civil(2026, 3, 1);
    const Case cases[] = {
        {"00:00 is 12:00 AM and answers 0", day, {}, 0.0},
        {"00:00 shows hour 12 AM: up gives 1 AM", day, {up}, hm(1, 0)},
        {"13:05 is 1:05 PM: hour up twice gives 3:05 PM", day + hm(13, 5), {hour, up, up}, 0.6284722222},
        {"12 PM down is 11 PM, no change of half", day + hm(12, 0), {down}, hm(23, 0)},
        {"11 AM up is 12 AM, no change of half", day + hm(11, 30), {up}, hm(0, 30)},
        {"1 PM down is 12 PM", day + hm(13, 30), {down}, hm(12, 30)},
        {"units 9 up is 0, tens unchanged", day + hm(8, 59), {units, up}, hm(8, 50)},
        {"units 0 down is 9", day + hm(8, 50), {units, down}, hm(8, 59)},
        {"tens 5 up is 0, hour unchanged", day + hm(8, 59), {tens, up}, hm(8, 9)},
        {"tens 0 down is 5", day + hm(8, 5), {tens, down}, hm(8, 55)},
        {"PM chosen", day + hm(8, 0), {pm}, hm(20, 0)},
        {"AM chosen", day + hm(20, 0), {am}, hm(8, 0)},
        {"taps between fields or above the row select nothing", day + hm(8, 59),
         {units, [](kit::Script& s) { s.tap(52, 57).tap(30, 45).tap(75, 69); }, up}, hm(8, 50)},
        {"between the arrows nothing steps", day + hm(8, 0), {[](kit::Script& s) { s.tap(140, 57); }}, hm(8, 0)},
        {"seconds are dropped", day + hm(13, 5) + 40.0 / 86400, {}, hm(13, 5)},
        {"a time without a date", hm(18, 45), {hour, up}, hm(19, 45)},
    };
    for (const Case& c : cases) {
        kit::Script& script = driver.on(PICK_TIME_DIALOG);
        for (const Step& s : c.steps) s(script);
        script.press(PICK_TIME_OK);
        const double got = pick_time("First Time", c.start);
        EXPECT_NEAR(got, c.answer, 1e-9) << c.what;
        EXPECT_GE(got, 0.0) << c.what;
        EXPECT_LT(got, 1.0) << c.what;
    }
}

TEST_F(PickTimeTest, PickTimeCancelAnswersNoTimeWhateverChanged) {
    driver.on(PICK_TIME_DIALOG).tap(205, 57).tap(140, 50).tap(105, 57).tap(140, 63).press(PICK_TIME_CANCEL);
    EXPECT_EQ(pick_time("Start of Day", hm(8, 0)), NO_TIME);
    driver.on(PICK_TIME_DIALOG).press(PICK_TIME_CANCEL);
    EXPECT_EQ(pick_time("End of Day", hm(0, 0)), NO_TIME);
}

// How the up arrow (picture 118) shows in a shot of pick_time: 1 as drawn,
// -1 inverted, 0 neither.
int up_arrow_look(const kit::Image& img) {
    const kit::Image arrow = kit::picture_image(118);
    const kit::Rect box = kit::du(0, 102, 140, 66);
    int plain = 0, inverted = 0;
    for (int y = 0; y < arrow.height; ++y)
        for (int x = 0; x < arrow.width; ++x) {
            const kit::Color a = arrow.at(x, y);
            const kit::Color c = img.at(box.left + 132 + x, box.top + 43 + y);
            plain += c == a;
            const kit::Color flipped{static_cast<std::uint8_t>(255 - a.red), static_cast<std::uint8_t>(255 - a.green),
                                     static_cast<std::uint8_t>(255 - a.blue)};
            inverted += c == flipped;
        }
    const int all = arrow.width * arrow.height;
    return plain == all ? 1 : inverted == all ? -1 : 0;
}

TEST_F(PickTimeTest, PickTimePressedArrowOutlivesThePicker) {
    // The pen goes down on the up arrow and is lifted away from it: the
    // arrow stays marked and nothing steps, in this picker and the next.
    driver.on(PICK_TIME_DIALOG).grab("before").pen_down(140, 50).grab("held").pen_move(200, 100).pen_up(200, 100).press(
        PICK_TIME_OK);
    EXPECT_NEAR(pick_time("First Time", hm(8, 0)), hm(8, 0), 1e-9);
    EXPECT_EQ(up_arrow_look(driver.image("before")), 1);
    EXPECT_EQ(up_arrow_look(driver.image("held")), -1);

    // The next picker opens with it marked; a full tap on an arrow steps
    // and clears the mark.
    driver.on(PICK_TIME_DIALOG).grab("next").tap(140, 63).grab("cleared").press(PICK_TIME_OK);
    EXPECT_NEAR(pick_time("Second Time", hm(8, 0)), hm(7, 0), 1e-9);
    EXPECT_EQ(up_arrow_look(driver.image("next")), -1);
    EXPECT_EQ(up_arrow_look(driver.image("cleared")), 1);
}

TEST_F(PickTimeTest, PickTimeShowsTheChosenFieldAndHalf) {
    // 1:05 PM: the hour cell and "PM" are dark blue, the others white.
    driver.on(PICK_TIME_DIALOG).grab("opened").tap(105, 57).grab("units").press(PICK_TIME_CANCEL);
    pick_time("First Time", hm(13, 5));
    const kit::Rect box = kit::du(0, 102, 140, 66);
    auto at = [&](const char* shot, int x, int y) { return driver.image(shot).at(box.left + x, box.top + y); };
    EXPECT_EQ(at("opened", 16, 48), kit::TITLE_BLUE);   // hour
    EXPECT_EQ(at("opened", 61, 48), kit::WHITE);        // tens
    EXPECT_EQ(at("opened", 91, 48), kit::WHITE);        // units
    EXPECT_EQ(at("opened", 161, 48), kit::WHITE);       // AM
    EXPECT_EQ(at("opened", 191, 48), kit::TITLE_BLUE);  // PM
    EXPECT_EQ(at("units", 16, 48), kit::WHITE);
    EXPECT_EQ(at("units", 91, 48), kit::TITLE_BLUE);
    EXPECT_EQ(at("units", 191, 48), kit::TITLE_BLUE);
    EXPECT_EQ(at("opened", 100, 2), kit::TITLE_BLUE);   // title bar
}

}  // namespace
}  // namespace dnv
