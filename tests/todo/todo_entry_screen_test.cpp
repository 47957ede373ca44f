// The to-do entry screen driven as a person: a new to-do named and saved,
// "Do Now" inside and outside its hour, "Log events", the task time and
// notes, deleting by an emptied text and by the "Record" menu, "Beam", and
// the painted areas' taps.
#include "todo/todo_entry_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "ir/beam_progress_screen.h"
#include "kit/input_panel.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "log/log_entry.h"
#include "meds/dose_time_screen.h"
#include "meds/times_screen_fixture.h"
#include "platform/clock.h"
#include "prompts/ask_box_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/next_alarm.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

namespace dnv {
namespace {

using test::due_text;
using test::tod;

// add() starts each series thirty days before D, so the daily rule is already running on D when
// the item is made due on D itself.
const int D = 46082;  // Sunday 2026-03-01, the day of the fixed clock

// Taps on the painted areas (client pixels; the screen fills the device).
constexpr kit::Point TIME_BOX_TAP{120, 78};
// The cases in TapsOnThePaintedAreas mark the edges of these hit areas: the menu answers at (1,1)
// and (54,19), the tips at (220,1) and (239,19). These two points lie inside those areas.
constexpr kit::Point RECORD_TAP{25, 10};
constexpr kit::Point TIPS_TAP{230, 10};

// What is painted (device pixels).
constexpr kit::Rect TIME_BOX{90, 68, 150, 88};
// The due-day text sits right of the time box, which ends at x 150. A tap at (160,78) inside it
// opens nothing.
constexpr kit::Rect DAY_AREA{155, 68, 230, 88};
constexpr kit::Rect TITLE_AREA{60, 0, 215, 20};           // the title, between "Record" and the tips
// Checked with a bar top of 70, so the bar spans rows 70 to 90. This area is inset one pixel from
// its left, top and right edges.
constexpr kit::Rect TEXT_PROMPT_TITLE{1, 71, 239, 90};    // the prompts' boxes start 40 units down
constexpr kit::Rect DOSE_TIME_TITLE{0, 25, 218, 45};      // the dose-time screen sits 25 pixels down

// Lets a kit::Point drive Script::tap and returns the script so further steps chain on it, as the
// Beam test does.
kit::Script& tap(kit::Script& s, kit::Point p) { return s.tap(p.x, p.y); }

// A title bar as `area` of the device shows it, the bar's top at `top`.
::testing::AssertionResult titled(const kit::Image& shown, kit::Rect area, int top, const std::string& title) {
    // The expected picture is a 240-pixel-wide, 20-pixel-high bar drawn from `top`. Only `area` of
    // it is compared with `shown`.
    return test::paints_as(
        shown, area, [&](kit::Canvas& c) { kit::draw_title_bar(c, title, {0, top, 240, top + 20}); }, title);
}

// Text centred in `area` with nothing else there.
::testing::AssertionResult shows_text(const kit::Image& shown, kit::Rect area, const std::string& text) {
    return test::paints_as(
        shown, area,
        [&](kit::Canvas& c) {
            // The text is laid out in the same rectangle that is compared, so any other pixel
            // painted there makes the check fail.
            kit::draw_text(c, text, area, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE);
        },
        "\"" + text + "\"");
}

// Each test first queues scripts per dialog on `driver`, then calls open(). The scripts are used
// as their dialogs appear while the screen runs.
class TodoEntryScreenTest : public test::TimesScreenTest {
protected:
    // Fixes the clock at the given moment, so the due checks and labels of Do Now are repeatable.
    void at(const char* moment) { set_fixed_now(test::moment_of(moment)); }
    // Fails the test unless record n reads back whole (master_read returns 1).
    static ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
    int open(int record) { return open_todo_entry(record); }
    // Appends a daily to-do with the given times, due today at `due_time`.
    static int add(const std::string& name, std::initializer_list<double> times, double due_time) {
        // The next_due_* fields set below replace whatever fixed_item leaves, so the to-do is due
        // on D at `due_time`.
        ItemRecord it = test::fixed_item({REPEAT_DAILY, 1, 0, 0, D - 30, 0}, times);
        it.name = name;
        it.is_medication = 0;
        it.next_due_day = D;
        it.next_due_time = due_time;
        // master_append returns the record number it wrote; the Beam test's first append returns
        // 1.
        const int written = master_append(it);
        EXPECT_GT(written, 0);
        return written;
    }
    // The item_index of each log entry in file order. After a delete it shows how the entries were
    // relinked.
    std::vector<int> log_links() const {
        std::vector<int> out;
        for (int n = 1; n <= log_entry_count(); ++n) {
            LogEntry e;
            EXPECT_EQ(log_read_entry(n, e), 1);
            out.push_back(e.item_index);
        }
        return out;
    }
};

TEST_F(TodoEntryScreenTest, ANewTodoAsksForItsTaskAndIsSavedWithTheDefaults) {
    // 47 characters typed: the prompt takes 45.
    const std::string typed = "Check blood sugar before breakfast and supper!!";
    // 47 characters typed: only the first 45 survive the prompt, and this is the name later
    // stored.
    const std::string kept = typed.substr(0, 45);
    driver.on(TEXT_PROMPT_DIALOG).grab("prompt").type(TEXT_PROMPT_BOX, typed).press(TEXT_PROMPT_DONE);
    driver.on(TODO_ENTRY_DIALOG)
        .wait_text(TODO_TEXT, kept)
        .read(TODO_FREQUENCY, "frequency")
        .grab("shown")
        .press(TODO_DONE);
    EXPECT_EQ(open(-1), TODO_DONE);
    // The entry screen opens first and then puts the text prompt over itself before the person
    // sees it.
    EXPECT_EQ(dialogs(), (std::vector<int>{TODO_ENTRY_DIALOG, TEXT_PROMPT_DIALOG}));
    EXPECT_TRUE(titled(driver.image("prompt"), TEXT_PROMPT_TITLE, 70, "Enter To Do Item"));
    EXPECT_EQ(driver.value("frequency"), "Once/day");
    const kit::Image shown = driver.image("shown");
    EXPECT_TRUE(titled(shown, TITLE_AREA, 0, "ToDo Entry"));
    EXPECT_TRUE(test::shows_box(shown, TIME_BOX, TIME_BOX, "Not set"));
    EXPECT_TRUE(shows_text(shown, DAY_AREA, "End"));
    EXPECT_FALSE(kit::input_panel_up());

    ASSERT_EQ(master_count(), 1);
    // Apart from the name and is_medication, the stored record must equal a default ItemRecord.
    ItemRecord want;  // a new item's fields, as a to-do with its events logged
    want.name = kept;
    want.is_medication = 0;
    EXPECT_EQ(stored(1), want);
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "30 00") << "the hand-off ran";
}

TEST_F(TodoEntryScreenTest, DoNowWithinTheHourBeforeTheDueTime) {
    struct Case {
        const char* now;
        const char* message;
        int logged;
        const char* next;
    } cases[] = {
        {"2026-03-01 11:59", "It is too early to complete this task. More than 1 hour is not allowed.", 0,
         "2026-03-01 13:00:00"},
        {"2026-03-01 12:01", "Are you sure you want to complete this task early?", 1, "2026-03-02 13:00:00"},
        {"2026-03-01 14:00", "Are you sure you want to complete this task early?", 1, "2026-03-02 13:00:00"},
    };
    // Each case starts from empty master and log files, so open(1) always finds the fresh "Walk".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        std::remove(path(MASTER_FILE).c_str());
        std::remove(path(LOG_FILE).c_str());
        // Due at 13:00. 11:59 is 61 minutes early and is refused, leaving the due moment. 12:01 is
        // 59 minutes early and is asked; "Yes" logs it and moves it to 13:00 the next day.
        add("Walk", {tod(13, 0)}, tod(13, 0));
        at(c.now);
        driver.on(TODO_ENTRY_DIALOG).press(TODO_DO_NOW).grab("after").press(TODO_DONE);
        // ASK_BOX_FIRST is "OK" on the refusal and "Yes" on the confirmation, so one script serves
        // every case.
        driver.on(ASK_BOX_DIALOG).press(ASK_BOX_FIRST);  // "OK", or "Yes"
        const size_t before = driver.openings().size();
        EXPECT_EQ(open(1), TODO_DONE);
        // Two openings per run: the entry screen and the one ask box, whose caption and text are
        // checked.
        ASSERT_EQ(driver.openings().size(), before + 2);
        EXPECT_EQ(driver.openings().back().caption, "ToDo");
        EXPECT_EQ(driver.openings().back().text, c.message);
        EXPECT_EQ(log_entry_count(), c.logged);
        const ItemRecord saved = stored(1);
        EXPECT_EQ(due_text(saved), c.next);
        // The day area follows the due moment: unchanged after a refusal, the next day after a
        // logged completion.
        EXPECT_TRUE(shows_text(driver.image("after"), DAY_AREA, c.logged ? "03/02/26" : "03/01/26"));
    }
}

TEST_F(TodoEntryScreenTest, AChangedFrequencyNeedsTheTaskTimeSetAgain) {
    add("Walk", {tod(13, 0)}, tod(13, 0));
    at("2026-03-01 12:30");
    // "2x/day" is picked but no new times are set, so Do Now must refuse instead of completing
    // under the old times.
    driver.on(TODO_ENTRY_DIALOG).pick(TODO_FREQUENCY, "2x/day").press(TODO_DO_NOW).press(TODO_DONE);
    driver.on(ASK_BOX_DIALOG).press(ASK_BOX_FIRST);
    open(1);
    EXPECT_EQ(driver.openings().back().caption, "ToDo");
    EXPECT_EQ(driver.openings().back().text, "The task time must be set.");
    EXPECT_EQ(log_entry_count(), 0);
    const ItemRecord saved = stored(1);
    EXPECT_EQ(saved.frequency, 2);
    // The refusal also clears the due day, so no alarm fires at a moment of the once-a-day
    // schedule.
    EXPECT_EQ(saved.next_due_day, NO_DAY);
}

TEST_F(TodoEntryScreenTest, LogEventsDecidesWhetherDoNowIsLogged) {
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        std::remove(path(MASTER_FILE).c_str());
        std::remove(path(LOG_FILE).c_str());
        // Due at 08:00 with a second time at 12:00. The next due moment is looked for from the
        // completed time, not from now.
        add("Fill the pill box", {tod(8, 0), tod(12, 0)}, tod(8, 0));
        at("2026-03-01 14:00");
        driver.on(TODO_ENTRY_DIALOG).check(TODO_LOG_EVENTS, ticked).press(TODO_DO_NOW).grab("after").press(TODO_DONE);
        driver.on(ASK_BOX_DIALOG).press(ASK_BOX_FIRST);
        open(1);
        // 08:00 completed at 14:00: the next is 12:00 of the same day.
        const ItemRecord saved = stored(1);
        EXPECT_EQ(due_text(saved), "2026-03-01 12:00:00");
        EXPECT_TRUE(test::shows_box(driver.image("after"), TIME_BOX, TIME_BOX, "12:00 PM"));
        // otc_or_no_log stores the opposite of the "Log events" box: 1 when unticked.
        EXPECT_EQ(saved.otc_or_no_log, ticked ? 0 : 1);
        ASSERT_EQ(log_entry_count(), ticked ? 1 : 0);
        if (!ticked) continue;
        LogEntry e;
        ASSERT_EQ(log_read_entry(1, e), 1);
        EXPECT_EQ(e.kind, 'T');
        EXPECT_EQ(e.status, 'Y');
        EXPECT_EQ(e.name, "Fill the pill box");
        EXPECT_EQ(e.dose_day, D);
        // dose_time is stored as a float, so the expected double is narrowed the same way before
        // comparing.
        EXPECT_EQ(e.dose_time, static_cast<float>(tod(8, 0)));
    }
    // Unticked stays unticked on the next visit.
    driver.on(TODO_ENTRY_DIALOG).press(TODO_DONE);
    open(1);
    EXPECT_EQ(stored(1).otc_or_no_log, 1);
}

TEST_F(TodoEntryScreenTest, TheTimeBoxOpensTheDoseTimeScreenForTheChosenFrequency) {
    add("Walk", {tod(13, 0)}, tod(13, 0));
    // "2x/day": the times offered are spread over the person's day, 8:00 A
    // to 10:00 P; at noon the next is 10:00 P today.
    driver.on(TODO_ENTRY_DIALOG)
        .pick(TODO_FREQUENCY, "2x/day")
        .tap(TIME_BOX_TAP.x, TIME_BOX_TAP.y)
        .grab("after")
        .press(TODO_DONE);
    // The dose-time screen is closed unchanged, taking the times it offers for two a day.
    driver.on(DOSE_TIME_DIALOG).grab("times").press(DOSE_TIME_DONE);
    open(1);
    EXPECT_TRUE(titled(driver.image("times"), DOSE_TIME_TITLE, 25, "Set Task Time"));
    // The dose-time screen sits 25 pixels down, so its second time box is checked at 25 + 85 to 25
    // + 110.
    EXPECT_TRUE(test::shows_box(driver.image("times"), {15, 25 + 85, 100, 25 + 110}, {20, 25 + 90, 95, 25 + 105},
                                "10:00 P"))
        << "a second time box";
    EXPECT_TRUE(test::shows_box(driver.image("after"), TIME_BOX, TIME_BOX, "10:00 PM"));
    EXPECT_TRUE(shows_text(driver.image("after"), DAY_AREA, "03/01/26"));
    const ItemRecord saved = stored(1);
    EXPECT_EQ(saved.frequency, 2);
    EXPECT_NEAR(saved.dose_times[0], tod(8, 0), 1e-6);
    EXPECT_NEAR(saved.dose_times[1], tod(22, 0), 1e-6);
    EXPECT_EQ(due_text(saved), "2026-03-01 22:00:00");
    EXPECT_EQ(saved.is_medication, 0);
}

TEST_F(TodoEntryScreenTest, TheNotesBoxOpensTheNotesPrompt) {
    add("Walk", {tod(13, 0)}, tod(13, 0));
    driver.on(TODO_ENTRY_DIALOG).press(TODO_NOTES).read(TODO_NOTES, "notes").press(TODO_DONE);
    driver.on(NOTES_PROMPT_DIALOG).grab("prompt").type(NOTES_PROMPT_BOX, "Fasting\nbefore breakfast").press(
        NOTES_PROMPT_DONE);
    open(1);
    EXPECT_TRUE(titled(driver.image("prompt"), TEXT_PROMPT_TITLE, 70, "ToDo Notes"));
    // The newline typed in the prompt comes back as "\r\n", both on the screen and in the stored
    // directions.
    EXPECT_EQ(driver.value("notes"), "Fasting\r\nbefore breakfast");
    EXPECT_EQ(stored(1).directions, "Fasting\r\nbefore breakfast");

    // The stored notes are what the prompt offers next time.
    driver.on(TODO_ENTRY_DIALOG).press(TODO_NOTES).press(TODO_DONE);
    driver.on(NOTES_PROMPT_DIALOG).read(NOTES_PROMPT_BOX, "offered").press(NOTES_PROMPT_DONE);
    open(1);
    EXPECT_EQ(driver.value("offered"), "Fasting\r\nbefore breakfast");
}

TEST_F(TodoEntryScreenTest, AnEmptiedTaskDeletesAndRelinksTheLogAsTheMenuDeleteDoes) {
    // Four to-dos and a log entry for each; record 2 is deleted.
    const auto four_with_log = [this] {
        std::remove(path(MASTER_FILE).c_str());
        std::remove(path(LOG_FILE).c_str());
        for (int k = 1; k <= 4; ++k) {
            add("task" + std::to_string(k), {tod(13, 0)}, tod(13, 0));
            LogEntry e;
            e.name = "task" + std::to_string(k);
            e.kind = LOG_TODO;
            e.item_index = k;
            ASSERT_EQ(log_append({e}), 1);
        }
    };
    four_with_log();
    // Cancel keeps the screen and the record; emptied again, OK deletes.
    driver.on(TODO_ENTRY_DIALOG).press(TODO_TEXT).press(TODO_TEXT);
    driver.on(TEXT_PROMPT_DIALOG).key(TEXT_PROMPT_BOX, "Backspace").press(TEXT_PROMPT_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_CANCEL);
    driver.on(TEXT_PROMPT_DIALOG).key(TEXT_PROMPT_BOX, "Backspace").press(TEXT_PROMPT_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open(2), TODO_TEXT);
    EXPECT_EQ(driver.openings().back().caption, "Delete");
    EXPECT_EQ(driver.openings().back().text, "Delete current record?");
    EXPECT_EQ(master_count(), 3);
    EXPECT_EQ(stored(2).name, "task3");
    const std::vector<int> by_text = log_links();
    // Record 2 is gone: its log entry is unlinked (0) and those of records 3 and 4 move down to 2
    // and 3.
    EXPECT_EQ(by_text, (std::vector<int>{1, 0, 2, 3}));

    // The same four records again, so the menu delete can be compared with the text delete link
    // for link.
    four_with_log();
    driver.on(TODO_ENTRY_DIALOG).tap(RECORD_TAP.x, RECORD_TAP.y);
    driver.on(kit::POPUP_MENU).press(CMD_DELETE_TODO);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open(2), CMD_DELETE_TODO);
    EXPECT_EQ(driver.openings().back().text, "Delete current record?");
    EXPECT_EQ(master_count(), 3);
    EXPECT_EQ(log_links(), by_text);
}

TEST_F(TodoEntryScreenTest, ANewTodoLeftWithoutTextIsDropped) {
    driver.on(TODO_ENTRY_DIALOG);
    // Done on an empty prompt asks to delete; after OK nothing was ever written, so no master file
    // exists.
    driver.on(TEXT_PROMPT_DIALOG).press(TEXT_PROMPT_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open(-1), TODO_TEXT);
    EXPECT_FALSE(file_exists(path(MASTER_FILE)));

    // The menu's delete of a new to-do also only closes the screen.
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Walk").press(TEXT_PROMPT_DONE);
    driver.on(TODO_ENTRY_DIALOG).wait_text(TODO_TEXT, "Walk").tap(RECORD_TAP.x, RECORD_TAP.y);
    driver.on(kit::POPUP_MENU).press(CMD_DELETE_TODO);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open(-1), CMD_DELETE_TODO);
    EXPECT_FALSE(file_exists(path(MASTER_FILE)));
}

TEST_F(TodoEntryScreenTest, BeamSavesAndTheScreenGoesOnWithItsOwnTodo) {
    // A medication due sooner takes the alarm that the save hands off.
    ItemRecord med;
    med.name = "Aspirin 81mg";
    med.next_due_day = D;
    med.next_due_time = tod(12, 30);
    // The medication is record 1, due at 12:30 on D. The new to-do becomes record 2.
    ASSERT_EQ(master_append(med), 1);
    at("2026-03-01 07:30");

    // A new to-do: named, beamed (saved as record 2), given its time (8:00 A,
    // half an hour from now), done now, then "Done" writes over the same
    // record.
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Walk").press(TEXT_PROMPT_DONE);
    kit::Script& entry = driver.on(TODO_ENTRY_DIALOG).wait_text(TODO_TEXT, "Walk").tap(RECORD_TAP.x, RECORD_TAP.y);
    // The entry script taps the Record menu and the time box, then presses Do Now and Done. The
    // popup, beam, dose-time and ask scripts below are used in that order as each dialog opens.
    tap(entry, TIME_BOX_TAP).press(TODO_DO_NOW).press(TODO_DONE);
    driver.on(kit::POPUP_MENU).press(CMD_BEAM_TODO);
    driver.on(BEAM_PROGRESS_DIALOG).press(BEAM_BUTTON);  // no other device: cancelled
    driver.on(DOSE_TIME_DIALOG).press(DOSE_TIME_DONE);  // once a day at the day's start
    driver.on(ASK_BOX_DIALOG).press(ASK_BOX_FIRST);
    EXPECT_EQ(open(-1), TODO_DONE);
    EXPECT_EQ(driver.openings().back().text, "Are you sure you want to complete this task early?");

    EXPECT_EQ(master_count(), 2);
    const ItemRecord saved = stored(2);
    EXPECT_EQ(saved.name, "Walk");
    EXPECT_EQ(saved.is_medication, 0);
    EXPECT_EQ(saved.pill_count, 0.0f);
    // Saved from a new draft with no repeat rule, so after Do Now nothing is left due.
    EXPECT_EQ(due_text(saved), "none") << "without a repeat rule it happens once";
    EXPECT_EQ(stored(1), med);
    // The access file matches the one written when record 1, due first, takes the alarm.
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "31 00") << "the medication is due first";
    ASSERT_EQ(log_entry_count(), 1);
    LogEntry e;
    EXPECT_EQ(log_read_entry(1, e), 1);
    EXPECT_EQ(e.name, "Walk");
    EXPECT_EQ(e.dose_time, static_cast<float>(tod(8, 0)));
}

TEST_F(TodoEntryScreenTest, TapsOnThePaintedAreas) {
    add("Walk", {tod(13, 0)}, tod(13, 0));
    struct Case {
        kit::Point at;
        // The time box answers at x 90 to 150 and y 68 to 88, edges included. The points at 89,
        // 151 and y 89 fall just outside.
        int opens;  // 0: nothing
    } cases[] = {
        {{90, 68}, DOSE_TIME_DIALOG},   {{150, 88}, DOSE_TIME_DIALOG}, {{89, 78}, 0},   {{151, 78}, 0},
        {{120, 89}, 0},                 {{220, 1}, TIPS_DIALOG},       {{239, 19}, TIPS_DIALOG},
        {{1, 1}, kit::POPUP_MENU},      {{54, 19}, kit::POPUP_MENU},   {{160, 78}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        const size_t before = driver.openings().size();
        driver.on(TODO_ENTRY_DIALOG).tap(c.at.x, c.at.y).press(TODO_DONE);
        switch (c.opens) {
        case DOSE_TIME_DIALOG: driver.on(DOSE_TIME_DIALOG).press(DOSE_TIME_DONE); break;
        case TIPS_DIALOG: driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tips").press(TIPS_DONE); break;
        // A tap away from the menu closes it without any command running.
        case kit::POPUP_MENU: driver.on(kit::POPUP_MENU).tap(200, 300); break;
        default: break;
        }
        open(1);
        // Lists only the dialogs opened after this round's entry screen, so each tap opens at most
        // its expected dialog.
        EXPECT_EQ(dialogs(before + 1), c.opens ? std::vector<int>{c.opens} : std::vector<int>{});
        if (c.opens == TIPS_DIALOG) {
            EXPECT_EQ(driver.value("tips"), tip_text(TIP_TODO_ENTRY));
        }
    }
    // None of the taps, not even the dose-time round, changed the stored times or the due moment.
    EXPECT_EQ(due_text(stored(1)), "2026-03-01 13:00:00") << "the times were kept";
}

}  // namespace
}  // namespace dnv
