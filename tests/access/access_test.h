// The base of the tests that meet the program as a person with a screen
// reader and a keyboard does (support/atspi_session.h): each test gets a
// fresh data folder and a session of its own (X display, window manager,
// buses, AT-SPI client), which it starts the program in. A machine without
// the tools skips the test and says which package is missing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "support/atspi_session.h"
#include "support/test_support.h"

namespace dnv::test {

// The kit's keyboard and screen-reader support: every control reachable
// by Tab in reading order, Enter, Escape, F10 and the arrows, and the
// painted areas (the main screen's picture buttons, the mute, the tips
// symbol, the boxes and toggles the screens paint) as accessible objects.
// Until it is in, the tests that need it skip, naming what they wait for;
// set to true once it is, and they run.
constexpr bool KIT_KEYBOARD_SUPPORT = false;

#define SKIP_WITHOUT_KIT_KEYBOARD(what)                                                                  \
    do {                                                                                                 \
        if (!::dnv::test::KIT_KEYBOARD_SUPPORT)                                                          \
            GTEST_SKIP() << "needs the kit's keyboard and screen-reader support: " << (what);            \
    } while (0)

inline std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

inline bool contains(const std::string& text, const std::string& part) {
    return lower(text).find(lower(part)) != std::string::npos;
}

class AccessTest : public DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        session_ = std::make_unique<AtspiSession>();
        if (!session_->running()) GTEST_SKIP() << session_->error();
    }
    void TearDown() override {
        session_.reset();  // the program ends before its data folder goes
        DataDirTest::TearDown();
    }

    AtspiSession& s() { return *session_; }

    // Starts the program on this test's data folder (with `args` besides),
    // its window focused and listed by AT-SPI.
    void start(const std::vector<std::string>& args = {}) {
        ASSERT_TRUE(s().start_program(dir(), args)) << s().error();
    }

    // The one shown object of this role and name, waited for; a failure
    // lists what shows instead.
    AccessibleNode shown(const std::string& role, const std::string& name) {
        if (!s().wait_shown(role, name)) {
            ADD_FAILURE() << "no " << role << " '" << name << "' shows; the program shows:\n" << s().describe();
            return {};
        }
        return s().find(role, name).front();
    }

    // Presses the shown object of this role and name through its AT-SPI
    // action, as a screen reader's user does.
    void press(const std::string& role, const std::string& name, const std::string& action = "Press") {
        const AccessibleNode node = shown(role, name);
        if (node.path.empty()) return;
        EXPECT_TRUE(s().act(node, action)) << node.said();
    }

private:
    std::unique_ptr<AtspiSession> session_;
};

}  // namespace dnv::test
