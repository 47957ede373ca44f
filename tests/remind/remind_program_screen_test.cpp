// dosanova-remind run as the timed start runs it, answered from the desktop
// notification: a private session bus with a recording notification server
// stands in for the desktop, the off-screen platform (or a private Xvfb
// server) for the display. Each start fixes the clock; a start killed and
// started again later stands for a reboot, a later clock for time spent
// suspended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "log/log_entry.h"
#include "log/log_fixture.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/item.h"
#include "platform/timed_start.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"
#include "testkit/notice_server.h"
#include "testkit/x_display.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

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

// Polls until done() or `ms` have passed (the server answers from a thread
// of its own); answers done()'s last value.
bool wait_until(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        ::usleep(10000);
    }
    return done();
}

class RemindProgramTest : public test::DataDirTest {
protected:
    // The notification server's bus connection wants an application object.
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "remind_screen_tests";
        static char* argv[] = {name, nullptr};
        kit::init_app(argc, argv);
    }
    // Starts the reminder at `now` on the fixture's data folder, as the
    // timed start does after handing off record `record`; `env` adds or
    // replaces settings of its environment (an empty value removes one).
    pid_t start(const char* now = "2026-03-01 12:00", int record = 1,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
        const std::string access = access_file_bytes(record);
        test::write_bytes(path(ACCESS_FILE), Bytes(access.begin(), access.end()));
        const std::string leak_options = test::leak_sanitizer_options();
        const pid_t pid = ::fork();
        EXPECT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("DOSANOVA_DATA_DIR", dir().c_str(), 1);
            ::setenv("DOSANOVA_NOW", now, 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("LSAN_OPTIONS", leak_options.c_str(), 1);
            for (const auto& [key, value] : env) {
                if (value.empty())
                    ::unsetenv(key.c_str());
                else
                    ::setenv(key.c_str(), value.c_str(), 1);
            }
            const std::string program = test::bin_dir() + "/dosanova-remind";
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pids_.push_back(pid);
        return pid;
    }
    // The exit status of the last start once it ended by itself within
    // `ms`, -1 while it runs (TearDown ends it).
    int wait_end(int ms = 10000) { return wait_end_of(pids_.empty() ? -1 : pids_.back(), ms); }
    int wait_end_of(pid_t pid, int ms = 10000) {
        int status = 0;
        for (int i = 0; pid > 0 && i < ms / 10; ++i) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(pids_, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }
    // Ends the last start at once, as a power cut or a reboot would.
    void cut() {
        ASSERT_FALSE(pids_.empty());
        ::kill(pids_.back(), SIGKILL);
        ::waitpid(pids_.back(), nullptr, 0);
        pids_.pop_back();
    }
    void TearDown() override {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        test::DataDirTest::TearDown();
    }
    // The reminder's own log, "DNVRemind.log".
    std::string remind_log() const {
        std::ifstream in(path("DNVRemind.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool logged(const std::string& words) const { return remind_log().find(words) != std::string::npos; }
    static ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
    static std::vector<LogEntry> log() { return test::read_log_entries(); }
    std::vector<pid_t> pids_;
};

TEST_F(RemindProgramTest, TheNotificationsAnswersSettleEachDoseAndTheProgramEnds) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(11, 50))), 0);
    EXPECT_GT(master_append(daily("Zinc", tod(12, 0))), 0);

    start();
    ASSERT_TRUE(wait_until([&] { return !server.notices().empty(); }, 10000));
    const kit::ReceivedNotice first = server.notices().back();
    EXPECT_NE(first.summary.find("Aspirin 81mg"), std::string::npos) << first.summary;
    EXPECT_NE(first.body.find("Also due: Zinc"), std::string::npos) << first.body;
    EXPECT_EQ(first.actions, (std::vector<std::pair<std::string, std::string>>{
                                 {"taken", "Taken"}, {"wait-15", "Wait 15 min"}, {"not-taken", "Not taken"}}));

    // Taken: the first dose is settled, the next one gets its notification.
    server.invoke_action(first.id, "taken");
    ASSERT_TRUE(wait_until([&] { return server.notices().size() >= 2; }, 10000));
    const kit::ReceivedNotice second = server.notices().back();
    EXPECT_NE(second.summary.find("Zinc"), std::string::npos) << second.summary;
    server.invoke_action(second.id, "not-taken");

    EXPECT_EQ(wait_end(), 0) << "nothing rings any more";
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgY");
    EXPECT_EQ(entries[1].name + entries[1].status, "ZincN");
    EXPECT_FALSE(file_exists(path(ALARM_FILE)));
}

TEST_F(RemindProgramTest, WithAPinTheNotificationNamesNothingAndItsAnswersWaitForThePin) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    Preferences p;
    p.pin = "1234";
    ASSERT_EQ(prefs_save(p), 1);
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    start();
    ASSERT_TRUE(wait_until([&] { return !server.notices().empty(); }, 10000));
    const kit::ReceivedNotice notice = server.notices().back();
    EXPECT_EQ(notice.summary, "A dose is due");
    EXPECT_EQ((notice.summary + notice.body).find("Aspirin"), std::string::npos);
    server.invoke_action(notice.id, "taken");
    ASSERT_TRUE(wait_until([&] { return logged("answer=taken waits for the PIN"); }, 10000)) << remind_log();
    EXPECT_EQ(log_entry_count(), 0) << "the answer waits for the PIN";
    EXPECT_EQ(wait_end(0), -1) << "still asking for the PIN";
}

TEST_F(RemindProgramTest, AWaitRingsAgainAtItsMomentAndTheEntryKeepsTheScheduledOne) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    start("2026-03-01 12:00");
    ASSERT_TRUE(wait_until([&] { return server.notices().size() == 1; }, 10000));
    server.invoke_action(server.notices().back().id, "wait-15");
    ASSERT_EQ(wait_end(), 0) << "nothing rings until the wait is over";
    EXPECT_EQ(log_entry_count(), 0);
    EXPECT_FLOAT_EQ(stored(1).due_offset, static_cast<float>(tod(0, 15)));

    start("2026-03-01 12:15");
    ASSERT_TRUE(wait_until([&] { return server.notices().size() == 2; }, 10000));
    EXPECT_NE(server.notices().back().summary.find("Aspirin 81mg"), std::string::npos);
    server.invoke_action(server.notices().back().id, "taken");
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
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    const char* rings[] = {"2026-03-01 12:00", "2026-03-01 12:10", "2026-03-01 12:20"};
    for (size_t i = 0; i < std::size(rings); ++i) {
        SCOPED_TRACE(rings[i]);
        start(rings[i]);
        ASSERT_TRUE(wait_until([&] { return server.notices().size() == i + 1; }, 10000));
        EXPECT_NE(server.notices().back().summary.find("Aspirin 81mg"), std::string::npos);
        cut();
    }
    EXPECT_EQ(log_entry_count(), 0);
    std::vector<PendingAlarm> pending;
    ASSERT_EQ(alarm_file_load(pending), 1);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].rings, 3);

    start("2026-03-01 12:30");
    EXPECT_EQ(wait_end(), 0) << "nothing rings any more";
    EXPECT_EQ(server.notices().size(), 3u) << "the missed dose is not shown again";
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
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        Preferences p;
        p.mute_until = c.mute_until;
        ASSERT_EQ(prefs_save(p), 1);
        EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
        const size_t seen = server.notices().size();

        start();
        ASSERT_TRUE(wait_until([&] { return server.notices().size() == seen + 1; }, 10000)) << "the alarm shows";
        ASSERT_TRUE(wait_until([&] { return logged("ring records=1 sound="); }, 10000)) << remind_log();
        EXPECT_EQ(logged("sound=muted"), c.muted) << remind_log();
        server.invoke_action(server.notices().back().id, "taken");
        EXPECT_EQ(wait_end(), 0);
    }
}

// The machine slept from 10:00 to 12:00: the dose of 10:30 is more than the
// grace window late and is logged missed; the two that came due within the
// hour ring together in one notification.
TEST_F(RemindProgramTest, AfterASuspendOneAlarmListsWhatCameDueAndTheLongOverdueIsMissed) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Iron", tod(10, 30))), 0);
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(11, 30))), 0);
    EXPECT_GT(master_append(daily("Zinc", tod(11, 45))), 0);

    start("2026-03-01 12:00");
    ASSERT_TRUE(wait_until([&] { return !server.notices().empty(); }, 10000));
    const kit::ReceivedNotice notice = server.notices().back();
    EXPECT_NE(notice.summary.find("Aspirin 81mg"), std::string::npos) << notice.summary;
    EXPECT_NE(notice.body.find("Zinc"), std::string::npos) << notice.body;
    EXPECT_EQ((notice.summary + notice.body).find("Iron"), std::string::npos);
    EXPECT_TRUE(wait_until([&] { return logged("ring records=2,3 sound="); }, 10000)) << remind_log();
    std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "IronM");

    server.invoke_action(notice.id, "taken");
    ASSERT_TRUE(wait_until([&] { return server.notices().size() == 2; }, 10000));
    server.invoke_action(server.notices().back().id, "taken");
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
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Zinc", tod(20, 0))), 0);

    start("2026-03-01 12:00", 2);
    EXPECT_EQ(wait_end(), 0);
    EXPECT_TRUE(server.notices().empty());
    EXPECT_EQ(log_entry_count(), 0);
    int record = 0;
    ASSERT_EQ(access_file_read(path(ACCESS_FILE), record), 1);
    EXPECT_EQ(record, 1);
}

TEST_F(RemindProgramTest, ASecondStartLeavesTheAlarmsToTheRunningReminder) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    const pid_t first = start();
    ASSERT_TRUE(wait_until([&] { return server.notices().size() == 1; }, 10000));
    const pid_t second = start();
    EXPECT_EQ(wait_end_of(second), 0);
    EXPECT_TRUE(logged("the running reminder checks")) << remind_log();
    EXPECT_EQ(wait_end_of(first, 0), -1) << "the first still rings";

    server.invoke_action(server.notices().back().id, "taken");
    EXPECT_EQ(wait_end_of(first), 0);
    EXPECT_EQ(log_entry_count(), 1) << "answered once, logged once";
}

// The person takes the first dose in the program while the alarm rings:
// the program's hand-off starts the reminder again, which makes the running
// one look at once; the dose leaves its notification and is never logged
// twice.
TEST_F(RemindProgramTest, ADoseTakenInTheProgramLeavesTheRingingAlarm) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
    EXPECT_GT(master_append(daily("Zinc", tod(12, 0))), 0);

    const pid_t first = start();
    ASSERT_TRUE(wait_until([&] { return server.notices().size() == 1; }, 10000));
    EXPECT_NE(server.notices().back().summary.find("Aspirin 81mg"), std::string::npos);
    const std::string take = "LSAN_OPTIONS='" + test::leak_sanitizer_options() + "' DOSANOVA_DATA_DIR='" + dir() +
                             "' DOSANOVA_NOW='2026-03-01 12:00' '" +
                             test::bin_dir() + "/dnv' take 1 --yes >/dev/null";
    ASSERT_EQ(std::system(take.c_str()), 0);
    EXPECT_EQ(wait_end_of(start()), 0);

    ASSERT_TRUE(wait_until([&] { return server.notices().size() == 2; }, 10000));
    const kit::ReceivedNotice left = server.notices().back();
    EXPECT_NE(left.summary.find("Zinc"), std::string::npos) << left.summary;
    EXPECT_EQ((left.summary + left.body).find("Aspirin"), std::string::npos) << left.body;
    server.invoke_action(left.id, "taken");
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
    start("2026-03-01 12:00", 1, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(wait_end(), 1);
    EXPECT_TRUE(logged("unanswered records=1 again at 2026-03-01 12:10:00")) << remind_log();
    EXPECT_EQ(log_entry_count(), 0);
    EXPECT_EQ(timed_start_cancel(), 1);
}

// The same reminder on a real X server (Xvfb) with a real session bus.
TEST_F(RemindProgramTest, OnARealXDisplayTheAlarmIsShownAndAnswered) {
    kit::PrivateXDisplay x;
    if (!x.running()) GTEST_SKIP() << x.error();
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);

    start("2026-03-01 12:00", 1, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.name()}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(wait_until([&] { return !server.notices().empty(); }, 10000));
    server.invoke_action(server.notices().back().id, "not-taken");
    EXPECT_EQ(wait_end(), 0);
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgN");
}

}  // namespace
}  // namespace dnv
