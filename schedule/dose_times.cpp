#include "schedule/dose_times.h"

#include <cmath>

#include "schedule/occurrence.h"

namespace dnv {

void apply_dose_times(ItemRecord& item, const DoseTimeEdits& edits) {
    // A start moment without a calendar date leaves the start day unset.
    item.start_day = moment_in_calendar(edits.start) ? whole_day(edits.start) : 0;

    if (item_has_fixed_times(item)) {
        // Only six times exist; a larger count stores those six.
        const int count = edits.count < 0 ? 0 : (edits.count > 6 ? 6 : edits.count);
        for (int i = 0; i < count; ++i)
            item.dose_times[static_cast<size_t>(i)] = edits.times[static_cast<size_t>(i)];
    } else if (item.frequency == FREQ_HOURLY) {
        // An index outside the list selects its first entry, as the screen
        // does for an interval it does not offer.
        const int index = edits.interval_index >= 0 && edits.interval_index < 7 ? edits.interval_index : 0;
        const double interval = HOURLY_INTERVALS[index];
        if (interval != item.dose_times[1]) {
            item.dose_times[1] = interval;
            item.next_due_day = NO_DAY;
            item.next_due_time = NO_TIME;
        }
        if (edits.as_needed == 0) {
            item.dose_times[0] = edits.times[0];
            item.dose_times[2] = edits.span_24 != 0 ? HOURLY_SPAN_AROUND_CLOCK : HOURLY_SPAN_TO_MIDNIGHT;
        } else {
            // An as-needed hourly item counts its interval from the last
            // dose; until the first one, from the start day.
            item.dose_times[2] = item.start_day;
            item.next_due_day = NO_DAY;
            item.next_due_time = NO_TIME;
        }
    }
    item.as_needed = edits.as_needed;
    if (item.repeat_type == REPEAT_NONE) item.last_day = item.start_day;
}

SpreadTimes spread_dose_times(int n, int as_needed, int item_as_needed, const Preferences& prefs) {
    const double start = prefs.day_start;
    const double end = prefs.day_end;
    SpreadTimes out;
    if (n >= 2 && n <= 6) {
        for (int i = 0; i < n; ++i) out.times[static_cast<size_t>(i)] = start + i * (end - start) / (n - 1);
    } else {
        out.times[0] = start;
        // The hourly first time shown is the item's own; when the item
        // turns routine or as-needed it starts again from the day's start.
        out.item_first_time = n == FREQ_HOURLY && as_needed != item_as_needed;
    }
    return out;
}

DoseTimeLoad load_dose_times(ItemRecord& item, int n, int as_needed, VariantTime now, const Preferences& prefs,
                             int span_12) {
    DoseTimeLoad out;
    out.start = item.start_day != 0 ? static_cast<VariantTime>(item.start_day) : now;
    const bool routine = as_needed == 0;
    if (n == item.frequency) {
        const bool keep = item.next_due_time != NO_TIME && as_needed == item.as_needed;
        if (keep) {
            if (routine && n >= 1 && n <= 6)
                for (int i = 0; i < n; ++i) out.times[static_cast<size_t>(i)] = item.dose_times[static_cast<size_t>(i)];
        } else {
            const SpreadTimes spread = spread_dose_times(n, as_needed, item.as_needed, prefs);
            out.times = spread.times;
            if (spread.item_first_time) item.dose_times[0] = spread.times[0];
            out.changed = true;
        }
        if (n == FREQ_HOURLY && routine) out.times[0] = item.dose_times[0];
    } else {
        const SpreadTimes spread = spread_dose_times(n, as_needed, item.as_needed, prefs);
        out.times = spread.times;
        if (spread.item_first_time) item.dose_times[0] = spread.times[0];
        out.changed = true;
        item.frequency = n;
        out.start = now;
    }
    out.span_12 = span_12;
    if (n == FREQ_HOURLY && item.as_needed == 0) out.span_12 = item.dose_times[2] == HOURLY_SPAN_AROUND_CLOCK ? 0 : 1;
    return out;
}

int hourly_interval_index(double hours) {
    const double whole = std::trunc(hours);
    for (int i = 0; i < 7; ++i)
        if (whole == HOURLY_INTERVALS[i]) return i;
    return 0;
}

}  // namespace dnv
