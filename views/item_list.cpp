/*
 * Builds the medication or to-do list rows with one master-file scan, keeping items of the asked
 * kind, then sorts them by name.
 */
#include "views/item_list.h"

#include <algorithm>

#include "schedule/item.h"
#include "schedule/master_file.h"

namespace dnv {

int fill_item_rows(int kind, std::vector<DayEntry>& rows) {
    std::vector<DayEntry> found;
    const FileRead read = master_scan([&](int j, const ItemRecord& item) {
        // The dot is 1 whenever a next due day is set; the time stays 0.
        if (item.is_medication == kind) found.push_back({0.0f, item.name, j, item.next_due_day != NO_DAY});
    });
    // Only UNREADABLE fails. Any other scan result replaces rows with what was found, possibly
    // nothing.
    if (read == FileRead::UNREADABLE) return 0;
    // std::string compares as unsigned bytes (char_traits<char>).
    std::stable_sort(found.begin(), found.end(), [](const DayEntry& a, const DayEntry& b) { return a.name < b.name; });
    rows = std::move(found);
    return 1;
}

// position comes from the caller, already 1-based.
std::string item_row_text(int position, const DayEntry& row) { return std::to_string(position) + ". " + row.name; }

}  // namespace dnv
