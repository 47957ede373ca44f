// The modules of sound, desktop notifications and PDF drawing: found by the programs in
// the build's or an installed bin folder, and missed without harm: a copy of this test binary with no
// modules beside it sees no audio output and no notification service, even
// with a notification server on its bus, and says once which module it
// went without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/app.h"
#include "platform/data_dir.h"
#include "platform/module_loader.h"
#include "platform/notify_dbus_module_qt.h"
#include "platform/notify_dbus_qt.h"
#include "platform/pdf_module_qt.h"
#include "platform/sound_clips.h"
#include "platform/sound_module_qt.h"
#include "platform/sound_qt.h"
#include "platform/wav.h"
#include "support/without_modules.h"
#include "testkit/notice_server.h"

namespace dnv {
namespace {

// Bounds a broken run of the copy; not a measurement.
constexpr int PATIENCE_MS = 60000;

void start_app() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "platform_qt_tests";
    static char* argv[] = {name, nullptr};
    kit::init_app(argc, argv);
}

// Also run by the install test from an installed bin folder.
TEST(Modules, TheProgramsFindThemBesideTheirFolder) {
    if (test::running_without_modules()) GTEST_SKIP() << "a test of the modules that are there";
    const std::filesystem::path dir = module_dir();
    const std::filesystem::path within = dir.lexically_relative(std::filesystem::path(executable_dir()).parent_path());
    EXPECT_TRUE(!within.empty() && *within.begin() != ".." && *within.begin() != "bin")
        << "the modules' folder lies beside the programs' folder: " << dir;
    struct Case {
        const char* name;
        const char* entry;
    };
    const Case cases[] = {
        {SOUND_MODULE, SOUND_MODULE_ENTRY}, {NOTICE_MODULE, NOTICE_MODULE_ENTRY}, {PDF_MODULE, PDF_MODULE_ENTRY}};
    for (const Case& c : cases) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / (std::string(c.name) + ".so"))) << c.name;
        EXPECT_NE(module_entry(c.name, c.entry), nullptr) << c.name;
        EXPECT_EQ(module_entry(c.name, "no_such_entry"), nullptr) << "an entry of another layout is not taken";
    }
}

TEST(Modules, WithoutThemThereIsNoSoundAndNoNotificationAndOneLineSaysWhy) {
    if (!test::running_without_modules()) {
        kit::PrivateSessionBus bus;
        if (!bus.running()) GTEST_SKIP() << bus.error();
        const test::ModulelessRun run = test::run_current_test_without_modules(PATIENCE_MS);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        for (const char* module : {SOUND_MODULE, NOTICE_MODULE})
            EXPECT_EQ(test::lines_with(run.err, std::string("module ") + module + " cannot be loaded"), 1)
                << "said once, however often the module was wanted:\n"
                << run.err;
        return;
    }
    // In the copy: a notification server answers on the bus (the one the
    // build's run made, named by DBUS_SESSION_BUS_ADDRESS), so only the
    // missing module keeps the notification from being sent.
    start_app();
    kit::NoticeServer server;
    ASSERT_TRUE(server.start(std::getenv("DBUS_SESSION_BUS_ADDRESS")));
    EXPECT_FALSE(std::filesystem::exists(module_dir())) << module_dir();

    WavPcm clip;
    ASSERT_EQ(wav_parse_pcm(builtin_sound_wav(1), SOUND_PLAY_LIMIT_MS, clip), 1);
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_FALSE(audio_output_available());
        EXPECT_EQ(play_sound(clip), 0);
        EXPECT_EQ(sound_loop_start(clip, SoundLoop{}), 0);
        EXPECT_FALSE(sound_loop_playing());
        sound_loop_stop();

        set_desktop_notice_handler([](const NoticeEvent&) {});
        DesktopNotice notice;
        notice.summary = "Dose due";
        std::uint32_t id = 7;
        EXPECT_EQ(desktop_notice_send(notice, id), 0);
        EXPECT_EQ(id, 7u) << "unchanged";
        std::vector<std::string> capabilities{"left as it was"};
        EXPECT_EQ(desktop_notice_capabilities(capabilities), 0);
        EXPECT_EQ(capabilities, std::vector<std::string>{"left as it was"});
        EXPECT_EQ(desktop_notice_close(1), 0);
        set_desktop_notice_handler({});
    }
    EXPECT_TRUE(server.notices().empty());
}

}  // namespace
}  // namespace dnv
