// The rows of the medication list and of the to-do list: every item of one
// kind, sorted by name byte by byte and numbered from 1, with a green dot at
// each item that still has a next due moment.
#pragma once

#include <string>
#include <vector>

#include "views/day_list.h"

namespace dnv {

// The kinds an item list shows (ItemRecord::is_medication).
constexpr int KIND_TODO = 0;
constexpr int KIND_MEDICATION = 1;

// Every item whose is_medication is `kind`, sorted by name comparing the
// 8-bit texts byte by byte (upper case before lower case, a prefix first;
// equal names in record order). time_of_day is unused. 1 when the master
// file was read or is missing (no rows), 0 when it cannot be read (rows
// untouched).
int fill_item_rows(int kind, std::vector<DayEntry>& rows);

// "k. name": the row's 1-based position in the list and the item's name
// (8-bit text).
std::string item_row_text(int position, const DayEntry& row);

}  // namespace dnv
