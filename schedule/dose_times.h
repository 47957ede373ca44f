// The dose-time screen's edit model: the values a person sets there, and
// how they are stored into an item. The screen then runs compute_next_due.
#pragma once

#include <array>

#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {

// The working values of the dose-time screen.
struct DoseTimeEdits {
    VariantTime start = 0;       // start moment; its whole day becomes start_day
    int as_needed = 0;           // the screen's as-needed flag
    int count = 1;               // number of daily times shown (1..6)
    std::array<double, 6> times{};  // times of day; entry 0 is an hourly item's first time
    int interval_index = 0;      // entry of HOURLY_INTERVALS chosen
    int span_24 = 0;             // 1: around the clock (24.0), 0: until midnight (12.0)
};

// Stores the dose-time screen's values into the item: start_day, the daily
// times (in the order given, not sorted) or the hourly interval, first time
// and span (an as-needed hourly item keeps its start day in entry 2 instead),
// as_needed, and last_day = start_day when there is no repeat rule. A change
// of the hourly interval, and any as-needed hourly item, clear the next due
// moment. The caller then runs compute_next_due.
void apply_dose_times(ItemRecord& item, const DoseTimeEdits& edits);

}  // namespace dnv
