// The reminder's controller in this process with its real window, driven
// as a person, and a notification server on a private session bus: an
// answer that cannot be logged, given by the window's button or by the
// notification, is said in a message box over the window and leaves the
// dose listed and the item as it was; once the log can be written the
// answer goes through and the reminder ends. On a real X server (Xvfb), a
// repeat ring brings the window up from under another program's window.
#include "remind/reminder_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/desktop.h"
#include "kit/message_box.h"
#include "kit/modal.h"
#include "platform/clock.h"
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
#include "testkit/x_display.h"
#include "x_windows.h"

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

// A click on the notification itself brings the window up on the dose the
// notification names, whichever the person had chosen in the list.
TEST_F(ReminderScreenTest, AClickOnTheNotificationShowsItsDose) {
    ItemRecord zinc = aspirin();
    zinc.name = "Zinc";
    zinc.next_due_time = tod(12, 0);
    ItemRecord early = aspirin();
    early.next_due_time = tod(11, 55);
    ASSERT_EQ(master_append(early), 1);
    ASSERT_EQ(master_append(zinc), 2);
    driver.on(ALARM_DIALOG)
        .pick(ALARM_LIST, 1)
        .wait_text(ALARM_NAME, "Zinc")
        .wait_for(
            [this] {
                server().invoke_action(server().notices().back().id, "default");
                return true;
            },
            "the notification clicked")
        .wait_text(ALARM_NAME, "Aspirin 81mg")
        .end(kit::END_CLOSED);
    reminder_show(first_tick(), "remind_screen_tests", nullptr);
    EXPECT_EQ(test::read_log_entries().size(), 0u) << "a click answers nothing";
}

// The tests of the window system, run by the one below in processes of
// their own on an X server of their own; skipped anywhere else.
class ReminderOnXTest : public ReminderScreenTest {
protected:
    static bool on_x() {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* display = std::getenv("DISPLAY");
        return platform && std::string(platform) == "xcb" && display && *display;
    }
    static void SetUpTestSuite() { start_suite(false); }
    static void TearDownTestSuite() { x_.reset(); }
    // The X connection, made (and, with `window_manager`, standing in for a
    // window manager) before this process's application object connects.
    static void start_suite(bool window_manager) {
        if (on_x()) {
            x_ = std::make_unique<test::XWindows>(std::getenv("DISPLAY"));
            if (window_manager && x_->connected()) x_->act_as_window_manager();
        }
        ReminderScreenTest::SetUpTestSuite();
    }
    void SetUp() override {
        if (!on_x()) GTEST_SKIP() << "runs on the X server of ReminderScreenTest.OnARealXServer*";
        ReminderScreenTest::SetUp();
        ASSERT_TRUE(x_ && x_->connected());
    }
    // How many times the dose rang, as the reminder's log says.
    size_t rings() const {
        size_t n = 0;
        const std::string log = remind_log();
        for (size_t at = log.find("ring records=1 "); at != std::string::npos; at = log.find("ring records=1 ", at + 1))
            ++n;
        return n;
    }
    // Where the alarm window stands: "on top" or "covered", "focused" or
    // "the cover focused", and ", urgent" when it asks for attention.
    std::string where(uint32_t alarm, uint32_t cover) {
        const uint32_t top = x_->top(), focus = x_->focus();
        return std::string(top == alarm ? "on top" : top == cover ? "covered" : "under another") + ", " +
               (focus == alarm ? "focused" : focus == cover ? "the cover focused" : "focus elsewhere") +
               (x_->urgent(alarm) ? ", urgent" : "");
    }

    // The dose rings at 12:00; the window shows, then another window is laid
    // over it and takes the focus (the window manager, if any, refusing
    // the alarm window's later requests for it); the clock reaches the
    // first repeat at 12:10 and the dose rings again. Waits (within the
    // driver's watchdog) until where() reads `expected`, then answers.
    struct Seen {
        std::string before;  // where() just before the repeat
        std::string after;   // where() last seen after it
        size_t rings_before = 0;
        int refused_before = 0;  // focus requests the window manager refused by then
    };
    Seen repeat_ring_under_a_cover(const std::vector<std::string>& expected) {
        EXPECT_EQ(master_append(aspirin()), 1);
        const AlarmTick first = first_tick();  // 12:00: it rings, and again at 12:10
        EXPECT_FALSE(first.ringing.empty());
        // A second before the repeat: the reminder checks every second
        // until the clock reaches it.
        set_fixed_now(MAR1 + tod(12, 9) + 59.0 / 86400.0);

        Seen seen;
        uint32_t alarm = 0, cover = 0;
        driver.on(ALARM_DIALOG)
            .wait_for([&] { return (alarm = x_->find("Dosanova Alarm")) != 0 && x_->top() == alarm; },
                      "the alarm window on the display")
            .wait_for(
                [&] {
                    if (!cover) {
                        x_->refuse_focus();
                        cover = x_->cover();
                    }
                    return x_->top() == cover && x_->focus() == cover;
                },
                "another window over it, with the focus")
            .wait_for(
                [&] {
                    seen.rings_before = rings();
                    seen.refused_before = x_->refused();
                    seen.before = where(alarm, cover);
                    set_fixed_now(MAR1 + tod(12, 10));
                    return true;
                },
                "the clock at the repeat")
            .wait_for([&] { return rings() > seen.rings_before; }, "the repeat ringing")
            .wait_for(
                [&] {
                    seen.after = where(alarm, cover);
                    return std::find(expected.begin(), expected.end(), seen.after) != expected.end();
                },
                "the alarm window: " + expected.front())
            .wait_for(
                [&] {
                    // The person clicks it: given the focus, it asks no more.
                    if (x_->focus() != alarm) x_->focus_on(alarm);
                    return !x_->urgent(alarm);
                },
                "no attention asked once the window has the focus")
            .press(ALARM_TAKEN);
        reminder_show(first, "remind_screen_tests", nullptr);
        EXPECT_EQ(rings(), 2u) << remind_log();
        EXPECT_EQ(test::read_log_entries().size(), 1u) << "answered once the window was up";
        return seen;
    }

    static inline std::unique_ptr<test::XWindows> x_;
};

// No window manager stands between: the repeat ring raises the window to
// the top of the stacking order and takes the focus, or, where the X server
// keeps the focus with the other window, asks for attention.
TEST_F(ReminderOnXTest, ARepeatRingBringsTheCoveredWindowToTheTop) {
    const Seen seen = repeat_ring_under_a_cover({"on top, focused", "on top, the cover focused, urgent"});
    EXPECT_EQ(seen.rings_before, 1u) << "only the first ring before the repeat";
    EXPECT_EQ(seen.before, "covered, the cover focused");
}

// A window manager that gave the new window the focus but refuses later
// requests for it (focus-stealing prevention): the repeat ring still
// raises the window and asks the window manager for the focus, and, refused,
// marks itself as wanting attention, which the window manager shows.
class ReminderUnderAWindowManagerTest : public ReminderOnXTest {
protected:
    static void SetUpTestSuite() { start_suite(true); }
};

TEST_F(ReminderUnderAWindowManagerTest, ARepeatRingRaisesTheWindowAndAsksForTheFocus) {
    const Seen seen = repeat_ring_under_a_cover({"on top, the cover focused, urgent"});
    EXPECT_EQ(seen.rings_before, 1u) << "only the first ring before the repeat";
    EXPECT_EQ(seen.before, "covered, the cover focused");
    EXPECT_EQ(seen.after, "on top, the cover focused, urgent");
    EXPECT_EQ(seen.refused_before, 0) << "nothing asked for the focus while covered";
    EXPECT_GT(x_->refused(), seen.refused_before) << "the repeat asked for the focus";
}

// The tests above, each suite in a process of its own on a real X server
// (Xvfb) of its own: Qt learns what a window manager supports once.
TEST_F(ReminderScreenTest, OnARealXServerTheWindowSystemTests) {
    for (const char* suite : {"ReminderOnXTest", "ReminderUnderAWindowManagerTest"}) {
        SCOPED_TRACE(suite);
        kit::PrivateXDisplay x;
        if (!x.running()) GTEST_SKIP() << x.error();
        const std::vector<std::string> command = kit::rerun_on_display(x, std::string(suite) + ".*", 120);
        const test::ProgramRun run =
            test::run_program(command[0], {command.begin() + 1, command.end()}, {}, 150000);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace dnv
