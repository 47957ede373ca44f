/*
 * Turns master-file items into one day's rows. Per-item functions add unsorted DayEntry rows for
 * medication doses or to-dos. fill_rows scans the master file through one of them and stable-sorts
 * by time of day, and day_row_text formats a row for display.
 */
#include "views/day_list.h"

#include <algorithm>
#include <cmath>

#include "platform/time_format.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

// Whether an hourly slot is the next due one: the stored next due time is a
// slot worked out the same way, compared at single precision.
int hourly_dot(const ItemRecord& item, double t, int day) {
    // Both sides are cast to float, so a slot recomputed in double still matches the stored value
    // when they differ only below single precision; the 5e-7 tolerance is far under one second
    // (1/86400 ≈ 1.16e-5 of a day).
    return std::fabs(static_cast<float>(t) - static_cast<float>(item.next_due_time)) < 0.0000005f &&
           item.next_due_day == day;
}

}  // namespace

void day_rows_of_item(const ItemRecord& item, int record, int day, std::vector<DayEntry>& rows) {
    auto add = [&](double t, int dot) { rows.push_back({static_cast<float>(t), item.name, record, dot}); };
    const bool hourly = item.frequency == FREQ_HOURLY;
    // For hourly items the third dose_times entry is read as the span kind and compared with the
    // HOURLY_SPAN_* values below.
    const double span = item.dose_times[2];

    // The next allowed dose of an hourly as-needed medication.
    if (item.next_due_day == day && item.as_needed == 1 && hourly) add(item.next_due_time, 1);
    // The as-needed row above is added before this check, whatever is_medication holds; everything
    // below is for medications only.
    if (item.is_medication != 1) return;

    if (item.as_needed == 0 && is_occurrence_day(item, day)) {
        if (item_has_fixed_times(item)) {
            for (int k = 0; k < item.frequency; ++k) {
                const double t = item.dose_times[static_cast<size_t>(k)];
                // The dot needs an exact match with the stored next due time as well as the day.
                add(t, t == item.next_due_time && item.next_due_day == day);
            }
        } else if (hourly && (span == HOURLY_SPAN_TO_MIDNIGHT || span == HOURLY_SPAN_AROUND_CLOCK)) {
            // The day's own run, up to midnight.
            HourlyRun run;
            hourly_run(item, run);
            // Slots at 1.0 or beyond fall after midnight; they are left to the loop below, which
            // runs when the next day is shown.
            for (int k = 0; k < run.count && run.slots[static_cast<size_t>(k)] < 1.0; ++k)
                add(run.slots[static_cast<size_t>(k)], hourly_dot(item, run.slots[static_cast<size_t>(k)], day));
        }
    }

    // The part of yesterday's round-the-clock run that goes past midnight.
    if (hourly && span == HOURLY_SPAN_AROUND_CLOCK && is_occurrence_day(item, day - 1)) {
        HourlyRun run;
        hourly_run(item, run);
        for (int k = 0; k < run.count; ++k) {
            const double t = run.slots[static_cast<size_t>(k)];
            // A slot of 1.25 in yesterday's run shows today at 0.25, 6:00.
            if (t >= 1.0) add(t - 1.0, hourly_dot(item, t - 1.0, day));
        }
    }
}

void day_task_rows_of_item(const ItemRecord& item, int record, int day, std::vector<DayEntry>& rows) {
    if (item.is_medication != 0) return;
    auto add = [&](double t, int dot) { rows.push_back({static_cast<float>(t), item.name, record, dot}); };
    if (item_has_fixed_times(item) && is_occurrence_day(item, day)) {
        // The next due moment moved by a postponement is due_offset later.
        const double due = static_cast<double>(item.due_offset) + item.next_due_time;
        for (int k = 0; k < item.frequency; ++k) {
            const double t = item.dose_times[static_cast<size_t>(k)];
            add(t, t == due && item.next_due_day == day);
        }
    }
    // A positive offset moves the next due moment forward. For example, day 100 at 0.9 plus an
    // offset of 0.25 gives 101.15; if whole_day gives 101, day 101 shows a dotted row at 0.15.
    if (item.next_due_day != NO_DAY && item.due_offset > 0.0f) {
        const double moment = static_cast<double>(item.due_offset) + item.next_due_day + item.next_due_time;
        if (whole_day(moment) == day) add(moment - whole_day(moment), 1);
    }
}

namespace {

using RowsOfItem = void (*)(const ItemRecord&, int, int, std::vector<DayEntry>&);

int fill_rows(int day, std::vector<DayEntry>& rows, RowsOfItem rows_of_item) {
    std::vector<DayEntry> found;
    // Any scan result other than READ returns 0 before rows is touched.
    if (master_scan([&](int i, const ItemRecord& item) { rows_of_item(item, i, day, found); }) != FileRead::READ)
        return 0;
    // Stable, so rows with equal times keep the order in which the scan added them.
    std::stable_sort(found.begin(), found.end(),
                     [](const DayEntry& a, const DayEntry& b) { return a.time_of_day < b.time_of_day; });
    rows = std::move(found);
    return 1;
}

}  // namespace

int fill_day_med_rows(int day, std::vector<DayEntry>& rows) { return fill_rows(day, rows, day_rows_of_item); }

int fill_day_task_rows(int day, std::vector<DayEntry>& rows) { return fill_rows(day, rows, day_task_rows_of_item); }

std::string day_row_text(const DayEntry& row) {
    const std::string time = format_picture(static_cast<double>(row.time_of_day), "h:mmt");
    // A one-digit hour gives five characters and gets a leading blank to line up with
    // six-character two-digit hours.
    return (time.size() == 6 ? "" : " ") + time + " " + row.name;
}

}  // namespace dnv
