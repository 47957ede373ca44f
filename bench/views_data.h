// The data the views benchmarks fill their lists from: a master file of
// 1,000 items (fixed times, hourly series, weekly and monthly rules,
// medications and to-dos) and a log of 20,000 entries, in a data folder of
// their own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "log/log_entry.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "schedule/item.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "store/typed_records.h"

namespace bench_views {

using namespace dnv;
using bench::container;

inline constexpr int ITEMS = 1000;
inline constexpr int LOG_ENTRIES = 20000;
inline const int DAY = day_from_civil(2026, 3, 2);  // a Monday

// A data folder of its own with the clock at noon of DAY.
struct DataFolder : bench::DataFolder {
    DataFolder() : bench::DataFolder(DAY + 0.5) {}
};

// Every fifth item a to-do; the medications cycle through twice a day,
// four times a day, every 4 hours round the clock, every 2 hours to
// midnight, weekly on two weekdays and monthly by date.
inline ItemRecord sample_item(int k) {
    ItemRecord it;
    it.name = "Item number " + std::to_string(k * 7919 % ITEMS) + " 50mg";
    it.is_medication = k % 5 != 0;
    it.start_day = DAY - 100;
    it.repeat_type = REPEAT_DAILY;
    it.next_due_day = DAY + k % 3;
    it.pill_count = 90;
    switch (k % 6) {
        case 0: it.frequency = 2; it.dose_times = {8.0 / 24, 20.0 / 24, 0, 0, 0, 0}; break;
        case 1: it.frequency = 4; it.dose_times = {7.0 / 24, 11.0 / 24, 15.0 / 24, 19.0 / 24, 0, 0}; break;
        case 2: it.frequency = FREQ_HOURLY; it.dose_times = {6.0 / 24, 4, 24.0, 0, 0, 0}; break;
        case 3: it.frequency = FREQ_HOURLY; it.dose_times = {8.0 / 24, 2, 12.0, 0, 0, 0}; break;
        case 4:
            it.frequency = 1;
            it.dose_times[0] = 9.0 / 24;
            it.repeat_type = REPEAT_WEEKLY;
            it.repeat_weekdays = 0x22;  // Monday and Friday
            break;
        default:
            it.frequency = 1;
            it.dose_times[0] = 10.0 / 24;
            it.repeat_type = REPEAT_MONTHLY_DATE;
            break;
    }
    if (it.is_medication == 0 && it.frequency == FREQ_HOURLY) it.frequency = 3;
    it.next_due_time = it.dose_times[0];
    if (it.is_medication == 0 && k % 10 == 0) it.due_offset = static_cast<float>(15.0 / 1440);
    return it;
}

// The master file and the log, written into the folder.
inline void write_files() {
    std::vector<Bytes> items;
    for (int k = 1; k <= ITEMS; ++k) {
        items.push_back(record_bytes(ITEM_FIELDS, sample_item(k)));
    }
    bench::put_file(data_path(MASTER_FILE), container(items));
    std::vector<Bytes> log;
    for (int k = 0; k < LOG_ENTRIES; ++k) {
        LogEntry e;
        e.dose_day = DAY - LOG_ENTRIES / 20 + k / 20;
        e.name = "Item number " + std::to_string(k % ITEMS) + " 50mg";
        e.item_index = k % ITEMS + 1;
        log.push_back(record_bytes(LOG_FIELDS, e));
    }
    bench::put_file(data_path(LOG_FILE), container(log));
}

}  // namespace bench_views
