// The size of the window as a person changes it: "Larger Text" and
// "Smaller Text" in the main screen's "Options", and Ctrl+plus / Ctrl+minus
// over any screen opened from it. The window changes at once, and the
// settings keep the choice for the next start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/tips_screen.h"
#include "kit/app.h"
#include "kit/scale.h"
#include "platform/settings.h"
#include "shell/main_screen.h"
#include "support/screen_test.h"

namespace dnv {
namespace {

class TextSizeTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        const std::string ini = "peer_port = 0\n";
        test::write_bytes(path(SETTINGS_FILE), Bytes(ini.begin(), ini.end()));
        settings_reset();
    }
    void TearDown() override {
        kit::change_scale(1.0);
        test::ScreenTest::TearDown();
    }
    // The scale the settings file holds now.
    double remembered() const {
        Settings s;
        std::string error;
        EXPECT_EQ(settings_read(path(SETTINGS_FILE), s, error), 1) << error;
        return s.scale;
    }
};

TEST_F(TextSizeTest, MenuAndKeysChangeTheWindowOverAnyScreenAndAreRemembered) {
    std::vector<double> seen;  // the window's scale and the remembered one, by turns
    auto look = [&] {
        seen.push_back(kit::scale());
        seen.push_back(remembered());
        return true;
    };
    driver.on(MAIN_SCREEN_DIALOG)
        .menu(CMD_LARGER_TEXT)
        .menu(CMD_LARGER_TEXT)
        .grab("main")
        .wait_for(look, "two steps larger")
        .tap(119, 186)  // the medical symbol: the welcome tips, over it
        .menu(CMD_SMALLER_TEXT)
        .menu(CMD_SMALLER_TEXT)  // 1 is the smallest step
        .wait_for(look, "back to 1")
        .end(0);
    driver.on(TIPS_DIALOG)
        .key("Ctrl+-")
        .grab("tips")
        .wait_for(look, "a step smaller by key")
        .press(TIPS_DONE);
    MainScreen st;
    run_main_screen(st);

    EXPECT_EQ(seen, (std::vector<double>{1.5, 1.5, 1.25, 1.25, 1.0, 1.0}));
    EXPECT_EQ(driver.image("main").width, 360);
    EXPECT_EQ(driver.image("main").height, 480);
    EXPECT_EQ(driver.image("tips").width, 300);
    EXPECT_EQ(driver.image("tips").height, 400);
    EXPECT_DOUBLE_EQ(remembered(), 1.0);
    EXPECT_EQ(settings().peer_port, 0) << "the rest of the file as it was";
}

}  // namespace
}  // namespace dnv
