// The scale of the device window: the step that suits a screen, the steps
// up and down, and the change of scale while screens are open (Ctrl+plus,
// Ctrl+minus), with text and pictures drawn afresh for the new density.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QWindow>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "kit/app.h"
#include "kit/qt_internal.h"
#include "kit/scale.h"
#include "kit_fixture.h"
#include "testkit/demo_screen.h"
#include "testkit/driver.h"

namespace dnv::kit {
namespace {

TEST(ScaleSteps, TheLargestStepWithinTwoThirdsOfTheHeightAndTheWidth) {
    struct Case {
        Size available;  // at scale 1
        double expected;
        const char* why;
    };
    const Case cases[] = {
        {{240, 320}, 1.0, "a screen the window's own size: nothing smaller than 1"},
        {{0, 0}, 1.0, "no screen measured"},
        {{800, 480}, 1.0, "320 is exactly two thirds of 480"},
        {{1024, 600}, 1.25, "400 of 600"},
        {{1366, 728}, 1.5, "a laptop's 768 less its panel: 480 of 728"},
        {{1920, 1040}, 2.0, "1080 less a panel: 640 of 1040 (2.5 would be 800)"},
        {{1920, 1080}, 2.0, "the whole of 1080: 2.25 is no step"},
        {{2560, 1400}, 2.5, "800 of 1400"},
        {{2560, 1440}, 3.0, "960 is exactly two thirds of 1440"},
        {{3840, 2160}, 4.0, "1280 of 2160; no step above 4"},
        {{7680, 4320}, 4.0, "the largest step"},
        {{300, 2000}, 1.25, "a narrow screen: the width holds it to 300"},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fitting_scale(c.available), c.expected)
            << c.available.width << " x " << c.available.height << ": " << c.why;
}

TEST(ScaleSteps, NextStepUpAndDownAlsoFromBetweenSteps) {
    struct Case {
        double factor;
        bool up;
        double expected;
    };
    const Case cases[] = {
        {1.0, true, 1.25},  {1.25, true, 1.5}, {2.0, true, 2.5}, {3.0, true, 4.0},
        {4.0, true, 4.0},   // the last step stays
        {1.0, false, 1.0},  // the first too
        {2.0, false, 1.5},  {1.25, false, 1.0},
        {1.8, true, 2.0},   {1.8, false, 1.5},  // --scale 1.8 lies between steps
        {0.5, true, 1.0},   {8.0, false, 4.0},  // --scale outside the steps comes back to them
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(next_scale_step(c.factor, c.up), c.expected) << c.factor << (c.up ? " up" : " down");
}

// Aligned 2 x 2 blocks of `img` whose four pixels are not all alike: none
// in a picture drawn at half the density and enlarged.
int detailed_blocks(const Image& img) {
    int n = 0;
    for (int y = 0; y + 1 < img.height; y += 2)
        for (int x = 0; x + 1 < img.width; x += 2) {
            const Color c = img.at(x, y);
            n += !(img.at(x + 1, y) == c && img.at(x, y + 1) == c && img.at(x + 1, y + 1) == c);
        }
    return n;
}

class LiveScaleTest : public fixture::DriverTest {
protected:
    void TearDown() override {
        watch_scale_keys({});
        change_scale(1.0);
        fixture::DriverTest::TearDown();
    }

    // The window's size as the window system has it, at scale 1: its
    // logical size, which Qt takes from its size in device pixels.
    static Size window_size() {
        const QWindow* w = device_window()->windowHandle();
        return w ? Size{w->width(), w->height()} : Size{};
    }
    static double window_ratio() {
        const QWindow* w = device_window()->windowHandle();
        return w ? w->devicePixelRatio() : 0.0;
    }
    // The pixel density the keyboard picture (a picture control) was drawn for.
    static double picture_ratio() {
        for (const QLabel* l : device_window()->findChildren<QLabel*>())
            if (l->property(PICTURE_PROPERTY).toInt() == 115) return l->pixmap().devicePixelRatio();
        return 0.0;
    }
};

TEST_F(LiveScaleTest, CtrlPlusAndMinusResizeTheShownWindowAndAreReported) {
    std::vector<double> chosen;
    watch_scale_keys([&](double f) { chosen.push_back(f); });
    struct Seen {
        Size window;
        double ratio = 0;
        double picture = 0;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        seen.push_back({window_size(), window_ratio(), picture_ratio()});
        return true;
    };
    // The keys reach whatever has the focus, an edit box included.
    driver.on(demo::DIALOG)
        .grab("1")
        .wait_for(look, "scale 1")
        .key("Ctrl+=")
        .wait_for(look, "scale 1.25")
        .press(demo::NAME_BOX)
        .key(demo::NAME_BOX, "Ctrl++")
        .read(demo::NAME_BOX, "typed")
        .grab("1.5")
        .wait_for(look, "scale 1.5")
        .key("Ctrl++")
        .key("Ctrl+=")
        .grab("2.5")
        .wait_for(look, "scale 2.5")
        .key("Ctrl+=")  // 3 would be 960 high, taller than the offscreen screen's 800
        .wait_for(look, "still 2.5")
        .key("Ctrl+-")
        .grab("2")
        .wait_for(look, "scale 2")
        .press(demo::DONE);
    demo::State st;
    ASSERT_EQ(demo::open_demo(st), demo::DONE);
    EXPECT_EQ(driver.value("typed"), "Aspirin") << "the keys typed nothing into the focused box";

    EXPECT_EQ(chosen, (std::vector<double>{1.25, 1.5, 2.0, 2.5, 2.0}));
    EXPECT_DOUBLE_EQ(scale(), 2.0);
    const double ratios[] = {1.0, 1.25, 1.5, 2.5, 2.5, 2.0};
    ASSERT_EQ(seen.size(), std::size(ratios));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].window, (Size{DEVICE_WIDTH, DEVICE_HEIGHT})) << "step " << i;
        EXPECT_DOUBLE_EQ(seen[i].ratio, ratios[i]) << "step " << i;
        EXPECT_DOUBLE_EQ(seen[i].picture, ratios[i]) << "the picture drawn for the density, step " << i;
    }
    for (const auto& [label, width, height] : {std::tuple{"1", 240, 320}, std::tuple{"1.5", 360, 480},
                                               std::tuple{"2.5", 600, 800}, std::tuple{"2", 480, 640}}) {
        EXPECT_EQ(driver.image(label).width, width) << label;
        EXPECT_EQ(driver.image(label).height, height) << label;
    }
    // Drawn at the device's density, not enlarged: text and lines show
    // detail finer than a pixel at scale 1.
    EXPECT_GT(detailed_blocks(driver.image("2")), 500);
}

TEST_F(LiveScaleTest, WithoutAWatcherTheKeysAreTheScreensAndTheScaleStays) {
    driver.on(demo::DIALOG).press(demo::NAME_BOX).key(demo::NAME_BOX, "Ctrl+=").press(demo::DONE);
    demo::State st;
    ASSERT_EQ(demo::open_demo(st), demo::DONE);
    EXPECT_DOUBLE_EQ(scale(), 1.0);
}

TEST_F(LiveScaleTest, AWindowMadeAfterAChangeOpensAtTheNewScale) {
    EXPECT_FALSE(change_scale(9.0));
    EXPECT_TRUE(change_scale(1.5));
    driver.on(demo::DIALOG).grab("opened").press(demo::DONE);
    demo::State st;
    ASSERT_EQ(demo::open_demo(st), demo::DONE);
    EXPECT_EQ(driver.image("opened").width, 360);
    EXPECT_EQ(driver.image("opened").height, 480);
    EXPECT_EQ(window_size(), (Size{DEVICE_WIDTH, DEVICE_HEIGHT}));
}

}  // namespace
}  // namespace dnv::kit
