// The base of every test that runs screens: a fresh data folder and a fixed
// clock (DataDirTest, Sunday 1 March 2026, 12:00), the installation's
// settings read afresh from that folder, the input panel lowered, and a
// driver (testkit/driver.h) that scripts what the person does.
//
// Each test ends as a person's session would: the driver recorded no
// failure and every script queued was taken by a screen, the pointer is
// the arrow (every wait cursor was restored) and the input panel is down.
// A test that leaves the panel up on purpose says so in one line (and then
// the panel must end up):
//
//   leaves_input_panel_up("the screen closed with the keyboard raised");
//
//   class MyScreenTest : public test::ScreenTest {
//   protected:
//       void SetUp() override {
//           ScreenTest::SetUp();
//           ASSERT_EQ(ensure_pick_lists(), 1);
//       }
//   };
//
// The screens render off screen, also when a test binary is started by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/cursor.h"
#include "kit/input_panel.h"
#include "kit/message_box.h"
#include "platform/settings.h"
#include "support/test_support.h"
#include "testkit/driver.h"

namespace dnv::test {

// Set before any screen opens: QT_QPA_PLATFORM when the environment does not
// name a platform already (a test rerun on a real X server names its own).
inline const bool screen_tests_offscreen = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

class ScreenTest : public DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        settings_reset();  // read this test's folder (Dosanova.ini, sounds/)
        kit::lower_input_panel();
    }
    void TearDown() override {
        EXPECT_EQ(driver.failures(), std::vector<std::string>{});
        EXPECT_EQ(driver.unused_scripts(), std::vector<std::string>{});
        EXPECT_EQ(kit::current_cursor(), kit::CURSOR_ARROW) << "a wait cursor left behind";
        if (panel_stays_up_.empty()) {
            EXPECT_FALSE(kit::input_panel_up()) << "the input panel left up";
        } else {
            EXPECT_TRUE(kit::input_panel_up()) << "said to stay up (" << panel_stays_up_ << ") but down";
        }
        DataDirTest::TearDown();
        settings_reset();  // nothing of this test's folder reaches the next test
    }

    // The test leaves the input panel up on purpose; `why` (not empty) says
    // why. TearDown then expects it up instead of down.
    void leaves_input_panel_up(const std::string& why) { panel_stays_up_ = why.empty() ? "no reason given" : why; }

    // Failures a test expects, one a line: taken so that TearDown sees only
    // the others.
    std::string take_failures() {
        std::string all;
        for (const std::string& f : driver.take_failures()) all += f + "\n";
        return all;
    }

    // The dialog numbers of the screens opened so far, in order, from the
    // opening numbered `from` (0: the first).
    std::vector<int> dialogs(std::size_t from = 0) const {
        std::vector<int> out;
        const std::vector<kit::Opening>& all = driver.openings();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].dialog);
        return out;
    }
    // How many times a screen of `dialog` opened.
    int times_opened(int dialog) const {
        int n = 0;
        for (const kit::Opening& o : driver.openings()) n += o.dialog == dialog;
        return n;
    }
    // The message boxes that opened, in order, as "caption: text".
    std::vector<std::string> message_boxes() const {
        std::vector<std::string> out;
        for (const kit::Opening& o : driver.openings())
            if (o.dialog == kit::MESSAGE_BOX) out.push_back(o.caption + ": " + o.text);
        return out;
    }

    kit::Driver driver;

private:
    std::string panel_stays_up_;  // empty: the panel must end down
};

}  // namespace dnv::test
