// A row tapped on the medication list, the day schedule or the today list
// opens its entry screen, and that screen takes the next taps: a drop-down
// list, "Notes" and "Done" on the drug entry, "Done" on the to-do entry.
// Every tap is a mouse press and release handed to the window; the same
// once more on a real X server.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "meds/drug_entry_screen.h"
#include "meds/notes_screen.h"
#include "testkit/x_display.h"
#include "todo/todo_entry_screen.h"
#include "views/day_schedule_screen.h"
#include "views/list_screen_fixture.h"
#include "views/med_list_screen.h"
#include "views/today_screen.h"

namespace dnv {
namespace {

using test::medication;
using test::tod;
using test::TODAY;
using test::todo;

class ListTapsScreenTest : public test::ListScreenTest {
protected:
    void SetUp() override {
        test::ListScreenTest::SetUp();
        driver.set_watchdog_ms(5000);
        // One medication and one to-do, each with a time today: one row on
        // every list.
        zinc_ = add(medication("Zinc", {tod(8, 0)}, TODAY, tod(8, 0)));
        walk_ = add(todo("Walk", {tod(15, 0)}, TODAY, tod(15, 0)));
    }
    // The dialogs opened since opening `from`, with the codes they closed with.
    std::vector<std::pair<int, int>> closed_since(size_t from) const {
        std::vector<std::pair<int, int>> out;
        for (size_t i = from; i < driver.openings().size(); ++i) {
            const kit::Opening& o = driver.openings()[i];
            out.push_back({o.dialog, o.closed ? o.code : 0});
        }
        return out;
    }

    int zinc_ = 0;
    int walk_ = 0;
};

TEST_F(ListTapsScreenTest, AMedicationRowOpensTheDrugEntryWhoseDropDownNotesAndDoneTakeTheTaps) {
    struct Case {
        const char* screen;
        std::function<int()> open;
        int dialog;
        int list;
        int done;
        const char* action;  // picked on the drug entry's first drop-down
    };
    const Case cases[] = {
        {"medication list", open_med_list, MED_LIST_DIALOG, MED_LIST, MED_LIST_DONE, "Give"},
        {"day schedule", open_day_schedule, DAY_SCHEDULE_DIALOG, DAY_SCHEDULE_LIST, DAY_SCHEDULE_DONE, "Apply"},
        {"today list", open_today, TODAY_DIALOG, TODAY_MEDS, TODAY_DONE, "Inject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const size_t before = driver.openings().size();
        driver.on(c.dialog).pick(c.list, 0).press(c.done);
        driver.on(DRUG_ENTRY_DIALOG).pick(DRUG_ACTION, c.action).press(DRUG_NOTES).press(DRUG_DONE);
        driver.on(NOTES_DIALOG).press(NOTES_DONE);
        EXPECT_EQ(c.open(), c.done);
        const std::vector<std::pair<int, int>> expected = {
            {c.dialog, c.done}, {DRUG_ENTRY_DIALOG, DRUG_DONE}, {NOTES_DIALOG, NOTES_DONE}};
        EXPECT_EQ(closed_since(before), expected);
        ItemRecord stored;
        ASSERT_EQ(master_read(zinc_, stored), 1);
        EXPECT_EQ(stored.dose_verb, c.action);
        if (!driver.failures().empty()) return;
    }
}

TEST_F(ListTapsScreenTest, AToDoRowOfTheTodayListOpensTheToDoEntryWhoseDoneTakesTheTap) {
    driver.on(TODAY_DIALOG).pick(TODAY_TODOS, 0).press(TODAY_DONE);
    driver.on(TODO_ENTRY_DIALOG).read(TODO_TEXT, "task").press(TODO_DONE);
    EXPECT_EQ(open_today(), TODAY_DONE);
    const std::vector<std::pair<int, int>> expected = {{TODAY_DIALOG, TODAY_DONE}, {TODO_ENTRY_DIALOG, TODO_DONE}};
    EXPECT_EQ(closed_since(0), expected);
    EXPECT_EQ(driver.value("task"), "Walk");
}

// The same taps on a real X server (Xvfb), in a process of their own.
TEST_F(ListTapsScreenTest, OnARealXServerTheSame) {
    kit::PrivateXDisplay x;
    if (!x.running()) GTEST_SKIP() << x.error();
    const std::vector<std::string> command = kit::rerun_on_display(x, "ListTapsScreenTest.*:-*OnARealXServer*", 120);
    const test::ProgramRun run = test::run_program(command[0], {command.begin() + 1, command.end()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(kit::fixture::contains(run.out, "[  PASSED  ] 2 tests.")) << run.out;
}

}  // namespace
}  // namespace dnv
