// The item lists on screen: the look shared by the day schedule, the
// medication list, the to-do list and the two lists of the today screen,
// their rows, how a row is opened, and filling them from the master file.
//
// A row shows a small image at its left (cell 0 of picture 110: blank, cell
// 1: the green dot of a next due dose) and one line of text in the list
// font, dark blue; its hidden value is the item's record number.
#pragma once

#include <string>

namespace dnv {

namespace kit {
struct Screen;
}

// Gives list view `id` the item list look: one column 225 pixels wide with
// no header, rows selected whole and one at a time, FONT_LIST in dark blue
// (red 0, green 0, blue 156), and the image strip of picture 110 in 15 x 17
// cells. Call it before the first row is added.
void setup_item_list(kit::Screen& s, int id);

// Inserts a row at the 0-based `position` with the (UTF-8) text, image
// `dot` (0 blank, 1 green dot) and the item's record number as its value.
void add_list_row(kit::Screen& s, int id, int position, const std::string& text, int dot, int record);

// The record number of the row that a list view's notification opens: a
// tapped row (ROW_TAPPED), or for Enter (ENTER_PRESSED) the row that has the
// keyboard focus, row 0 when none has it. 0 when the notification opens no
// row (another code, or an empty list).
int row_to_open(const kit::Screen& s, int id, int code);

// Empties list `id` and fills it with the medication doses of `day`
// (views/day_list.h), each "h:mmt name" with its green dot. 1 when filled;
// 0 when the master file is missing or cannot be read, and the list keeps
// the rows it had. The wait cursor shows meanwhile.
int fill_day_med_list(kit::Screen& s, int id, int day);

// The same with the to-do times of `day`, the postponed moment of a to-do
// included.
int fill_day_task_list(kit::Screen& s, int id, int day);

// Empties list `id` and lists every item of `kind` (KIND_MEDICATION or
// KIND_TODO, views/item_list.h) sorted by name, "k. name", with a green dot
// where the item still has a next due moment. A missing master file is
// created empty first. 1 when filled; 0 when the file cannot be read, and
// the list keeps the rows it had. The wait cursor shows meanwhile.
int fill_item_list(kit::Screen& s, int id, int kind);

// A screen that lists the items of one kind by name: the medication list
// and the to-do list. Full screen: the title strip 0,0,240,20, the list
// (0,19 137x131 units), "Done" (20,156 30x11) and "New" (83,156 30x11).
// A row opens its item in the kind's entry screen, "New" opens it for a new
// item (record -1); the list is filled again afterwards.
struct ItemListScreen {
    int dialog = 0;
    const char* name = "";
    const char* title = "";
    int list = 0;
    int done = 0;
    int new_button = 0;
    int kind = 0;
    int (*open_entry)(int record) = nullptr;
};

// Runs such a screen; returns `done` once "Done" closed it.
int run_item_list(const ItemListScreen& screen);

// The title of a day list: the word, four blanks and the month and day of
// `day` without leading zeros ("RireZuze    3/1").
std::string day_list_title(const std::string& word, int day);

}  // namespace dnv
