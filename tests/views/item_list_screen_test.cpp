// The medication list ("DaZovi") and the to-do list ("ToDo's") driven as a
// person: each lists its own kind only, numbered in byte order with dots at
// the items still due; rows open by tap and by Enter; "New"; the list
// refilled and renumbered after a deletion; a missing master file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/menus.h"
#include "kit/message_box.h"
#include "meds/drug_entry_screen.h"
#include "platform/file_io.h"
#include "prompts/text_prompt_screen.h"
#include "views/day_schedule_screen.h"
#include "views/list_screen_fixture.h"
#include "views/med_list_screen.h"
#include "views/today_screen.h"
#include "todo/todo_entry_screen.h"
#include "todo/todo_list_screen.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

using test::medication;
using test::TODAY;
using test::tod;
using test::todo;
using Rows = std::vector<std::string>;
using Dots = std::vector<int>;

// The list's rectangle, used for reading each row's dot and passed to focus.
constexpr kit::Rect LIST_RECT = kit::du(0, 19, 137, 131);

// One of the two list screens.
struct ListScreen {
    const char* name;
    int dialog;
    int list;
    int done;
    int new_button;
    std::function<int()> open;
};
const ListScreen MEDS{"DaZovi", MED_LIST_DIALOG, MED_LIST, MED_LIST_DONE, MED_LIST_NEW, open_med_list};
// The titles also serve as labels in failure messages.
const ListScreen TODOS{"ToDo's", TODO_LIST_DIALOG, TODO_LIST, TODO_LIST_DONE, TODO_LIST_NEW, open_todo_list};

class ItemListScreenTest : public test::ListScreenTest {};

TEST_F(ItemListScreenTest, EachListShowsItsKindNumberedInByteOrderWithDotsAtItemsStillDue) {
    add(medication("b", {tod(8, 0)}, TODAY, tod(20, 0)));
    add(todo("Zinc check", {tod(9, 0)}, TODAY, tod(9, 0)));
    add(medication("B"));
    add(todo("aspirin count"));
    add(medication("a", {tod(8, 0)}, TODAY + 1, tod(8, 0)));
    ItemRecord accented = medication("\xC9pices");  // 8-bit: after every ASCII letter
    add(accented);
    struct Case {
        const ListScreen& screen;
        Rows rows;
        Dots dots;
        const char* title;
    };
    // Byte order puts capitals before lower case, so "B" precedes "a" and "Zinc check" precedes
    // "aspirin count"; the row shows the last name in a different byte sequence from the stored
    // one.
    const Case cases[] = {
        {MEDS, {"1. B", "2. a", "3. b", "4. \xC3\x89pices"}, {0, 1, 1, 0}, "DaZovi"},
        {TODOS, {"1. Zinc check", "2. aspirin count"}, {1, 0}, "ToDo's"},
    };
    // The dotted rows are the items given a due time, today or later: "b" and "a" among the
    // medications, and "Zinc check" among the to-dos.
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.rows.size());
        // grab keeps the screen image for the dot and title checks made after the screen closes.
        kit::Script& s = driver.on(c.screen.dialog).grab("list");
        // n rows are read before Done closes the screen.
        read_rows(s, c.screen.list, "rows", n).press(c.screen.done);
        EXPECT_EQ(c.screen.open(), c.screen.done) << c.screen.name;
        EXPECT_EQ(rows("rows", n), c.rows) << c.screen.name;
        const kit::Image img = driver.image("list");
        EXPECT_EQ(test::row_dots(img, LIST_RECT), c.dots) << c.screen.name;
        // The title strip is the whole width, title centred.
        const kit::Image want = kit::paint_image(kit::DEVICE_WIDTH, kit::DEVICE_HEIGHT,
                                                 [&](kit::Canvas& canvas) { kit::draw_title_bar(canvas, c.title); });
        // Counts the pixels in the top 20 rows that differ from a title bar drawn alone across the
        // full device width; any difference fails the check.
        int differing = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < kit::DEVICE_WIDTH; ++x) differing += !(img.at(x, y) == want.at(x, y));
        EXPECT_EQ(differing, 0) << c.screen.name;
    }
}

TEST_F(ItemListScreenTest, AMedicationRowOpensTheDrugEntryByTapOrByEnter) {
    add(medication("Zinc"));
    add(medication("Aspirin 81mg"));
    add(medication("Metformin 500mg"));
    // Sorted, the rows are Aspirin (record 2), Metformin (3) and Zinc (1), so pick 2 opens Zinc.
    driver.on(MED_LIST_DIALOG)
        .pick(MED_LIST, 2)
        .key(MED_LIST, "Return")  // no row has the focus after the refill: the first
        .key(MED_LIST, "Down")  // onto the first row
        .key(MED_LIST, "Down")
        .key(MED_LIST, "Return")
        .press(MED_LIST_DONE);
    // The three drug-entry openings each save the name they show, in opening order.
    for (const char* label : {"tapped", "enter", "moved"})
        driver.on(DRUG_ENTRY_DIALOG).read(DRUG_NAME, label).press(DRUG_DONE);
    open_med_list();
    EXPECT_EQ(driver.value("tapped"), "Zinc");
    EXPECT_EQ(driver.value("enter"), "Aspirin 81mg");
    EXPECT_EQ(driver.value("moved"), "Metformin 500mg");
}

TEST_F(ItemListScreenTest, ADeletedMedicationLeavesTheListAndTheRestAreRenumbered) {
    add(medication("c"));
    add(medication("a"));
    add(medication("b"));
    kit::Script& s = driver.on(MED_LIST_DIALOG).pick(MED_LIST, 1);  // "2. b", record 3
    // After the delete the list refills with a and c, renumbered 1 and 2, so pick 1 now opens c.
    read_rows(s, MED_LIST, "after", 2).pick(MED_LIST, 1).press(MED_LIST_DONE);
    driver.on(DRUG_ENTRY_DIALOG).tap(25, 10);
    driver.on(kit::POPUP_MENU).press(CMD_DELETE_MED);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    driver.on(DRUG_ENTRY_DIALOG).read(DRUG_NAME, "second").press(DRUG_DONE);
    open_med_list();
    EXPECT_EQ(rows("after", 2), (Rows{"1. a", "2. c"}));
    EXPECT_EQ(driver.value("second"), "c");
    // Only the deleted record has left the file.
    EXPECT_EQ(master_count(), 2);
}

TEST_F(ItemListScreenTest, NewOpensTheDrugEntryForANewMedicationAndItsRowFollows) {
    add(medication("Zinc"));
    add(todo("Walk"));
    kit::Script& s = driver.on(MED_LIST_DIALOG).press(MED_LIST_NEW);
    read_rows(focus(s, LIST_RECT), MED_LIST, "rows", 2).press(MED_LIST_DONE);
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_DONE);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Aspirin 81mg").press(TEXT_PROMPT_DONE);
    open_med_list();
    // The to-do never lists here, and the new name sorts before Zinc.
    EXPECT_EQ(rows("rows", 2), (Rows{"1. Aspirin 81mg", "2. Zinc"}));
    EXPECT_EQ(master_count(), 3) << "appended";
}

TEST_F(ItemListScreenTest, AToDoRowAndNewOpenTheToDoEntry) {
    add(medication("Aspirin 81mg"));
    add(todo("Walk"));
    add(todo("Check blood sugar"));
    // Rows: 1. Check blood sugar (3), 2. Walk (2).
    test::ShownWhenCovered covers(TODO_LIST_DIALOG, {});
    // Pick 1 opens Walk; Enter after the refill opens the first row, Check blood sugar; New opens
    // an empty entry, named only through the prompt.
    driver.on(TODO_LIST_DIALOG)
        .pick(TODO_LIST, 1)
        .key(TODO_LIST, "Return")
        .press(TODO_LIST_NEW)
        .press(TODO_LIST_DONE);
    // Each of the three to-do entries is closed with Done, in opening order.
    for (int k = 0; k < 3; ++k) driver.on(TODO_ENTRY_DIALOG).press(TODO_DONE);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Stretch").press(TEXT_PROMPT_DONE);  // the new one's task
    EXPECT_EQ(open_todo_list(), TODO_LIST_DONE);
    EXPECT_EQ(covers.dialogs(), std::vector<int>(3, TODO_ENTRY_DIALOG));
    // The new to-do's entry shows an empty name, because it has none yet.
    EXPECT_EQ(covers.names(), (std::vector<std::string>{"Walk", "Check blood sugar", ""}));
}

TEST_F(ItemListScreenTest, AMissingMasterFileIsCreatedEmpty) {
    // The file is removed before each screen, so each screen meets the missing file itself.
    for (const ListScreen* screen : {&MEDS, &TODOS}) {
        std::remove(path(MASTER_FILE).c_str());
        kit::Script& s = driver.on(screen->dialog);
        // Enter on the empty list must open no entry screen, which is checked after the loop.
        read_rows(s, screen->list, "rows", 0).key(screen->list, "Return").press(screen->done);
        screen->open();
        EXPECT_EQ(rows("rows", 0), Rows{}) << screen->name;
        // Opening either list creates the file, holding no records.
        EXPECT_TRUE(file_exists(path(MASTER_FILE))) << screen->name;
        EXPECT_EQ(master_count(), 0) << screen->name;
    }
    EXPECT_EQ(times_opened(DRUG_ENTRY_DIALOG) + times_opened(TODO_ENTRY_DIALOG), 0)
        << "Enter on an empty list opens nothing";
}

TEST_F(ItemListScreenTest, AMasterFileThatCannotBeReadShowsNoRowsAndIsLeftAsItIs) {
    // Bytes that do not form a record file.
    const Bytes damaged = {'n', 'o', 't', ' ', 'a', ' ', 'r', 'e', 'c', 'o', 'r', 'd', ' ', 'f', 'i', 'l', 'e'};
    test::write_bytes(path(MASTER_FILE), damaged);
    struct Case {
        const char* name;
        int dialog;
        int list;
        int done;
        std::function<int()> open;
    };
    // The day schedule and the today screen are checked here alongside the two lists.
    const Case cases[] = {
        {"DaZovi", MED_LIST_DIALOG, MED_LIST, MED_LIST_DONE, open_med_list},
        {"ToDo's", TODO_LIST_DIALOG, TODO_LIST, TODO_LIST_DONE, open_todo_list},
        {"RireZuze", DAY_SCHEDULE_DIALOG, DAY_SCHEDULE_LIST, DAY_SCHEDULE_DONE, open_day_schedule},
        {"ToDoToday", TODAY_DIALOG, TODAY_MEDS, TODAY_DONE, open_today},
    };
    // Each screen that reads the master file opens, shows no rows, closes with Done and leaves the
    // file's bytes as they were.
    for (const Case& c : cases) {
        kit::Script& s = driver.on(c.dialog);
        read_rows(s, c.list, "rows", 0).press(c.done);
        EXPECT_EQ(c.open(), c.done) << c.name;
        EXPECT_EQ(rows("rows", 0), Rows{}) << c.name;
        EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), damaged) << c.name;
    }
}

}  // namespace
}  // namespace dnv
