// The driver itself: which script a screen takes, where keystrokes and
// taps land, what happens when a script is wrong, the watchdog, shots and
// the tour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/message_box.h"
#include "kit/screen.h"
#include "kit_fixture.h"
#include "support/test_support.h"
#include "testkit/demo_screen.h"
#include "testkit/demo_tour.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv::kit {
namespace {

using namespace demo;
using fixture::contains;

// A local fixture named for this file's tests; `driver` and `take_failures` come from the shared
// screen-test base it derives from.
class DriverTest : public fixture::DriverTest {};

TEST_F(DriverTest, ScriptsAreTakenByNameDialogOrOrderOfOpening) {
    // Two openings of the same dialog take its scripts in order; a name
    // wins over a dialog number; on_next takes whatever opens next.
    driver.on(MESSAGE_BOX).press(ID_CANCEL);
    // Both scripts queue under the same dialog number, so the first box takes the Cancel script
    // and the second takes the Ok script.
    driver.on(MESSAGE_BOX).press(ID_OK);
    EXPECT_EQ(message_box("a", "A", MB_OK_CANCEL), ID_CANCEL);
    EXPECT_EQ(message_box("b", "B", MB_OK_CANCEL), ID_OK);

    driver.on(MESSAGE_BOX).press(ID_OK);
    // The named script is added after the dialog-number script, yet the first box takes it.
    driver.on(std::string("message_box")).press(ID_CANCEL);
    EXPECT_EQ(message_box("c", "C", MB_OK_CANCEL), ID_CANCEL);
    // The dialog-number script waits untouched until the second box.
    EXPECT_EQ(message_box("d", "D", MB_OK_CANCEL), ID_OK);

    driver.on(MESSAGE_BOX).press(ID_OK);
    // The script from on_next is added last but is taken by the very next opening, ahead of the
    // one queued for MESSAGE_BOX.
    driver.on_next().press(ID_CANCEL);
    EXPECT_EQ(message_box("e", "E", MB_OK_CANCEL), ID_CANCEL);
    EXPECT_EQ(message_box("f", "F", MB_OK_CANCEL), ID_OK);
}

TEST_F(DriverTest, WatchdogEndsAScreenThatNeverEnds) {
    // The watchdog is 150 ms, so the test ends quickly once the script has run out of steps.
    driver.set_watchdog_ms(150);
    driver.on(DIALOG).tap(2, 22);  // and then nothing: the demo waits
    State st;
    // The watchdog, not a step, ends the demo, and the demo returns END_WATCHDOG.
    EXPECT_EQ(open_demo(st), END_WATCHDOG);
    const std::string failures = take_failures();
    EXPECT_TRUE(contains(failures, "dialog 900 'kit_demo' still open after its last step")) << failures;
    // The pick test shows that a tap records a pen-down and a pen-up, so two events mean the step
    // ran in full before the wait.
    EXPECT_EQ(st.pens.size(), 2u);  // the tap itself was done
}

// MORE opens the box dialog over the demo, so two screens are waiting when the watchdog fires.
TEST_F(DriverTest, WatchdogEndsNestedScreensFromTheTop) {
    driver.set_watchdog_ms(150);
    driver.on(DIALOG).press(MORE);       // then waits
    driver.on(BOX_DIALOG).tap(10, 60);   // then waits too
    State st;
    // Both the outer demo and the inner box end with END_WATCHDOG, and the failure names the box
    // on top.
    EXPECT_EQ(open_demo(st), END_WATCHDOG);
    EXPECT_EQ(st.box_code, END_WATCHDOG);
    const std::string failures = take_failures();
    EXPECT_TRUE(contains(failures, "'kit_demo_box' still open")) << failures;
}

TEST_F(DriverTest, AScreenWithoutAScriptFailsAtOnce) {
    State st;
    // No watchdog is set here: with no script the screen ends at once with END_NO_SCRIPT.
    EXPECT_EQ(open_demo(st), END_NO_SCRIPT);
    EXPECT_TRUE(contains(take_failures(), "dialog 900 'kit_demo' opened with no script"));
}

TEST_F(DriverTest, StepsThatCannotBeDoneFailTheScreen) {
    struct Case {
        const char* what;
        void (*add)(Script&);
        const char* message;
    };
    // Each case adds one step that cannot be done, and the message names the control, entry, row
    // or key that is missing or wrong.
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
        // Nothing has the focus when the demo opens: keystrokes for a box
        // would land elsewhere.
        {"typing into a box without the focus", [](Script& s) { s.type(NAME_BOX, "x"); },
         "'type 2002 \"x\"': control 2002 does not have the focus (no control has it)"},
        {"a key for a box without the focus", [](Script& s) { s.press(PIN_BOX).key(NAME_BOX, "End"); },
         "control 2002 does not have the focus (control 2003 has it)"},
        {"selecting in a button", [](Script& s) { s.select_text(ASK, 0); }, "control 2010 is no edit box"},
        {"picking in an edit box", [](Script& s) { s.pick(NAME_BOX, 0); }, "control 2002 is no list"},
        {"no such key", [](Script& s) { s.key("Nonsense+Key"); }, "no such key"},
    };
    // Each case gets a fresh script for DIALOG and a fresh State, and its failures are taken
    // before the next case opens the demo.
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
    // DONE closes the demo, so the following ASK step never runs.
    driver.on(DIALOG).press(DONE).press(ASK);
    State st;
    EXPECT_EQ(open_demo(st), DONE);
    // 2013 is DONE's id and 2010 is ASK's, as the step-error messages above show, and the
    // left-over step is quoted in script form.
    EXPECT_TRUE(contains(take_failures(), "closed with code 2013 and 1 step(s) left, next 'press 2010'"));
}

TEST_F(DriverTest, UnusedScriptsAreListed) {
    // No screen with dialog 777 opens, so the script's two steps never run.
    driver.on(777).press(1).press(2);
    EXPECT_EQ(driver.unused_scripts(), std::vector<std::string>{"script for dialog 777 (2 steps) never ran"});
    // The listed script is dropped before the test ends.
    driver.clear_scripts();
}

TEST_F(DriverTest, WaitTextWaitsForAnotherThreadsWork) {
    ScreenDef def;
    def.dialog = 960;
    def.controls = {label(1001, "Preparing...", du(4, 20, 100, 8)), button(1030, "Cancel", du(40, 40, 30, 11))};
    std::thread worker;
    // The worker is started from on_init so that the screen already exists when its ticket is
    // taken.
    def.on_init = [&](Screen& s) {
        const ScreenTicket t = screen_ticket(s);
        // The ticket is copied into the thread, and post_command uses it to reach the screen from
        // outside the UI thread.
        worker = std::thread([t] {
            post_command(t, 1, 1);  // "Searching..."
            post_command(t, 1, 2);  // done
        });
    };
    // Code 2 sets both texts in one call, so once the label reads "Done" the button already reads
    // "Ok".
    def.on_command = [&](Screen& s, int id, int code) {
        if (id == 1) {
            set_text(s, 1001, code == 1 ? "Searching..." : "Done");
            if (code == 2) set_text(s, 1030, "Ok");
        }
        if (id == 1030) end_screen(s, 1030);
    };
    // wait_text holds the script until the label shows "Done", which can only happen after the
    // worker's second post; the read that follows sees the changed button text.
    driver.on(960).wait_text(1001, "Done").read(1030, "button").press(1030);
    EXPECT_EQ(run_screen(def), 1030);
    // `worker` is joined before it is destroyed; destroying a joinable std::thread would call
    // std::terminate.
    worker.join();
    EXPECT_EQ(driver.value("button"), "Ok");
}

TEST_F(DriverTest, ShotsAreNumberedPngsOfTheDevice) {
    const std::string dir = dnv::test::make_temp_dir();
    // Numbering starts at 7, so the first shot is 007 and the second is 008, each padded to three
    // digits.
    driver.set_shot_dir(dir, 7);
    driver.on(DIALOG).shot("demo").press(MORE).press(DONE);
    // The box's shot gets the next number even though it is taken in another dialog's script.
    driver.on(BOX_DIALOG).shot("box").press(BOX_CANCEL);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_EQ(driver.shots(), (std::vector<std::string>{dir + "/007-demo.png", dir + "/008-box.png"}));
    // Two shots from 7 leave 9 as the next number.
    EXPECT_EQ(driver.next_shot_number(), 9);
    const Bytes png = dnv::test::read_bytes(dir + "/008-box.png");
    ASSERT_GE(png.size(), 24u);
    // In a PNG, bytes 16 to 24 hold the IHDR width and height as 4-byte big-endian integers.
    EXPECT_EQ(dnv::test::hex(Bytes(png.begin() + 16, png.begin() + 24)), "00 00 00 F0 00 00 01 40");  // 240 x 320
    dnv::test::remove_tree(dir);
}

TEST(Tour, RunsTheChosenStopsIntoNumberedFiles) {
    // The static makes the tour register only once per process, even if the test is repeated.
    static const bool registered = (register_demo_tour(), true);
    ASSERT_TRUE(registered);
    ASSERT_FALSE(tour_stops().empty());
    const std::string dir = dnv::test::make_temp_dir();
    // Choosing "kit-demo-box" writes the box stop and the message-box stop, numbered from 001, but
    // not the record-menu stop.
    EXPECT_EQ(run_tour(dir, "kit-demo-box"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/001-kit-demo-box.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/002-kit-demo-message-box.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/003-kit-demo-record-menu.png"));
    dnv::test::remove_tree(dir);

    // A plain stop: the first screen is shot and ended, and so is any screen
    // it opens by itself first.
    int openings = 0;
    // This stop opens the outer screen, whose on_init opens the inner one before the outer screen
    // is shown.
    tour_add("kit-test-plain", [&] {
        ScreenDef inner;
        inner.dialog = 961;
        inner.name = "inner";
        ScreenDef outer;
        outer.dialog = 962;
        outer.name = "outer";
        // Each screen adds one to openings only if the tour ended it with END_TOUR.
        outer.on_init = [&](Screen&) { openings += run_screen(inner) == END_TOUR; };
        openings += run_screen(outer) == END_TOUR;
    });
    const std::string dir2 = dnv::test::make_temp_dir();
    EXPECT_EQ(run_tour(dir2, "kit-test-plain"), 0);
    // Two means that the tour ended both the inner screen and the outer screen.
    EXPECT_EQ(openings, 2);
    // The inner screen is shot first, and its file gets the stop name followed by the screen's
    // name; the outer screen gets the plain stop name.
    EXPECT_TRUE(std::filesystem::exists(dir2 + "/001-kit-test-plain-inner.png"));
    EXPECT_TRUE(std::filesystem::exists(dir2 + "/002-kit-test-plain.png"));
    dnv::test::remove_tree(dir2);
}

// ---- Where what the person does lands ----

TEST_F(DriverTest, KeystrokesGoToWhateverHasTheFocus) {
    driver.on(DIALOG)
        .type("zz")  // nothing has the focus yet: no box takes them
        .read(NAME_BOX, "untouched")
        .press(PIN_BOX)  // a tap gives the box the focus, and it keeps it
        .type("12")
        .press(NAME_BOX)
        .key("End")
        .type("!")
        .read(PIN_BOX, "pin")
        .read(NAME_BOX, "name")
        .press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    // "Aspirin" is the box's starting text, so the "zz" typed without focus went into no box.
    EXPECT_EQ(driver.value("untouched"), "Aspirin");
    EXPECT_EQ(driver.value("pin"), "12");
    // Pressing NAME_BOX moves the focus from the pin box, and End puts the caret after "Aspirin"
    // so "!" is appended.
    EXPECT_EQ(driver.value("name"), "Aspirin!");
}

TEST_F(DriverTest, SelectTextSelectsWithTheKeyboardWhatTypingThenReplaces) {
    struct Case {
        int box;
        int start;
        int end;
        const char* typed;
        const char* result;
    };
    // An end of -1 runs the selection to the end of the text: 1..3 covers "sp" in "Aspirin", so
    // typing "X" gives "AXirin".
    const Case cases[] = {
        {NAME_BOX, 1, 3, "X", "AXirin"},
        {NAME_BOX, 0, -1, "Tylenol", "Tylenol"},
        {NAME_BOX, 7, -1, " 81mg", "Aspirin 81mg"},  // an empty selection at the end: the caret
        {NOTES, 0, -1, "Y", "Y"},
        {NOTES, 5, 9, "without", "Take without food.\r\nNo milk."},
    };
    for (const Case& c : cases) {
        // Each case is a separate opening of the demo, which starts again from the original box
        // texts.
        driver.on(DIALOG).select_text(c.box, c.start, c.end).type(c.box, c.typed).read(c.box, "text").press(DONE);
        State st;
        ASSERT_EQ(open_demo(st), DONE);
        EXPECT_EQ(driver.value("text"), c.result) << c.box << " " << c.start << ".." << c.end;
    }
}

TEST_F(DriverTest, PickOpensTheDropDownListAndTapsTheRow) {
    // Each pick notifies once, the row already chosen as well, and leaves
    // no list open behind it: the next tap reaches the screen.
    driver.on(DIALOG).pick(VERB, "Inject").pick(VERB, "Inject").pick(VERB, 1).tap(150, 230).press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_EQ(st.verb, "Give");
    int picks = 0;
    // Only (VERB, SELECTION_CHANGED) pairs are counted: one per pick gives 3.
    for (const auto& c : st.commands) picks += c == std::make_pair(int(VERB), int(SELECTION_CHANGED));
    EXPECT_EQ(picks, 3);
    // The tap after the picks lands on the screen as a single down and up, so no list was still
    // open.
    EXPECT_EQ(st.pens, (std::vector<PenEvent>{{'d', {150, 230}}, {'u', {150, 230}}}));
}

TEST_F(DriverTest, PickDateTurnsTheMonthsAndTapsTheDay) {
    // The demo's calendar opens on 2026-03-01.
    for (Date d : {Date{2026, 3, 31}, Date{2026, 3, 1}, Date{2026, 5, 1}, Date{2025, 12, 30}, Date{2027, 2, 28}}) {
        driver.on(DIALOG).press(DATE_BUTTON).press(DONE);
        // The calendar's script is separate because DATE_BUTTON opens CALENDAR_DIALOG as a screen
        // of its own.
        driver.on(CALENDAR_DIALOG).pick_date(CALENDAR, d);
        State st;
        ASSERT_EQ(open_demo(st), DONE);
        EXPECT_EQ(st.date, d) << d.year << "-" << d.month << "-" << d.day;
    }
}

TEST_F(DriverTest, OpeningsAndLocateRecordWhereScreensAndControlsLie) {
    driver.on(DIALOG).locate(DONE, "done").press(MORE).press(DONE);
    driver.on(BOX_DIALOG).locate(BOX_OK, "ok").press(BOX_CANCEL);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    // locate records the control's rectangle in pixels, which equals du of its dialog units.
    EXPECT_EQ(driver.rect("done"), du(3, 150, 30, 12));
    EXPECT_EQ(driver.rect("ok"), du(4, 51, 30, 11));
    ASSERT_EQ(driver.openings().size(), 2u);
    // The demo fills the whole device, while the box opens at du(0, 102, 140, 66), which the
    // geometry test shows is {0, 179, 245, 295}.
    EXPECT_EQ(driver.openings()[0].rect, (Rect{0, 0, DEVICE_WIDTH, DEVICE_HEIGHT}));
    EXPECT_EQ(driver.openings()[1].rect, du(0, 102, 140, 66));
}

}  // namespace
}  // namespace dnv::kit
