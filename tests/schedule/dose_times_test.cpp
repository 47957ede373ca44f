// Storing the dose-time screen's values into an item.
#include "schedule/dose_times.h"

#include <gtest/gtest.h>

#include "schedule/occurrence.h"
#include "schedule/schedule_fixtures.h"

namespace dnv {
namespace {

using namespace dnv::test;

TEST(ApplyDoseTimes, FixedTimesKeepTheirOrder) {
    ItemRecord item;
    item.frequency = 2;
    item.dose_times = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    DoseTimeEdits edits;
    edits.start = moment(2026, 3, 10, 15, 45);
    edits.count = 2;
    edits.times = {tod(20, 0), tod(8, 0), 0.9, 0.9, 0.9, 0.9};
    apply_dose_times(item, edits);
    EXPECT_EQ(format_day(item.start_day), "2026-03-10");
    EXPECT_EQ(item.last_day, item.start_day);  // no repeat rule: one day
    EXPECT_EQ(item.dose_times[0], tod(20, 0));
    EXPECT_EQ(item.dose_times[1], tod(8, 0));
    EXPECT_EQ(item.dose_times[2], 0.3);  // beyond the count: untouched
    EXPECT_EQ(item.as_needed, 0);
}

TEST(ApplyDoseTimes, RepeatingItemKeepsItsLastDay) {
    ItemRecord item;
    item.repeat_type = REPEAT_DAILY;
    item.last_day = day(2026, 12, 31);
    DoseTimeEdits edits;
    edits.start = moment(2026, 3, 10, 0, 0);
    edits.times[0] = tod(9, 0);
    apply_dose_times(item, edits);
    EXPECT_EQ(format_day(item.start_day), "2026-03-10");
    EXPECT_EQ(format_day(item.last_day), "2026-12-31");
    EXPECT_EQ(item.dose_times[0], tod(9, 0));
}

TEST(ApplyDoseTimes, HourlyRoutineItem) {
    ItemRecord item;
    item.frequency = FREQ_HOURLY;
    item.dose_times = {0.0, 4.0, 12.0, 0, 0, 0};
    item.next_due_day = 777;
    item.next_due_time = 0.25;
    DoseTimeEdits edits;
    edits.start = moment(2026, 3, 10, 9, 0);
    edits.times[0] = tod(6, 0);
    edits.interval_index = 3;  // 4 hours, as before
    edits.span_24 = 1;
    apply_dose_times(item, edits);
    EXPECT_EQ(item.dose_times[0], tod(6, 0));
    EXPECT_EQ(item.dose_times[1], 4.0);
    EXPECT_EQ(item.dose_times[2], 24.0);
    EXPECT_EQ(item.next_due_day, 777);  // same interval: next due kept
    EXPECT_EQ(item.next_due_time, 0.25);

    edits.interval_index = 6;  // 12 hours
    edits.span_24 = 0;
    apply_dose_times(item, edits);
    EXPECT_EQ(item.dose_times[1], 12.0);
    EXPECT_EQ(item.dose_times[2], 12.0);
    EXPECT_EQ(item.next_due_day, NO_DAY);
    EXPECT_EQ(item.next_due_time, NO_TIME);

    edits.interval_index = 9;  // not in the list: its first entry
    apply_dose_times(item, edits);
    EXPECT_EQ(item.dose_times[1], 1.0);
}

TEST(ApplyDoseTimes, HourlyAsNeededItemCountsFromTheStartDay) {
    ItemRecord item;
    item.frequency = FREQ_HOURLY;
    item.dose_times = {tod(7, 0), 2.0, 24.0, 0, 0, 0};
    item.next_due_day = 777;
    item.next_due_time = 0.25;
    DoseTimeEdits edits;
    edits.start = moment(2026, 3, 10, 9, 0);
    edits.as_needed = 1;
    edits.interval_index = 1;  // 2 hours, unchanged
    edits.times[0] = tod(6, 0);
    apply_dose_times(item, edits);
    EXPECT_EQ(item.as_needed, 1);
    EXPECT_EQ(item.dose_times[0], tod(7, 0));
    EXPECT_EQ(item.dose_times[1], 2.0);
    EXPECT_EQ(item.dose_times[2], static_cast<double>(day(2026, 3, 10)));
    EXPECT_EQ(item.next_due_day, NO_DAY);
    EXPECT_EQ(item.next_due_time, NO_TIME);

    // Then computing the next due dose leaves it unset.
    compute_next_due(item, moment(2026, 3, 10, 9, 0));
    EXPECT_EQ(item.next_due_day, NO_DAY);
}

}  // namespace
}  // namespace dnv
