// "Log Details" driven as a person from the log list: the entry shown in
// full with its item's rate; a taken time picked turning a missed or
// declined dose into a corrected one and giving the dose back to the
// supply once; a reason and notes kept without changing the status; the
// reasons list's editor; corrections of entries whose item is gone; the
// screen raised above the input panel.
#include "log/log_details_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/input_panel.h"
#include "kit/kit_fixture.h"
#include "log/log_screen.h"
#include "log/log_screen_fixture.h"
#include "prompts/pick_time_screen.h"
#include "prompts/text_prompt_screen.h"
#include "picks/pick_list_screen.h"
#include "schedule/master_file.h"
#include "support/test_support.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::clock_time;
using test::log_entry;
using test::shifted;
using test::shows_taken_box;
using test::TODAY;

constexpr kit::Point TAKEN_TAP{190, 147};
constexpr kit::Point TIPS_TAP{230, 10};
// Where the screen's client area lies on the device: in its place, and
// raised above the input panel.
constexpr int PLACED = 25;
constexpr int RAISED = -80;
// Where the log screen's "Done" sits (full screen: client = device pixels).
constexpr kit::Rect DONE_BUTTON = kit::du(53, 152, 33, 12);

// Picks 1:00 PM from the time picker, which opens on 12:00 PM (the fixed
// clock): the hour, then its up arrow.
void pick_one_pm(kit::Script& s) { s.tap(30, 57).tap(140, 49).press(PICK_TIME_OK); }

class LogDetailsTest : public test::LogScreenTest {
protected:
    void start_afresh() {
        std::remove(path(LOG_FILE).c_str());
        std::remove(path(MASTER_FILE).c_str());
    }
};

TEST_F(LogDetailsTest, TheEntryIsShownInFullWithItsItemsRate) {
    const std::string cafe = "Caf\xe9 \xbd tab \x80";
    LogEntry missed = log_entry(cafe, LOG_MISSED);
    missed.reason = "Allergies";
    missed.notes = "Late, \xe9t\xe9";
    LogEntry walk = log_entry("Walk", LOG_TAKEN);
    walk.kind = LOG_TODO;
    // The item's rate counts its own name only, byte for byte: 1 of 2.
    write_log({log_entry(cafe, LOG_TAKEN), walk, log_entry(cafe + " ", LOG_TAKEN), missed});

    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).pick(LOG_LIST, 2).press(LOG_DONE);
    driver.on(LOG_DETAILS_DIALOG)
        .read(LOG_DETAILS_NAME, "name")
        .read(LOG_DETAILS_DOSE_DAY, "day")
        .read(LOG_DETAILS_DOSE_TIME, "dose time")
        .read(LOG_DETAILS_RECORDED, "recorded")
        .read(LOG_DETAILS_STATUS, "status")
        .read(LOG_DETAILS_TAKEN_WORD, "taken word")
        .read(LOG_DETAILS_REASON, "reason")
        .read(LOG_DETAILS_NOTES, "notes")
        .read(LOG_DETAILS_RATE, "rate")
        .grab("shown")
        .tap(TIPS_TAP.x, TIPS_TAP.y)
        .press(LOG_DETAILS_DONE);
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tip").press(TIPS_DONE);
    driver.on(LOG_DETAILS_DIALOG)
        .read(LOG_DETAILS_TAKEN_WORD, "to-do word")
        .read(LOG_DETAILS_STATUS, "to-do status")
        .grab("to-do")
        .press(LOG_DETAILS_DONE);
    EXPECT_EQ(open_log_screen(), LOG_DONE);

    EXPECT_EQ(driver.value("name"), "Caf\u00e9 \u00bd tab \u20ac");
    EXPECT_EQ(driver.value("day"), "03/01/26");
    EXPECT_EQ(driver.value("dose time"), "8:00 AM");
    EXPECT_EQ(driver.value("recorded"), "8:05 AM");
    EXPECT_EQ(driver.value("status"), "Missed");
    EXPECT_EQ(driver.value("taken word"), "Taken");
    EXPECT_EQ(driver.value("reason"), "Allergies");
    EXPECT_EQ(driver.value("notes"), "Late, \u00e9t\u00e9");
    EXPECT_EQ(driver.value("rate"), "50%");
    EXPECT_TRUE(shows_taken_box(driver.image("shown"), shifted(LOG_TAKEN_BOX, PLACED), "Not set"));
    EXPECT_EQ(driver.value("tip"), tip_text(TIP_LOG_DETAIL));
    EXPECT_EQ(driver.value("to-do word"), "At");
    EXPECT_EQ(driver.value("to-do status"), "Yes");
    EXPECT_TRUE(shows_taken_box(driver.image("to-do"), shifted(LOG_TAKEN_BOX, PLACED), "7:40 AM"));
    // "Done" wrote them back as they were.
    EXPECT_EQ(logged(4), missed);
    EXPECT_EQ(logged(2), walk);
    for (const kit::Opening& o : driver.openings()) {
        if (o.dialog != LOG_DETAILS_DIALOG) continue;
        EXPECT_EQ(o.rect, LOG_DETAILS_PLACE);
    }
}

TEST_F(LogDetailsTest, TheSeparatorEndsInsideTheScreensFrame) {
    // The row of hyphens under the name runs across the screen but stops
    // short of its right frame, which is drawn down the side (from the
    // title bar to the keyboard symbol in the corner).
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN)});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).press(LOG_DONE);
    driver.on(LOG_DETAILS_DIALOG).grab("shown").press(LOG_DETAILS_DONE);
    open_log_screen();
    const kit::Image img = driver.image("shown");
    int frame = 0;
    const int keyboard_top = PLACED + kit::du(158);
    for (int y = PLACED + 20; y < keyboard_top; ++y) frame += img.at(kit::DEVICE_WIDTH - 1, y) == kit::BLACK;
    EXPECT_EQ(frame, keyboard_top - PLACED - 20);
    // The hyphens (label 2,20 dialog units, 8 high) reach the frame's
    // neighbourhood: their ink spans from near the left to near the right.
    const kit::Rect band{1, PLACED + kit::du(20), kit::DEVICE_WIDTH - 1, PLACED + kit::du(28)};
    const kit::Rect ink = kit::fixture::ink_box(img, band);
    EXPECT_LE(ink.left, 6);
    EXPECT_GE(ink.right, kit::DEVICE_WIDTH - 10);
}

TEST_F(LogDetailsTest, AMissedOrDeclinedDoseGivenATakenTimeIsCorrectedAndLowersTheSupplyOnce) {
    for (char status : {LOG_MISSED, LOG_DECLINED}) {
        SCOPED_TRACE(std::string("status ") + status);
        start_afresh();
        const int aspirin = add_medication("Aspirin 81mg", 10, 2);
        write_log({log_entry("Aspirin 81mg", status, TODAY, aspirin)});

        // Corrected on the first visit; opened and closed again on the second.
        driver.on(LOG_DIALOG)
            .read(LOG_RATE, "before")
            .pick(LOG_LIST, 0)
            .read(LOG_RATE, "after")
            .pick(LOG_LIST, 0)
            .press(LOG_DONE);
        driver.on(LOG_DETAILS_DIALOG).tap(TAKEN_TAP.x, TAKEN_TAP.y).grab("picked").press(LOG_DETAILS_DONE);
        pick_one_pm(driver.on(PICK_TIME_DIALOG));
        driver.on(LOG_DETAILS_DIALOG).read(LOG_DETAILS_STATUS, "status again").press(LOG_DETAILS_DONE);
        EXPECT_EQ(open_log_screen(), LOG_DONE);

        const LogEntry e = logged(1);
        EXPECT_EQ(e.status, LOG_CORRECTED);
        EXPECT_NEAR(e.taken_time, clock_time(13), 1e-9);
        EXPECT_EQ(item(aspirin).pill_count, 8.0f) << "lowered by the dose once, not twice";
        EXPECT_TRUE(shows_taken_box(driver.image("picked"), shifted(LOG_TAKEN_BOX, PLACED), "1:00 PM"));
        EXPECT_EQ(driver.value("before"), "0%");
        EXPECT_EQ(driver.value("after"), "100%") << "the list is refilled after the details";
        EXPECT_EQ(driver.value("status again"), "Changed");
    }
}

TEST_F(LogDetailsTest, ACancelledPickerLeavesTheEntryUncorrected) {
    const int aspirin = add_medication("Aspirin 81mg", 10, 2);
    write_log({log_entry("Aspirin 81mg", LOG_MISSED, TODAY, aspirin)});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).press(LOG_DONE);
    driver.on(LOG_DETAILS_DIALOG).tap(TAKEN_TAP.x, TAKEN_TAP.y).grab("cancelled").press(LOG_DETAILS_DONE);
    driver.on(PICK_TIME_DIALOG).tap(30, 57).tap(140, 49).press(PICK_TIME_CANCEL);
    open_log_screen();
    EXPECT_EQ(logged(1), log_entry("Aspirin 81mg", LOG_MISSED, TODAY, aspirin));
    EXPECT_EQ(item(aspirin).pill_count, 10.0f);
    EXPECT_TRUE(shows_taken_box(driver.image("cancelled"), shifted(LOG_TAKEN_BOX, PLACED), "Not set"));
}

TEST_F(LogDetailsTest, ADeclinedEntryWithoutATakenTimeKeepsItsStatusAndTakesAReasonAndNotes) {
    const int aspirin = add_medication("Aspirin 81mg", 10, 2);
    write_log({log_entry("Aspirin 81mg", LOG_DECLINED, TODAY, aspirin)});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).press(LOG_DONE);
    // The notes box's focus asks for the input panel; none shows here (no
    // on-screen keyboard), so the screen stays in its place, and so it
    // does when the reasons list takes the focus.
    driver.on(LOG_DETAILS_DIALOG)
        .press(LOG_DETAILS_NOTES)
        .grab("notes")
        .type(LOG_DETAILS_NOTES, "Felt fine \u00e9 \u00bd")
        .pick(LOG_DETAILS_REASON, "Cold Symptoms")
        .grab("back")
        .press(LOG_DETAILS_DONE);
    open_log_screen();

    const LogEntry e = logged(1);
    EXPECT_EQ(e.status, LOG_DECLINED);
    EXPECT_EQ(e.taken_time, NO_TIME);
    EXPECT_EQ(e.reason, "Cold Symptoms");
    EXPECT_EQ(e.notes, "Felt fine \xe9 \xbd");
    EXPECT_EQ(item(aspirin).pill_count, 10.0f);
    EXPECT_TRUE(shows_taken_box(driver.image("notes"), shifted(LOG_TAKEN_BOX, PLACED), "Not set"));
    EXPECT_TRUE(shows_taken_box(driver.image("back"), shifted(LOG_TAKEN_BOX, PLACED), "Not set"));
}

TEST_F(LogDetailsTest, WithoutAnOnScreenKeyboardTheScreenNeverMoves) {
    // The notes box's focus and the keyboard symbol ask for the panel (the
    // state the screens share says so), but no panel shows on this
    // desktop: the screen stays at 0,25 throughout, the notes box in view.
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN)});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).pick(LOG_LIST, 0).press(LOG_DONE);
    bool asked_by_notes = false;
    bool asked_by_symbol = false;
    driver.on(LOG_DETAILS_DIALOG)
        .press(LOG_DETAILS_NOTES)
        .wait_for([&] { return asked_by_notes = kit::input_panel_up(); }, "the notes box asks for the panel")
        .grab("notes")
        .pick(LOG_DETAILS_REASON, "Cold Symptoms")
        .press(LOG_DETAILS_KEYBOARD)
        .wait_for([&] { return asked_by_symbol = kit::input_panel_up(); }, "the symbol asks for the panel")
        .grab("symbol")
        .press(LOG_DETAILS_DONE);
    // The notes box keeps the focus through "Done": its text is kept.
    driver.on(LOG_DETAILS_DIALOG).press(LOG_DETAILS_NOTES).type(LOG_DETAILS_NOTES, "ok").press(LOG_DETAILS_DONE);
    open_log_screen();
    EXPECT_TRUE(asked_by_notes);
    EXPECT_TRUE(asked_by_symbol);
    EXPECT_FALSE(kit::input_panel_shown());
    for (const char* label : {"notes", "symbol"}) {
        SCOPED_TRACE(label);
        const kit::Image img = driver.image(label);
        EXPECT_TRUE(shows_taken_box(img, shifted(LOG_TAKEN_BOX, PLACED), "7:40 AM"));
        EXPECT_EQ(img.at(100, PLACED), kit::TITLE_BLUE);
        EXPECT_NE(img.at(100, PLACED - 1), kit::TITLE_BLUE);
    }
    EXPECT_EQ(logged(1).notes, "ok");
    EXPECT_EQ(logged(1).status, LOG_TAKEN);
}

// ---- With an on-screen keyboard ----
//
// These run where the platform's input method shows a panel: the test
// panel (tests/support/test_input_panel.cpp), which Qt loads as it loads
// any input context (QT_IM_MODULE), shows over the bottom of the display
// when asked. ctest runs them so (LogDetails.WithAnInputPanel); elsewhere
// they are skipped.
class LogDetailsPanelTest : public LogDetailsTest {
protected:
    void SetUp() override {
        LogDetailsTest::SetUp();
        const char* module = std::getenv("QT_IM_MODULE");
        if (!module || std::string(module) != "dnv-test-panel")
            GTEST_SKIP() << "needs the test input panel (QT_IM_MODULE=dnv-test-panel)";
    }
};

// The tests above, in a process of their own where the test panel shows.
TEST_F(LogDetailsTest, WithAnOnScreenKeyboardTheScreenRisesAboveIt) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const test::ProgramRun run = test::run_program(
        self, {"--gtest_filter=LogDetailsPanelTest.*"},
        {"QT_QPA_PLATFORM=offscreen", "QT_IM_MODULE=dnv-test-panel", "QT_PLUGIN_PATH=" DNV_TEST_PLUGIN_DIR}, 120000);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(kit::fixture::contains(run.out, "[  PASSED  ] 2 tests.")) << run.out;
    EXPECT_FALSE(kit::fixture::contains(run.out, "SKIPPED")) << run.out;
}

TEST_F(LogDetailsPanelTest, TheNotesBoxRaisesTheScreenAboveThePanelAndTheReasonsListLowersIt) {
    write_log({log_entry("Aspirin 81mg", LOG_DECLINED)});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).press(LOG_DONE);
    bool shown_with_notes = false;
    bool shown_after_reason = true;
    driver.on(LOG_DETAILS_DIALOG)
        .press(LOG_DETAILS_NOTES)
        .wait_for([&] { return shown_with_notes = kit::input_panel_shown(); }, "the panel shows")
        .grab("raised")
        .type(LOG_DETAILS_NOTES, "Felt fine")
        .pick(LOG_DETAILS_REASON, "Cold Symptoms")
        .wait_for([&] { return !(shown_after_reason = kit::input_panel_shown()); }, "the panel goes")
        .grab("back")
        .press(LOG_DETAILS_DONE);
    open_log_screen();
    EXPECT_TRUE(shown_with_notes);
    EXPECT_FALSE(shown_after_reason);
    EXPECT_TRUE(shows_taken_box(driver.image("raised"), shifted(LOG_TAKEN_BOX, RAISED), "Not set"));
    EXPECT_TRUE(shows_taken_box(driver.image("back"), shifted(LOG_TAKEN_BOX, PLACED), "Not set"));
    EXPECT_EQ(logged(1).notes, "Felt fine");
    EXPECT_EQ(logged(1).reason, "Cold Symptoms");
}

TEST_F(LogDetailsPanelTest, TheKeyboardSymbolRaisesAndLowersTheScreenAndDoneLowersThePanel) {
    write_log({log_entry("Aspirin 81mg", LOG_TAKEN)});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).grab("log back").press(LOG_DONE);
    driver.on(LOG_DETAILS_DIALOG)
        .press(LOG_DETAILS_KEYBOARD)
        .grab("up")
        .press(LOG_DETAILS_KEYBOARD)
        .grab("down")
        .press(LOG_DETAILS_KEYBOARD)
        .press(LOG_DETAILS_DONE);  // still raised: the teardown finds the panel down
    open_log_screen();
    EXPECT_TRUE(shows_taken_box(driver.image("up"), shifted(LOG_TAKEN_BOX, RAISED), "7:40 AM"));
    EXPECT_TRUE(shows_taken_box(driver.image("down"), shifted(LOG_TAKEN_BOX, PLACED), "7:40 AM"));
    // Raised, the details leave the bottom of the log screen in sight, its
    // "Done" hidden meanwhile; shown again once they have closed.
    EXPECT_TRUE(kit::fixture::ink_box(driver.image("up"), DONE_BUTTON).empty()) << "\"Done\" hidden";
    EXPECT_FALSE(kit::fixture::ink_box(driver.image("log back"), DONE_BUTTON).empty()) << "\"Done\" shown again";
    EXPECT_FALSE(kit::input_panel_shown());
}

TEST_F(LogDetailsTest, EditInTheReasonsListOpensTheEditorAndLeavesTheReason) {
    LogEntry declined = log_entry("Aspirin 81mg", LOG_DECLINED);
    declined.reason = "Allergies";
    write_log({declined});
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).press(LOG_DONE);
    driver.on(LOG_DETAILS_DIALOG).pick(LOG_DETAILS_REASON, "Edit..").read(LOG_DETAILS_REASON, "shown").press(
        LOG_DETAILS_DONE);
    driver.on(PICK_EDITOR_DIALOG).press(PICK_EDITOR_NEW).press(PICK_EDITOR_OK);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Dizzy \u00bd").press(TEXT_PROMPT_DONE);
    open_log_screen();
    EXPECT_EQ(driver.value("shown"), " ") << "the refilled list shows its first entry";
    EXPECT_EQ(logged(1).reason, "Allergies");
    std::vector<std::string> reasons;
    read_pick_list(PICK_REASONS, reasons);
    EXPECT_EQ(reasons.back(), "Dizzy \xbd");

    // The new entry is offered at once and stored in 8 bits.
    driver.on(LOG_DIALOG).pick(LOG_LIST, 0).press(LOG_DONE);
    driver.on(LOG_DETAILS_DIALOG).pick(LOG_DETAILS_REASON, "Dizzy \u00bd").press(LOG_DETAILS_DONE);
    open_log_screen();
    EXPECT_EQ(logged(1).reason, "Dizzy \xbd");
}

TEST_F(LogDetailsTest, AnEntryWhoseItemIsGoneOrRenamedIsCorrectedWithoutTouchingTheMasterFile) {
    struct Case {
        const char* what;
        int item_index;
    };
    const Case cases[] = {
        {"tied to no item (deleted)", 0},
        {"its index now names another item", 1},
        {"its index names a to-do of the same name", 2},
        {"its index lies past the file", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_afresh();
        add_medication("Aspirin", 10, 2);  // renamed from "Aspirin 81mg"
        ItemRecord todo;
        todo.name = "Aspirin 81mg";
        todo.is_medication = 0;
        todo.pill_count = 10;
        ASSERT_EQ(master_append(todo), 2);
        const Bytes master = test::read_bytes(path(MASTER_FILE));
        write_log({log_entry("Aspirin 81mg", LOG_MISSED, TODAY, c.item_index)});

        driver.on(LOG_DIALOG).pick(LOG_LIST, 0).press(LOG_DONE);
        driver.on(LOG_DETAILS_DIALOG).tap(TAKEN_TAP.x, TAKEN_TAP.y).press(LOG_DETAILS_DONE);
        pick_one_pm(driver.on(PICK_TIME_DIALOG));
        open_log_screen();
        EXPECT_EQ(logged(1).status, LOG_CORRECTED);
        EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master);
    }
}

}  // namespace
}  // namespace dnv
