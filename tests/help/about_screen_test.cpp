// The About screen, driven as a person would.
#include <gtest/gtest.h>

#include <string>

#include "help/about_screen.h"
#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/kit_fixture.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "support/screen_test.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

class AboutScreenTest : public test::ScreenTest {};

TEST_F(AboutScreenTest, ShowsVersionCreditsAndLogo) {
    driver.on(ABOUT_DIALOG).read(ABOUT_TEXT, "text").grab("about").press(ABOUT_OK);
    about_screen();
    const std::string text = driver.value("text");
    EXPECT_EQ(text.rfind("Version:  2.5\r\n\r\nApplication development by:\r\n", 0), 0u) << text;
    // At least one credit line follows.
    const std::string credits = text.substr(std::string("Version:  2.5\r\n\r\nApplication development by:\r\n").size());
    EXPECT_FALSE(credits.empty());
    EXPECT_NE(credits.substr(0, 2), "\r\n");
    ASSERT_EQ(driver.openings().size(), 1u);
    EXPECT_EQ(driver.openings()[0].code, ABOUT_OK);

    // The title bar with the tips symbol, and the logo in the lower right.
    const kit::Image img = driver.image("about");
    EXPECT_EQ(img.at(2, 2), kit::TITLE_BLUE);
    const kit::Image tips = kit::picture_image(112);
    const kit::Image logo = kit::picture_image(150);
    ASSERT_FALSE(tips.empty());
    ASSERT_FALSE(logo.empty());
    int tips_same = 0;
    for (int y = 0; y < tips.height; ++y)
        for (int x = 0; x < tips.width; ++x) tips_same += img.at(220 + x, y) == tips.at(x, y);
    EXPECT_EQ(tips_same, tips.width * tips.height);
    // The lower right holds the logo and nothing else; the logo lies right of
    // the middle, below the text and above "OK".
    const kit::Rect ink = kit::fixture::ink_box(img, {120, 160, 240, 262});
    const kit::Rect logo_ink = kit::fixture::ink_box(logo, {0, 0, logo.width, logo.height});
    ASSERT_EQ(ink.width(), logo_ink.width());
    ASSERT_EQ(ink.height(), logo_ink.height());
    const kit::Point at{ink.left - logo_ink.left, ink.top - logo_ink.top};
    int same = 0;
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < logo.width; ++x) same += img.at(at.x + x, at.y + y) == logo.at(x, y);
    EXPECT_EQ(same, logo.width * logo.height);
    EXPECT_GE(at.x, 150);
    EXPECT_GE(at.y, 170);
}

TEST_F(AboutScreenTest, TipsSymbolOpensTheMainHelp) {
    // The "i" opens the same text as the main menu's "Help"; a tap in the
    // title bar beside it opens nothing.
    driver.on(ABOUT_DIALOG).tap(120, 10).tap(230, 10).press(ABOUT_OK);
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "text").press(TIPS_DONE);
    about_screen();
    EXPECT_EQ(driver.value("text"), tip_text(TIP_MAIN_HELP));
    ASSERT_EQ(driver.openings().size(), 2u);
    EXPECT_EQ(driver.openings()[1].dialog, TIPS_DIALOG);
}

}  // namespace
}  // namespace dnv
