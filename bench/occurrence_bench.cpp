// Cost of the occurrence computation: the day views ask next_occurrence_day
// once per item and day shown, so each call must stay cheap even for items
// started long ago.
#include <benchmark/benchmark.h>

#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

// Each weekday is its own bit, so OR-ing them builds a set for repeat_weekdays, as MON | WED | FRI
// does below.
constexpr unsigned MON = 2, WED = 8, FRI = 32, TUE = 4;

int today() { return day_from_civil(2026, 12, 15); }

// An item started 20 years before "today" with the given rule.
ItemRecord old_item(int repeat_type) {
    ItemRecord item;
    item.start_day = day_from_civil(2006, 12, 15);
    // Only a one-time item gets a last day, equal to its start day; every other rule gets 0.
    item.last_day = repeat_type == REPEAT_NONE ? item.start_day : 0;
    item.repeat_type = repeat_type;
    // The default of 1 is raised per rule below: every 3 days for daily, every 2 weeks for weekly,
    // every 2 months for a monthly date; the monthly weekday rule keeps 1.
    item.repeat_every = 1;
    switch (repeat_type) {
        case REPEAT_DAILY:
            item.repeat_every = 3;
            break;
        case REPEAT_WEEKLY:
            item.repeat_every = 2;
            item.repeat_weekdays = MON | WED | FRI;
            break;
        case REPEAT_MONTHLY_DATE:
            item.repeat_every = 2;
            break;
        case REPEAT_MONTHLY_WEEKDAY:
            item.repeat_weekdays = TUE;
            item.repeat_week_of_month = 2;
            break;
        default:
            break;
    }
    return item;
}

void BM_NextOccurrenceDay(benchmark::State& state) {
    // state.range(0) comes from DenseRange, so each repeat type from REPEAT_NONE to REPEAT_YEARLY
    // gets its own run over the same item started 20 years back.
    const ItemRecord item = old_item(static_cast<int>(state.range(0)));
    const int day = today();
    for (auto _ : state) {
        benchmark::DoNotOptimize(next_occurrence_day(item, day, ON_OR_AFTER));
    }
}
BENCHMARK(BM_NextOccurrenceDay)
    ->ArgName("repeat_type")
    ->DenseRange(REPEAT_NONE, REPEAT_YEARLY);

// 21:00 on the benchmarked day, later than both twice-daily dose times used below.
VariantTime evening() {
    SystemTime st;
    st.year = 2026;
    st.month = 12;
    st.day = 15;
    st.hour = 21;
    VariantTime v = 0;
    system_time_to_variant(st, v);
    return v;
}

void BM_ComputeNextDueDailyTwice(benchmark::State& state) {
    ItemRecord item = old_item(REPEAT_DAILY);
    item.repeat_every = 1;
    item.frequency = 2;
    // Dose times are fractions of a day, listed out of order: 20/24 is 20:00 and 8/24 is 08:00.
    item.dose_times[0] = 20.0 / 24;
    item.dose_times[1] = 8.0 / 24;
    const VariantTime x = evening();
    for (auto _ : state) {
        // compute_next_due changes the item in place; its two results go to DoNotOptimize so the
        // call is not dropped.
        compute_next_due(item, x);
        benchmark::DoNotOptimize(item.next_due_day);
        benchmark::DoNotOptimize(item.next_due_time);
    }
}
BENCHMARK(BM_ComputeNextDueDailyTwice);

void BM_ComputeNextDueHourlyAroundTheClock(benchmark::State& state) {
    ItemRecord item = old_item(REPEAT_DAILY);
    item.repeat_every = 1;
    item.frequency = FREQ_HOURLY;
    item.dose_times[0] = 8.0 / 24;
    item.dose_times[1] = 1.0;
    item.dose_times[2] = HOURLY_SPAN_AROUND_CLOCK;
    const VariantTime x = evening();
    for (auto _ : state) {
        compute_next_due(item, x);
        benchmark::DoNotOptimize(item.next_due_day);
        benchmark::DoNotOptimize(item.next_due_time);
    }
}
BENCHMARK(BM_ComputeNextDueHourlyAroundTheClock);

}  // namespace
}  // namespace dnv
