// The log read without a pointer: Tab to the list, the arrows to an entry,
// Enter opening its details, Escape back out of both; and the log menu
// opened from its painted symbol by the keys.
#include <gtest/gtest.h>

#include <vector>

#include "kit/menus.h"
#include "log/log_details_screen.h"
#include "log/log_screen.h"
#include "log/log_screen_fixture.h"
#include "log/purge_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::log_entry;

using LogKeysTest = test::LogScreenTest;

TEST_F(LogKeysTest, AnEntryIsOpenedWithTheArrowsAndEnterAndLeftWithEscape) {
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN)});
    // The menu symbol and the tips symbol come first, on the title's line.
    driver.on(LOG_DIALOG)
        .key("Tab")
        .key("Tab")
        .key("Tab")
        .key(LOG_LIST, "Home")
        .key(LOG_LIST, "Return")
        .key(LOG_LIST, "Escape");
    driver.on(LOG_DETAILS_DIALOG).read(LOG_DETAILS_NAME, "name").key("Escape");
    EXPECT_EQ(open_log_screen(), LOG_DONE);
    EXPECT_EQ(dialogs(), (std::vector<int>{LOG_DIALOG, LOG_DETAILS_DIALOG}));
    EXPECT_EQ(driver.value("name"), "Aspirin 81mg");
}

TEST_F(LogKeysTest, TheLogMenuOpensFromItsSymbolWithItsFirstEntryFocused) {
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN)});
    driver.on(LOG_DIALOG).key("Tab").key(LOG_MENU_AREA, "Return").key("Escape");
    driver.on(kit::POPUP_MENU).key("Return");
    driver.on(PURGE_DIALOG).key("Escape");
    EXPECT_EQ(open_log_screen(), LOG_DONE);
    EXPECT_EQ(dialogs(), (std::vector<int>{LOG_DIALOG, kit::POPUP_MENU, PURGE_DIALOG}));
}

}  // namespace
}  // namespace dnv
