// The emergency information filled in without a pointer: the categories
// browsed with the arrows and opened with Enter, the text typed, "Private"
// ticked with Space, Escape saving the category and then closing; and the
// names a screen reader hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emergency/emergency_info.h"
#include "emergency/emergency_screen.h"
#include "kit/screen.h"
#include "support/screen_test.h"
#include "testkit/accessibility.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// Categories by their place in the list.
constexpr int SPECIAL_CAUTIONS = 3;
constexpr int ALLERGIES = 4;

class EmergencyKeysTest : public test::ScreenTest {};

TEST_F(EmergencyKeysTest, ACategoryIsFilledInAndSavedWithTheKeysAlone) {
    std::vector<std::string> said;
    kit::Script& s = driver.on(EMERGENCY_DIALOG);
    s.key("Tab").key("Tab").key(EMERGENCY_LIST, "Home");  // the tips symbol, then the list
    for (int i = 0; i < ALLERGIES; ++i) s.key(EMERGENCY_LIST, "Down");
    s.key(EMERGENCY_LIST, "Return")
        .type(EMERGENCY_TEXT, "Penicillin\nLatex")
        .key("Tab")
        .key(EMERGENCY_PRIVATE, "Space")
        .wait_for(
            [&] {
                for (const kit::AccessibleControl& c : kit::accessible_controls(*kit::top_screen()))
                    said.push_back(c.role + " " + c.name);
                return true;
            },
            "the controls read")
        .key("Escape")                       // saves the category
        .key(EMERGENCY_LIST, "Escape");      // closes the screen
    emergency_screen(false);
    EXPECT_EQ(driver.openings().back().code, EMERGENCY_CLOSE_SAVED);
    EmergencyCategory allergies;
    ASSERT_EQ(emergency_read(ALLERGIES, allergies), 1);
    EXPECT_EQ(allergies.text, "Penicillin\r\nLatex");
    EXPECT_EQ(allergies.private_flag, PRIVATE_YES);
    EmergencyCategory before;
    ASSERT_EQ(emergency_read(SPECIAL_CAUTIONS, before), 1);
    EXPECT_EQ(before.title, "") << "passing a category by does not open it";
    for (const std::string& e : {std::string("text ALLERGIES"), std::string("check box Private"),
                                 std::string("button Done"), std::string("button Tips"), std::string("button Keyboard")})
        EXPECT_NE(std::find(said.begin(), said.end(), e), said.end()) << e;
}

}  // namespace
}  // namespace dnv
