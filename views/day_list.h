// The rows of a day's medication list: every dose time of every medication
// due that day, earliest first, with a green dot at the next due dose(s).
// Built from the master file; the day schedule and the today list show
// them, and `dnv day` prints them.
#pragma once

#include <string>
#include <vector>

namespace dnv {

struct ItemRecord;

struct DayEntry {
    float time_of_day = 0.0f;  // fraction of a day; the sort key
    std::string name;          // 8-bit text, as stored
    int record = 0;            // 1-based record number in the master file
    int dot = 0;               // 1: a next-due dose
};

// Rows that one item adds to day `day` (not yet sorted).
void day_rows_of_item(const ItemRecord& item, int record, int day, std::vector<DayEntry>& rows);

// All medication dose rows of `day`, sorted by time (stable for equal
// times, so equal times keep record order). 0 when the master file is
// missing or cannot be read (rows untouched), 1 otherwise.
int fill_day_med_rows(int day, std::vector<DayEntry>& rows);

// Rows that one to-do adds to day `day` (not yet sorted): its daily times
// when it is due that day, and the postponed moment when the reminder has
// put its next due moment off (due_offset above 0) onto that day. While it
// is postponed, the postponed row carries the green dot and the regular
// rows none.
void day_task_rows_of_item(const ItemRecord& item, int record, int day, std::vector<DayEntry>& rows);

// All to-do rows of `day`, sorted by time; results as fill_day_med_rows.
int fill_day_task_rows(int day, std::vector<DayEntry>& rows);

// The row text: the time as "h:mmt", a blank and the name; a leading blank
// when the time text is five characters, so one- and two-digit hours line
// up. 8-bit text, like the name.
std::string day_row_text(const DayEntry& row);

}  // namespace dnv
