// The dosanova program run as a person runs it: its options, the line it
// prints without a display, and a second start while one runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "remind/x_windows.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "support/unused_display.h"
#include "testkit/x_display.h"

extern char** environ;

namespace dnv {
namespace {

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 30000;

std::string program() { return test::bin_dir() + "/dosanova"; }

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Unsets environment variables for the life of the object.
struct Unset {
    explicit Unset(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& n : names_) {
            const char* v = std::getenv(n.c_str());
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(n.c_str());
        }
    }
    ~Unset() {
        for (size_t i = 0; i < names_.size(); ++i)
            if (saved_[i]) ::setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
    }
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

// The program running in the background, off screen unless `display`
// names an X display, ended by the destructor.
struct Running {
    explicit Running(const std::string& dir, const std::vector<std::string>& options = {},
                     const std::string& display = "") {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DOSANOVA_", 9) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
                std::strncmp(*e, "DISPLAY=", 8) != 0)
                env.emplace_back(*e);
        if (display.empty()) {
            env.emplace_back("QT_QPA_PLATFORM=offscreen");
        } else {
            env.emplace_back("QT_QPA_PLATFORM=xcb");
            env.emplace_back("DISPLAY=" + display);
        }
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{program(), "--data-dir", dir};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Running() { stop(); }
    // Ends it as a crash would (no clean-up of its own).
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    pid_t pid = -1;
};

// The programs run on the fixture's data folder.
class StartupTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        // Its receive server listens on a port of its own, never on one that
        // another test (or a running Dosanova) holds.
        const std::string ini = "peer_port = 0\n";
        test::write_bytes(path("Dosanova.ini"), Bytes(ini.begin(), ini.end()));
    }
};

TEST_F(StartupTest, BadOptionsEndWithOneLineAndStatus2) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string file = path("plain");
    test::write_bytes(file, {1});
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "9"}, "--scale takes a factor from 0.5 to 8, not '9'"},
        {{"--scale", "2x"}, "not '2x'"},
        {{"--now", "tomorrow"}, "--now takes a moment as \"YYYY-MM-DD HH:MM[+HH:MM]\", not 'tomorrow'"},
        {{"--now", "2027-10-31 02:30+99:00"}, "not '2027-10-31 02:30+99:00'"},
        {{"--now", "2026-02-30 10:00"}, "not '2026-02-30 10:00'"},
        {{"--data-dir", file}, "--data-dir '" + file + "' is not a folder"},
        {{"--data-dir"}, "--data-dir needs a value"},
    };
    for (const Case& c : cases) {
        const test::ProgramRun run = test::run_program(program(), c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_EQ(line_count(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("dosanova: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(StartupTest, WithoutADisplayItSaysSoInOneLine) {
    const Unset no_display({"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
    // A display that no X server of this machine holds (no lock, no socket
    // file, no abstract socket), as one left over from a closed session.
    const int number = test::unused_x_display_number();
    ASSERT_GE(number, 0) << "every display number is taken";
    const std::string gone = ":" + std::to_string(number);
    const std::string gone_says = "dosanova: no display: the X server of DISPLAY=" + gone + " does not answer";
    const struct {
        std::vector<std::string> env;
        std::string says;
    } cases[] = {
        {{}, "dosanova: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // A display left over from a closed session: Qt would abort on it.
        {{"DISPLAY=" + gone}, gone_says},
    };
    for (const auto& c : cases) {
        const test::ProgramRun run = test::run_program(program(), {"--data-dir", dir()}, c.env);
        EXPECT_EQ(run.status, 1) << "a normal exit, not an abort";
        EXPECT_EQ(line_count(run.err), 1) << run.err;
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("with a virtual display: xvfb-run "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(file_exists(path(SINGLE_INSTANCE_LOCK_FILE))) << "nothing was started";
    }
}

TEST_F(StartupTest, ASecondStartBringsTheFirstToTheFrontAndEnds) {
    Running first(dir());
    ASSERT_GT(first.pid, 0);
    int served = 0;
    ASSERT_EQ(single_instance_notify(dir(), &served, PATIENCE_MS), 1) << "the first start never came up";
    EXPECT_EQ(served, 1);

    const test::ProgramRun second = test::run_program(program(), {"--data-dir", dir()}, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.out, "");
    // The second start's request was the first one's second.
    ASSERT_EQ(single_instance_notify(dir(), &served, PATIENCE_MS), 1);
    EXPECT_EQ(served, 3);

    // A crash leaves the socket file behind; the next start is not blocked.
    first.stop();
    ASSERT_TRUE(file_exists(path(SINGLE_INSTANCE_SOCKET_FILE)));
    Running again(dir());
    ASSERT_GT(again.pid, 0);
    ASSERT_EQ(single_instance_notify(dir(), &served, PATIENCE_MS), 1);
    EXPECT_EQ(served, 1) << "a new instance answers";
}

// The size the window shows at on the X server: --scale, else the scale
// the person chose last (as the program remembers it), else the largest
// step within two thirds of the screen's height.
TEST_F(StartupTest, TheWindowOpensAtTheAskedTheRememberedElseTheFittingScale) {
    kit::PrivateXDisplay x("1280x1024x24");
    if (!x.running()) {
        GTEST_SKIP() << x.error();
    }
    const struct {
        std::vector<std::string> options;
        double remembered;  // 0: none
        std::pair<int, int> size;
        const char* why;
    } cases[] = {
        {{}, 0, {480, 640}, "scale 2: 640 is within two thirds of 1024, 800 is not"},
        {{}, 1.5, {360, 480}, "the scale chosen last"},
        {{"--scale", "1"}, 1.5, {240, 320}, "--scale wins"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(remove_file(path(SETTINGS_FILE)), 1);
        const std::string ini = "peer_port = 0\n";
        test::write_bytes(path(SETTINGS_FILE), Bytes(ini.begin(), ini.end()));
        if (c.remembered > 0) {
            ASSERT_EQ(settings_store_scale(c.remembered), 1);
        }

        Running dosanova(dir(), c.options, x.name());
        ASSERT_GT(dosanova.pid, 0);
        test::XWindows windows(x.name());
        ASSERT_TRUE(windows.connected());
        std::pair<int, int> size;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
        while (size != c.size && std::chrono::steady_clock::now() < give_up) {
            if (const uint32_t w = windows.find("Dosanova")) size = windows.size(w);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(size, c.size) << c.why;
    }
}

}  // namespace
}  // namespace dnv
