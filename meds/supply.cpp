#include "meds/supply.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "schedule/item.h"

namespace dnv {
namespace {

// Cuts toward zero; what is not a positive number of days is 0, and a
// number past what an int holds is the largest int (a dose amount so small
// that the supply never ends).
int whole_days(float days) {
    if (std::isnan(days) || days <= 0.0f) return 0;
    if (days >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(days);
}

}  // namespace

int days_supply(const ItemRecord& item) {
    if (item.pill_count <= 0.0f || item.dose_amount <= 0.0f) return 0;
    if (item_has_fixed_times(item))
        return whole_days(item.pill_count / (static_cast<float>(item.frequency) * item.dose_amount));
    if (item.frequency != FREQ_HOURLY) return 0;
    const double interval = item.dose_times[1];
    const double span = item.as_needed == 0 ? item.dose_times[2] : 12.0;
    if (!(interval > 0.0) || !(span > 0.0)) return 0;
    // Numbers read from a file may make the doses a day round to nothing
    // (an interval of infinite hours): no supply is worked out from those.
    const double used_per_day = span / interval * item.dose_amount;
    if (!(used_per_day > 0.0)) return 0;
    // More days than an int holds are the largest int anyway; cut there, the
    // number fits a float.
    return whole_days(static_cast<float>(std::min(item.pill_count / used_per_day, 4.0e9)));
}

}  // namespace dnv
