// Screens driven as a person would: taps routed by Qt through the device
// window, controls placed in dialog units, typing limits, lists, menus,
// nested modal screens and message boxes, the inert parent, painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/cursor.h"
#include "kit/input_panel.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "kit_fixture.h"
#include "testkit/demo_screen.h"
#include "testkit/driver.h"

namespace dnv::kit {
namespace {

using namespace demo;
using fixture::contains;
using fixture::count_pixels;
using Commands = std::vector<std::pair<int, int>>;

// Searches the recorded commands in order for this exact (id, code) pair; a pair that was recorded
// twice still just gives true.
bool received(const State& st, int id, int code) {
    return std::find(st.commands.begin(), st.commands.end(), std::make_pair(id, code)) != st.commands.end();
}

// True when any recorded command came from this control, whatever its code; tests use it to show
// that a control got nothing at all.
bool received_id(const State& st, int id) {
    return std::any_of(st.commands.begin(), st.commands.end(), [id](const auto& c) { return c.first == id; });
}

// Each test queues scripts with driver.on(dialog) before it opens a screen, because open_demo and
// run_screen return only once their screen has ended.
class ScreenTest : public fixture::DriverTest {};

// ---- Placement and pen ----

TEST_F(ScreenTest, ControlsLandAtTheirDialogUnitsInPixels) {
    // The script only closes the screen; the demo records st.rects itself.
    driver.on(DIALOG).press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    struct Case {
        int id;
        // Worked example for NAME_BOX: left 26 x 1.75 = 45.5 rounds to 46, top 13 x 1.75 = 22.75
        // rounds to 23, width 70 x 1.75 = 122.5 rounds to 123, so right is 169, and height 12 x
        // 1.75 = 21 makes bottom 44.
        Rect expected;  // round(units x 1.75) for x, y, width and height each
    };
    // VERB's own height of 60 units would give 105 pixels, but its expected rectangle is 21 high.
    const Case cases[] = {
        {NAME_BOX, {46, 23, 169, 44}},    // du(26, 13, 70, 12)
        {ASK, {175, 23, 233, 44}},        // du(100, 13, 33, 12)
        {PIN_BOX, {46, 51, 99, 72}},      // du(26, 29, 30, 12)
        {PRIVATE, {109, 53, 197, 71}},    // du(62, 30, 50, 10)
        {VERB, {5, 79, 110, 100}},        // du(3, 45, 60, 60): the closed box is 21 high
        {MUTE, {119, 79, 235, 132}},      // du(68, 45, 66, 30)
        {NOTES, {5, 103, 114, 135}},      // du(3, 59, 62, 18)
        {ROWS, {0, 140, 240, 200}},       // du(0, 80, 137, 34)
        {DAY_ARROWS, {105, 207, 138, 225}},  // du(60, 118, 19, 10)
        {KEYBOARD, {217, 236, 240, 252}},    // du(124, 135, 13, 9)
        {DELETE_BUTTON, {179, 263, 235, 284}},  // du(102, 150, 32, 12)
    };
    // The id is streamed so that a failure names the control.
    for (const Case& c : cases) EXPECT_EQ(st.rects[c.id], c.expected) << "control " << c.id;
}

TEST_F(ScreenTest, TapsReachThePenCallbacksInClientPixels) {
    // Each point lies off every control that would take a tap, so every tap should reach the pen
    // callbacks.
    const Point points[] = {
        {2, 22},    // background just under the title bar
        {239, 319}, // the last pixel of the device
        {150, 230}, // between painted parts
        {24, 33},   // on the "Name:" label: labels pass taps to the screen
        {120, 300},
    };
    // All taps go on one script, so they replay in this order before Done.
    Script& script = driver.on(DIALOG);
    for (Point p : points) script.tap(p.x, p.y);
    script.press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    std::vector<PenEvent> expected;
    // A tap is a down and an up at the same point with no move between them.
    for (Point p : points) {
        expected.push_back({'d', p});
        expected.push_back({'u', p});
    }
    EXPECT_EQ(st.pens, expected);
    // A tap on the label produced no command, because the label handed it to the screen.
    EXPECT_EQ(st.commands, (Commands{{DONE, CLICKED}}));  // only "Done" hit a control
}

TEST_F(ScreenTest, NestedBoxGetsItsOwnClientCoordinates) {
    // Done is queued after More, so it is pressed only once the nested box has closed.
    driver.on(DIALOG).press(MORE).press(DONE);
    // The same point is tapped twice, once in the box's client coordinates and once in device
    // coordinates; both taps must arrive as (10, 60).
    driver.on(BOX_DIALOG).tap(10, 60).tap_device(10, 239).press(BOX_CANCEL);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    // The box sits at du(0, 102): device y 179, so device (10, 239) is its (10, 60).
    EXPECT_EQ(st.box_pens, (std::vector<PenEvent>{{'d', {10, 60}}, {'d', {10, 60}}}));
    // No tap reached the demo beneath the box.
    EXPECT_EQ(st.pens, std::vector<PenEvent>{});
    EXPECT_EQ(st.box_code, BOX_CANCEL);
}

TEST_F(ScreenTest, PenMovesFollowThePressAndLeavingCancelsIt) {
    // The script holds the pen down on the picture button, grabs it while it is drawn pressed, and
    // checks that leaving the button cancels the press even after the pen comes back.
    driver.on(DIALOG)
        .pen_down(100, 240)  // on the picture button: drawn pressed
        .grab("pressed")
        .pen_move(150, 240)  // out: released
        .pen_move(100, 240)  // back in: stays released
        .pen_up(100, 240)    // nothing opens
        .pen_down(100, 240)
        .pen_up(110, 245)  // up elsewhere inside: the pen moved there first; opens
        .press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    // The up at (110, 245) comes after a move there, because the pen lifted at a different point
    // than the last one seen.
    const std::vector<PenEvent> expected = {
        {'d', {100, 240}}, {'m', {150, 240}}, {'m', {100, 240}}, {'u', {100, 240}},
        {'d', {100, 240}}, {'m', {110, 245}}, {'u', {110, 245}},
    };
    EXPECT_EQ(st.pens, expected);
    // Only the second press opens the picture, since the first one was cancelled by leaving.
    EXPECT_EQ(st.picture_opens, 1);
    EXPECT_FALSE(st.picture_pressed);
    // While pressed the screen showed picture 142 at (70, 233).
    const Image shot = driver.image("pressed");
    const Image pressed = picture_image(142);
    EXPECT_EQ(shot.at(70 + 37, 233 + 2), pressed.at(37, 2));
    EXPECT_EQ(shot.at(70 + 3, 233 + 9), pressed.at(3, 9));
}

TEST_F(ScreenTest, ScreensPlacedAwayFromTheOriginMapTheirTaps) {
    struct Case {
        Placement placement;
        Point device_of_client_10_10;
    };
    // Worked examples: du(0, 102) puts the top at 178.5, rounded to 179, and 179 + 10 = 189.
    // centred(200, 100) on the 240 by 320 device sets left to (240 - 200) / 2 = 20 and top to (320
    // - 100) / 2 = 110.
    const Case cases[] = {
        {at(px(0, 25, 240, 300)), {10, 35}},
        {at(du(0, 102, 140, 66)), {10, 189}},
        {centred(200, 100), {30, 120}},  // (20, 110) over the full device
    };
    for (const Case& c : cases) {
        std::vector<Point> pens;
        Rect where;
        // Each case builds a new definition under the same dialog number and queues a new script
        // for it.
        ScreenDef def;
        def.dialog = 950;
        def.name = "placed";
        def.placement = c.placement;
        // The screen's rectangle is kept only so that a failure can show it.
        def.on_init = [&](Screen& s) { where = screen_rect(s); };
        def.on_pen_down = [&](Screen& s, Point p) {
            pens.push_back(p);
            // The screen ends on the second tap, so both the client tap and the device tap are
            // used.
            if (pens.size() == 2) end_screen(s, 1);
        };
        driver.on(950).tap(10, 10).tap_device(c.device_of_client_10_10.x, c.device_of_client_10_10.y);
        EXPECT_EQ(run_screen(def), 1);
        EXPECT_EQ(pens, (std::vector<Point>{{10, 10}, {10, 10}})) << where;
    }
}

TEST_F(ScreenTest, MovedScreenKeepsItsClientCoordinates) {
    std::vector<Point> pens;
    ScreenDef def;
    def.dialog = 951;
    def.placement = at(px(0, 25, 240, 300));
    // The move happens before any tap, so it replaces the placement: the client origin is at
    // device y -80, and device (30, 20) becomes client (30, 20 + 80 = 100).
    def.on_init = [](Screen& s) { move_screen(s, px(0, -80, 240, 300)); };
    def.on_pen_down = [&](Screen& s, Point p) {
        pens.push_back(p);
        // The first tap ends the screen, so only one point is recorded.
        end_screen(s, 2);
    };
    driver.on(951).tap_device(30, 20);
    EXPECT_EQ(run_screen(def), 2);
    EXPECT_EQ(pens, (std::vector<Point>{{30, 100}}));
}

TEST_F(ScreenTest, TheFirstControlListedLiesOnTop) {
    std::vector<int> clicked;
    ScreenDef def;
    def.dialog = 962;
    // The two buttons share one rectangle, and so do the two labels. The test expects the control
    // listed first to take the taps and hide the one listed after it.
    def.controls = {
        button(40, "First", du(4, 20, 40, 12)),
        button(41, "Second", du(4, 20, 40, 12)),
        label(42, "", du(60, 20, 40, 12)),  // an empty label covering the next one
        label(43, "Covered", du(60, 20, 40, 12), NOTIFY),
    };
    def.on_command = [&](Screen& s, int id, int) {
        clicked.push_back(id);
        // Only "First" ends the screen, so a click reaching "Second" would be recorded as 41.
        if (id == 40) end_screen(s, 40);
    };
    // The device tap lands on the empty label, which does not notify, so the covered label with
    // NOTIFY must stay silent. The press of 41 taps where "First" lies.
    driver.on(962).grab("covered").tap_device(du(60) + 10, du(20) + 5).press(41);
    EXPECT_EQ(run_screen(def), 40);
    EXPECT_EQ(clicked, std::vector<int>{40});  // "Second" lies under "First"
    // The covered area must be all white, du(40) x du(12) = 70 x 21 = 1470 pixels, so the empty
    // label hides the "Covered" text completely.
    EXPECT_EQ(count_pixels(driver.image("covered"), du(60, 20, 40, 12), WHITE), du(40) * du(12));
}

// ---- Edit boxes ----

TEST_F(ScreenTest, EditBoxesKeepTheirLimitsAndStyles) {
    // The PIN box drops letters and stops at 4 characters. The name and notes boxes get their text
    // selected first, so typing replaces it instead of adding to it.
    driver.on(DIALOG)
        .press(PIN_BOX)
        .type(PIN_BOX, "12ab345")  // digits only, at most 4
        .read(PIN_BOX, "pin")
        .select_text(NAME_BOX, 0)  // "Aspirin" selected: typing replaces it
        .type(NAME_BOX, "Metformin 500mg XR")
        .read(NAME_BOX, "name")
        .select_text(NOTES, 0)
        .type(NOTES, "abc\ndef" + std::string(40, 'x'))  // at most 40, a line break counts two
        .read(NOTES, "notes")
        .press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_EQ(driver.value("pin"), "1234");
    // Only the first 12 characters of the typed name were kept.
    EXPECT_EQ(driver.value("name"), "Metformin 50");
    // Worked count: "abc" is 3, the stored "\r\n" is 2 and "def" is 3, which makes 8, so 32 of the
    // 40 x's fit under the 40 limit.
    EXPECT_EQ(driver.value("notes"), "abc\r\ndef" + std::string(32, 'x'));
}

TEST_F(ScreenTest, EditBoxesNotifyFocusBeforeTheirChanges) {
    driver.on(DIALOG).press(PIN_BOX).type("7").press(NAME_BOX).type("!").press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    // Gives the position of the first matching pair, or -1 when the pair was never received.
    auto index = [&](int id, int code) {
        auto it = std::find(st.commands.begin(), st.commands.end(), std::make_pair(id, code));
        return it == st.commands.end() ? -1 : static_cast<int>(it - st.commands.begin());
    };
    // Requires the first focus notification to be present before positions are compared.
    ASSERT_GE(index(PIN_BOX, GOT_FOCUS), 0);
    EXPECT_LT(index(PIN_BOX, GOT_FOCUS), index(PIN_BOX, EDIT_CHANGED));
    EXPECT_LT(index(PIN_BOX, LOST_FOCUS), index(NAME_BOX, GOT_FOCUS));
    EXPECT_LT(index(NAME_BOX, GOT_FOCUS), index(NAME_BOX, EDIT_CHANGED));
}

TEST_F(ScreenTest, SetTextSendsEditChangedAndPasswordTextReadsBack) {
    std::vector<std::pair<int, int>> notes;
    std::string pin;
    TextSelection sel;
    ScreenDef def;
    def.dialog = 952;
    // Box 10 is a digits-only password box with a limit of 10, and box 11 holds at most 5
    // characters.
    def.controls = {edit(10, du(10, 20, 60, 12), PASSWORD | DIGITS, 10), edit(11, du(10, 40, 60, 12), 0, 5)};
    def.on_init = [&](Screen& s) {
        set_text(s, 10, "4321");
        // The password box reads back the real text "4321" and not a masked one.
        pin = text(s, 10);
        set_text(s, 11, "toolong");  // the limit holds for set text as well
        // The selection is read back before replace_selection changes the text.
        select_text(s, 11, 1, 3);
        sel = selection(s, 11);
        replace_selection(s, 11, "9");
        end_screen(s, 0);
    };
    def.on_command = [&](Screen&, int id, int code) { notes.emplace_back(id, code); };
    driver.on(952);
    EXPECT_EQ(run_screen(def), 0);
    EXPECT_EQ(pin, "4321");
    EXPECT_EQ(sel.start, 1);
    EXPECT_EQ(sel.end, 3);
    // Three changes notify: each set_text and the replace_selection. select_text sends nothing.
    EXPECT_EQ(notes, (Commands{{10, EDIT_CHANGED}, {11, EDIT_CHANGED}, {11, EDIT_CHANGED}}));
}

TEST_F(ScreenTest, TextLinesAreTheLinesTheBoxShows) {
    // A box 280 pixels high shows every line; each line shown is a band of
    // ink in a shot. Narrower boxes wrap the same text to more lines.
    const std::string advice = "Take one tablet by mouth twice a day with a full glass of water, not lying down";
    struct Case {
        int width;
        std::string text;
        int lines;  // -1: as many as the shot shows
    };
    const Case cases[] = {
        {200, "one\r\ntwo\r\n\r\nfour", 4},
        {200, "a line\r\n", 2},
        {200, "", 1},
        {200, advice, -1},
        {120, advice, -1},
        {60, advice, -1},
    };
    // This is the line count of the last wrapped case, so each narrower width must give more lines
    // than the width before it.
    int previous = 0;
    for (const Case& c : cases) {
        const Rect box = px(10, 30, c.width, 280);
        int lines = 0, one_line = 0;
        ScreenDef def;
        def.dialog = 963;
        // Box 11 is a single-line edit that gets the same text and must always report one line.
        def.controls = {edit(10, box, MULTILINE | READ_ONLY), edit(11, px(10, 2, 100, 20))};
        def.on_init = [&](Screen& s) {
            set_text(s, 10, c.text);
            set_text(s, 11, c.text);
            lines = text_lines(s, 10);
            one_line = text_lines(s, 11);
        };
        // The shot is taken before the screen ends, while the text is shown.
        driver.on(963).grab("box").end(0);
        run_screen(def);
        SCOPED_TRACE(::testing::Message() << c.width << " \"" << c.text << "\"");
        EXPECT_EQ(one_line, 1);
        if (c.lines >= 0) {
            EXPECT_EQ(lines, c.lines);
        } else {
            // For wrapped text, the count must match the bands of ink seen inside the box in the
            // shot.
            EXPECT_EQ(lines, fixture::ink_bands(driver.image("box"), box));
            EXPECT_GT(lines, previous) << "a narrower box wraps to more lines";
            previous = lines;
        }
    }
    // The 60-pixel case must wrap the advice to at least four lines.
    EXPECT_GT(previous, 3);
}

// A prompt opened when a box gets the focus must not open again when the
// focus comes back to the box after the prompt closes.
TEST_F(ScreenTest, FocusComingBackAfterANestedScreenIsNoNewNotification) {
    int prompts = 0;
    bool prompt_open = false;
    Commands notes;
    ScreenDef def;
    def.dialog = 953;
    def.controls = {edit(10, du(10, 20, 60, 12)), button(11, "Done", du(10, 60, 30, 11))};
    def.on_command = [&](Screen& s, int id, int code) {
        notes.emplace_back(id, code);
        // prompt_open keeps the handler from opening a second prompt while the first one is still
        // open.
        if (id == 10 && code == GOT_FOCUS && !prompt_open) {
            prompt_open = true;
            ++prompts;
            message_box("Name?", "Prompt");
            // The focus goes to the button while the prompt is open, so closing the prompt should
            // not hand the focus back to box 10 as a new GOT_FOCUS.
            set_focus(s, 11);
            prompt_open = false;
        }
        if (id == 11 && code == CLICKED) end_screen(s, 11);
    };
    // Pressing box 10 gives it the focus, and so opens the prompt; the message box script answers
    // OK.
    driver.on(953).press(10).press(11);
    driver.on(MESSAGE_BOX).press(ID_OK);
    EXPECT_EQ(run_screen(def), 11);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(notes, (Commands{{10, GOT_FOCUS}, {10, LOST_FOCUS}, {11, CLICKED}}));
}

// ---- Other controls ----

TEST_F(ScreenTest, ListsChecksArrowsAndPicturesReportWhatThePersonDid) {
    // MUTE is picked by its text and VERB and ROWS by row index. The second check of an already
    // ticked box must send nothing. The arrows go two steps forward and one back.
    driver.on(DIALOG)
        .pick(MUTE, "2 hr")
        .pick(VERB, 2)
        .pick(ROWS, 2)
        .check(PRIVATE, true)
        .check(PRIVATE, true)  // already ticked: no tap
        .spin(DAY_ARROWS, true)
        .spin(DAY_ARROWS, true)
        .spin(DAY_ARROWS, false)
        .read(DAY_LABEL, "day")
        .press(KEYBOARD)
        .press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_EQ(st.mute, "2 hr");
    EXPECT_EQ(st.verb, "Apply");
    // Picking row 2 of ROWS opens it with value 3.
    EXPECT_EQ(st.opened_value, 3);
    EXPECT_TRUE(st.private_ticked);
    EXPECT_EQ(st.day, 1);
    EXPECT_EQ(driver.value("day"), "Day 1");
    EXPECT_TRUE(input_panel_up());
    // The input panel is a state shared by the whole process, so it is lowered here to keep it
    // from carrying into later tests.
    lower_input_panel();
    const Commands expected = {
        {MUTE, SELECTION_CHANGED},   {VERB, SELECTION_CHANGED},  {ROWS, ROW_TAPPED},
        {PRIVATE, TOGGLED},          {DAY_ARROWS, SPIN_FORWARD}, {DAY_ARROWS, SPIN_FORWARD},
        {DAY_ARROWS, SPIN_BACK},     {KEYBOARD, CLICKED},        {DONE, CLICKED},
    };
    // Focus notifications are filtered out, since which controls take the focus is not under test
    // here.
    Commands seen;
    for (const auto& c : st.commands)
        if (c.second != GOT_FOCUS && c.second != LOST_FOCUS) seen.push_back(c);
    EXPECT_EQ(seen, expected);
}

TEST_F(ScreenTest, ListViewKeysMoveTheRowAndEnterOpensIt) {
    // Row 1 is picked, Down moves the selection to row 2, and Return opens that row.
    driver.on(DIALOG).pick(ROWS, 1).key(ROWS, "Down").key(ROWS, "Return").press(DONE);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_TRUE(received(st, ROWS, SELECTION_CHANGED));
    EXPECT_TRUE(received(st, ROWS, ENTER_PRESSED));
    EXPECT_EQ(st.opened_value, 3);  // row 2, "12:00P Lisinopril"
}

TEST_F(ScreenTest, ListFunctionsKeepRowsValuesAndSelection) {
    int count = 0, sel = 0, found = 0, value = 0;
    std::string cell, chosen;
    ScreenDef def;
    def.dialog = 954;
    def.controls = {list_view(20, du(0, 20, 137, 60)), list_box(21, du(0, 90, 60, 40)), combo(22, du(70, 90, 60, 60))};
    def.on_init = [&](Screen& s) {
        set_list_look(s, 20, {{195, 25}, FONT_DIALOG, BLACK, 0, {}});
        list_insert(s, 20, 0, {"03/01  8:00A Aspirin", "Y"}, 7);
        // Inserting again at row 0 pushes the first row down, so row 0 holds value 8 and row 1's
        // second cell holds "Y".
        list_insert(s, 20, 0, {"03/02  9:00A Aspirin", "M"}, 8);  // at the top
        list_add(s, 21, "Off");
        list_add(s, 21, "On", 5);
        list_select(s, 21, 1);
        list_add(s, 22, "Take");
        list_add(s, 22, "Edit..");
        list_select(s, 22, 1);
        count = list_count(s, 20);
        cell = list_text(s, 20, 1, 1);
        value = list_value(s, 20, 0);
        // Packs two selections into one number: list box row 1 gives 10, and the list view, with
        // nothing selected, adds -1, making 9.
        sel = list_selection(s, 21) * 10 + list_selection(s, 20);
        found = list_find(s, 22, "Edit..");
        // The text of a list box or combo is the text of its selected row.
        chosen = text(s, 21) + "/" + text(s, 22);
        list_clear(s, 21);
        // The screen's result is the row count after clearing, so 0 shows that list_clear emptied
        // the list box.
        end_screen(s, list_count(s, 21));
    };
    driver.on(954);
    EXPECT_EQ(run_screen(def), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cell, "Y");
    EXPECT_EQ(value, 8);
    EXPECT_EQ(sel, 10 - 1);  // list box row 1, list view none
    EXPECT_EQ(found, 1);
    EXPECT_EQ(chosen, "On/Edit..");
}

TEST_F(ScreenTest, HiddenAndDisabledControlsCannotBePressed) {
    int clicks = 0;
    ScreenDef def;
    def.dialog = 955;
    def.controls = {button(30, "Hidden", du(4, 20, 30, 11), HIDDEN), button(31, "Off", du(4, 40, 30, 11), DISABLED),
                    button(32, "Show", du(4, 60, 30, 11))};
    def.on_command = [&](Screen& s, int id, int) {
        ++clicks;
        if (id == 32) {
            show_control(s, 30, true);
            enable_control(s, 31, true);
        }
        if (id == 31) end_screen(s, 31);
    };
    // The two device taps land on the hidden and disabled buttons and do nothing; pressing "Show"
    // then shows button 30 and enables button 31.
    driver.on(955).tap_device(du(4) + 5, du(20) + 5).tap_device(du(4) + 5, du(40) + 5).press(32).press(30).press(31);
    EXPECT_EQ(run_screen(def), 31);
    // Three clicks: "Show", then the two buttons once they could be pressed.
    EXPECT_EQ(clicks, 3);  // Show, then Hidden and Off once shown and enabled

    // A new run starts from the definition again, so control 30 is hidden once more. A scripted
    // press on it stops the script, and the run ends with END_SCRIPT_ERROR.
    driver.on(955).press(30);
    EXPECT_EQ(run_screen(def), END_SCRIPT_ERROR);
    EXPECT_TRUE(contains(take_failures(), "control 30 is hidden"));
}

TEST_F(ScreenTest, CalendarPicksADay) {
    driver.on(DIALOG).press(DATE_BUTTON).press(DONE);
    driver.on(CALENDAR_DIALOG).pick_date(CALENDAR, {2026, 4, 15});
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_EQ(st.date, (Date{2026, 4, 15}));
}

// ---- Nested screens, message boxes, the inert parent ----

TEST_F(ScreenTest, NestedScreensWithMessageBoxesAnswered) {
    driver.on(DIALOG).press(MORE).press(DELETE_BUTTON);
    // The box first gets the amount "7", then asks "Use this amount?", then closes with OK.
    driver.on(BOX_DIALOG).type(BOX_AMOUNT, "7").press(BOX_ASK).press(BOX_OK);
    // Message box scripts are used in the order the boxes open: the box's question first, the
    // demo's delete prompt second.
    driver.on(MESSAGE_BOX).press(ID_CANCEL);  // "Use this amount?"
    driver.on(MESSAGE_BOX).press(ID_OK);      // "Delete current record?"
    State st;
    EXPECT_EQ(open_demo(st), DELETE_BUTTON);
    EXPECT_EQ(st.box_code, BOX_OK);
    EXPECT_EQ(st.box_amount, "7");  // the opening selection was replaced
    EXPECT_EQ(st.box_answer, ID_CANCEL);
    EXPECT_EQ(st.delete_answer, ID_OK);

    // Openings are listed in the order the screens opened, and each one holds the code it ended
    // with, so the demo comes first although it closed last.
    const auto& o = driver.openings();
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0].dialog, DIALOG);
    EXPECT_EQ(o[0].code, DELETE_BUTTON);
    EXPECT_EQ(o[1].dialog, BOX_DIALOG);
    EXPECT_EQ(o[2].dialog, MESSAGE_BOX);
    EXPECT_EQ(o[2].caption, "Amount");
    EXPECT_EQ(o[2].code, ID_CANCEL);
    EXPECT_EQ(o[3].caption, "Delete");
    EXPECT_EQ(o[3].text, "Delete current record?");
    for (const Opening& each : o) EXPECT_TRUE(each.closed);
}

TEST_F(ScreenTest, ScreensBeneathTheTopOneAreInert) {
    driver.on(DIALOG).press(MORE).press(ASK).press(DONE);
    // Every tap and key here aims at the demo beneath the box, and none of them may reach it.
    driver.on(BOX_DIALOG)
        .tap_device(200, 33)   // the demo's "Ask" button, above the box
        .tap_device(20, 10)    // its "Record" menu button
        .tap_device(120, 300)  // its background below the box
        .tap_device(50, 150)   // a row of its list
        .key("Ctrl+Q")      // its shortcut
        .press(BOX_OK);
    // This message box is the one the demo's own "Ask" opens after the box has closed.
    driver.on(MESSAGE_BOX).press(ID_OK);  // the demo's own "Ask", once the box has gone
    State st;
    EXPECT_EQ(open_demo(st), DONE);
    EXPECT_EQ(st.pens, std::vector<PenEvent>{});
    EXPECT_EQ(st.menu_command, 0);
    EXPECT_FALSE(received_id(st, ROWS));
    EXPECT_FALSE(received_id(st, QUIT));
    // Only the "Ask" pressed after the box closed reached the demo.
    EXPECT_EQ(std::count(st.commands.begin(), st.commands.end(), std::make_pair(int(ASK), int(CLICKED))), 1);
    EXPECT_EQ(st.ask_answer, ID_OK);
    ASSERT_EQ(driver.openings().size(), 3u);
    EXPECT_EQ(driver.openings()[2].caption, "Name");
}

TEST_F(ScreenTest, MessageBoxButtonsAndIcons) {
    struct Case {
        MessageButtons buttons;
        MessageIcon icon;
        int press;
    };
    const Case cases[] = {
        {MB_OK, ICON_INFORMATION, ID_OK},
        {MB_OK_CANCEL, ICON_QUESTION, ID_CANCEL},
        {MB_OK_CANCEL, ICON_WARNING, ID_OK},
        {MB_OK, ICON_ERROR, ID_OK},
        {MB_OK, ICON_NONE, ID_OK},
    };
    for (const Case& c : cases) {
        // The shot is taken while the message box shows, before the button is pressed.
        driver.on(MESSAGE_BOX).grab("box").press(c.press);
        EXPECT_EQ(message_box("Pin must be 4 digits", "Preferences", c.buttons, c.icon), c.press);
        const Image img = driver.image("box");
        // More than 100 title-blue pixels show that the box's title bar was drawn.
        EXPECT_EQ(count_pixels(img, {0, 0, DEVICE_WIDTH, DEVICE_HEIGHT}, TITLE_BLUE) > 100, true);
    }
    // Pressing Cancel on a box with only OK records a failure; the box still answers ID_OK.
    driver.on(MESSAGE_BOX).press(ID_CANCEL);  // an OK-only box has no Cancel
    EXPECT_EQ(message_box("Saved.", "Info"), ID_OK);
    EXPECT_TRUE(contains(take_failures(), "no control 2"));
    // Escape answers ID_CANCEL on a box with OK and Cancel.
    driver.on(MESSAGE_BOX).key("Escape");
    EXPECT_EQ(message_box("Delete current record?", "Delete", MB_OK_CANCEL, ICON_QUESTION), ID_CANCEL);
}

TEST_F(ScreenTest, PromptScreensTellTheObserverWhatTheySay) {
    ScreenDef def;
    def.dialog = 147;
    def.name = "ask_box";
    def.caption = "DaZovi";
    def.message = "Are you sure you want to take this dose early?";
    def.placement = at(du(0, 100, 140, 66));
    def.controls = {button(1098, "Yes", du(30, 51, 30, 11)), button(1099, "No", du(80, 51, 30, 11))};
    // "Yes" ends the screen with 1 and any other button with 0.
    def.on_command = [](Screen& s, int id, int) { end_screen(s, id == 1098 ? 1 : 0); };
    driver.on(147).press(1099);
    EXPECT_EQ(run_screen(def), 0);
    ASSERT_EQ(driver.openings().size(), 1u);
    // The caption and message of a screen made from a definition are recorded the same way as a
    // message box's.
    EXPECT_EQ(driver.openings()[0].caption, "DaZovi");
    EXPECT_EQ(driver.openings()[0].text, "Are you sure you want to take this dose early?");
    EXPECT_EQ(driver.openings()[0].code, 0);
}

// ---- Menus and shortcuts ----

TEST_F(ScreenTest, PopupMenuDeliversTheChosenCommand) {
    // Each tap on the "Record" menu button opens the popup again. The first popup picks BEAM and
    // the second is closed by a tap outside it.
    driver.on(DIALOG).tap(20, 10).tap(20, 10).press(DONE);
    driver.on(POPUP_MENU).press(BEAM);
    driver.on(POPUP_MENU).tap(200, 300);  // outside the menu: nothing chosen
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    EXPECT_EQ(st.menu_command, BEAM);
    EXPECT_EQ(std::count(st.commands.begin(), st.commands.end(), std::make_pair(BEAM, int(MENU_PICKED))), 1);
    ASSERT_EQ(driver.openings().size(), 3u);
    // A popup closed without a choice records the code 0.
    EXPECT_EQ(driver.openings()[1].code, BEAM);
    EXPECT_EQ(driver.openings()[2].code, 0);
}

TEST_F(ScreenTest, MenuBarCommandsAndShortcuts) {
    // Two menu entries are picked and then the shortcut ends the screen with QUIT.
    driver.on(MENU_DIALOG).grab("bar").menu(MENU_LIST).menu(MENU_SETTINGS).key("Ctrl+Q");
    State st;
    EXPECT_EQ(open_demo_menu(st), QUIT);
    EXPECT_EQ(st.menu_commands, (Commands{{MENU_LIST, MENU_PICKED}, {MENU_SETTINGS, MENU_PICKED}, {QUIT, SHORTCUT}}));
    // The client area ends above the bar: the screen's box along its bottom
    // edge lies at y 293, the bar below it.
    const Image img = driver.image("bar");
    // The last client row, just above the bar, is black, from the box along the screen's bottom
    // edge.
    EXPECT_EQ(img.at(0, DEVICE_HEIGHT - MENU_BAR_HEIGHT - 1), BLACK);
    EXPECT_NE(img.at(200, DEVICE_HEIGHT - 5), WHITE);

    // A new run picks Exit, which ends the screen with its own id.
    driver.on(MENU_DIALOG).menu(MENU_EXIT);
    State again;
    EXPECT_EQ(open_demo_menu(again), MENU_EXIT);
}

TEST_F(ScreenTest, ShortcutEndsTheDemo) {
    driver.on(DIALOG).key("Ctrl+Q");
    State st;
    EXPECT_EQ(open_demo(st), QUIT);
    EXPECT_TRUE(received(st, QUIT, SHORTCUT));
}

// ---- Commands posted from the loop and from other threads ----

TEST_F(ScreenTest, CommandsPostedFromAWorkerThreadArrive) {
    std::thread worker;
    Commands notes;
    ScreenDef def;
    def.dialog = 956;
    def.on_init = [&](Screen& s) {
        // The ticket, not the Screen, is what gets handed to the worker thread.
        const ScreenTicket t = screen_ticket(s);
        // The worker posts from its own thread while the screen's loop is running; the command
        // arrives as id 5 with code 77.
        worker = std::thread([t] { post_command(t, 5, 77); });
    };
    def.on_command = [&](Screen& s, int id, int code) {
        notes.emplace_back(id, code);
        end_screen(s, id);
    };
    // With no script steps, the screen stays open until the posted command ends it.
    driver.on(956);  // no steps: the screen waits for the worker
    EXPECT_EQ(run_screen(def), 5);
    // The thread is joined only after the screen has ended, which can happen only once its post
    // has arrived.
    worker.join();
    EXPECT_EQ(notes, (Commands{{5, 77}}));
}

TEST_F(ScreenTest, PostedCommandsForAClosedScreenAreDropped) {
    // This ticket outlives the screen it was taken from.
    ScreenTicket old{};
    int late = 0;
    ScreenDef first;
    first.dialog = 957;
    first.on_init = [&](Screen& s) {
        old = screen_ticket(s);
        end_screen(s, 1);
    };
    first.on_command = [&](Screen&, int, int) { ++late; };
    driver.on(957);
    EXPECT_EQ(run_screen(first), 1);

    ScreenDef second;
    second.dialog = 958;
    second.on_init = [&](Screen& s) {
        // The post through the old ticket must reach nobody, so the first screen's handler never
        // runs.
        post_command(old, 9);  // its screen is gone
        // A command posted to the running screen comes in with the code POSTED.
        post_command(s, 10);
    };
    second.on_command = [&](Screen& s, int id, int code) {
        if (id == 10 && code == POSTED) end_screen(s, 10);
    };
    driver.on(958);
    EXPECT_EQ(run_screen(second), 10);
    EXPECT_EQ(late, 0);
}

// ---- Painting through the screens ----

TEST_F(ScreenTest, GrabShowsTheTitleBarAndWhiteBackground) {
    driver.on(DIALOG).grab("demo").press(MORE).press(DONE);
    driver.on(BOX_DIALOG).grab("nested").press(BOX_CANCEL);
    State st;
    ASSERT_EQ(open_demo(st), DONE);
    const Image demo_img = driver.image("demo");
    ASSERT_EQ(demo_img.width, DEVICE_WIDTH);
    ASSERT_EQ(demo_img.height, DEVICE_HEIGHT);
    // (60, 5) is sampled instead of (5, 5) because the "Record" box covers (5, 5).
    EXPECT_EQ(demo_img.at(60, 5), TITLE_BLUE);  // (5, 5) lies on the "Record" box
    EXPECT_EQ(demo_img.at(120, 3), TITLE_BLUE);
    EXPECT_GT(count_pixels(demo_img, {80, 0, 160, 20}, WHITE), 20);  // "Kit Demo"
    // Background points are white, including the last pixel of the device.
    for (Point p : {Point{2, 22}, Point{236, 60}, Point{2, 202}, Point{150, 230}, Point{239, 319}})
        EXPECT_EQ(demo_img.at(p), WHITE) << p;
    EXPECT_EQ(demo_img.at(TIME_BOX.left, TIME_BOX.top), BLACK);  // dashed box corner
    EXPECT_EQ(demo_img.at(10, 240), TITLE_BLUE);                 // "Rx" chosen

    // The nested box shows over the demo: both title bars at once.
    const Image nested = driver.image("nested");
    EXPECT_EQ(nested.at(60, 5), TITLE_BLUE);
    // The nested box's title bar starts at device y 179, from du(102), while the demo's title bar
    // is still drawn above it.
    EXPECT_EQ(nested.at(5, 179 + 5), TITLE_BLUE);
    EXPECT_EQ(nested.at(120, 179 + 40), WHITE);
}

TEST_F(ScreenTest, InvertedPictureOnAScreenIsExclusiveOr) {
    bool inverted = false;
    ScreenDef def;
    def.dialog = 959;
    def.on_paint = [&](Screen&, Canvas& c) {
        fill_rect(c, {0, 0, 240, 20}, TITLE_BLUE);
        // The same picture is drawn with COPY until the tap, and after it with INVERT.
        draw_picture(c, 133, {88, 155}, inverted ? INVERT : COPY);
    };
    def.on_pen_down = [&](Screen& s, Point) {
        inverted = true;
        // redraw makes the screen paint again, so the second shot shows the inverted picture.
        redraw(s);
    };
    driver.on(959).grab("copy").tap(5, 100).grab("invert").end(0);
    EXPECT_EQ(run_screen(def), 0);
    const Image pic = picture_image(133);
    const Image copy = driver.image("copy");
    const Image inv = driver.image("invert");
    // Every fifth pixel is sampled in each direction.
    for (int y = 0; y < pic.height; y += 5)
        for (int x = 0; x < pic.width; x += 5) {
            const Color p = pic.at(x, y);
            ASSERT_EQ(copy.at(88 + x, 155 + y), p);
            // Each colour channel is expected to be 255 minus the picture's value; for example, a
            // red of 200 becomes 55.
            ASSERT_EQ(inv.at(88 + x, 155 + y), (Color{uint8_t(255 - p.red), uint8_t(255 - p.green), uint8_t(255 - p.blue)}));
        }
}

// ---- Process-wide states ----

TEST(WaitCursor, ReturnsThePreviousCursorAndNests) {
    // The cursor is a state shared by the whole process, so the test requires that no earlier test
    // left a wait cursor.
    ASSERT_EQ(current_cursor(), CURSOR_ARROW);
    const Cursor outer = show_wait_cursor();
    EXPECT_EQ(outer, CURSOR_ARROW);
    // A nested call returns the wait cursor, so restoring in reverse order gets back each earlier
    // state.
    const Cursor inner = show_wait_cursor();
    EXPECT_EQ(inner, CURSOR_WAIT);
    restore_cursor(inner);
    EXPECT_EQ(current_cursor(), CURSOR_WAIT);
    restore_cursor(outer);
    EXPECT_EQ(current_cursor(), CURSOR_ARROW);
}

TEST(InputPanel, IsAStateScreensRaiseAndLower) {
    // It is lowered first because an earlier test may have left it up.
    lower_input_panel();
    EXPECT_FALSE(input_panel_up());
    raise_input_panel();
    // Raising twice and then lowering once takes the panel down, so raises are not counted.
    raise_input_panel();
    EXPECT_TRUE(input_panel_up());
    lower_input_panel();
    EXPECT_FALSE(input_panel_up());
}

}  // namespace
}  // namespace dnv::kit
