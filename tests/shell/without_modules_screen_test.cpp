// The program and its modules (platform/module_loader.h): it shows its main
// screen without loading either module or what lies behind them (Qt
// Multimedia, Qt Network, the sound server's client), whether its modules
// are there or not; without them, a preview of an alarm sound plays nothing
// and the program goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/sound_qt.h"
#include "prefs/preferences.h"
#include "prefs/preferences_screen.h"
#include "shell/main_screen.h"
#include "shell/startup.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "support/without_modules.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 30000;

std::string mapped_files(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramModulesTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        // The receive server listens on a port of its own, never on one that
        // another test (or a running Dosanova) holds.
        const std::string ini = "peer_port = 0\n";
        test::write_bytes(path(SETTINGS_FILE), Bytes(ini.begin(), ini.end()));
        settings_reset();
        preferences = Preferences{};
    }
};

TEST_F(ProgramModulesTest, TheMainScreenShowsWithoutEitherModuleLoadedWhetherTheyAreThereOrNot) {
    if (test::running_without_modules()) GTEST_SKIP() << "runs the programs itself";
    const test::ModulelessBin folder;
    struct Case {
        const char* what;
        std::string program;
    };
    const Case cases[] = {
        {"the build's program", test::bin_dir() + "/dosanova"},
        {"a copy without its modules", folder.copy(test::bin_dir() + "/dosanova")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.program.empty());
        const std::string data = test::make_temp_dir();
        test::write_bytes(data + "/" + SETTINGS_FILE, test::read_bytes(path(SETTINGS_FILE)));
        test::Background program(c.program, {"--data-dir", data}, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_TRUE(program.started());
        // Its event loop answers once the start-up is through: without a
        // PIN, the main screen's.
        int served = 0;
        EXPECT_EQ(single_instance_notify(data, &served, PATIENCE_MS), 1) << program.err();
        EXPECT_EQ(served, 1);
        EXPECT_TRUE(program.running());
        const std::string maps = mapped_files(program.pid());
        EXPECT_NE(maps.find("libQt6Widgets"), std::string::npos) << "the map of a running program";
        for (const char* library : {"sound_qt.so", "notify_dbus_qt.so", "libQt6Multimedia", "libQt6Network", "libpulse"})
            EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded at start";
        EXPECT_EQ(test::lines_with(program.err(), "cannot be loaded"), 0) << "nothing was missed at start:\n"
                                                                          << program.err();
        program.stop();
        test::remove_tree(data);
    }
}

TEST_F(ProgramModulesTest, WithoutThemAnAlarmSoundPreviewPlaysNothingAndTheProgramGoesOn) {
    if (!test::running_without_modules()) {
        const test::ModulelessRun run =
            test::run_current_test_without_modules(PATIENCE_MS, {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(test::lines_with(run.err, "module sound_qt cannot be loaded"), 1) << run.err;
        EXPECT_EQ(test::lines_with(run.err, "module notify_dbus_qt"), 0) << "the program sends no notification";
        return;
    }
    // In the copy: the start-up as the program runs it, two sounds chosen
    // (each previewed), the choice kept, and the orderly exit; TearDown
    // finds every script used and no failure.
    driver.on(MAIN_SCREEN_DIALOG).menu(CMD_PREFERENCES).menu(CMD_EXIT);
    driver.on(PREFERENCES_DIALOG).pick(PREFS_SOUND_LIST, "Alarm3").pick(PREFS_SOUND_LIST, "Alarm2").press(PREFS_OK);
    EXPECT_EQ(run_shell({}), SHELL_EXITED);
    EXPECT_FALSE(audio_output_available());
    Preferences stored;
    ASSERT_EQ(prefs_load(stored), 1);
    EXPECT_EQ(stored.alarm_sound, "Alarm2");
}

}  // namespace
}  // namespace dnv
