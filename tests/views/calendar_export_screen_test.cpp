// "Export to Calendar..." from the main menu: nothing to export said as
// such, the file written where the save dialog says and read back by the
// iCalendar library a calendar program would use, and opened in the
// desktop's calendar only when asked.
#include "views/calendar_export_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/message_box.h"
#include "platform/clock.h"
#include "schedule/ical_export.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "shell/main_screen.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "testkit/file_dialog_hand.h"

namespace dnv {
namespace {

constexpr int TODAY = 46082;  // 2026-03-01, the screen tests' day

class CalendarExportScreenTest : public test::ScreenTest {
protected:
    void export_from_menu(kit::FileDialogHand& hand) {
        driver.on(MAIN_SCREEN_DIALOG)
            .menu(CMD_EXPORT_CALENDAR)
            .wait_for([&] { return hand.done(); }, "the save dialog answered and closed")
            .key("Ctrl+Q");
        MainScreen st;
        run_main_screen(st);
        EXPECT_EQ(hand.failures(), std::vector<std::string>{});
    }
    const kit::Opening* last_message() const {
        const kit::Opening* found = nullptr;
        for (const kit::Opening& o : driver.openings())
            if (o.dialog == kit::MESSAGE_BOX) found = &o;
        return found;
    }
};

TEST_F(CalendarExportScreenTest, NothingScheduledIsSaidAndNoDialogOpens) {
    ItemRecord as_needed;
    as_needed.name = "Ibuprofen";
    as_needed.as_needed = 1;
    as_needed.frequency = FREQ_AS_NEEDED;
    ASSERT_GT(master_append(as_needed), 0);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    kit::FileDialogHand hand({});
    export_from_menu(hand);
    ASSERT_NE(last_message(), nullptr);
    EXPECT_EQ(last_message()->text, "There is nothing scheduled to put in a calendar.");
    EXPECT_TRUE(hand.seen().empty());
}

// The file the dialog names holds the schedule: the library calendars use
// reads it and finds the doses at their times; "Cancel" on "Open it now?"
// opens nothing.
TEST_F(CalendarExportScreenTest, TheScheduleIsSavedWhereTheDialogSays) {
    ItemRecord aspirin;
    aspirin.name = "Aspirin 81mg";
    aspirin.start_day = TODAY;
    aspirin.repeat_type = REPEAT_DAILY;
    aspirin.frequency = 2;
    aspirin.dose_times[0] = 8.0 / 24;
    aspirin.dose_times[1] = 20.0 / 24;
    ASSERT_GT(master_append(aspirin), 0);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_CANCEL);
    kit::FileDialogHand hand({{dir() + "/my-doses", ""}});
    export_from_menu(hand);
    ASSERT_EQ(hand.seen().size(), 1u);
    EXPECT_EQ(hand.seen()[0].title, "Export to Calendar");
    EXPECT_EQ(hand.seen()[0].name, ICAL_EXPORT_FILE);
    const std::string file = dir() + "/my-doses.ics";
    ASSERT_NE(last_message(), nullptr);
    EXPECT_EQ(last_message()->text, "Calendar file saved as\n" + file + "\n\nOpen it now?");
    std::string text;
    ASSERT_EQ(ical_export_text(text, now_variant()), 1);
    const Bytes written = test::read_bytes(file);
    EXPECT_EQ(std::string(written.begin(), written.end()), text);

    const auto read = test::run_program(
        "/usr/bin/python3",
        {"-c",
         "import sys, datetime, icalendar, recurring_ical_events\n"
         "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
         "for e in sorted(recurring_ical_events.of(cal).between(datetime.datetime(2026, 3, 2), "
         "datetime.datetime(2026, 3, 3)), key=lambda e: e['DTSTART'].dt):\n"
         "    print(e['DTSTART'].dt.strftime('%Y-%m-%d %H:%M'), e['SUMMARY'])",
         file});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "2026-03-02 08:00 Aspirin 81mg\n2026-03-02 20:00 Aspirin 81mg\n");
}

}  // namespace
}  // namespace dnv
