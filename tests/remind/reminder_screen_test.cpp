// The reminder's controller in this process with its real window, driven
// as a person, and a notification server on a private session bus: an
// answer that cannot be logged, given by the window's button or by the
// notification, is said in a message box over the window and leaves the
// dose listed and the item as it was; once the log can be written the
// answer goes through and the reminder ends.
#include "remind/reminder_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/desktop.h"
#include "kit/message_box.h"
#include "kit/modal.h"
#include "log/log_entry.h"
#include "log/log_file.h"
#include "log/log_fixture.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "remind/alarm_screen.h"
#include "remind/alarm_state.h"
#include "schedule/master_file.h"
#include "schedule/schedule_fixtures.h"
#include "support/remind_session.h"
#include "support/test_support.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::tod;

const int MAR1 = 46082;  // 2026-03-01; the fixture's clock reads noon of it

class ReminderScreenTest : public test::RemindSessionTest {
protected:
    void SetUp() override {
        test::RemindSessionTest::SetUp();
        if (IsSkipped()) return;
        Preferences p;
        p.mute_until = MUTE_ON;  // the rings play nothing while the test runs
        ASSERT_EQ(prefs_save(p), 1);
    }
    static ItemRecord aspirin() {
        ItemRecord it = test::fixed_item({REPEAT_DAILY, 1, 0, 0, MAR1 - 30}, {tod(12, 0)});
        it.name = "Aspirin 81mg";
        it.next_due_day = MAR1;
        it.next_due_time = tod(12, 0);
        it.pill_count = 30.0f;
        return it;
    }
    // What rings now, as the reminder's first tick finds it.
    static AlarmTick first_tick() {
        AlarmTick t;
        EXPECT_EQ(alarm_tick(t), 1);
        return t;
    }
};

TEST_F(ReminderScreenTest, AnAnswerThatCannotBeLoggedIsSaidAndTheDoseStaysListed) {
    struct Case {
        const char* what;
        bool from_notice;       // "Taken" of the notification, else the window's button
        size_t notices_sent;    // by the reminder while it ran
    };
    const Case cases[] = {
        {"the window's Taken", false, 1},
        // The desktop took the answered notification away: the dose that
        // still rings gets a new one.
        {"the notification's Taken", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        ASSERT_EQ(master_append(aspirin()), 1);
        const Bytes items = test::read_bytes(path(MASTER_FILE));
        ASSERT_TRUE(std::filesystem::create_directory(path(LOG_FILE)));  // the log cannot be written
        const size_t seen = server().notices().size();
        const size_t openings = driver.openings().size();

        if (c.from_notice) {
            driver.on(ALARM_DIALOG).wait_closed(kit::MESSAGE_BOX).read(ALARM_LIST, "rows").end(kit::END_CLOSED);
            kit::call_later(0, [this] { server().invoke_action(server().notices().back().id, "taken"); });
        } else {
            driver.on(ALARM_DIALOG)
                .press(ALARM_TAKEN)
                .wait_closed(kit::MESSAGE_BOX)
                .read(ALARM_LIST, "rows")
                .end(kit::END_CLOSED);
        }
        driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
        reminder_show(first_tick(), "remind_screen_tests", nullptr);
        std::filesystem::remove(path(LOG_FILE));

        ASSERT_GT(driver.openings().size(), openings);
        EXPECT_EQ(message_boxes().back(),
                  "Alarm: The dose could not be written to the log. It is still due; please try again.");
        EXPECT_EQ(driver.value("rows"), "12:00 PM  Aspirin 81mg") << "still listed";
        EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), items) << "the item unchanged";
        EXPECT_TRUE(logged("answer failed records=1 answer=taken")) << remind_log();
        EXPECT_TRUE(logged("unanswered records=1 again at")) << "closed, it rings on later\n" << remind_log();
        EXPECT_EQ(server().notices().size() - seen, c.notices_sent);
        EXPECT_TRUE(server().open_ids().empty()) << "the reminder took its notification away as it ended";
    }

    // The log can be written again: the same answer goes through.
    driver.on(ALARM_DIALOG).press(ALARM_TAKEN);
    reminder_show(first_tick(), "remind_screen_tests", nullptr);
    const std::vector<LogEntry> entries = test::read_log_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgY");
    ItemRecord after;
    ASSERT_EQ(master_read(1, after), 1);
    EXPECT_EQ(after.next_due_day, MAR1 + 1);
    EXPECT_EQ(after.pill_count, 29.0f);
}

}  // namespace
}  // namespace dnv
