// A row tapped on the to-do list opens the to-do entry, and that screen
// takes the next taps: its drop-down list and "Done". Every tap is a mouse
// press and release handed to the window; the same once more on a real X
// server.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testkit/x_display.h"
#include "todo/todo_entry_screen.h"
#include "todo/todo_list_screen.h"
#include "views/list_screen_fixture.h"

namespace dnv {
namespace {

using test::tod;
using test::TODAY;
using test::todo;

class ToDoListTapsScreenTest : public test::ListScreenTest {
protected:
    void SetUp() override {
        test::ListScreenTest::SetUp();
        driver.set_watchdog_ms(5000);
    }
};

TEST_F(ToDoListTapsScreenTest, AToDoRowOpensTheToDoEntryWhoseDropDownAndDoneTakeTheTaps) {
    add(todo("Walk", {tod(15, 0)}, TODAY, tod(15, 0)));
    const int water = add(todo("Water plants", {tod(9, 0)}, TODAY, tod(9, 0)));
    driver.on(TODO_LIST_DIALOG).pick(TODO_LIST, 1).press(TODO_LIST_DONE);  // "2. Water plants"
    driver.on(TODO_ENTRY_DIALOG).read(TODO_TEXT, "task").pick(TODO_FREQUENCY, "2x/day").press(TODO_DONE);
    EXPECT_EQ(open_todo_list(), TODO_LIST_DONE);
    std::vector<std::pair<int, int>> closed;
    for (const kit::Opening& o : driver.openings()) closed.push_back({o.dialog, o.closed ? o.code : 0});
    const std::vector<std::pair<int, int>> expected = {{TODO_LIST_DIALOG, TODO_LIST_DONE},
                                                       {TODO_ENTRY_DIALOG, TODO_DONE}};
    EXPECT_EQ(closed, expected);
    EXPECT_EQ(driver.value("task"), "Water plants");
    ItemRecord stored;
    ASSERT_EQ(master_read(water, stored), 1);
    EXPECT_EQ(stored.frequency, 2);
}

// The same taps on a real X server (Xvfb), in a process of their own.
TEST_F(ToDoListTapsScreenTest, OnARealXServerTheSame) {
    kit::PrivateXDisplay x;
    if (!x.running()) GTEST_SKIP() << x.error();
    const std::vector<std::string> command =
        kit::rerun_on_display(x, "ToDoListTapsScreenTest.*:-*OnARealXServer*", 120);
    const test::ProgramRun run = test::run_program(command[0], {command.begin() + 1, command.end()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(kit::fixture::contains(run.out, "[  PASSED  ] 1 test.")) << run.out;
}

}  // namespace
}  // namespace dnv
