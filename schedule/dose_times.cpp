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

}  // namespace dnv
