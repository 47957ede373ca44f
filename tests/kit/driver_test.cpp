// The driver itself: which script a screen takes, what happens when a script
// is wrong, the watchdog, shots and the tour, and the display check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/demo_screen.h"
#include "kit/driver.h"
#include "kit/screen.h"
#include "kit/tour.h"
#include "kit_fixture.h"
#include "support/test_support.h"

namespace dnv::kit {
namespace {

using namespace demo;
using fixture::contains;

class DriverTest : public fixture::DriverTest {};

TEST_F(DriverTest, ScriptsAreTakenByNameDialogOrOrderOfOpening) {
    // Two openings of the same dialog take its scripts in order; a name
    // wins over a dialog number; on_next takes whatever opens next.
    driver.on(MESSAGE_BOX).press(ID_CANCEL);
    driver.on(MESSAGE_BOX).press(ID_OK);
    EXPECT_EQ(message_box("a", "A", MB_OK_CANCEL), ID_CANCEL);
    EXPECT_EQ(message_box("b", "B", MB_OK_CANCEL), ID_OK);

    driver.on(MESSAGE_BOX).press(ID_OK);
    driver.on(std::string("message_box")).press(ID_CANCEL);
    EXPECT_EQ(message_box("c", "C", MB_OK_CANCEL), ID_CANCEL);
    EXPECT_EQ(message_box("d", "D", MB_OK_CANCEL), ID_OK);

    driver.on(MESSAGE_BOX).press(ID_OK);
    driver.on_next().press(ID_CANCEL);
    EXPECT_EQ(message_box("e", "E", MB_OK_CANCEL), ID_CANCEL);
    EXPECT_EQ(message_box("f", "F", MB_OK_CANCEL), ID_OK);
}

TEST_F(DriverTest, WatchdogEndsAScreenThatNeverEnds) {
    driver.set_watchdog_ms(150);
    driver.on(DIALOG).tap(2, 22);  // and then nothing: the demo waits
    State st;
    EXPECT_EQ(open_demo(st), END_WATCHDOG);
    const std::string failures = take_failures();
    EXPECT_TRUE(contains(failures, "dialog 900 'kit_demo' still open after its last step")) << failures;
    EXPECT_EQ(st.pens.size(), 2u);  // the tap itself was done
}

TEST_F(DriverTest, WatchdogEndsNestedScreensFromTheTop) {
    driver.set_watchdog_ms(150);
    driver.on(DIALOG).press(MORE);       // then waits
    driver.on(BOX_DIALOG).tap(10, 60);   // then waits too
    State st;
    EXPECT_EQ(open_demo(st), END_WATCHDOG);
    EXPECT_EQ(st.box_code, END_WATCHDOG);
    const std::string failures = take_failures();
    EXPECT_TRUE(contains(failures, "'kit_demo_box' still open")) << failures;
}

TEST_F(DriverTest, AScreenWithoutAScriptFailsAtOnce) {
    State st;
    EXPECT_EQ(open_demo(st), END_NO_SCRIPT);
    EXPECT_TRUE(contains(take_failures(), "dialog 900 'kit_demo' opened with no script"));
}

TEST_F(DriverTest, StepsThatCannotBeDoneFailTheScreen) {
    struct Case {
        const char* what;
        void (*add)(Script&);
        const char* message;
    };
    const Case cases[] = {
        {"unknown control", [](Script& s) { s.press(9999); }, "'press 9999': no control 9999"},
        {"list pressed", [](Script& s) { s.press(VERB); }, "is not pressed but picked"},
        {"missing entry", [](Script& s) { s.pick(MUTE, "Sometimes"); }, "no entry \"Sometimes\""},
        {"row out of range", [](Script& s) { s.pick(ROWS, 9); }, "no row 9"},
        {"outside the device", [](Script& s) { s.tap_device(300, 10); }, "lies outside the device window"},
        {"not a check box", [](Script& s) { s.check(NAME_BOX, true); }, "is no check box"},
        {"not a calendar", [](Script& s) { s.pick_date(NAME_BOX, {2026, 1, 1}); }, "is no calendar"},
        {"no such menu", [](Script& s) { s.menu(12345); }, "no menu command 12345"},
        {"no shot folder", [](Script& s) { s.shot("x"); }, "no shot folder"},
    };
    for (const Case& c : cases) {
        Script& script = driver.on(DIALOG);
        c.add(script);
        State st;
        EXPECT_EQ(open_demo(st), END_SCRIPT_ERROR) << c.what;
        const std::string failures = take_failures();
        EXPECT_TRUE(contains(failures, c.message)) << c.what << ": " << failures;
    }
}

TEST_F(DriverTest, StepsLeftWhenTheScreenClosedAreReported) {
    driver.on(DIALOG).press(DONE).press(ASK);
    State st;
    EXPECT_EQ(open_demo(st), DONE);
    EXPECT_TRUE(contains(take_failures(), "closed with code 2013 and 1 step(s) left, next 'press 2010'"));
}

TEST_F(DriverTest, UnusedScriptsAreListed) {
    driver.on(777).press(1).press(2);
    EXPECT_EQ(driver.unused_scripts(), std::vector<std::string>{"script for dialog 777 (2 steps) never ran"});
    driver.clear_scripts();
}

TEST_F(DriverTest, WaitTextWaitsForAnotherThreadsWork) {
    ScreenDef def;
    def.dialog = 960;
    def.controls = {label(1001, "Preparing...", du(4, 20, 100, 8)), button(1030, "Cancel", du(40, 40, 30, 11))};
    std::thread worker;
    def.on_init = [&](Screen& s) {
        const ScreenTicket t = screen_ticket(s);
        worker = std::thread([t] {
            post_command(t, 1, 1);  // "Searching..."
            post_command(t, 1, 2);  // done
        });
    };
    def.on_command = [&](Screen& s, int id, int code) {
        if (id == 1) {
            set_text(s, 1001, code == 1 ? "Searching..." : "Done");
            if (code == 2) set_text(s, 1030, "Ok");
        }
        if (id == 1030) end_screen(s, 1030);
    };
    driver.on(960).wait_text(1001, "Done").read(1030, "button").press(1030);
    EXPECT_EQ(run_screen(def), 1030);
    worker.join();
    EXPECT_EQ(driver.value("button"), "Ok");
}

TEST_F(DriverTest, ShotsAreNumberedPngsOfTheDevice) {
    const std::string dir = dnv::test::make_temp_dir();
    driver.set_shot_dir(dir, 7);
    driver.on(DIALOG).shot("demo").press(MORE).press(DONE);
    driver.on(BOX_DIALOG).shot("box").press(BOX_CANCEL);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_EQ(driver.shots(), (std::vector<std::string>{dir + "/007-demo.png", dir + "/008-box.png"}));
    EXPECT_EQ(driver.next_shot_number(), 9);
    const Bytes png = dnv::test::read_bytes(dir + "/008-box.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(dnv::test::hex(Bytes(png.begin() + 16, png.begin() + 24)), "00 00 00 F0 00 00 01 40");  // 240 x 320
    dnv::test::remove_tree(dir);
}

TEST(Tour, RunsTheChosenStopsIntoNumberedFiles) {
    static const bool registered = (register_demo_tour(), true);
    ASSERT_TRUE(registered);
    ASSERT_FALSE(tour_stops().empty());
    const std::string dir = dnv::test::make_temp_dir();
    EXPECT_EQ(run_tour(dir, "kit-demo-box"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/001-kit-demo-box.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/002-kit-demo-message-box.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/003-kit-demo-record-menu.png"));
    dnv::test::remove_tree(dir);

    // A plain stop: the first screen is shot and ended, and so is any screen
    // it opens by itself first.
    int openings = 0;
    tour_add("kit-test-plain", [&] {
        ScreenDef inner;
        inner.dialog = 961;
        inner.name = "inner";
        ScreenDef outer;
        outer.dialog = 962;
        outer.name = "outer";
        outer.on_init = [&](Screen&) { openings += run_screen(inner) == END_TOUR; };
        openings += run_screen(outer) == END_TOUR;
    });
    const std::string dir2 = dnv::test::make_temp_dir();
    EXPECT_EQ(run_tour(dir2, "kit-test-plain"), 0);
    EXPECT_EQ(openings, 2);
    EXPECT_TRUE(std::filesystem::exists(dir2 + "/001-kit-test-plain-inner.png"));
    EXPECT_TRUE(std::filesystem::exists(dir2 + "/002-kit-test-plain.png"));
    dnv::test::remove_tree(dir2);
}

// ---- Can a GUI start here? ----

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(GuiAvailable, NeedsADisplayOrAPlatformWithoutOne) {
    struct Case {
        const char* qpa;
        const char* display;
        const char* wayland;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        // A display on another host (ssh forwarding) is taken on trust; a
        // local one must answer, or Qt would abort the program.
        {nullptr, "remotehost:0", nullptr, true},
        {nullptr, ":97", nullptr, false},
        {nullptr, nullptr, "wayland-0", true},
        {"offscreen", nullptr, nullptr, true},
        {"offscreen:fontengine=freetype", nullptr, nullptr, true},
        {"minimal", nullptr, nullptr, true},
        {"xcb", nullptr, "wayland-0", false},
        {"xcb", "remotehost:1", nullptr, true},
        {"wayland", "remotehost:0", nullptr, false},
        {"wayland;xcb", "remotehost:0", nullptr, true},
        {"", nullptr, nullptr, false},
    };
    EnvGuard qpa("QT_QPA_PLATFORM"), display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        qpa.set(c.qpa);
        display.set(c.display);
        wayland.set(c.wayland);
        std::string why;
        EXPECT_EQ(gui_available(&why), c.expected)
            << (c.qpa ? c.qpa : "(unset)") << " " << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
        EXPECT_EQ(why.empty(), c.expected) << why;
        if (!c.expected) {
            EXPECT_EQ(why.find('\n'), std::string::npos);
        }
    }
}

TEST(Scale, OnlyBeforeTheGuiStartsAndWithinReason) {
    paint_image(1, 1, nullptr);  // the GUI runs from here on
    EXPECT_FALSE(set_scale(2.0));
    EXPECT_FALSE(set_scale(100.0));
}

}  // namespace
}  // namespace dnv::kit
