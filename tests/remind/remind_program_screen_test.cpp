// dosanova-remind run as the timed start runs it, answered from the desktop
// notification: a private session bus with a recording notification server
// stands in for the desktop, the off-screen platform (or a private Xvfb
// server) for the display. Each start fixes the clock; a start killed and
// started again later stands for a reboot, a later clock for time spent
// suspended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "log/log_entry.h"
#include "log/log_file.h"
#include "log/log_fixture.h"
#include "platform/clock.h"
#include "platform/notify_dbus_qt.h"
#include "platform/settings.h"
#include "platform/timed_start.h"
#include "platform/variant_time.h"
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
    ItemRecord it = test::daily_dose(name, time, MAR1);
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
    EXPECT_EQ(first.actions, (std::vector<std::pair<std::string, std::string>>{{"default", "Open"},
                                                                                {"taken", "Taken"},
                                                                                {"wait-15", "Wait 15 min"},
                                                                                {"wait-30", "Wait 30 min"},
                                                                                {"not-taken", "Not taken"}}));
    std::map<std::string, std::string> hints = first.hints;
    EXPECT_EQ(hints["category"], "x-dosanova.dose");
    EXPECT_EQ(hints["resident"], "true") << "the desktop keeps it until the reminder withdraws it";
    EXPECT_EQ(hints["desktop-entry"], "dosanova");
    EXPECT_EQ(hints["urgency"], "2");

    // Taken: the first dose is settled, the next one gets its notification,
    // and the answered one is withdrawn (the desktop keeps it until told).
    server().invoke_action(first.id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return notices().size() >= 2; }));
    const kit::ReceivedNotice second = notices().back();
    EXPECT_NE(second.summary.find("Zinc"), std::string::npos) << second.summary;
    EXPECT_TRUE(test::wait_until([&] { return server().open_ids() == std::vector<std::uint32_t>{second.id}; }))
        << server().open_ids().size() << " on the desktop";
    server().invoke_action(second.id, "not-taken");

    EXPECT_EQ(wait_end(), 0) << "nothing rings any more";
    EXPECT_TRUE(server().open_ids().empty()) << "no answered notification stays behind";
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

// With a PIN set the notification names nothing and offers no answer that
// could not be applied without the PIN: only "Open", which brings up the
// window that asks for it. (An answer from an older notification still
// only brings the window up.)
TEST_F(RemindProgramTest, WithAPinTheNotificationNamesNothingAndOnlyOpensTheWindow) {
    Preferences p;
    p.pin = "1234";
    ASSERT_EQ(prefs_save(p), 1);
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    start();
    ASSERT_TRUE(test::wait_until([&] { return !notices().empty(); }));
    const kit::ReceivedNotice notice = notices().back();
    EXPECT_EQ(notice.summary, "A dose is due");
    EXPECT_EQ((notice.summary + notice.body).find("Aspirin"), std::string::npos);
    EXPECT_EQ(notice.actions, (std::vector<std::pair<std::string, std::string>>{{"default", "Open"}}));
    server().invoke_action(notice.id, "default");
    server().invoke_action(notice.id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return logged("answer=taken waits for the PIN"); })) << remind_log();
    EXPECT_EQ(log_entry_count(), 0) << "nothing is answered without the PIN";
    EXPECT_EQ(server().open_ids(), std::vector<std::uint32_t>{notice.id}) << "the dose still rings";
    EXPECT_EQ(wait_end(0), -1) << "still asking for the PIN";
}

// A wait from the notification postpones the dose by its minutes: a start
// just before that moment finds nothing ringing, the one at it rings
// again, and the entry keeps the dose's scheduled moment.
TEST_F(RemindProgramTest, AWaitRingsAgainAtItsMomentAndTheEntryKeepsTheScheduledOne) {
    struct Case {
        const char* key;
        int minutes;
        const char* before;  // a start a minute before the wait is over
        const char* again;   // the start when it is
    };
    const Case cases[] = {
        {"wait-15", 15, "2026-03-01 12:14", "2026-03-01 12:15"},
        {"wait-30", 30, "2026-03-01 12:29", "2026-03-01 12:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
        const size_t seen = notices().size();

        start("2026-03-01 12:00");
        ASSERT_TRUE(test::wait_until([&] { return notices().size() == seen + 1; }));
        server().invoke_action(notices().back().id, c.key);
        ASSERT_EQ(wait_end(), 0) << "nothing rings until the wait is over";
        EXPECT_EQ(log_entry_count(), 0);
        EXPECT_FLOAT_EQ(stored(1).due_offset, static_cast<float>(tod(0, c.minutes)));

        start(c.before);
        ASSERT_EQ(wait_end(), 0) << "still waiting";
        EXPECT_EQ(notices().size(), seen + 1);

        start(c.again);
        ASSERT_TRUE(test::wait_until([&] { return notices().size() == seen + 2; }));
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
}

// The answers fit the desktop and the dose: "Wait 30 min" only where the
// desktop shows four buttons (not GNOME Shell or KDE Plasma, which would
// push "Not taken" off), and a to-do's notification says "Done" and "Not
// done".
TEST_F(RemindProgramTest, TheAnswersOfferedFitTheDesktopAndTheDose) {
    using Actions = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* server;
        bool todo;
        Actions actions;
    };
    const Case cases[] = {
        {"dunst",
         false,
         {{"default", "Open"},
          {"taken", "Taken"},
          {"wait-15", "Wait 15 min"},
          {"wait-30", "Wait 30 min"},
          {"not-taken", "Not taken"}}},
        {"gnome-shell",
         false,
         {{"default", "Open"}, {"taken", "Taken"}, {"wait-15", "Wait 15 min"}, {"not-taken", "Not taken"}}},
        {"xfce4-notifyd",
         true,
         {{"default", "Open"},
          {"taken", "Done"},
          {"wait-15", "Wait 15 min"},
          {"wait-30", "Wait 30 min"},
          {"not-taken", "Not done"}}},
        {"Plasma", true, {{"default", "Open"}, {"taken", "Done"}, {"wait-15", "Wait 15 min"}, {"not-taken", "Not done"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + (c.todo ? ", a to-do" : ", a medication"));
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        ItemRecord it = daily(c.todo ? "Call the pharmacy" : "Aspirin 81mg", tod(12, 0));
        it.is_medication = c.todo ? 0 : 1;
        EXPECT_GT(master_append(it), 0);
        server().identify(c.server, "Someone");
        const size_t seen = notices().size();

        start();
        ASSERT_TRUE(test::wait_until([&] { return notices().size() == seen + 1; }));
        EXPECT_EQ(notices().back().actions, c.actions);
        server().invoke_action(notices().back().id, "not-taken");
        EXPECT_EQ(wait_end(), 0);
    }
}

// A busy or slow desktop (its replies held until the test lets them go)
// never holds the reminder up: the alarm rings, its window shows, and a
// tap on "Taken" there settles the first dose, all while the desktop has
// answered nothing. Once it answers, the one notification it shows is the
// up-to-date one, for the dose still ringing, and answers from it work.
TEST_F(RemindProgramTest, ASlowDesktopNeverHoldsUpTheRingOrTheWindow) {
    struct Case {
        const char* what;
        bool only_notify;  // what the desktop can do is answered; Notify is not
        size_t asked;      // Notify calls the desktop holds before the tap
    };
    const Case cases[] = {
        {"every reply held", false, 0},
        {"the answer to Notify held", true, 1},
    };
    kit::PrivateXDisplay x;
    if (!x.running()) GTEST_SKIP() << x.error();
    test::XWindows windows(x.name());
    ASSERT_TRUE(windows.connected());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
        EXPECT_GT(master_append(daily("Zinc", tod(12, 0))), 0);
        const size_t seen = notices().size();
        const size_t open = server().open_ids().size();
        const int asked = server().asked("GetCapabilities");
        server().hold_replies(true, c.only_notify);

        test::Background& reminder =
            start("2026-03-01 12:00", 1, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.name(), "WAYLAND_DISPLAY="});
        uint32_t alarm = 0;
        ASSERT_TRUE(test::wait_until([&] { return (alarm = windows.find("Dosanova Alarm")) != 0; })) << reminder.err();
        ASSERT_TRUE(test::wait_until([&] { return logged("ring records=1,2 sound="); })) << remind_log();
        // "Taken" (the window's first answer) for the dose it shows first.
        ASSERT_TRUE(test::wait_until([&] {
            windows.tap(alarm, 61, 242);
            return test::wait_until([&] { return log_entry_count() == 1; }, 500);
        })) << reminder.err();
        EXPECT_EQ(log()[0].name + log()[0].status, "Aspirin 81mgY");
        EXPECT_EQ(notices().size(), seen + c.asked) << "the desktop has answered nothing yet";

        server().hold_replies(false);
        ASSERT_TRUE(test::wait_until([&] {
            return notices().size() > seen && notices().back().summary.find("Zinc") != std::string::npos;
        })) << "the notification comes once the desktop answers";
        const kit::ReceivedNotice now = notices().back();
        EXPECT_EQ((now.summary + now.body).find("Aspirin"), std::string::npos) << now.body;
        EXPECT_TRUE(test::wait_until([&] { return server().open_ids().size() == open + 1; }))
            << "one notification: the first updated in place, never a second beside it";
        server().invoke_action(now.id, "taken");
        EXPECT_EQ(wait_end(), 0) << reminder.err();
        EXPECT_EQ(server().open_ids().size(), open) << "withdrawn before the reminder ended";
        EXPECT_EQ(server().asked("GetCapabilities"), asked + 1) << "asked once, and waited for without a second ask";
        const std::vector<LogEntry> entries = log();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].name + entries[1].status, "ZincY");
    }
}

// The alarm window opens at the size the person chose in the program (the
// settings' scale), else at the largest step within two thirds of the
// screen's height, as the program's own window does.
TEST_F(RemindProgramTest, TheAlarmWindowOpensAtTheChosenScaleElseTheOneThatSuitsTheScreen) {
    kit::PrivateXDisplay x("1280x1024x24");
    if (!x.running()) GTEST_SKIP() << x.error();
    test::XWindows windows(x.name());
    ASSERT_TRUE(windows.connected());
    const struct {
        double chosen;  // 0: none
        std::pair<int, int> size;
    } cases[] = {
        {0, {480, 640}},  // scale 2: 640 within two thirds of 1024
        {1.25, {300, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, SETTINGS_FILE}) std::remove(path(f).c_str());
        if (c.chosen > 0) {
            ASSERT_EQ(settings_store_scale(c.chosen), 1);
        }
        EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
        test::Background& reminder =
            start("2026-03-01 12:00", 1, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.name(), "WAYLAND_DISPLAY="});
        uint32_t alarm = 0;
        ASSERT_TRUE(test::wait_until([&] { return (alarm = windows.find("Dosanova Alarm")) != 0; })) << reminder.err();
        std::pair<int, int> size;
        EXPECT_TRUE(test::wait_until([&] { return (size = windows.size(alarm)) == c.size; }));
        EXPECT_EQ(size, c.size);
        cut();
    }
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
    // Nothing rings any more: the dose is not shown again, but the person
    // is told it was logged missed, and the reminder stays until that is
    // seen.
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 4; })) << remind_log();
    const kit::ReceivedNotice missed = notices().back();
    EXPECT_EQ(missed.summary, "Missed dose: Aspirin 81mg");
    EXPECT_EQ(missed.hints.at("urgency"), "1");
    EXPECT_EQ(wait_end(300), -1) << "it waits while the notification shows";
    server().close(missed.id, NOTICE_DISMISSED);
    EXPECT_EQ(wait_end(), 0);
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
        // The desktop stays silent while the reminder plays its own sound
        // or the mute holds; where the reminder cannot play one (no audio
        // output here, say) the desktop's sound stands in.
        const bool reminder_plays = !logged("sound=muted") && !logged("sound=none");
        std::map<std::string, std::string> hints = notices().back().hints;
        EXPECT_EQ(hints.count("suppress-sound"), c.muted || reminder_plays ? 1u : 0u) << remind_log();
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
    // Iron's miss is told in a notification of its own, beside the alarm's.
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 2; }));
    const bool missed_first = notices()[0].summary.rfind("Missed", 0) == 0;
    const kit::ReceivedNotice notice = notices()[missed_first ? 1 : 0];
    const kit::ReceivedNotice missed = notices()[missed_first ? 0 : 1];
    EXPECT_NE(notice.summary.find("Aspirin 81mg"), std::string::npos) << notice.summary;
    EXPECT_NE(notice.body.find("Zinc"), std::string::npos) << notice.body;
    EXPECT_EQ((notice.summary + notice.body).find("Iron"), std::string::npos);
    EXPECT_EQ(missed.summary, "Missed dose: Iron") << missed.body;
    EXPECT_TRUE(test::wait_until([&] { return logged("ring records=2,3 sound="); })) << remind_log();
    std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "IronM");

    server().invoke_action(notice.id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return notices().size() == 3; }));
    server().invoke_action(notices().back().id, "taken");
    EXPECT_EQ(wait_end(300), -1) << "it waits while the missed notification shows";
    server().close(missed.id, NOTICE_EXPIRED);
    EXPECT_EQ(wait_end(), 0);
    entries = log();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name + entries[1].status, "Aspirin 81mgY");
    EXPECT_EQ(entries[2].name + entries[2].status, "ZincY");
}

// A dose first seen hours late is logged missed and told, with no alarm
// window; a click on the notification starts the program on its log, the
// notification is withdrawn, and the reminder, with nothing left to tell,
// ends.
TEST_F(RemindProgramTest, AClickOnTheMissedNotificationOpensTheLog) {
    EXPECT_GT(master_append(daily("Iron", tod(9, 0))), 0);
    const std::string opened = path("opened");
    const std::string program = path("program.sh");
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened << ".part' && mv '" << opened << ".part' '"
               << opened << "'\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    start("2026-03-01 12:00", 1, {"DOSANOVA_PROGRAM=" + program});
    ASSERT_TRUE(test::wait_until([&] { return !notices().empty(); })) << remind_log();
    const kit::ReceivedNotice missed = notices().back();
    EXPECT_EQ(missed.summary, "Missed dose: Iron");
    EXPECT_EQ(missed.body, "Due at 9:00 AM, logged as missed.\nOpen the log to see it.");
    EXPECT_EQ(missed.actions, (std::vector<std::pair<std::string, std::string>>{{"default", "Open Log"}}));
    EXPECT_EQ(missed.hints.at("urgency"), "1");
    EXPECT_EQ(missed.hints.count("resident"), 0u);
    EXPECT_EQ(missed.expire_ms, 0) << "it stays until the person sees it";
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "IronM");

    server().invoke_action(missed.id, "default");
    EXPECT_EQ(wait_end(), 0);
    ASSERT_TRUE(test::wait_until([&] { return file_exists(opened); })) << remind_log();
    const Bytes args = test::read_bytes(opened);
    EXPECT_EQ(std::string(args.begin(), args.end()), "--log\n--data-dir\n" + dir() + "\n");
    EXPECT_TRUE(server().open_ids().empty()) << "withdrawn once clicked";
    EXPECT_EQ(notices().size(), 1u) << "no alarm for a dose logged missed";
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

// The only ringing dose is taken with `dnv take`: the next alarm is
// tomorrow's, so no reminder is started, yet the running one hears that
// the items changed and withdraws its alarm at once (its clock stands
// still: without that it would wait for a repeat that never comes).
TEST_F(RemindProgramTest, ADoseTakenElsewhereWithdrawsItsAlarmAtOnce) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    test::Background& reminder = start();
    ASSERT_TRUE(wait_notices(1));
    test::Background take(test::bin_dir() + "/dnv", {"take", "1", "--yes"},
                          {"DOSANOVA_DATA_DIR=" + dir(), "DOSANOVA_NOW=2026-03-01 12:00",
                           std::string("DOSANOVA_REMINDER=") + std::getenv("DOSANOVA_REMINDER"),
                           "LSAN_OPTIONS=" + test::leak_sanitizer_options()});
    ASSERT_EQ(take.wait_end(test::PATIENCE_MS), 0) << take.err();

    EXPECT_EQ(wait_end_of(reminder), 0) << reminder.err();
    EXPECT_TRUE(server().open_ids().empty()) << "the notification of the taken dose stays";
    EXPECT_EQ(server().close_calls(), std::vector<std::uint32_t>{notices().front().id});
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgY");
}

// The dose was settled by a writer that told the reminder nothing (here
// the test itself): "Taken" on its notification logs nothing again, the
// notification goes, and a short note says why.
TEST_F(RemindProgramTest, AnAnswerToADoseSettledElsewhereIsNotLoggedAgainAndSaysSo) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
    EXPECT_GT(master_append(daily("Zinc", tod(12, 0))), 0);

    test::Background& reminder = start();
    ASSERT_TRUE(wait_notices(1));
    const kit::ReceivedNotice alarm = notices().back();
    ASSERT_NE(alarm.summary.find("Aspirin 81mg"), std::string::npos) << alarm.summary;
    ASSERT_EQ(master_update(1, [](ItemRecord& it) {
                  it.next_due_day += 1;
                  return true;
              }),
              1);

    server().invoke_action(alarm.id, "taken");
    ASSERT_TRUE(test::wait_until([&] { return notices().size() >= 3; })) << reminder.err();
    std::vector<kit::ReceivedNotice> sent = notices();
    sent.erase(sent.begin());  // the alarm itself
    const auto note = std::find_if(sent.begin(), sent.end(), [](const kit::ReceivedNotice& n) {
        return n.summary == "Already answered";
    });
    ASSERT_NE(note, sent.end());
    EXPECT_NE(note->body.find("Aspirin 81mg"), std::string::npos) << note->body;
    EXPECT_TRUE(note->actions.empty());
    EXPECT_EQ(note->hints["urgency"], "1");
    const auto zinc = std::find_if(sent.begin(), sent.end(), [](const kit::ReceivedNotice& n) {
        return n.summary.find("Zinc") != std::string::npos;
    });
    ASSERT_NE(zinc, sent.end()) << "what is left rings on";
    EXPECT_TRUE(test::wait_until([&] {
        const std::vector<std::uint32_t> open = server().open_ids();
        return std::find(open.begin(), open.end(), alarm.id) == open.end();
    })) << "the answered notification is withdrawn";
    EXPECT_EQ(log_entry_count(), 0) << "nothing logged for a dose settled elsewhere";

    server().invoke_action(zinc->id, "taken");
    EXPECT_EQ(wait_end_of(reminder), 0) << reminder.err();
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "ZincY");
}

// Whatever ends a ringing reminder, its dose rings again at the next
// repeat: that start is pending before the first ring begins. SIGTERM and
// SIGHUP (a shutdown, a logout) also withdraw the notification, whose
// buttons would do nothing once the reminder is gone; a kill cannot, and
// leaves the start all the same. The day lies ahead of the real clock, so
// the start stays pending while the test looks.
class EndedReminderTest : public RemindProgramTest {
protected:
    static constexpr int YEAR = 2036;
    static int day() { return day_from_civil(YEAR, 3, 1); }
    // Aspirin due at 12:00 on that day, nothing else, no log.
    void one_dose_due() {
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        ItemRecord it = daily("Aspirin 81mg", tod(12, 0));
        it.next_due_day = day();
        EXPECT_GT(master_append(it), 0);
    }
    static Instant repeat() {
        Instant at = 0;
        EXPECT_EQ(local_moment_to_epoch(day() + tod(12, 10), at), 1);
        return at;
    }
    // The timed start holds the repeat, for the test's harmless reminder.
    static bool repeat_pending() {
        TimedStartState state;
        return timed_start_pending(state) == 1 && state.pending && state.at == repeat() &&
               state.program == std::getenv("DOSANOVA_REMINDER");
    }
    static bool still_ringing() {
        std::vector<PendingAlarm> alarms;
        return alarm_file_load(alarms) == 1 && alarms.size() == 1 && alarms[0].item_index == 1;
    }
    bool shown(std::uint32_t id) {
        const std::vector<std::uint32_t> open = server().open_ids();
        return std::find(open.begin(), open.end(), id) != open.end();
    }
};

TEST_F(EndedReminderTest, BySignalTheDoseRingsAgainAtItsNextRepeat) {
    struct Case {
        const char* what;
        int sig;
        int status;  // -1: ended by the signal itself
        bool withdrawn;
        const char* logged;
    };
    const Case cases[] = {
        {"SIGTERM (a shutdown, kill)", SIGTERM, 128 + SIGTERM, true, "ended by SIGTERM"},
        {"SIGHUP (the session ends)", SIGHUP, 128 + SIGHUP, true, "ended by SIGHUP"},
        {"SIGKILL (a crash)", SIGKILL, -1, false, ""},
    };
    const std::string now = std::to_string(YEAR) + "-03-01 12:00";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        one_dose_due();
        const size_t seen = notices().size();
        test::Background& reminder = start(now.c_str());
        ASSERT_TRUE(test::wait_until([&] { return notices().size() == seen + 1; })) << reminder.err();
        const std::uint32_t id = notices().back().id;
        EXPECT_TRUE(test::wait_until(repeat_pending)) << "pending before the ring";

        ASSERT_EQ(::kill(reminder.pid(), c.sig), 0);
        ASSERT_TRUE(test::wait_until([&] { return !reminder.running(); }));
        EXPECT_EQ(reminder.wait_end(0), c.status) << reminder.err();
        EXPECT_TRUE(repeat_pending());
        EXPECT_TRUE(still_ringing());
        EXPECT_EQ(shown(id), !c.withdrawn);
        if (*c.logged) {
            EXPECT_TRUE(logged(c.logged)) << remind_log();
        }
        EXPECT_TRUE(logged("unanswered records=1") == c.withdrawn) << remind_log();
        EXPECT_EQ(log_entry_count(), 0);
        EXPECT_EQ(timed_start_cancel(), 1);
        if (shown(id)) server().close(id, NOTICE_DISMISSED);
    }
}

// The X server goes away under the alarm window (Qt ends the program): the
// start made before the ring is still there.
TEST_F(EndedReminderTest, WhenTheDisplayGoesTheDoseRingsAgainAtItsNextRepeat) {
    one_dose_due();
    const std::string now = std::to_string(YEAR) + "-03-01 12:00";
    test::Background* reminder = nullptr;
    {
        kit::PrivateXDisplay x;
        if (!x.running()) GTEST_SKIP() << x.error();
        reminder = &start(now.c_str(), 1, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.name(), "WAYLAND_DISPLAY="});
        ASSERT_TRUE(wait_notices(1)) << reminder->err();
        EXPECT_TRUE(test::wait_until(repeat_pending));
    }
    ASSERT_TRUE(test::wait_until([&] { return !reminder->running(); })) << "the program outlived its display";
    EXPECT_TRUE(repeat_pending());
    EXPECT_TRUE(still_ringing());
    EXPECT_EQ(timed_start_cancel(), 1);
}

// A reminder that left no start pending (an older one, or a start that was
// lost): the program's start-up sets it up again from what is due; the
// dose, overdue, rings as soon as the timed start allows.
TEST_F(EndedReminderTest, TheProgramsStartSetsUpAStartThatWasLost) {
    one_dose_due();
    const std::string ini = "peer_port = 0\n";
    test::write_bytes(path("Dosanova.ini"), Bytes(ini.begin(), ini.end()));
    TimedStartState state;
    ASSERT_EQ(timed_start_pending(state), 1);
    ASSERT_FALSE(state.pending);

    const std::string now = std::to_string(YEAR) + "-03-01 12:05";
    test::Background program(test::bin_dir() + "/dosanova", {"--data-dir", dir(), "--now", now},
                             {"QT_QPA_PLATFORM=offscreen", "LSAN_OPTIONS=" + test::leak_sanitizer_options()});
    ASSERT_TRUE(program.started());
    Instant at = 0;
    ASSERT_EQ(local_moment_to_epoch(day() + tod(12, 5), at), 1);
    EXPECT_TRUE(test::wait_until([&] {
        return timed_start_pending(state) == 1 && state.pending && state.at == at + MIN_LEAD_SECONDS;
    })) << program.err();
    EXPECT_EQ(state.program, std::getenv("DOSANOVA_REMINDER"));
    EXPECT_TRUE(program.running()) << program.err();
    program.stop();
    EXPECT_EQ(timed_start_cancel(), 1);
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
