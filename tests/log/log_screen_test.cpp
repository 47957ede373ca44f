// The "Drug Log" screen driven as a person: the entries newest first with
// the overall rate, 8-bit names shown as they read, a tapped row opening
// its details with "Done" out of the way, the tips and the menu symbol.
#include "log/log_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/kit_fixture.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "log/log_details_screen.h"
#include "log/log_screen_fixture.h"
#include "log/purge_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::clock_time;
using test::log_entry;
using test::TODAY;

constexpr kit::Point TIPS_TAP{230, 10};
constexpr kit::Point MENU_TAP{10, 10};
// Inside the list, below its rows: the list takes the focus, no row is chosen.
constexpr kit::Point LIST_BELOW_ROWS{120, 240};
// Where "Done" sits (full screen: client = device pixels).
constexpr kit::Rect DONE_BUTTON = kit::du(53, 152, 33, 12);

using LogListTest = test::LogScreenTest;

// The smallest rectangle holding every pixel that differs between a and b.
kit::Rect changed_area(const kit::Image& a, const kit::Image& b) {
    kit::Rect r{a.width, a.height, 0, 0};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
        }
    return r;
}

TEST_F(LogListTest, EntriesShowNewestFirstWithTheOverallRate) {
    LogEntry corrected = log_entry("Caf\xe9 \xbd tab \x80"
                                   "5",
                                   LOG_CORRECTED);
    corrected.taken_time = clock_time(9, 15);
    LogEntry walk = log_entry("Walk 20 min", LOG_DECLINED);
    walk.kind = LOG_TODO;
    walk.dose_time = static_cast<float>(clock_time(18, 30));
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN, TODAY - 1), log_entry("Aspirin 81mg", LOG_MISSED), corrected,
               walk});

    // The rows are chosen one after the other with the arrow key and read.
    kit::Script& log = driver.on(LOG_DIALOG);
    log.read(LOG_RATE, "rate").tap(LIST_BELOW_ROWS.x, LIST_BELOW_ROWS.y);
    for (int row = 0; row < 4; ++row) log.key(LOG_LIST, "Down").read(LOG_LIST, "row " + std::to_string(row));
    log.press(LOG_DONE);
    EXPECT_EQ(open_log_screen(), LOG_DONE);

    EXPECT_EQ(driver.value("rate"), "50%") << "Y and C count as done, M and N do not";
    EXPECT_EQ(driver.value("row 0"), "03/01  6:30P  Walk 20 min");
    EXPECT_EQ(driver.value("row 1"), "03/01  9:15A  Caf\u00e9 \u00bd tab \u20ac5");
    EXPECT_EQ(driver.value("row 2"), "03/01  8:00A  Aspirin 81mg") << "a missed dose shows its due time";
    EXPECT_EQ(driver.value("row 3"), "02/28  7:40A  Aspirin 81mg") << "a taken dose shows its taken time";
    EXPECT_EQ(dialogs(), (std::vector<int>{LOG_DIALOG})) << "choosing by keys opens nothing";
}

TEST_F(LogListTest, AMissingOrEmptyLogShowsNoRowsAndNoRate) {
    for (bool file : {false, true}) {
        if (file) write_log({});
        // A tap where the first row would be opens nothing.
        driver.on(LOG_DIALOG).read(LOG_RATE, "rate").tap(60, 48).press(LOG_DONE);
        EXPECT_EQ(open_log_screen(), LOG_DONE);
        EXPECT_EQ(driver.value("rate"), "") << (file ? "empty log" : "no log");
    }
    EXPECT_EQ(dialogs(), (std::vector<int>{LOG_DIALOG, LOG_DIALOG}));
}

TEST_F(LogListTest, ATappedRowOpensItsEntryWithDoneHiddenMeanwhile) {
    // (That "Done" is hidden shows where the details rise above an input
    // panel and leave the log's bottom in sight: the log details' tests
    // with a panel.)
    write_log({log_entry("Oldest", LOG_TAKEN), log_entry("Middle", LOG_MISSED), log_entry("Newest", LOG_TAKEN)});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 1).grab("back").press(LOG_DONE);
    driver.on(LOG_DETAILS_DIALOG).read(LOG_DETAILS_NAME, "name").press(LOG_DETAILS_DONE);
    EXPECT_EQ(open_log_screen(), LOG_DONE);
    EXPECT_EQ(driver.value("name"), "Middle") << "row 1 is the second newest entry, record 2";
    EXPECT_FALSE(kit::fixture::ink_box(driver.image("back"), DONE_BUTTON).empty()) << "\"Done\" shown again";
}

TEST_F(LogListTest, TheListsRightBorderIsOnTheDevice) {
    // 138 dialog units are 241.5 pixels: the list is as wide as the device,
    // and its border is drawn down both sides, the right one in the last
    // column.
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN)});
    driver.on(LOG_DIALOG).locate(LOG_LIST, "list").grab("shown").press(LOG_DONE);
    EXPECT_EQ(open_log_screen(), LOG_DONE);
    const kit::Rect list = driver.rect("list");
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.right, kit::DEVICE_WIDTH);
    const kit::Image img = driver.image("shown");
    int left_drawn = 0;
    int right_drawn = 0;
    for (int y = list.top + 2; y < list.bottom - 2; ++y) {
        left_drawn += img.at(0, y) == kit::BLACK;
        right_drawn += img.at(kit::DEVICE_WIDTH - 1, y) == kit::BLACK;
    }
    EXPECT_EQ(left_drawn, list.height() - 4);
    EXPECT_EQ(right_drawn, list.height() - 4);
}

TEST_F(LogListTest, TheTipsAndTheMenuSymbolAnswerTapsWithinTheirBounds) {
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN)});
    driver.on(LOG_DIALOG).tap(TIPS_TAP.x, TIPS_TAP.y).press(LOG_DONE);
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tip").press(TIPS_DONE);
    open_log_screen();
    EXPECT_EQ(driver.value("tip"), tip_text(TIP_LOG_LIST));

    struct Case {
        kit::Point tap;
        bool opens;
    };
    const Case cases[] = {{{3, 3}, true},   {{17, 17}, true},  {{MENU_TAP.x, MENU_TAP.y}, true},
                          {{2, 10}, false}, {{18, 10}, false}, {{10, 18}, false}};
    for (const Case& c : cases) {
        const int before = times_opened(kit::POPUP_MENU);
        driver.on(LOG_DIALOG).tap(c.tap.x, c.tap.y).press(LOG_DONE);
        if (c.opens) driver.on(kit::POPUP_MENU).tap(200, 300);  // outside: closes it
        open_log_screen();
        EXPECT_EQ(times_opened(kit::POPUP_MENU) - before, c.opens ? 1 : 0) << c.tap.x << "," << c.tap.y;
    }

    // The menu shows with its top-left corner at 3,48.
    driver.on(LOG_DIALOG).grab("closed").tap(MENU_TAP.x, MENU_TAP.y).press(LOG_DONE);
    driver.on(kit::POPUP_MENU).grab("open").tap(200, 300);
    open_log_screen();
    const kit::Rect menu = changed_area(driver.image("closed"), driver.image("open"));
    EXPECT_EQ(menu.left, 3);
    EXPECT_EQ(menu.top, 48);
}

}  // namespace
}  // namespace dnv
