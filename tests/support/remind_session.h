// The reminder's tests with a desktop of their own: the screen tests' base
// (support/screen_test.h: a fresh data folder and fixed clock, and the
// driver of the screens this process opens), a private session bus (a
// dbus-daemon of the test's own: DBUS_SESSION_BUS_ADDRESS names it while the
// test runs, so no notification reaches the machine's desktop) and a
// notification server on it that records what it is sent and answers as
// the person would (testkit/notice_server.h), keeping every notification
// until it is told to close it, as dunst does. A machine without dbus-daemon
// skips the test.
//
//   class MyTest : public test::RemindSessionTest {};      // in-process screens
//   class MyTest : public test::RemindProgramTest {};      // dosanova-remind run
//
//   start("2026-03-01 12:00");                             // as the timed start runs it
//   ASSERT_TRUE(wait_notices(1));
//   server().invoke_action(server().notices().back().id, "taken");
//   EXPECT_EQ(wait_end(), 0);
//
// Every wait has a limit (PATIENCE_MS unless given); programs a test
// started are killed when it ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "schedule/next_alarm.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "support/without_modules.h"
#include "testkit/notice_server.h"

namespace dnv::test {

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 10000;

// Polls until done() or `ms` have passed (the notification server and the
// programs run on their own); answers done()'s last value.
inline bool wait_until(const std::function<bool()>& done, int ms = PATIENCE_MS) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        ::usleep(10000);
    }
    return done();
}

class RemindSessionTest : public ScreenTest {
protected:
    // The notification server's bus connection wants an application object.
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "remind_screen_tests";
        static char* argv[] = {name, nullptr};
        kit::init_app(argc, argv);
    }
    void SetUp() override {
        ScreenTest::SetUp();
        bus_ = std::make_unique<kit::PrivateSessionBus>();
        if (!bus_->running()) GTEST_SKIP() << bus_->error();
        server_ = std::make_unique<kit::NoticeServer>(
            std::vector<std::string>{"actions", "body", "body-markup", "persistence"});
        // As dunst does: an answered notification stays until it is closed.
        server_->keep_answered(true);
        ASSERT_TRUE(server_->start(bus_->address()));
    }
    void TearDown() override {
        server_.reset();
        bus_.reset();
        ScreenTest::TearDown();
    }

    kit::NoticeServer& server() { return *server_; }
    // Waits until the server has received `n` notifications in all.
    bool wait_notices(size_t n, int ms = PATIENCE_MS) {
        return wait_until([&] { return server_->notices().size() >= n; }, ms);
    }
    // The reminder's own log, "DNVRemind.log".
    std::string remind_log() const {
        std::ifstream in(path("DNVRemind.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool logged(const std::string& words) const { return remind_log().find(words) != std::string::npos; }

private:
    std::unique_ptr<kit::PrivateSessionBus> bus_;
    std::unique_ptr<kit::NoticeServer> server_;
};

// dosanova-remind run on the fixture's data folder and desktop, as the
// timed start runs it.
class RemindProgramTest : public RemindSessionTest {
protected:
    void TearDown() override {
        runs_.clear();  // killed before their bus goes
        RemindSessionTest::TearDown();
    }
    // Starts `program` (the built dosanova-remind unless given) at `now`,
    // as the timed start does after handing off record `record`; `env`
    // adds or replaces settings of its environment ("NAME=value"; an empty
    // value stands for none). The reminder it hands its next start to is
    // the test's harmless one (DOSANOVA_REMINDER), never itself.
    Background& start(const char* now = "2026-03-01 12:00", int record = 1, const std::vector<std::string>& env = {},
                      const std::string& program = "") {
        const std::string access = access_file_bytes(record);
        write_bytes(path(ACCESS_FILE), Bytes(access.begin(), access.end()));
        // The program a click on a notification starts is a harmless one
        // unless the test names its own: a real one would outlive the test.
        std::vector<std::string> environment{"DOSANOVA_DATA_DIR=" + dir(), std::string("DOSANOVA_NOW=") + now,
                                             "DOSANOVA_PROGRAM=/bin/true", "QT_QPA_PLATFORM=offscreen",
                                             "LSAN_OPTIONS=" + leak_sanitizer_options()};
        if (const char* harmless = std::getenv("DOSANOVA_REMINDER"))
            environment.push_back(std::string("DOSANOVA_REMINDER=") + harmless);
        for (const std::string& setting : env) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            environment.push_back(setting);
        }
        runs_.push_back(std::make_unique<Background>(
            program.empty() ? bin_dir() + "/dosanova-remind" : program, std::vector<std::string>{}, environment));
        EXPECT_TRUE(runs_.back()->started()) << program;
        return *runs_.back();
    }
    // The exit status of the last start once it ended by itself within
    // `ms`, -1 while it runs (TearDown ends it).
    int wait_end(int ms = PATIENCE_MS) { return runs_.empty() ? -1 : wait_end_of(*runs_.back(), ms); }
    static int wait_end_of(Background& run, int ms = PATIENCE_MS) { return run.wait_end(ms); }
    // Ends the last start at once, as a power cut or a reboot would.
    void cut() {
        ASSERT_FALSE(runs_.empty());
        runs_.back()->stop();
        runs_.pop_back();
    }

private:
    std::vector<std::unique_ptr<Background>> runs_;
};

}  // namespace dnv::test
