// The Tips screen, driven as a person would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/canvas.h"
#include "kit/kit_fixture.h"
#include "kit/screen.h"
#include "support/screen_test.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

class TipsScreenTest : public test::ScreenTest {};

TEST_F(TipsScreenTest, ShowsTheTipsTextAndClosesWithDone) {
    // Tips of one, two and three strings, and numbers with no text.
    for (int tip : {TIP_TAKE_NOW, TIP_DRUG_ENTRY, TIP_WELCOME, TIP_PREFERENCES, 30, 0}) {
        driver.on(TIPS_DIALOG).read(TIPS_TEXT, "text").press(TIPS_DONE);
        show_tip(tip);
        EXPECT_EQ(driver.value("text"), tip_text(tip)) << "tip " << tip;
        ASSERT_FALSE(driver.openings().empty());
        EXPECT_EQ(driver.openings().back().dialog, TIPS_DIALOG);
        EXPECT_EQ(driver.openings().back().code, TIPS_DONE);
    }
}

TEST_F(TipsScreenTest, WelcomeIsTheThreeTextsWithoutBlankLinesAdded) {
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "text").press(TIPS_DONE);
    show_tip(TIP_WELCOME);
    EXPECT_EQ(driver.value("text"), help_string(40083) + help_string(40092) + help_string(40093));
}

TEST_F(TipsScreenTest, TheTextCannotBeChanged) {
    driver.on(TIPS_DIALOG).press(TIPS_TEXT).type(TIPS_TEXT, "xyz").read(TIPS_TEXT, "text").press(TIPS_DONE);
    show_tip(TIP_DOSE_TIMES);
    EXPECT_EQ(driver.value("text"), tip_text(TIP_DOSE_TIMES));
}

TEST_F(TipsScreenTest, TitleBarReadsTips) {
    // The bar as shown is, pixel for pixel, a title bar painted with
    // "Tips"; one painted with another title differs from it.
    driver.on(TIPS_DIALOG).grab("tips").press(TIPS_DONE);
    show_tip(TIP_MAIN_HELP);
    const kit::Image shown = driver.image("tips");
    auto same_bar = [&](const std::string& title) {
        const kit::Image bar = kit::paint_image(kit::DEVICE_WIDTH, 20, [&](kit::Canvas& c) { kit::draw_title_bar(c, title); });
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < kit::DEVICE_WIDTH; ++x)
                if (!(shown.at(x, y) == bar.at(x, y))) return false;
        return true;
    };
    EXPECT_TRUE(same_bar("Tips"));
    EXPECT_FALSE(same_bar("Tip"));
    EXPECT_FALSE(same_bar("Help"));
}

}  // namespace
}  // namespace dnv
