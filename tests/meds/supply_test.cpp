// Days of supply by frequency, dose amount and hourly schedule.
#include <gtest/gtest.h>

#include <cmath>

#include "schedule/item.h"
#include "meds/supply.h"

namespace dnv {
namespace {

// frequency here is the number of doses a day. For example, 30 pills at 2 doses of 1 pill last 30
// / (2 × 1) = 15 days.
ItemRecord daily(float pills, int frequency, float amount) {
    ItemRecord it;
    it.pill_count = pills;
    it.frequency = frequency;
    it.dose_amount = amount;
    return it;
}

// For an hourly item, the first three dose_times slots carry the first dose's time of day as a
// fraction of a day (8/24 is 08:00), the hours between doses, and the span in hours. The dose
// amount is fixed at one pill.
ItemRecord hourly(float pills, double hours, double span, int as_needed = 0) {
    ItemRecord it = daily(pills, FREQ_HOURLY, 1.0f);
    it.dose_times = {8.0 / 24, hours, span, 0, 0, 0};
    it.as_needed = as_needed;
    return it;
}

// The expected values are whole days, cut toward zero. Any input that cannot give a dose count
// ends at 0: no pills, a zero or NaN amount, a zero interval, an as-needed frequency, or an
// unknown frequency.
TEST(DaysSupply, Table) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        ItemRecord item;
        int days;
    } cases[] = {
        {"30 pills twice a day", daily(30, 2, 1), 15},
        {"30 pills twice a day, half a pill", daily(30, 2, 0.5f), 30},
        {"31 pills twice a day: cut toward zero", daily(31, 2, 1), 15},
        {"fewer pills than a day takes", daily(1, 2, 1), 0},
        {"every 4 hours to midnight: 3 a day", hourly(12, 4, 12.0), 4},
        {"every 4 hours round the clock: 6 a day", hourly(12, 4, 24.0), 2},
        {"hourly as needed counts a 12-hour span", hourly(12, 4, 46000.0, 1), 4},
        {"as needed", daily(30, FREQ_AS_NEEDED, 1), 0},
        {"no pills", daily(0, 2, 1), 0},
        {"negative pills", daily(-5, 2, 1), 0},
        {"dose amount 0", daily(30, 2, 0), 0},
        {"dose amount NaN", daily(30, 2, nan), 0},
        {"hourly interval 0", hourly(12, 0, 12.0), 0},
        {"frequency outside the list", daily(30, 9, 1), 0},
        {"a dose too small to ever run out", daily(3e38f, 1, 1e-30f), 2147483647},
    };
    // Each case traces through as pills / (doses a day × amount). Every 4 hours over a 12-hour
    // span gives 12/4 = 3 doses, so 12 / 3 = 4 days. An as-needed hourly item is counted over 12
    // hours whatever its span. A quotient too large for an int is expected to stop at 2147483647.
    for (const Case& c : cases) EXPECT_EQ(days_supply(c.item), c.days) << c.what;
}

}  // namespace
}  // namespace dnv
