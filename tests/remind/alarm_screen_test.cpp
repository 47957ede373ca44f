// The alarm window driven as a person, on real files: one dose answered
// taken, not taken or postponed; two doses due together answered one by
// one; what the chosen dose shows; the directions; a to-do; a dose the log
// cannot take; the PIN lock before anything is shown.
#include "remind/alarm_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_fixture.h"
#include "kit/message_box.h"
#include "kit/modal.h"
#include "log/log_entry.h"
#include "log/log_fixture.h"
#include "prefs/pin_lock_screen.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/schedule_fixtures.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "testkit/driver.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::tod;

const int MAR1 = 46082;  // 2026-03-01; the fixture's clock reads noon of it

// Fills take_with and purpose on top of test::daily_dose, so the With and For lines have something
// to show unless a test blanks them.
ItemRecord daily(const std::string& name, double time) {
    ItemRecord it = test::daily_dose(name, time, MAR1);
    it.take_with = "Water";
    it.purpose = "B/P";
    return it;
}

// The helpers go through the same files the window writes, so each check reads what a restarted
// reminder would find.
class AlarmScreenTest : public test::ScreenTest {
protected:
    // Returns the record number that master_append gives the new item; the first item added to an
    // empty master file is record 1, as the checks on item_index and stored(1) expect.
    int add(const ItemRecord& it) {
        const int n = master_append(it);
        EXPECT_GT(n, 0);
        return n;
    }
    // What rings now, as the reminder finds it.
    static std::vector<Alarm> ringing() {
        AlarmTick t;
        // A failed tick is reported as a test failure, but t.ringing is still returned, whatever
        // it holds.
        EXPECT_EQ(alarm_tick(t), 1);
        return t.ringing;
    }
    static std::vector<LogEntry> log() { return test::read_log_entries(); }
    // A failed read is flagged, and the default-built record is returned, so the checks that
    // follow fail on their own values too.
    static ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
};

TEST_F(AlarmScreenTest, EachAnswerIsWrittenAndClosesTheWindowOfOneDose) {
    // One dose, one button: each row says what that answer writes to the log and to the stored
    // item.
    struct Case {
        const char* what;
        int button;
        const char* log_status;  // "" for no entry
        float pills_left;
        int next_day;            // the item's next due day after the answer
        float due_offset;        // in days
    };
    // Every case starts from the count of 30 that the not-taken row keeps: only Taken uses a pill
    // (30 to 29) and moves the day on. A wait keeps the day and puts the delay in due_offset, for
    // example tod(0, 15) for fifteen minutes.
    const Case cases[] = {
        {"taken", ALARM_TAKEN, "Y", 29.0f, MAR1 + 1, 0.0f},
        {"not taken", ALARM_NOT_TAKEN, "N", 30.0f, MAR1 + 1, 0.0f},
        {"wait 15", ALARM_WAIT_15, "", 30.0f, MAR1, static_cast<float>(tod(0, 15))},
        {"wait 30", ALARM_WAIT_30, "", 30.0f, MAR1, static_cast<float>(tod(0, 30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without an item, a log or a pending alarm; std::remove on a file that
        // is not there just returns nonzero, which is ignored.
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE}) std::remove(path(f).c_str());
        add(daily("Aspirin 81mg", tod(12, 0)));
        // The script is queued before alarm_screen runs, since that call does not return until the
        // window is done.
        driver.on(ALARM_DIALOG).press(c.button);
        // With its only dose answered, the window ends by itself and reports ALARM_ALL_ANSWERED
        // rather than a close.
        EXPECT_EQ(alarm_screen(ringing()), ALARM_ALL_ANSWERED);

        const std::vector<LogEntry> entries = log();
        // An empty log_status (the two waits) points at its '\0', so the else branch expects an
        // empty log.
        if (*c.log_status) {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].status, c.log_status[0]);
            EXPECT_EQ(entries[0].name, "Aspirin 81mg");
            EXPECT_EQ(entries[0].item_index, 1);
            EXPECT_EQ(entries[0].dose_day, MAR1);
        } else {
            EXPECT_TRUE(entries.empty());
        }
        const ItemRecord after = stored(1);
        EXPECT_EQ(after.pill_count, c.pills_left);
        EXPECT_EQ(after.next_due_day, c.next_day);
        // due_offset is a float made from a double by tod, so it is compared with float tolerance,
        // not exactly.
        EXPECT_FLOAT_EQ(after.due_offset, c.due_offset);
        EXPECT_FALSE(file_exists(path(ALARM_FILE))) << "no alarm left pending";
    }
}

TEST_F(AlarmScreenTest, TheChosenDoseShowsWhatToTakeAndItsDirections) {
    // At the fixture's noon all three items are due, and they are listed by time: Aspirin 11:00,
    // the to-do 11:30, Zinc 11:45.
    ItemRecord aspirin = daily("Aspirin 81mg", tod(11, 0));
    aspirin.dose_text = "1\xBD";  // Windows-1252 "½"
    aspirin.directions = "Swallow whole. Do not crush.";
    add(aspirin);
    ItemRecord walk = daily("Walk the dog", tod(11, 30));
    walk.is_medication = 0;
    add(walk);
    add(daily("Zinc", tod(11, 45)));  // no directions

    // Reads every line of the dose that is chosen when the window opens, presses Details while it
    // is still chosen, then picks index 1 (the second row, the 11:30 to-do) and reads it, and
    // closes without answering.
    driver.on(ALARM_DIALOG)
        .read(ALARM_LIST, "rows")
        .read(ALARM_NAME, "name")
        .read(ALARM_DOSE, "dose")
        .read(ALARM_WITH, "with")
        .read(ALARM_FOR, "for")
        .read(ALARM_DUE, "due")
        .press(ALARM_DETAILS)
        .pick(ALARM_LIST, 1)
        .read(ALARM_NAME, "to-do name")
        .read(ALARM_DOSE, "to-do dose")
        .end(kit::END_CLOSED);
    // Details opens a message box; this script dismisses it, so the window script can go on to the
    // pick.
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    // Closed with doses still listed, the window reports ALARM_WINDOW_CLOSED and leaves them
    // unanswered.
    EXPECT_EQ(alarm_screen(ringing()), ALARM_WINDOW_CLOSED);

    EXPECT_EQ(driver.value("rows"), "11:00 AM  Aspirin 81mg");
    EXPECT_EQ(driver.value("name"), "Aspirin 81mg");
    // The stored "1\xBD" comes back converted to UTF-8, inside the "Take … Pill" wording.
    EXPECT_EQ(driver.value("dose"), "Take 1\u00BD Pill");
    EXPECT_EQ(driver.value("with"), "Water");
    EXPECT_EQ(driver.value("for"), "B/P");
    EXPECT_EQ(driver.value("due"), "Due 11:00 AM");
    EXPECT_EQ(driver.value("to-do name"), "Walk the dog");
    // A to-do gets no "Take" line: its dose label is empty.
    EXPECT_EQ(driver.value("to-do dose"), "");
    // Only one box appears: Details was pressed once, while Aspirin was chosen; Zinc has no
    // directions, and the to-do's were never asked for.
    EXPECT_EQ(message_boxes(), std::vector<std::string>{"Directions: Swallow whole. Do not crush."});
    EXPECT_EQ(log_entry_count(), 0) << "looking answers nothing";
}

// What the window says of the chosen dose, line by line as a person reads
// it: every shown label and button of the dose's part, caption and value
// joined ("With: Water"), in the window's order.
std::string shown_words(const kit::Screen& s) {
    // Each pair is a caption id and a value id. The caption sits 100 ids below its value, and 0
    // means a line with no caption, such as a button.
    const std::pair<int, int> lines[] = {
        {ALARM_WITH - 100, ALARM_WITH}, {ALARM_FOR - 100, ALARM_FOR}, {0, ALARM_DETAILS},
        {0, ALARM_TAKEN},               {0, ALARM_NOT_TAKEN},
    };
    // The dose text leads, so for a to-do with an empty dose the result begins with " | ".
    std::string out = kit::text(s, ALARM_DOSE);
    for (const auto& [caption, value] : lines) {
        // A caption counts only if it has an id and is visible. A line is skipped when neither its
        // caption nor its value shows.
        const bool caption_shown = caption != 0 && kit::control_shown(s, caption);
        if (!caption_shown && !kit::control_shown(s, value)) continue;
        out += " | ";
        // For example, "With:" and "Water" give " | With: Water", while the Taken button alone
        // gives " | Taken".
        if (caption_shown) out += kit::text(s, caption) + " ";
        if (kit::control_shown(s, value)) out += kit::text(s, value);
    }
    return out;
}

TEST_F(AlarmScreenTest, OnlyLinesThatSaySomethingAreShownAndAToDoIsDoneOrNot) {
    struct Case {
        const char* what;
        bool medication;
        const char* with;
        const char* purpose;
        const char* directions;
        const char* shown;
    };
    // Blank text, spaces only and "?" (padded or not) all hide their line. A to-do hides With, For
    // and Details whatever they hold, and its buttons read Done and Not done.
    const Case cases[] = {
        {"everything filled in", true, "Water", "B/P", "Swallow whole.",
         "Take 1 Pill | With: Water | For: B/P | Details | Taken | Not taken"},
        {"blank with, unknown purpose, no directions", true, "", "?", "",
         "Take 1 Pill | Taken | Not taken"},
        {"spaces only and a padded question mark", true, "   ", " ? ", "  ",
         "Take 1 Pill | Taken | Not taken"},
        {"only a purpose", true, "?", "Heart", "", "Take 1 Pill | For: Heart | Taken | Not taken"},
        {"only directions", true, "", "", "Shake well.", "Take 1 Pill | Details | Taken | Not taken"},
        {"a to-do with leftover fields", false, "Water", "B/P", "Walk briskly.", " | Done | Not done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE}) std::remove(path(f).c_str());
        ItemRecord it = daily("Aspirin 81mg", tod(12, 0));
        // Every case starts from the same noon item, and only the fields under test are
        // overwritten.
        it.is_medication = c.medication ? 1 : 0;
        it.take_with = c.with;
        it.purpose = c.purpose;
        it.directions = c.directions;
        add(it);
        std::string seen;
        // wait_for runs the lambda while the window is up. The lambda returns true at once, so it
        // looks exactly once, and end then closes the window unanswered.
        driver.on(ALARM_DIALOG)
            .wait_for(
                [&seen] {
                    seen = shown_words(*kit::top_screen());
                    return true;
                },
                "looking at the window")
            .end(kit::END_CLOSED);
        EXPECT_EQ(alarm_screen(ringing()), ALARM_WINDOW_CLOSED);
        EXPECT_EQ(seen, c.shown);
    }
}

// The captions follow the chosen item in a list of both kinds; a to-do's
// "Done" and "Not done" write what "Taken" and "Not taken" write for it.
TEST_F(AlarmScreenTest, AToDosDoneAndNotDoneAnswerAsTakenAndNotTaken) {
    // Listed by time: the to-do at 11:30 (row 0, chosen at first), Aspirin at 11:45 (row 1) and
    // the plants at 12:00 (row 2).
    ItemRecord walk = daily("Walk the dog", tod(11, 30));
    walk.is_medication = 0;
    add(walk);
    add(daily("Aspirin 81mg", tod(11, 45)));
    ItemRecord water = daily("Water the plants", tod(12, 0));
    water.is_medication = 0;
    add(water);

    // Reads the to-do's buttons, picks Aspirin and reads its buttons, and answers it Taken. It
    // then reads which item took its place and answers that Done too, and answers the last one Not
    // done.
    driver.on(ALARM_DIALOG)
        .read(ALARM_TAKEN, "to-do yes")
        .read(ALARM_NOT_TAKEN, "to-do no")
        .pick(ALARM_LIST, 1)
        .read(ALARM_TAKEN, "dose yes")
        .read(ALARM_NOT_TAKEN, "dose no")
        .press(ALARM_TAKEN)
        .read(ALARM_NAME, "left first")
        .press(ALARM_TAKEN)
        .read(ALARM_NAME, "left last")
        .read(ALARM_TAKEN, "last yes")
        .press(ALARM_NOT_TAKEN);
    EXPECT_EQ(alarm_screen(ringing()), ALARM_ALL_ANSWERED);

    // The same two button ids carry both wordings; only their captions follow the chosen item.
    EXPECT_EQ(driver.value("to-do yes") + "/" + driver.value("to-do no"), "Done/Not done");
    EXPECT_EQ(driver.value("dose yes") + "/" + driver.value("dose no"), "Taken/Not taken");
    EXPECT_EQ(driver.value("left first"), "Water the plants") << "the one now in the answered one's place";
    EXPECT_EQ(driver.value("left last"), "Walk the dog");
    EXPECT_EQ(driver.value("last yes"), "Done");
    std::vector<std::string> written;
    // Name and status letter are joined, so one vector compares both, in log order.
    for (const LogEntry& e : log()) written.push_back(e.name + e.status);
    // The log follows the order of the answers (Aspirin, plants, walk), not the order of the list.
    EXPECT_EQ(written, (std::vector<std::string>{"Aspirin 81mgY", "Water the plantsY", "Walk the dogN"}));
    // Records 1 and 3 are the two to-dos; Done and Not done both move them to the next day, as a
    // dose's answers would.
    EXPECT_EQ(stored(1).next_due_day, MAR1 + 1);
    EXPECT_EQ(stored(3).next_due_day, MAR1 + 1);
}

TEST_F(AlarmScreenTest, TwoDosesDueTogetherAreAnsweredOneByOne) {
    // Both are due at 12:00; with equal moments the lower record comes first, so row 1 is Zinc.
    add(daily("Aspirin 81mg", tod(12, 0)));
    add(daily("Zinc", tod(12, 0)));
    driver.on(ALARM_DIALOG)
        .pick(ALARM_LIST, 1)
        .read(ALARM_NAME, "chosen")
        .press(ALARM_NOT_TAKEN)
        .read(ALARM_NAME, "left")
        .press(ALARM_TAKEN);
    EXPECT_EQ(alarm_screen(ringing()), ALARM_ALL_ANSWERED);

    EXPECT_EQ(driver.value("chosen"), "Zinc");
    EXPECT_EQ(driver.value("left"), "Aspirin 81mg");
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 2u);
    // Zinc is answered first and so is logged first, though it is second in the list.
    EXPECT_EQ(entries[0].name + entries[0].status, "ZincN");
    EXPECT_EQ(entries[1].name + entries[1].status, "Aspirin 81mgY");
    // item_index is the record number: Aspirin was added first.
    EXPECT_EQ(entries[1].item_index, 1);
    EXPECT_EQ(stored(1).next_due_day, MAR1 + 1);
    EXPECT_EQ(stored(2).next_due_day, MAR1 + 1);
}

// The window on its own answers by the reminder's rule: a dose the log
// cannot take is said in a message box and stays listed, its item as it
// was.
TEST_F(AlarmScreenTest, ADoseThatCannotBeLoggedIsSaidAndStaysListed) {
    add(daily("Aspirin 81mg", tod(12, 0)));
    // A byte copy of the master file is kept, to show afterwards that the refused answer left the
    // item as it was.
    const Bytes items = test::read_bytes(path(MASTER_FILE));
    // A directory at the log's path makes every write to the log fail.
    ASSERT_TRUE(std::filesystem::create_directory(path(LOG_FILE)));  // the log cannot be written
    // wait_closed holds the script until the error box has been dismissed by the line below. Only
    // then are the list and the chosen name read, to show that the dose stayed.
    driver.on(ALARM_DIALOG)
        .press(ALARM_TAKEN)
        .wait_closed(kit::MESSAGE_BOX)
        .read(ALARM_LIST, "rows")
        .read(ALARM_NAME, "name")
        .end(kit::END_CLOSED);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(alarm_screen(ringing()), ALARM_WINDOW_CLOSED);
    // The directory is removed so that it does not stand in for the log file after this test.
    std::filesystem::remove(path(LOG_FILE));

    EXPECT_EQ(message_boxes(),
              std::vector<std::string>{
                  "Alarm: The dose could not be written to the log. It is still due; please try again."});
    EXPECT_EQ(driver.value("rows"), "12:00 PM  Aspirin 81mg");
    EXPECT_EQ(driver.value("name"), "Aspirin 81mg") << "still the chosen dose";
    // Byte-equal means no pill was used and the due moment did not move.
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), items);
    EXPECT_EQ(log_entry_count(), 0);
}

TEST_F(AlarmScreenTest, APinIsAskedBeforeAnythingIsShown) {
    Preferences p;
    // With a PIN set, every call to alarm_screen asks for it first; prefs_save returns 1 on
    // success.
    p.pin = "1234";
    ASSERT_EQ(prefs_save(p), 1);
    add(daily("Aspirin 81mg", tod(12, 0)));

    // Cancelled: no window, nothing answered.
    driver.on(PIN_BACKGROUND_DIALOG);
    driver.on(PIN_KEYPAD_DIALOG).press(PIN_CANCEL);
    // Cancelling the keypad ends the call before the alarm window is opened, which the dialog list
    // below confirms.
    EXPECT_EQ(alarm_screen(ringing()), ALARM_PIN_CANCELLED);
    EXPECT_EQ(log_entry_count(), 0);

    // The right PIN: then the window.
    driver.on(PIN_BACKGROUND_DIALOG);
    // No confirm key is pressed: after the fourth digit of the right PIN, the alarm window opens.
    driver.on(PIN_KEYPAD_DIALOG)
        .press(pin_digit_key('1'))
        .press(pin_digit_key('2'))
        .press(pin_digit_key('3'))
        .press(pin_digit_key('4'));
    driver.on(ALARM_DIALOG).press(ALARM_TAKEN);
    EXPECT_EQ(alarm_screen(ringing()), ALARM_ALL_ANSWERED);
    ASSERT_EQ(log_entry_count(), 1);

    // Each attempt opens the backdrop and the keypad again; only the second attempt reaches
    // ALARM_DIALOG.
    EXPECT_EQ(dialogs(), (std::vector<int>{PIN_BACKGROUND_DIALOG, PIN_KEYPAD_DIALOG, PIN_BACKGROUND_DIALOG,
                                           PIN_KEYPAD_DIALOG, ALARM_DIALOG}));
    // The keypad says why it asks, so it is not taken for the start-up lock.
    std::vector<std::string> keypads;
    // openings() records each dialog that was opened with its caption, so the two keypad prompts
    // can be checked apart from the rest.
    for (const kit::Opening& o : driver.openings())
        if (o.dialog == PIN_KEYPAD_DIALOG) keypads.push_back(o.caption);
    EXPECT_EQ(keypads, std::vector<std::string>(2, "A dose is due \u2014 enter your PIN"));
}

}  // namespace
}  // namespace dnv
