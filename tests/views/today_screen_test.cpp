// The today screen driven as a person: medication doses above, to-do times
// below, each with its dots; a postponed to-do, also past midnight onto the
// next day's page; rows of each list opening their entry screen; "New Med",
// "New ToDo" and the help message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/message_box.h"
#include "meds/drug_entry_screen.h"
#include "prompts/pick_date_screen.h"
#include "prompts/text_prompt_screen.h"
#include "views/list_screen_fixture.h"
#include "views/today_screen.h"
#include "todo/todo_entry_screen.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

using test::medication;
using test::TODAY;
using test::tod;
using test::todo;
using Rows = std::vector<std::string>;
using Dots = std::vector<int>;

constexpr kit::Rect MEDS_RECT = kit::du(0, 15, 137, 76);
constexpr kit::Rect TODOS_RECT = kit::du(0, 96, 137, 55);
// One minute as a fraction of a day (1/1440), the unit due_offset is counted in.
constexpr float MINUTE = static_cast<float>(1.0 / 1440);

class TodayTest : public test::ListScreenTest {};

// Blood sugar is next due at 2:00P, Aspirin at 8:00P and the walk at 9:00A put off 15 minutes: the
// walk shows both at 9:00A and at its put-off 9:15A, and the dots fall on 8:00P, 9:15A and 2:00P.
TEST_F(TodayTest, MedicationsShowAboveAndToDosBelowEachWithTheirDots) {
    add(todo("Check blood sugar", {tod(8, 0), tod(14, 0), tod(20, 0)}, TODAY, tod(14, 0)));
    add(medication("Aspirin 81mg", {tod(8, 0), tod(20, 0)}, TODAY, tod(20, 0)));
    ItemRecord walk = todo("Walk the dog", {tod(9, 0)}, TODAY, tod(9, 0));
    walk.due_offset = 15 * MINUTE;  // put off by the reminder
    add(walk);

    kit::Script& s = driver.on(TODAY_DIALOG).grab("page");
    // Tab hands the focus from the medication list to the to-do list, which read_rows needs before
    // its keys.
    read_rows(s, TODAY_MEDS, "meds", 2).key("Tab");
    read_rows(s, TODAY_TODOS, "todos", 5).press(TODAY_DONE);
    EXPECT_EQ(open_today(), TODAY_DONE);

    EXPECT_EQ(rows("meds", 2), (Rows{" 8:00A Aspirin 81mg", " 8:00P Aspirin 81mg"}));
    EXPECT_EQ(rows("todos", 5), (Rows{" 8:00A Check blood sugar", " 9:00A Walk the dog", " 9:15A Walk the dog",
                                      " 2:00P Check blood sugar", " 8:00P Check blood sugar"}));
    const kit::Image page = driver.image("page");
    EXPECT_EQ(test::row_dots(page, MEDS_RECT), (Dots{0, 1}));
    EXPECT_EQ(test::row_dots(page, TODOS_RECT), (Dots{0, 0, 1, 1, 0}));
    EXPECT_TRUE(test::shows_title(page, "ToDoToday    3/1"));
}

// Stretch, next due 11:30P and put off 45 minutes, lands at 12:15A on 2 March; the bins, due
// Monday 23 February at 9:00P and put off 6 days and 1.5 hours, land at 10:30P today, the dotted
// row.
TEST_F(TodayTest, ATaskPutOffPastMidnightShowsOnTheNextDaysPage) {
    ItemRecord stretch = todo("Stretch", {tod(23, 30)}, TODAY, tod(23, 30));
    stretch.due_offset = 45 * MINUTE;
    add(stretch);
    // Weekly on Mondays: not due today, but its own postponed moment is.
    ItemRecord bins = todo("Put out the bins", {tod(21, 0)}, TODAY - 6, tod(21, 0));
    bins.repeat_type = REPEAT_WEEKLY;
    bins.repeat_weekdays = test::MON;
    bins.due_offset = 6.0625f;  // put off by six days and an hour and a half
    add(bins);

    kit::Script& s = driver.on(TODAY_DIALOG).key("Tab").grab("today");
    // The forward arrow moves to Monday 2 March, where the bins are due in their own right at
    // 9:00P, without a dot.
    read_rows(s, TODAY_TODOS, "today", 2).spin(TODAY_ARROWS, true).grab("tomorrow");
    read_rows(s, TODAY_TODOS, "tomorrow", 3).press(TODAY_DONE);
    open_today();

    EXPECT_EQ(rows("today", 2), (Rows{"10:30P Put out the bins", "11:30P Stretch"}));
    EXPECT_EQ(test::row_dots(driver.image("today"), TODOS_RECT), (Dots{1, 0}));
    EXPECT_EQ(rows("tomorrow", 3), (Rows{"12:15A Stretch", " 9:00P Put out the bins", "11:30P Stretch"}));
    EXPECT_EQ(test::row_dots(driver.image("tomorrow"), TODOS_RECT), (Dots{1, 0, 0}));
    EXPECT_TRUE(test::shows_title(driver.image("tomorrow"), "ToDoToday    3/2"));
}

// The back arrow goes to Saturday 28 February, which the daily Aspirin keeps; Go To picks Monday 9
// March, which the weekly bins keep.
TEST_F(TodayTest, TheArrowsAndGoToChangeTheDayOfBothLists) {
    add(medication("Aspirin 81mg", {tod(8, 0)}));
    ItemRecord bins = todo("Put out the bins", {tod(22, 0)});
    bins.repeat_type = REPEAT_WEEKLY;
    bins.repeat_weekdays = test::MON;
    add(bins);
    kit::Script& s = driver.on(TODAY_DIALOG).spin(TODAY_ARROWS, false).grab("back");
    read_rows(s, TODAY_MEDS, "back meds", 1).press(TODAY_GOTO).grab("goto");
    // After Go To the focus is given by a tap on the to-do list's blank part before its rows are
    // read.
    read_rows(focus(s, TODOS_RECT), TODAY_TODOS, "goto todos", 1).press(TODAY_DONE);
    driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, {2026, 3, 9});
    open_today();
    EXPECT_TRUE(test::shows_title(driver.image("back"), "ToDoToday    2/28"));
    EXPECT_EQ(rows("back meds", 1), Rows{" 8:00A Aspirin 81mg"});
    EXPECT_TRUE(test::shows_title(driver.image("goto"), "ToDoToday    3/9"));
    EXPECT_EQ(rows("goto todos", 1), Rows{"10:00P Put out the bins"});
}

// Records are the walk #1, Aspirin #2 and Zinc #3; by time Zinc (7:00) is the first medication row
// and Aspirin the second, so the pick of row 1 opens Aspirin.
TEST_F(TodayTest, EachListOpensItsOwnEntryScreen) {
    add(todo("Walk the dog", {tod(9, 0)}));
    add(medication("Aspirin 81mg", {tod(8, 0)}));
    add(medication("Zinc", {tod(7, 0)}));
    test::ShownWhenCovered covers(TODAY_DIALOG, {TODAY_DONE, TODAY_GOTO, TODAY_NEW_MED, TODAY_NEW_TODO});
    driver.on(TODAY_DIALOG)
        .pick(TODAY_MEDS, 1)
        .key(TODAY_MEDS, "Return")  // the first row
        .pick(TODAY_TODOS, 0)
        .key(TODAY_TODOS, "Return")
        .press(TODAY_NEW_MED)
        .press(TODAY_NEW_TODO)
        .press(TODAY_DONE);
    // Scripts for one dialog serve its openings in turn: the first drug entry is the picked row's,
    // the second the one Return opened.
    driver.on(DRUG_ENTRY_DIALOG).read(DRUG_NAME, "tapped").press(DRUG_DONE);
    driver.on(DRUG_ENTRY_DIALOG).read(DRUG_NAME, "enter").press(DRUG_DONE);
    driver.on(TODO_ENTRY_DIALOG).press(TODO_DONE);
    driver.on(TODO_ENTRY_DIALOG).press(TODO_DONE);
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_DONE);
    // Done on the new drug entry brings a text prompt whose typed name is stored as a new record,
    // as the count of five checks.
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Niacin").press(TEXT_PROMPT_DONE);
    driver.on(TODO_ENTRY_DIALOG).press(TODO_DONE);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Stretch").press(TEXT_PROMPT_DONE);
    open_today();

    EXPECT_EQ(driver.value("tapped"), "Aspirin 81mg");
    EXPECT_EQ(driver.value("enter"), "Zinc");
    EXPECT_EQ(covers.dialogs(), (std::vector<int>{DRUG_ENTRY_DIALOG, DRUG_ENTRY_DIALOG, TODO_ENTRY_DIALOG,
                                                  TODO_ENTRY_DIALOG, DRUG_ENTRY_DIALOG, TODO_ENTRY_DIALOG}));
    EXPECT_EQ(covers.names(),
              (std::vector<std::string>{"Aspirin 81mg", "Zinc", "Walk the dog", "Walk the dog", "", ""}));
    const std::vector<int> all = {TODAY_DONE, TODAY_GOTO, TODAY_NEW_MED, TODAY_NEW_TODO};
    EXPECT_EQ(covers.covers()[4].shown, all) << "the buttons stay under the drug entry";
    EXPECT_EQ(covers.covers()[5].shown, std::vector<int>{}) << "and hide under a new to-do";
    EXPECT_EQ(master_count(), 5) << "Niacin and Stretch added";
}

TEST_F(TodayTest, TheTipsCornerShowsAShortHelpMessage) {
    driver.on(TODAY_DIALOG).tap(215, 10).tap(230, 10).press(TODAY_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    open_today();
    // The second opening is the message box, whose text and caption are checked below.
    EXPECT_EQ(dialogs(), (std::vector<int>{TODAY_DIALOG, kit::MESSAGE_BOX}));
    EXPECT_EQ(driver.openings()[1].text, "ToDay ToDo Help");
    EXPECT_EQ(driver.openings()[1].caption, "Window");
}

}  // namespace
}  // namespace dnv
