// The dose-time screen's edit model: what the screen opens with (its
// working times, start moment and 12/24 choice, and the defaults spread
// over the person's day), and how its values are stored into an item. The
// screen then runs compute_next_due.
#pragma once

#include <array>

#include "platform/variant_time.h"
#include "prefs/preferences.h"
#include "schedule/item.h"

namespace dnv {

// The screen's working times of day: entries 0..5 the daily times (an
// hourly item's first time is entry 0); the seventh is never shown.
using WorkTimes = std::array<double, 7>;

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

// Default times for n times a day, spread over the person's day.
struct SpreadTimes {
    // n 2..6: day_start + i x (day_end - day_start) / (n - 1) for i < n, the
    // first at the start of the day and the last at its end; any other n
    // (one time, an hourly first time): entry 0 = day_start. The rest 0.0.
    WorkTimes times{};
    // Hourly with the as-needed flag changing: the item's own first time
    // (dose_times entry 0; for an as-needed item the time of its last dose)
    // becomes day_start as well.
    bool item_first_time = false;
};

// n is the number of times (1..6, FREQ_HOURLY), as_needed the screen's
// flag and item_as_needed the item's. Only day_start and day_end of the
// preferences are read. A day that ends before it starts spreads the times
// backwards through the day, between the same two ends.
SpreadTimes spread_dose_times(int n, int as_needed, int item_as_needed, const Preferences& prefs);

// What the dose-time screen opens with.
struct DoseTimeLoad {
    WorkTimes times{};      // the working times
    VariantTime start = 0;  // the working start moment
    bool changed = false;   // the defaults were taken: "Done" stores them
    int span_12 = 1;        // the 12/24 pair: 1 "12", 0 "24"
};

// Loads the screen for n times (1..6, FREQ_HOURLY) and the screen's
// as-needed flag from the item, at the moment `now`:
//   - the start moment is the item's start_day, or now when it has none;
//   - n equal to the item's frequency: with a next due time and the same
//     as-needed flag, the item's own times (a routine item's first n, or
//     its hourly first time); otherwise the defaults (spread_dose_times),
//     and the screen opens changed. An hourly routine item always shows
//     its stored first time, unless the as-needed flag changes, which sets
//     that first time to the start of the day;
//   - n different from the item's frequency: the defaults, the screen
//     opens changed, item.frequency becomes n at once and the start moment
//     is now;
//   - span_12: for n hourly and an item stored routine, 0 when dose_times
//     entry 2 is 24.0, else 1; otherwise the span_12 given (the choice is
//     program-wide and outlives the screen).
// Changes in the item: frequency, and dose_times entry 0 when the defaults
// say so (SpreadTimes::item_first_time).
DoseTimeLoad load_dose_times(ItemRecord& item, int n, int as_needed, VariantTime now, const Preferences& prefs,
                             int span_12);

// The entry of the hourly interval list (HOURLY_INTERVALS) whose number is
// the whole number of `hours`; 0 (the first, "1") when there is none.
int hourly_interval_index(double hours);

}  // namespace dnv
