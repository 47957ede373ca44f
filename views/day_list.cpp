#include "views/day_list.h"

#include <algorithm>
#include <cmath>

#include "platform/data_dir.h"
#include "platform/time_format.h"
#include "schedule/item.h"
#include "schedule/occurrence.h"
#include "store/record_file.h"

namespace dnv {
namespace {

int hourly_dot(const ItemRecord& item, float t, int day) {
    return std::fabs(t - static_cast<float>(item.next_due_time)) < 0.0000005f && item.next_due_day == day;
}

}  // namespace

void day_rows_of_item(const ItemRecord& item, int record, int day, std::vector<DayEntry>& rows) {
    auto add = [&](float t, int dot) { rows.push_back({t, item.name, record, dot}); };
    const double t0 = item.dose_times[0];
    const double hours = item.dose_times[1];
    const double span = item.dose_times[2];
    const bool hourly = item.frequency == FREQ_HOURLY;
    // The interval comes from the list 1..12 hours; anything else (a damaged
    // record) would never end the walks below, so such an item adds no rows.
    const bool interval_ok = hours >= 1.0 && hours <= 24.0;

    // The next allowed dose of an hourly as-needed medication.
    if (item.next_due_day == day && item.as_needed == 1 && hourly)
        add(static_cast<float>(item.next_due_time), 1);

    if (item.is_medication == 1 && item.as_needed == 0 && is_occurrence_day(item, day)) {
        if (item.frequency >= 1 && item.frequency <= 6) {
            for (int k = 0; k < item.frequency; ++k) {
                const double t = item.dose_times[static_cast<size_t>(k)];
                add(static_cast<float>(t), t == item.next_due_time && item.next_due_day == day);
            }
        } else if (hourly && interval_ok && (span == 12.0 || span == 24.0) && static_cast<float>(t0) < 1.0f) {
            for (double t = t0; t < 1.0; t += hours * HOUR_FRACTION)
                add(static_cast<float>(t), hourly_dot(item, static_cast<float>(t), day));
        }
    }

    // The part of yesterday's round-the-clock chain that runs past midnight.
    if (hourly && interval_ok && span == 24.0 && item.is_medication == 1 && is_occurrence_day(item, day - 1)) {
        const double rounded = std::round(t0 * 86400.0) / 86400.0;
        const double g0 = rounded - std::floor(rounded);
        for (double g = g0; g < g0 + 1.0; g += hours * HOUR_FRACTION) {
            if (g >= 1.0) add(static_cast<float>(g - 1.0), hourly_dot(item, static_cast<float>(g - 1.0), day));
        }
    }
}

int fill_day_med_rows(int day, std::vector<DayEntry>& rows) {
    auto file = record_file_open(data_path(MASTER_FILE), OPEN_READ);
    if (!file) return 0;
    rows.clear();
    const int count = record_file_count(*file);
    ItemRecord item;
    for (int i = 1; i <= count; ++i) {
        Bytes record = record_file_read(*file, i);
        if (record.empty()) continue;
        item = ItemRecord{};
        item_decode(record.data(), record.size(), item);
        day_rows_of_item(item, i, day, rows);
    }
    record_file_close(file);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DayEntry& a, const DayEntry& b) { return a.time_of_day < b.time_of_day; });
    return 1;
}

std::string day_row_text(const DayEntry& row) {
    const std::string time = format_picture(static_cast<double>(row.time_of_day), "h:mmt");
    return (time.size() == 6 ? "" : " ") + time + " " + row.name;
}

}  // namespace dnv
