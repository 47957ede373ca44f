// The purge driven as a person from the log screen's menu: old entries
// removed with the ten-day boundary kept, the whole log removed, "Cancel",
// and "No entries found" for a log with nothing in it.
#include "log/purge_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/geometry.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "log/log_screen.h"
#include "log/log_screen_fixture.h"
#include "platform/file_io.h"
#include "log/log_file.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::log_entry;
using test::TODAY;

// A point on the log screen where a tap opens its popup menu; the popup's own script then chooses
// "Purge...".
constexpr kit::Point MENU_TAP{10, 10};

class PurgeTest : public test::LogScreenTest {
protected:
    // A script for the log screen that opens "Purge..." from its menu.
    kit::Script& purge_from_menu(kit::Script& log) {
        // The popup's answer is registered before the tap that opens it, so the menu finds its
        // script waiting when it appears. The log script is returned so that later steps run after
        // the purge.
        driver.on(kit::POPUP_MENU).press(CMD_PURGE_LOG);
        return log.tap(MENU_TAP.x, MENU_TAP.y);
    }
    // Collects each entry's dose day, in file order, using 1-based entry numbers from 1 through
    // log_entry_count(). An empty log gives an empty vector.
    std::vector<int> logged_days() {
        std::vector<int> days;
        for (int n = 1; n <= log_entry_count(); ++n) days.push_back(logged(n).dose_day);
        return days;
    }
};

// Entries 12, 11 and 10 days old plus today's. Only the two older than ten days go. The rate goes
// from 3 taken of 4 (75%) to 1 taken of 2 (50%): the missed dose ten days ago and today's taken
// dose remain.
TEST_F(PurgeTest, OldEntriesGoTheEntryOfTenDaysAgoStaysAndTheListIsRefilled) {
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN, TODAY - 12), log_entry("Aspirin 81mg", LOG_TAKEN, TODAY - 11),
               log_entry("Aspirin 81mg", LOG_MISSED, TODAY - 10), log_entry("Aspirin 81mg", LOG_TAKEN, TODAY)});
    kit::Script& log = driver.on(LOG_DIALOG).read(LOG_RATE, "before");
    purge_from_menu(log).read(LOG_RATE, "after").press(LOG_DONE);
    // The purge dialog's script is registered after the log screen's but before the screen opens.
    // The dialogs then open as the log screen, the popup, and then the purge dialog.
    driver.on(PURGE_DIALOG).read(PURGE_LABEL, "question").press(PURGE_OLD);
    EXPECT_EQ(open_log_screen(), LOG_DONE);

    EXPECT_EQ(logged_days(), (std::vector<int>{TODAY - 10, TODAY}));
    EXPECT_EQ(driver.value("question"), "Remove log entries?");
    EXPECT_EQ(driver.value("before"), "75%");
    EXPECT_EQ(driver.value("after"), "50%");
    // The purge dialog is the third opening, so it sits at index 2.
    EXPECT_EQ(dialogs(), (std::vector<int>{LOG_DIALOG, kit::POPUP_MENU, PURGE_DIALOG}));
    const kit::Opening& purge = driver.openings()[2];
    EXPECT_EQ(purge.code, PURGE_OLD);
    // The purge dialog is placed 101 dialog units from the top, at the left edge.
    EXPECT_EQ(purge.rect.top, kit::du(101));
    EXPECT_EQ(purge.rect.left, 0);
}

TEST_F(PurgeTest, AllEmptiesTheListAndALaterPurgeFindsNoEntries) {
    // One entry from yesterday and one without a day argument.
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN, TODAY - 1), log_entry("Aspirin 81mg", LOG_TAKEN)});
    kit::Script& log = driver.on(LOG_DIALOG);
    // After "All", the rate reads empty. A tap where the first row used to be opens nothing,
    // because no log screen script would answer it.
    purge_from_menu(log).read(LOG_RATE, "rate").tap(60, 48);  // where the first row was: nothing opens
    driver.on(PURGE_DIALOG).press(PURGE_ALL);
    // A second "Purge..." on the emptied log shows the "No entries found" message instead of the
    // purge dialog, which is why no second PURGE_DIALOG script is registered.
    purge_from_menu(log).press(LOG_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open_log_screen(), LOG_DONE);

    // "All" removes the log file itself rather than leaving an empty one.
    EXPECT_FALSE(file_exists(path(LOG_FILE)));
    EXPECT_EQ(driver.value("rate"), "");
    EXPECT_EQ(dialogs(), (std::vector<int>{LOG_DIALOG, kit::POPUP_MENU, PURGE_DIALOG, kit::POPUP_MENU,
                                           kit::MESSAGE_BOX}));
    const kit::Opening& message = driver.openings().back();
    EXPECT_EQ(message.text, "No entries found");
    EXPECT_EQ(message.caption, "Dosanova");
}

TEST_F(PurgeTest, CancelRemovesNothing) {
    // Both entries are taken, so the rate is 100%. The file's bytes are kept so they can be
    // compared after "Cancel".
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN, TODAY - 30), log_entry("Aspirin 81mg", LOG_TAKEN)});
    const Bytes before = test::read_bytes(path(LOG_FILE));
    kit::Script& log = driver.on(LOG_DIALOG);
    purge_from_menu(log).read(LOG_RATE, "rate").press(LOG_DONE);
    driver.on(PURGE_DIALOG).press(PURGE_CANCEL);
    open_log_screen();
    EXPECT_EQ(test::read_bytes(path(LOG_FILE)), before);
    EXPECT_EQ(driver.value("rate"), "100%");
}

TEST_F(PurgeTest, AMissingOrEmptyLogHasNoEntriesToPurge) {
    // The first pass runs with no log file and the second with an empty one. Each pass registers
    // its own message-box answer, since each pass opens one message box.
    for (bool file : {false, true}) {
        if (file) write_log({});
        driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
        EXPECT_EQ(purge_log_command(), 0) << (file ? "empty log" : "no log");
        EXPECT_EQ(driver.openings().back().text, "No entries found");
    }
    // Two message boxes and nothing else: neither a missing log nor an empty one reaches the purge
    // dialog.
    EXPECT_EQ(dialogs(), (std::vector<int>{kit::MESSAGE_BOX, kit::MESSAGE_BOX})) << "no purge screen";
}

}  // namespace
}  // namespace dnv
