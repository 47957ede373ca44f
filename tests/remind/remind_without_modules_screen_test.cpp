// dosanova-remind without its modules (platform/module_loader.h): a copy of
// it with no modules beside it rings as on a machine without an audio
// output or a notification service: the alarm window waits for an answer,
// its log says there was no audio output, the notification server on the
// bus gets nothing, and one line says which module it went without.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "kit/app.h"
#include "platform/timed_start.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"
#include "support/without_modules.h"
#include "testkit/notice_server.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 30000;
const int MAR1 = 46082;  // 2026-03-01

class RemindWithoutModulesTest : public test::DataDirTest {
protected:
    // The notification server's bus connection wants an application object.
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "remind_screen_tests";
        static char* argv[] = {name, nullptr};
        kit::init_app(argc, argv);
    }
    std::string remind_log() const {
        std::ifstream in(path("DNVRemind.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

bool wait_until(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        ::usleep(10000);
    }
    return done();
}

TEST_F(RemindWithoutModulesTest, ItRingsWithoutSoundOrNotificationAndWaitsForTheAnswer) {
    kit::PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(bus.address()));
    ItemRecord aspirin = test::fixed_item({REPEAT_DAILY, 1, 0, 0, MAR1 - 30}, {test::tod(12, 0)});
    aspirin.name = "Aspirin 81mg";
    aspirin.next_due_day = MAR1;
    aspirin.next_due_time = test::tod(12, 0);
    ASSERT_EQ(master_append(aspirin), 1);
    const std::string access = access_file_bytes(1);
    test::write_bytes(path(ACCESS_FILE), Bytes(access.begin(), access.end()));

    const test::ModulelessBin folder;
    test::Background reminder(folder.copy(test::bin_dir() + "/dosanova-remind"), {},
                              {"DOSANOVA_DATA_DIR=" + dir(), "DOSANOVA_NOW=2026-03-01 12:00", "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(reminder.started());
    EXPECT_TRUE(wait_until([&] { return remind_log().find("ring records=1 sound=") != std::string::npos; }, PATIENCE_MS))
        << remind_log() << reminder.err();
    EXPECT_NE(remind_log().find("ring records=1 sound=none: no audio output"), std::string::npos) << remind_log();
    EXPECT_TRUE(reminder.running()) << "the alarm window waits for an answer\n" << reminder.err();
    EXPECT_TRUE(server.notices().empty());
    for (const char* module : {"sound_qt", "notify_dbus_qt"})
        EXPECT_EQ(test::lines_with(reminder.err(), std::string("module ") + module + " cannot be loaded"), 1)
            << reminder.err();
    reminder.stop();
    EXPECT_EQ(timed_start_cancel(), 1);
}

}  // namespace
}  // namespace dnv
