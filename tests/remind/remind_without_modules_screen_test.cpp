// dosanova-remind without its modules (platform/module_loader.h): a copy of
// it with no modules beside it rings as on a machine without an audio
// output or a notification service: the alarm window waits for an answer,
// its log says there was no audio output, the notification server on the
// bus gets nothing, and one line says which module it went without.
#include <gtest/gtest.h>

#include <string>

#include "platform/timed_start.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/schedule_fixtures.h"
#include "support/remind_session.h"
#include "support/test_support.h"
#include "support/without_modules.h"

namespace dnv {
namespace {

// Bounds a broken run (a copied program starts slower); not a measurement.
constexpr int PATIENCE_MS = 30000;
const int MAR1 = 46082;  // 2026-03-01

class RemindWithoutModulesTest : public test::RemindProgramTest {};

TEST_F(RemindWithoutModulesTest, ItRingsWithoutSoundOrNotificationAndWaitsForTheAnswer) {
    ItemRecord aspirin = test::fixed_item({REPEAT_DAILY, 1, 0, 0, MAR1 - 30}, {test::tod(12, 0)});
    aspirin.name = "Aspirin 81mg";
    aspirin.next_due_day = MAR1;
    aspirin.next_due_time = test::tod(12, 0);
    ASSERT_EQ(master_append(aspirin), 1);

    const test::ModulelessBin folder;
    test::Background& reminder = start("2026-03-01 12:00", 1, {}, folder.copy(test::bin_dir() + "/dosanova-remind"));
    EXPECT_TRUE(test::wait_until([&] { return logged("ring records=1 sound="); }, PATIENCE_MS))
        << remind_log() << reminder.err();
    EXPECT_TRUE(logged("ring records=1 sound=none: no audio output")) << remind_log();
    EXPECT_TRUE(reminder.running()) << "the alarm window waits for an answer\n" << reminder.err();
    EXPECT_TRUE(server().notices().empty());
    for (const char* module : {"sound_qt", "notify_dbus_qt"})
        EXPECT_EQ(test::lines_with(reminder.err(), std::string("module ") + module + " cannot be loaded"), 1)
            << reminder.err();
    reminder.stop();
    EXPECT_EQ(timed_start_cancel(), 1);
}

}  // namespace
}  // namespace dnv
