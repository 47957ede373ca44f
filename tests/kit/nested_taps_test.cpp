// A screen opened from a tap or a keystroke takes the next taps: whatever
// opened it (a list row tapped or entered, a list box or drop-down pick, a
// button, a label, a check box, the menu bar, its popup, a shortcut, a
// painted area), the screen that opens receives the taps on its drop-down
// and its buttons, and a screen it opens in turn does too. What several
// taps tell a screen arrives in the order they happened, and a tap that
// came in while an earlier one was opening a screen over its target is
// dropped. All taps are mouse presses and releases handed to the window, the
// same again on a real X server.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/menus.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "kit_fixture.h"
#include "support/test_support.h"
#include "testkit/driver.h"
#include "testkit/x_display.h"

namespace dnv::kit {
namespace {

using Commands = std::vector<std::pair<int, int>>;

// The screen that opens others.
constexpr int OPENER = 960;
enum : int {
    ROWS = 3001,   // list view
    BOX = 3002,    // list box
    KINDS = 3003,  // drop-down list
    OPEN = 3004,   // button
    LINK = 3005,   // label that notifies
    TICK = 3006,   // check box
    DONE = 3007,
    NAME = 3008,   // edit boxes
    NOTE = 3009,
};
constexpr int MENU_OPEN = 42001;   // a menu bar entry of its own
constexpr int POPUP_OPEN = 42002;  // an entry of the menu bar's popup
constexpr int KEY_OPEN = 42003;    // Ctrl+D
constexpr Rect PAINTED{160, 255, 230, 285};  // a painted button (client pixels)

// The screen it opens, full screen like an entry screen.
constexpr int ENTRY = 961;
enum : int {
    ENTRY_UNIT = 3101,  // drop-down list
    ENTRY_ASK = 3102,   // button: a message box over the entry
    ENTRY_DONE = 3103,
};

// Where the opener's controls lie (client pixels), for taps handed over
// together.
constexpr Rect ROWS_RECT = du(0, 20, 137, 40);
constexpr Rect DONE_RECT = du(100, 128, 30, 11);
constexpr Rect OPEN_RECT = du(4, 115, 30, 11);
constexpr Rect TICK_RECT = du(4, 128, 50, 10);
constexpr Rect NAME_RECT = du(70, 100, 60, 12);
constexpr Rect NOTE_RECT = du(70, 114, 60, 12);
constexpr Point FIRST_ROW{40, ROWS_RECT.top + 6};

struct Seen {
    bool opens = true;   // the opener opens the entry when told to
    Commands commands;   // what the opener heard, edit changes left out
    std::vector<int> entry_codes;
    std::string unit;    // what the entry's drop-down was set to
    int answer = 0;      // the message box opened from the entry
};

int run_entry(Seen& seen) {
    ScreenDef def;
    def.dialog = ENTRY;
    def.name = "taps_entry";
    def.controls = {
        combo(ENTRY_UNIT, du(4, 30, 60, 60)),
        button(ENTRY_ASK, "Ask", du(4, 140, 30, 11)),
        button(ENTRY_DONE, "Done", du(60, 140, 30, 11)),
    };
    def.on_init = [](Screen& s) {
        for (const char* unit : {"Pill", "Tablet", "Drop"}) list_add(s, ENTRY_UNIT, unit);
        list_select(s, ENTRY_UNIT, 0);
    };
    def.on_paint = [](Screen&, Canvas& c) { draw_title_bar(c, "Entry"); };
    def.on_command = [&seen](Screen& s, int id, int code) {
        if (id == ENTRY_UNIT && code == SELECTION_CHANGED) seen.unit = text(s, ENTRY_UNIT);
        if (id == ENTRY_ASK && code == CLICKED) seen.answer = message_box("Sure?", "Entry", MB_OK_CANCEL);
        if (id == ENTRY_DONE && code == CLICKED) end_screen(s, ENTRY_DONE);
    };
    const int code = run_screen(def);
    seen.entry_codes.push_back(code);
    return code;
}

// Whether a notification is one the opener answers by opening the entry.
bool opens_entry(int id, int code) {
    const std::pair<int, int> openers[] = {
        {ROWS, ROW_TAPPED},        {ROWS, ENTER_PRESSED},      {BOX, SELECTION_CHANGED},
        {KINDS, SELECTION_CHANGED}, {OPEN, CLICKED},            {LINK, CLICKED},
        {TICK, TOGGLED},           {MENU_OPEN, MENU_PICKED},   {POPUP_OPEN, MENU_PICKED},
        {KEY_OPEN, SHORTCUT},
    };
    for (const auto& o : openers)
        if (o.first == id && o.second == code) return true;
    return false;
}

int run_opener(Seen& seen) {
    ScreenDef def;
    def.dialog = OPENER;
    def.name = "taps_opener";
    def.controls = {
        list_view(ROWS, ROWS_RECT),
        list_box(BOX, du(0, 62, 60, 30)),
        combo(KINDS, du(70, 62, 60, 40)),
        edit(NAME, NAME_RECT, BORDER),
        edit(NOTE, NOTE_RECT, BORDER),
        button(OPEN, "Open", OPEN_RECT),
        label(LINK, "Details", du(40, 115, 25, 8), NOTIFY),
        check_box(TICK, "Private", TICK_RECT),
        button(DONE, "Done", DONE_RECT),
    };
    def.menu_bar = {{"Open", MENU_OPEN, {}}, {"Record", 0, {{"Details", POPUP_OPEN, {}}}}};
    def.shortcuts = {{"Ctrl+D", KEY_OPEN}};
    def.on_init = [](Screen& s) {
        list_add(s, ROWS, "Aspirin");
        list_add(s, ROWS, "Zinc");
        list_add(s, BOX, "Off");
        list_add(s, BOX, "On");
        list_add(s, KINDS, "Take");
        list_add(s, KINDS, "Edit..");
        set_focus(s, ROWS);
    };
    def.on_paint = [](Screen&, Canvas& c) {
        draw_title_bar(c, "Opener");
        draw_box(c, PAINTED);
    };
    def.on_pen_up = [&seen](Screen&, Point p) {
        if (seen.opens && PAINTED.contains(p)) run_entry(seen);
    };
    def.on_command = [&seen](Screen& s, int id, int code) {
        if (code != EDIT_CHANGED) seen.commands.push_back({id, code});
        if (seen.opens && opens_entry(id, code)) run_entry(seen);
        if (id == DONE && code == CLICKED) end_screen(s, DONE);
    };
    return run_screen(def);
}

class NestedTapsTest : public fixture::DriverTest {
protected:
    void SetUp() override {
        fixture::DriverTest::SetUp();
        driver.set_watchdog_ms(5000);
    }
    // The screens opened since opening `from` (the menu bar's popups left out).
    std::vector<int> opened_since(size_t from) const {
        std::vector<int> out;
        for (size_t i = from; i < driver.openings().size(); ++i)
            if (driver.openings()[i].dialog != POPUP_MENU) out.push_back(driver.openings()[i].dialog);
        return out;
    }
};

TEST_F(NestedTapsTest, WhateverOpensAScreenItTakesTheNextTapsAndSoDoesTheOneItOpens) {
    struct Case {
        const char* opener;
        std::function<void(Script&)> open;
    };
    const Case cases[] = {
        {"list view row tapped", [](Script& s) { s.pick(ROWS, 1); }},
        {"Enter on the list view", [](Script& s) { s.key(ROWS, "Return"); }},
        {"list box row tapped", [](Script& s) { s.pick(BOX, 1); }},
        {"drop-down entry picked", [](Script& s) { s.pick(KINDS, "Edit.."); }},
        {"button", [](Script& s) { s.press(OPEN); }},
        {"label that notifies", [](Script& s) { s.press(LINK); }},
        {"check box", [](Script& s) { s.check(TICK, true); }},
        {"menu bar entry", [](Script& s) { s.menu(MENU_OPEN); }},
        {"menu bar popup entry", [](Script& s) { s.menu(POPUP_OPEN); }},
        {"shortcut", [](Script& s) { s.key("Ctrl+D"); }},
        {"painted area", [](Script& s) { s.tap(PAINTED.centre().x, PAINTED.centre().y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        driver.clear_scripts();
        const size_t before = driver.openings().size();
        Script& opener = driver.on(OPENER);
        c.open(opener);
        opener.press(DONE);
        driver.on(ENTRY).pick(ENTRY_UNIT, "Tablet").press(ENTRY_ASK).press(ENTRY_DONE);
        driver.on(MESSAGE_BOX).press(ID_OK);
        Seen seen;
        EXPECT_EQ(run_opener(seen), DONE);
        EXPECT_EQ(seen.entry_codes, std::vector<int>{ENTRY_DONE});
        EXPECT_EQ(seen.unit, "Tablet");
        EXPECT_EQ(seen.answer, ID_OK);
        EXPECT_EQ(opened_since(before), (std::vector<int>{OPENER, ENTRY, MESSAGE_BOX}));
        if (!driver.failures().empty()) return;  // TearDown reports them
    }
}

TEST_F(NestedTapsTest, TapsHandedOverTogetherAreHeardInTheOrderTheyHappened) {
    // An edit box, a check box and another edit box tapped before the
    // program gets to run anything: the focus notes arrive at once, the tick
    // once its tap is done, and still before the next tap reaches the second
    // box. (Here nothing opens the entry.)
    driver.on(OPENER).taps({NAME_RECT.centre(), TICK_RECT.centre(), NOTE_RECT.centre()}).press(DONE);
    Seen seen;
    seen.opens = false;
    EXPECT_EQ(run_opener(seen), DONE);
    const Commands expected = {
        {NAME, GOT_FOCUS}, {NAME, LOST_FOCUS}, {TICK, TOGGLED}, {NOTE, GOT_FOCUS}, {NOTE, LOST_FOCUS}, {DONE, CLICKED},
    };
    EXPECT_EQ(seen.commands, expected);
}

TEST_F(NestedTapsTest, ATapThatCameInWhileAScreenOpenedOverItsTargetIsDropped) {
    // A row tapped and then "Done" at once: the row opens the entry, and the
    // tap on "Done", aimed at the screen beneath as it was, reaches neither
    // screen. "Done" first and then a row: the screen has ended, the row
    // opens nothing.
    struct Case {
        const char* what;
        std::vector<Point> taps;
        Commands heard;
        std::vector<int> dialogs;
    };
    const Case cases[] = {
        {"row, then Done", {FIRST_ROW, DONE_RECT.centre()}, {{ROWS, ROW_TAPPED}, {DONE, CLICKED}}, {OPENER, ENTRY}},
        {"Done, then row", {DONE_RECT.centre(), FIRST_ROW}, {{DONE, CLICKED}}, {OPENER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.clear_scripts();
        const size_t before = driver.openings().size();
        Script& opener = driver.on(OPENER).taps(c.taps);
        if (c.dialogs.size() > 1) {
            opener.press(DONE);  // a later tap on Done, once the entry has closed
            driver.on(ENTRY).press(ENTRY_DONE);
        }
        Seen seen;
        EXPECT_EQ(run_opener(seen), DONE);
        EXPECT_EQ(seen.commands, c.heard);
        EXPECT_EQ(opened_since(before), c.dialogs);
    }
}

// The tests above once more in a process of their own on a real X server
// (Xvfb): the device window, the drop-down lists' popups and the focus are
// the window system's.
TEST_F(NestedTapsTest, OnARealXServerTheSame) {
    PrivateXDisplay x;
    if (!x.running()) GTEST_SKIP() << x.error();
    const std::vector<std::string> command = rerun_on_display(x, "NestedTapsTest.*:-*OnARealXServer*", 120);
    const test::ProgramRun run = test::run_program(command[0], {command.begin() + 1, command.end()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fixture::contains(run.out, "[  PASSED  ] 3 tests.")) << run.out;
}

}  // namespace
}  // namespace dnv::kit
