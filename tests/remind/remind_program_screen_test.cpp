// dosanova-remind run as the timed start runs it, answered from the desktop
// notification: a private session bus with a recording notification server
// stands in for the desktop, the off-screen platform for the display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "log/log_entry.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"
#include "testkit/notice_server.h"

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
    // Starts the reminder at 12:00 on the fixture's data folder.
    void start() {
        test::write_bytes(path(ACCESS_FILE), test::from_hex("31 00"));  // "1"
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::setenv("DOSANOVA_DATA_DIR", dir().c_str(), 1);
            ::setenv("DOSANOVA_NOW", "2026-03-01 12:00", 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string program = test::bin_dir() + "/dosanova-remind";
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Its exit status once it ended by itself within `ms`, -1 while it
    // runs (TearDown ends it).
    int wait_end(int ms = 10000) {
        int status = 0;
        for (int i = 0; i < ms / 10; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        test::DataDirTest::TearDown();
    }
    static std::vector<LogEntry> log() {
        std::vector<LogEntry> out;
        for (int n = 1; n <= log_entry_count(); ++n) {
            LogEntry e;
            EXPECT_EQ(log_read_entry(n, e), 1);
            out.push_back(e);
        }
        return out;
    }
    pid_t pid_ = -1;
};

TEST_F(RemindProgramTest, TheNotificationsAnswersSettleEachDoseAndTheProgramEnds) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    item_write(daily("Aspirin 81mg", tod(11, 50)), -1);
    item_write(daily("Zinc", tod(12, 0)), -1);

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
    item_write(daily("Aspirin 81mg", tod(12, 0)), -1);

    start();
    ASSERT_TRUE(wait_until([&] { return !server.notices().empty(); }, 10000));
    const kit::ReceivedNotice notice = server.notices().back();
    EXPECT_EQ(notice.summary, "A dose is due");
    EXPECT_EQ((notice.summary + notice.body).find("Aspirin"), std::string::npos);
    server.invoke_action(notice.id, "taken");
    wait_until([] { return false; }, 500);
    EXPECT_EQ(log_entry_count(), 0) << "the answer waits for the PIN";
    EXPECT_EQ(wait_end(500), -1) << "still asking for the PIN";
}

}  // namespace
}  // namespace dnv
