// The day schedule driven as a person: the day's doses with their dots,
// the arrows and "GoTo" changing the day (a round-the-clock series carried
// past midnight), rows opened by tap and by Enter, the list refilled after
// a deletion, "New Med", "New ToDo" and the tips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "meds/drug_entry_screen.h"
#include "prompts/pick_date_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/occurrence.h"
#include "views/day_schedule_screen.h"
#include "views/list_screen_fixture.h"
#include "todo/todo_entry_screen.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

using test::day;
using test::medication;
using test::TODAY;
using test::tod;
using Rows = std::vector<std::string>;
using Dots = std::vector<int>;

constexpr int LIST = DAY_SCHEDULE_LIST;
// The list's rectangle, where row_dots looks for each row's dot and which is passed to focus.
constexpr kit::Rect LIST_RECT = kit::du(0, 19, 137, 131);

// A medication every `hours` hours from `first`, up to midnight (span 12)
// or round the clock (span 24), daily from today.
ItemRecord hourly(const std::string& name, double first, double hours, double span) {
    ItemRecord it = medication(name);
    it.frequency = FREQ_HOURLY;
    it.dose_times = {first, hours, span, 0, 0, 0};
    // Because the series starts today, no chain carries in from the day before today.
    it.start_day = TODAY;
    return it;
}

// The k-th slot of an hourly medication's own run, as the schedule works
// it out (past 1.0 beyond midnight).
double slot(const ItemRecord& it, int k) {
    HourlyRun run;
    // hourly_run must accept the record; its slots run on past 1.0 for doses after midnight.
    EXPECT_EQ(hourly_run(it, run), 1);
    return run.slots[static_cast<size_t>(k)];
}

class DayScheduleTest : public test::ListScreenTest {};

// Only routine medications due that day are listed: the weekly item, the as-needed one with fixed
// times and the to-do stay off, and the hourly as-needed one shows just its next allowed dose at
// 2:30P.
TEST_F(DayScheduleTest, TheDayShowsEachDoseOfItsMedicationsEarliestFirstWithTheNextDueDotted) {
    add(medication("Aspirin 81mg", {tod(8, 0), tod(20, 0)}, TODAY, tod(20, 0)));
    ItemRecord weekly = medication("Lisinopril 10mg", {tod(9, 0)}, TODAY + 1, tod(9, 0));
    weekly.repeat_type = REPEAT_WEEKLY;
    weekly.repeat_weekdays = test::MON;
    add(weekly);
    ItemRecord prn = medication("Vitamin C", {tod(8, 0)});
    prn.as_needed = 1;
    add(prn);
    add(test::todo("Walk the dog", {tod(10, 0)}, TODAY, tod(10, 0)));
    ItemRecord hourly_prn = medication("Ibuprofen 200mg", {}, TODAY, tod(14, 30));
    hourly_prn.frequency = FREQ_HOURLY;
    hourly_prn.as_needed = 1;
    hourly_prn.dose_times = {tod(6, 0), 4.0, 12.0, 0, 0, 0};
    add(hourly_prn);
    add(medication("Metformin 500mg", {tod(10, 30)}, TODAY + 1, tod(10, 30)));

    // grab keeps the screen image under a label, for the checks made after the screen closes.
    kit::Script& s = driver.on(DAY_SCHEDULE_DIALOG).grab("page");
    // The four rows are read and then Done closes the screen, whose id open_day_schedule returns.
    read_rows(s, LIST, "rows", 4).press(DAY_SCHEDULE_DONE);
    EXPECT_EQ(open_day_schedule(), DAY_SCHEDULE_DONE);

    EXPECT_EQ(rows("rows", 4), (Rows{" 8:00A Aspirin 81mg", "10:30A Metformin 500mg", " 2:30P Ibuprofen 200mg",
                                     " 8:00P Aspirin 81mg"}));
    // The dots fall on Ibuprofen's 2:30P and Aspirin's 8:00P, the times each was given as due
    // today; Metformin was given tomorrow.
    EXPECT_EQ(test::row_dots(driver.image("page"), LIST_RECT), (Dots{0, 0, 1, 1}));
    // The title carries the day shown.
    EXPECT_TRUE(test::shows_title(driver.image("page"), "RireZuze    3/1"));
}

TEST_F(DayScheduleTest, TheArrowsStepTheDayAndARoundTheClockSeriesCarriesPastMidnight) {
    // This series runs round the clock every four hours from 10:00P, and its next due is set to
    // its second slot.
    ItemRecord around = hourly("Ibuprofen 200mg", tod(22, 0), 4.0, 24.0);
    around.next_due_day = TODAY + 1;
    // Slot 1 is 22/24 + 4/24 = 26/24 of a day; less 1.0 leaves 2/24.
    around.next_due_time = slot(around, 1) - 1.0;  // 2:00 A tomorrow
    add(around);
    add(hourly("Saline spray", tod(22, 0), 1.0, 12.0));  // stops at midnight

    kit::Script& s = driver.on(DAY_SCHEDULE_DIALOG).grab("3/1");
    // Spinning with true steps one day forward and with false one day back, as the captured titles
    // 3/1, 3/2 and 2/28 show.
    read_rows(s, LIST, "3/1", 3).spin(DAY_SCHEDULE_ARROWS, true).grab("3/2");
    read_rows(s, LIST, "3/2", 8).spin(DAY_SCHEDULE_ARROWS, false).spin(DAY_SCHEDULE_ARROWS, false).grab("2/28");
    read_rows(s, LIST, "2/28", 0).press(DAY_SCHEDULE_DONE);
    open_day_schedule();

    // On the first day only the series' own 10:00P shows, and nothing is dotted because the next
    // due is tomorrow.
    EXPECT_EQ(rows("3/1", 3), (Rows{"10:00P Ibuprofen 200mg", "10:00P Saline spray", "11:00P Saline spray"}));
    EXPECT_EQ(test::row_dots(driver.image("3/1"), LIST_RECT), (Dots{0, 0, 0}));
    EXPECT_TRUE(test::shows_title(driver.image("3/1"), "RireZuze    3/1"));

    // On 3/2 the 10:00P chain carries on to 2:00A and then every four hours to 10:00P, six rows in
    // all, plus Saline's two; the dot sits on the 2:00A next due.
    EXPECT_EQ(rows("3/2", 8), (Rows{" 2:00A Ibuprofen 200mg", " 6:00A Ibuprofen 200mg", "10:00A Ibuprofen 200mg",
                                    " 2:00P Ibuprofen 200mg", " 6:00P Ibuprofen 200mg", "10:00P Ibuprofen 200mg",
                                    "10:00P Saline spray", "11:00P Saline spray"}));
    EXPECT_EQ(test::row_dots(driver.image("3/2"), LIST_RECT), (Dots{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(test::shows_title(driver.image("3/2"), "RireZuze    3/2"));

    // 2/28 is before both series start, so it has no rows.
    EXPECT_EQ(rows("2/28", 0), Rows{});
    EXPECT_TRUE(test::shows_title(driver.image("2/28"), "RireZuze    2/28"));
}

TEST_F(DayScheduleTest, GoToPicksTheDayOnTheCalendar) {
    ItemRecord weekly = medication("Lisinopril 10mg", {tod(9, 0)}, TODAY + 1, tod(9, 0));
    weekly.repeat_type = REPEAT_WEEKLY;
    weekly.repeat_weekdays = test::MON;
    add(weekly);

    // Each GoTo press opens the date picker, and its three answers below are used in press order:
    // a picked day, Cancel, then Today.
    kit::Script& s = driver.on(DAY_SCHEDULE_DIALOG).press(DAY_SCHEDULE_GOTO).grab("picked");
    read_rows(focus(s, LIST_RECT), LIST, "picked", 1).press(DAY_SCHEDULE_GOTO).grab("cancelled");
    read_rows(focus(s, LIST_RECT), LIST, "cancelled", 1).press(DAY_SCHEDULE_GOTO).grab("today");
    read_rows(focus(s, LIST_RECT), LIST, "today", 0).press(DAY_SCHEDULE_DONE);
    driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, {2026, 4, 13});
    driver.on(PICK_DATE_DIALOG).press(PICK_DATE_CANCEL);
    driver.on(PICK_DATE_DIALOG).press(PICK_DATE_TODAY);
    open_day_schedule();

    EXPECT_TRUE(test::shows_title(driver.image("picked"), "RireZuze    4/13"));
    EXPECT_EQ(rows("picked", 1), Rows{" 9:00A Lisinopril 10mg"});
    EXPECT_TRUE(test::shows_title(driver.image("cancelled"), "RireZuze    4/13")) << "Cancel keeps the day";
    EXPECT_EQ(rows("cancelled", 1), Rows{" 9:00A Lisinopril 10mg"});
    // Today goes back to 3/1, where the weekly item has no dose.
    EXPECT_TRUE(test::shows_title(driver.image("today"), "RireZuze    3/1"));
    EXPECT_EQ(rows("today", 0), Rows{});
}

TEST_F(DayScheduleTest, ARowOpensItsMedicationByTapOrByEnter) {
    add(medication("Zinc", {tod(21, 0)}));
    add(medication("Aspirin 81mg", {tod(8, 0)}));
    add(medication("Metformin 500mg", {tod(12, 0)}));
    // Rows: 8:00A Aspirin (2), 12:00P Metformin (3), 9:00P Zinc (1).
    driver.on(DAY_SCHEDULE_DIALOG)
        .pick(LIST, 1)
        .key(LIST, "Return")  // no row has the focus after the refill: the first
        .key(LIST, "Down")    // onto the first row
        .key(LIST, "Down")
        .key(LIST, "Down")
        .key(LIST, "Return")
        .press(DAY_SCHEDULE_DONE);
    // The three drug-entry openings are answered in turn, each saving the name it shows: the
    // tapped row, then Enter, then the row reached by the Downs.
    for (const char* label : {"tapped", "enter", "moved"})
        driver.on(DRUG_ENTRY_DIALOG).read(DRUG_NAME, label).press(DRUG_DONE);
    open_day_schedule();

    EXPECT_EQ(driver.value("tapped"), "Metformin 500mg");
    EXPECT_EQ(driver.value("enter"), "Aspirin 81mg");
    // The three Downs end on row 2, which is 9:00P Zinc.
    EXPECT_EQ(driver.value("moved"), "Zinc");
}

TEST_F(DayScheduleTest, EnterOnAnEmptyDayOpensNothing) {
    driver.on(DAY_SCHEDULE_DIALOG).key(LIST, "Return").press(DAY_SCHEDULE_DONE);
    open_day_schedule();
    // Only the schedule itself was ever opened.
    EXPECT_EQ(dialogs(), (std::vector<int>{DAY_SCHEDULE_DIALOG}));
}

TEST_F(DayScheduleTest, AMedicationDeletedInTheDrugEntryLeavesTheListAndTheRowsAreRenumbered) {
    add(medication("Aspirin 81mg", {tod(8, 0)}));
    add(medication("Metformin 500mg", {tod(12, 0)}));
    // Row 0 is Aspirin; the pick opens its entry, and the scripts below delete it.
    kit::Script& s = driver.on(DAY_SCHEDULE_DIALOG).pick(LIST, 0);
    read_rows(s, LIST, "after", 1).key(LIST, "Return").press(DAY_SCHEDULE_DONE);
    // This tap brings up the popup menu answered next, and the delete is then confirmed with OK.
    driver.on(DRUG_ENTRY_DIALOG).tap(25, 10);
    driver.on(kit::POPUP_MENU).press(CMD_DELETE_MED);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    driver.on(DRUG_ENTRY_DIALOG).read(DRUG_NAME, "opened").press(DRUG_DONE);
    open_day_schedule();

    // After the deletion the list is refilled with Metformin alone, and Enter opens it under its
    // new record number.
    EXPECT_EQ(rows("after", 1), Rows{"12:00P Metformin 500mg"});
    EXPECT_EQ(driver.value("opened"), "Metformin 500mg") << "Metformin moved up to record 1";
}

TEST_F(DayScheduleTest, NewMedAndNewToDoOpenTheirEntryScreensForANewItem) {
    add(medication("Aspirin 81mg", {tod(8, 0)}));
    // Records which of the four buttons are shown while each covering dialog is on top.
    test::ShownWhenCovered covers(DAY_SCHEDULE_DIALOG, {DAY_SCHEDULE_DONE, DAY_SCHEDULE_GOTO, DAY_SCHEDULE_NEW_MED,
                                                        DAY_SCHEDULE_NEW_TODO});
    // Each New opens its entry screen, answered with Done, and a name prompt, answered with the
    // new item's name.
    driver.on(DAY_SCHEDULE_DIALOG).press(DAY_SCHEDULE_NEW_MED).press(DAY_SCHEDULE_NEW_TODO).press(DAY_SCHEDULE_DONE);
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_DONE);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Zinc").press(TEXT_PROMPT_DONE);
    driver.on(TODO_ENTRY_DIALOG).press(TODO_DONE);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Walk").press(TEXT_PROMPT_DONE);
    EXPECT_EQ(open_day_schedule(), DAY_SCHEDULE_DONE);

    // Aspirin plus the two new items, appended as records 2 and 3.
    ASSERT_EQ(master_count(), 3);
    ItemRecord added;
    ASSERT_EQ(master_read(2, added), 1);
    EXPECT_EQ(added.name, "Zinc") << "a new medication, appended";
    ASSERT_EQ(master_read(3, added), 1);
    EXPECT_EQ(added.name, "Walk") << "a new to-do, appended";
    EXPECT_EQ(added.is_medication, 0);
    ASSERT_EQ(covers.covers().size(), 2u);
    EXPECT_EQ(covers.covers()[0].dialog, DRUG_ENTRY_DIALOG);
    EXPECT_EQ(covers.covers()[0].shown.size(), 4u) << "the buttons stay under the drug entry";
    EXPECT_EQ(covers.covers()[1].dialog, TODO_ENTRY_DIALOG);
    EXPECT_EQ(covers.covers()[1].shown, std::vector<int>{}) << "the four buttons hide under the to-do entry";
}

TEST_F(DayScheduleTest, TheTipsSymbolOpensTheDayScheduleTips) {
    // Three taps along the top right; the test expects the tips to open exactly once and to show
    // the day schedule's tip.
    driver.on(DAY_SCHEDULE_DIALOG).tap(215, 10).tap(230, 21).tap(230, 10).press(DAY_SCHEDULE_DONE);
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tip").press(TIPS_DONE);
    open_day_schedule();
    EXPECT_EQ(times_opened(TIPS_DIALOG), 1);
    EXPECT_EQ(driver.value("tip"), tip_text(TIP_DAY_SCHEDULE));
}

}  // namespace
}  // namespace dnv
