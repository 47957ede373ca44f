// dosanova-remind run as the timed start runs it, answered from the desktop
// notification: a private session bus with a recording notification server
// stands in for the desktop, the off-screen platform (or a private Xvfb
// server) for the display. Each start fixes the clock; a start killed and
// started again later stands for a reboot, a later clock for time spent
// suspended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "log/log_entry.h"
#include "log/log_file.h"
#include "log/log_fixture.h"
#include "platform/timed_start.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/remind_session.h"
#include "support/test_support.h"
#include "testkit/notice_server.h"
#include "testkit/x_display.h"
#include "x_windows.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::tod;

const int MAR1 = 46082;  // 2026-03-01

ItemRecord daily(const std::string& name, double time) {
    ItemRecord it = test::fixed_item({REPEAT_DAILY, 1, 0, 0, MAR1 - 30}, {time});
    it.name = name;
    it.next_due_day = MAR1;
    it.next_due_time = time;
    it.pill_count = 30.0f;
    return it;
}

class RemindProgramTest : public test::RemindProgramTest {
protected:
    static ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
    static std::vector<LogEntry> log() { return test::read_log_entries(); }
    // What the desktop was sent.
    std::vector<kit::ReceivedNotice> notices() { return server().notices(); }
};

TEST_F(RemindProgramTest, TheNotificationsAnswersSettleEachDoseAndTheProgramEnds) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(11, 50))), 0);
    EXPECT_GT(master_append(daily("Zinc", tod(12, 0))), 0);

    start();
    ASSERT_TRUE(test::wait_until([&] { return !notices().empty(); }));
    const kit::ReceivedNotice first = notices().back();
    EXPECT_NE(first.summary.find("Aspirin 81mg"), std::string::npos) << first.summary;
    EXPECT_NE(first.body.find("Also due: Zinc"), std::string::npos) << first.body;
    EXPECT_EQ(first.actions, (std::vector<std::pair<std::string, std::string>>{
                                 {"taken", "Taken"}, {"wait-15", "Wait 15 min"}, {"not-taken", "Not taken"}}));

    // Taken: the first dose is settled, the next one gets its notification.
    server().invoke_action(first.id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return notices().size() >= 2; }));
    const kit::ReceivedNotice second = notices().back();
    EXPECT_NE(second.summary.find("Zinc"), std::string::npos) << second.summary;
    server().invoke_action(second.id, "not-taken");

    EXPECT_EQ(wait_end(), 0) << "nothing rings any more";
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgY");
    EXPECT_EQ(entries[1].name + entries[1].status, "ZincN");
    EXPECT_FALSE(file_exists(path(ALARM_FILE)));
}

// The log cannot be written (a folder stands where it goes): "Taken" from
// the notification settles nothing; the reminder says so in its log, the
// dose rings on in a new notification, and once the log can be written the
// same answer goes through.
TEST_F(RemindProgramTest, ANotificationAnswerThatCannotBeLoggedLeavesTheDoseRinging) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
    const Bytes items = test::read_bytes(path(MASTER_FILE));
    ASSERT_TRUE(std::filesystem::create_directory(path(LOG_FILE)));

    test::Background& reminder = start();
    ASSERT_TRUE(wait_notices(1));
    server().invoke_action(notices().back().id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return logged("answer failed records=1 answer=taken"); })) << remind_log();
    EXPECT_EQ(remind_log().find("Aspirin"), std::string::npos) << "record numbers only";
    ASSERT_TRUE(wait_notices(2)) << "the answered notification went; the dose still rings";
    EXPECT_NE(notices().back().summary.find("Aspirin 81mg"), std::string::npos) << notices().back().summary;
    EXPECT_EQ(wait_end(0), -1) << "still waiting for an answer\n" << reminder.err();
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), items) << "nothing settled";

    std::filesystem::remove(path(LOG_FILE));
    server().invoke_action(notices().back().id, "taken");
    EXPECT_EQ(wait_end(), 0) << reminder.err();
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgY");
    EXPECT_EQ(stored(1).next_due_day, MAR1 + 1);
}

TEST_F(RemindProgramTest, WithAPinTheNotificationNamesNothingAndItsAnswersWaitForThePin) {
    Preferences p;
    p.pin = "1234";
    ASSERT_EQ(prefs_save(p), 1);
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    start();
    ASSERT_TRUE(test::wait_until([&] { return !notices().empty(); }));
    const kit::ReceivedNotice notice = notices().back();
    EXPECT_EQ(notice.summary, "A dose is due");
    EXPECT_EQ((notice.summary + notice.body).find("Aspirin"), std::string::npos);
    server().invoke_action(notice.id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return logged("answer=taken waits for the PIN"); })) << remind_log();
    EXPECT_EQ(log_entry_count(), 0) << "the answer waits for the PIN";
    EXPECT_EQ(wait_end(0), -1) << "still asking for the PIN";
}

TEST_F(RemindProgramTest, AWaitRingsAgainAtItsMomentAndTheEntryKeepsTheScheduledOne) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    start("2026-03-01 12:00");
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 1; }));
    server().invoke_action(notices().back().id, "wait-15");
    ASSERT_EQ(wait_end(), 0) << "nothing rings until the wait is over";
    EXPECT_EQ(log_entry_count(), 0);
    EXPECT_FLOAT_EQ(stored(1).due_offset, static_cast<float>(tod(0, 15)));

    start("2026-03-01 12:15");
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 2; }));
    EXPECT_NE(notices().back().summary.find("Aspirin 81mg"), std::string::npos);
    server().invoke_action(notices().back().id, "taken");
    ASSERT_EQ(wait_end(), 0);
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status, 'Y');
    EXPECT_EQ(entries[0].dose_day, MAR1);
    EXPECT_DOUBLE_EQ(entries[0].dose_time, tod(12, 0)) << "the scheduled moment, not the moment it was taken";
    EXPECT_EQ(stored(1).next_due_day, MAR1 + 1);
    EXPECT_FLOAT_EQ(stored(1).due_offset, 0.0f);
}

// Nobody answers: the reminder is cut off after each ring (a reboot) and
// started again at the next repeat; each start shows the dose again, and
// the start after the third ring logs it missed.
TEST_F(RemindProgramTest, AnAlarmUnansweredThreeTimesAcrossRestartsIsLoggedMissed) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    const char* rings[] = {"2026-03-01 12:00", "2026-03-01 12:10", "2026-03-01 12:20"};
    for (size_t i = 0; i < std::size(rings); ++i) {
        SCOPED_TRACE(rings[i]);
        start(rings[i]);
        ASSERT_TRUE(test::wait_until([&] { return notices().size() == i + 1; }));
        EXPECT_NE(notices().back().summary.find("Aspirin 81mg"), std::string::npos);
        cut();
    }
    EXPECT_EQ(log_entry_count(), 0);
    std::vector<PendingAlarm> pending;
    ASSERT_EQ(alarm_file_load(pending), 1);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].rings, 3);

    start("2026-03-01 12:30");
    EXPECT_EQ(wait_end(), 0) << "nothing rings any more";
    EXPECT_EQ(notices().size(), 3u) << "the missed dose is not shown again";
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status, 'M');
    EXPECT_DOUBLE_EQ(entries[0].dose_time, tod(12, 0));
    EXPECT_EQ(stored(1).pill_count, 30.0f) << "a missed dose keeps its pills";
    EXPECT_FALSE(file_exists(path(ALARM_FILE)));
}

TEST_F(RemindProgramTest, TheAlarmMuteSilencesTheSoundButNotTheAlarm) {
    struct Case {
        const char* what;
        double mute_until;
        bool muted;
    };
    const Case cases[] = {
        {"mute on", MUTE_ON, true},
        {"timed mute until 13:00", MAR1 + tod(13, 0), true},
        {"timed mute over at 11:00", MAR1 + tod(11, 0), false},
        {"mute off", MUTE_OFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        Preferences p;
        p.mute_until = c.mute_until;
        ASSERT_EQ(prefs_save(p), 1);
        EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
        const size_t seen = notices().size();

        start();
        ASSERT_TRUE(test::wait_until([&] { return notices().size() == seen + 1; })) << "the alarm shows";
        ASSERT_TRUE(test::wait_until([&] { return logged("ring records=1 sound="); })) << remind_log();
        EXPECT_EQ(logged("sound=muted"), c.muted) << remind_log();
        server().invoke_action(notices().back().id, "taken");
        EXPECT_EQ(wait_end(), 0);
    }
}

// The machine slept from 10:00 to 12:00: the dose of 10:30 is more than the
// grace window late and is logged missed; the two that came due within the
// hour ring together in one notification.
TEST_F(RemindProgramTest, AfterASuspendOneAlarmListsWhatCameDueAndTheLongOverdueIsMissed) {
    EXPECT_GT(master_append(daily("Iron", tod(10, 30))), 0);
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(11, 30))), 0);
    EXPECT_GT(master_append(daily("Zinc", tod(11, 45))), 0);

    start("2026-03-01 12:00");
    ASSERT_TRUE(test::wait_until([&] { return !notices().empty(); }));
    const kit::ReceivedNotice notice = notices().back();
    EXPECT_NE(notice.summary.find("Aspirin 81mg"), std::string::npos) << notice.summary;
    EXPECT_NE(notice.body.find("Zinc"), std::string::npos) << notice.body;
    EXPECT_EQ((notice.summary + notice.body).find("Iron"), std::string::npos);
    EXPECT_TRUE(test::wait_until([&] { return logged("ring records=2,3 sound="); })) << remind_log();
    std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "IronM");

    server().invoke_action(notice.id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 2; }));
    server().invoke_action(notices().back().id, "taken");
    EXPECT_EQ(wait_end(), 0);
    entries = log();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name + entries[1].status, "Aspirin 81mgY");
    EXPECT_EQ(entries[2].name + entries[2].status, "ZincY");
}

// "Access.pdb" names record 2, deleted since the hand-off: record 1, due
// tonight, now holds that place. Nothing rings, and the hand-off is made
// anew for what is really due next.
TEST_F(RemindProgramTest, ADeletedItemIsNotAlarmedAndTheHandOffIsMadeAnew) {
    EXPECT_GT(master_append(daily("Zinc", tod(20, 0))), 0);

    start("2026-03-01 12:00", 2);
    EXPECT_EQ(wait_end(), 0);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(log_entry_count(), 0);
    int record = 0;
    ASSERT_EQ(access_file_read(path(ACCESS_FILE), record), 1);
    EXPECT_EQ(record, 1);
}

TEST_F(RemindProgramTest, ASecondStartLeavesTheAlarmsToTheRunningReminder) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    test::Background& first = start();
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 1; }));
    test::Background& second = start();
    EXPECT_EQ(wait_end_of(second), 0);
    EXPECT_TRUE(logged("the running reminder checks")) << remind_log();
    EXPECT_EQ(wait_end_of(first, 0), -1) << "the first still rings";

    server().invoke_action(notices().back().id, "taken");
    EXPECT_EQ(wait_end_of(first), 0);
    EXPECT_EQ(log_entry_count(), 1) << "answered once, logged once";
}

// The person takes the first dose in the program while the alarm rings:
// the program's hand-off starts the reminder again, which makes the running
// one look at once; the dose leaves its notification and is never logged
// twice.
TEST_F(RemindProgramTest, ADoseTakenInTheProgramLeavesTheRingingAlarm) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
    EXPECT_GT(master_append(daily("Zinc", tod(12, 0))), 0);

    test::Background& first = start();
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 1; }));
    EXPECT_NE(notices().back().summary.find("Aspirin 81mg"), std::string::npos);
    test::Background take(test::bin_dir() + "/dnv", {"take", "1", "--yes"},
                          {"DOSANOVA_DATA_DIR=" + dir(), "DOSANOVA_NOW=2026-03-01 12:00",
                           std::string("DOSANOVA_REMINDER=") + std::getenv("DOSANOVA_REMINDER"),
                           "LSAN_OPTIONS=" + test::leak_sanitizer_options()});
    ASSERT_EQ(take.wait_end(test::PATIENCE_MS), 0) << take.err();
    EXPECT_EQ(wait_end_of(start()), 0);

    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 2; }));
    const kit::ReceivedNotice left = notices().back();
    EXPECT_NE(left.summary.find("Zinc"), std::string::npos) << left.summary;
    EXPECT_EQ((left.summary + left.body).find("Aspirin"), std::string::npos) << left.body;
    server().invoke_action(left.id, "taken");
    EXPECT_EQ(wait_end_of(first), 0);
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgY");
    EXPECT_EQ(entries[1].name + entries[1].status, "ZincY");
}

// Without a display nothing can be shown: the dose stays pending and the
// reminder is started again at its next repeat.
TEST_F(RemindProgramTest, WithoutADisplayTheReminderStartsAgainAtTheNextRepeat) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
    start("2026-03-01 12:00", 1, {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(wait_end(), 1);
    EXPECT_TRUE(logged("unanswered records=1 again at 2026-03-01 12:10:00")) << remind_log();
    EXPECT_EQ(log_entry_count(), 0);
    EXPECT_EQ(timed_start_cancel(), 1);
}

// The same reminder on a real X server (Xvfb) with a real session bus.
TEST_F(RemindProgramTest, OnARealXDisplayTheAlarmIsShownAndAnswered) {
    kit::PrivateXDisplay x;
    if (!x.running()) GTEST_SKIP() << x.error();
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    start("2026-03-01 12:00", 1, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.name(), "WAYLAND_DISPLAY="});
    ASSERT_TRUE(test::wait_until([&] { return !notices().empty(); }));
    server().invoke_action(notices().back().id, "not-taken");
    EXPECT_EQ(wait_end(), 0);
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgN");
}

// The value of `key` in the [Desktop Entry] of an entry file; "" when absent.
std::string entry_value(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// A dock names a window by the desktop entry its class belongs to: the
// alarm window's class is the program's, the one its menu entry
// (dosanova.desktop) claims.
TEST_F(RemindProgramTest, OnARealXDisplayTheAlarmWindowCarriesTheProgramsClass) {
    kit::PrivateXDisplay x;
    if (!x.running()) GTEST_SKIP() << x.error();
    test::XWindows windows(x.name());
    ASSERT_TRUE(windows.connected());
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    test::Background& reminder =
        start("2026-03-01 12:00", 1, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.name(), "WAYLAND_DISPLAY="});
    uint32_t alarm = 0;
    ASSERT_TRUE(test::wait_until([&] { return (alarm = windows.find("Dosanova Alarm")) != 0; })) << reminder.err();
    const auto [instance, cls] = windows.wm_class(alarm);
    const std::string entry = std::string(DNV_SOURCE_DIR) + "/desktop/dosanova.desktop.in";
    EXPECT_EQ(cls, "dosanova") << "instance " << instance;
    EXPECT_EQ(entry_value(entry, "StartupWMClass"), cls);
    EXPECT_EQ(std::filesystem::path(entry).stem().stem().string(), cls) << "the entry's own name, for Wayland";

    ASSERT_TRUE(test::wait_until([&] { return !notices().empty(); }));
    server().invoke_action(notices().back().id, "taken");
    EXPECT_EQ(wait_end(), 0);
}

}  // namespace
}  // namespace dnv
