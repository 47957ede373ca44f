// The dose-time screen's edit model: the defaults spread over the day, what
// the screen opens with, and storing its values into an item.
#include "schedule/dose_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "prefs/preferences.h"
#include "schedule/occurrence.h"
#include "schedule/schedule_fixtures.h"

namespace dnv {
namespace {

using namespace dnv::test;

TEST(ApplyDoseTimes, FixedTimesKeepTheirOrder) {
    ItemRecord item;
    item.frequency = 2;
    // Six distinct values make it visible which entries the apply overwrote.
    item.dose_times = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    DoseTimeEdits edits;
    edits.start = moment(2026, 3, 10, 15, 45);
    edits.count = 2;
    // Only the first count (2) entries are copied, in the order given, so 20:00 stays before 8:00;
    // the 0.9 fillers never reach the item.
    edits.times = {tod(20, 0), tod(8, 0), 0.9, 0.9, 0.9, 0.9};
    apply_dose_times(item, edits);
    // The start day is the date of edits.start; its 15:45 is dropped.
    EXPECT_EQ(format_day(item.start_day), "2026-03-10");
    EXPECT_EQ(item.last_day, item.start_day);  // no repeat rule: one day
    EXPECT_EQ(item.dose_times[0], tod(20, 0));
    EXPECT_EQ(item.dose_times[1], tod(8, 0));
    EXPECT_EQ(item.dose_times[2], 0.3);  // beyond the count: untouched
    // The as-needed flag comes from the edits, left at their default here.
    EXPECT_EQ(item.as_needed, 0);
}

// With a repeat rule the stored last day survives; only the start day and the times change.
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

// For an hourly item, dose_times holds three values: the first time, the interval in hours, and
// the end of the run, 24 or 12.
TEST(ApplyDoseTimes, HourlyRoutineItem) {
    ItemRecord item;
    item.frequency = FREQ_HOURLY;
    item.dose_times = {0.0, 4.0, 12.0, 0, 0, 0};
    item.next_due_day = 777;
    item.next_due_time = 0.25;
    DoseTimeEdits edits;
    edits.start = moment(2026, 3, 10, 9, 0);
    edits.times[0] = tod(6, 0);
    // Index 3 of the interval list 1, 2, 3, 4, 6, 8, 12 is 4 hours.
    edits.interval_index = 3;  // 4 hours, as before
    // span_24 = 1 puts 24.0 in entry 2; span_24 = 0 puts 12.0 there.
    edits.span_24 = 1;
    apply_dose_times(item, edits);
    EXPECT_EQ(item.dose_times[0], tod(6, 0));
    EXPECT_EQ(item.dose_times[1], 4.0);
    EXPECT_EQ(item.dose_times[2], 24.0);
    // The interval stays at 4 hours, so the next due day and time are kept.
    EXPECT_EQ(item.next_due_day, 777);  // same interval: next due kept
    EXPECT_EQ(item.next_due_time, 0.25);

    edits.interval_index = 6;  // 12 hours
    edits.span_24 = 0;
    apply_dose_times(item, edits);
    EXPECT_EQ(item.dose_times[1], 12.0);
    EXPECT_EQ(item.dose_times[2], 12.0);
    // A new interval (12 hours instead of 4) clears the next due dose to NO_DAY and NO_TIME.
    EXPECT_EQ(item.next_due_day, NO_DAY);
    EXPECT_EQ(item.next_due_time, NO_TIME);

    edits.interval_index = 9;  // not in the list: its first entry
    apply_dose_times(item, edits);
    // Index 9 is past the list's end, so the first entry, 1 hour, is used.
    EXPECT_EQ(item.dose_times[1], 1.0);
}

// For an as-needed hourly item, entry 0 keeps the item's own first time and entry 2 holds the
// start day instead of a span.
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
    // The edits' 6:00 is ignored: entry 0 keeps 7:00.
    EXPECT_EQ(item.dose_times[0], tod(7, 0));
    EXPECT_EQ(item.dose_times[1], 2.0);
    EXPECT_EQ(item.dose_times[2], static_cast<double>(day(2026, 3, 10)));
    // The next due dose is cleared even though the 2-hour interval did not change.
    EXPECT_EQ(item.next_due_day, NO_DAY);
    EXPECT_EQ(item.next_due_time, NO_TIME);

    // Then computing the next due dose leaves it unset.
    compute_next_due(item, moment(2026, 3, 10, 9, 0));
    EXPECT_EQ(item.next_due_day, NO_DAY);
}

// --- Defaults and opening ---------------------------------------------------

Preferences day_from(int start_h, int start_m, int end_h, int end_m) {
    // Preferences holds the day's start and end as float, hence the casts.
    Preferences p;
    p.day_start = static_cast<float>(tod(start_h, start_m));
    p.day_end = static_cast<float>(tod(end_h, end_m));
    return p;
}

// The first `n` working times as "HH:MM:SS".
std::vector<std::string> texts(const WorkTimes& times, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(time_text(times[static_cast<size_t>(i)]));
    return out;
}

// The n times run evenly from the day's start to its end, both ends included.
TEST(SpreadDoseTimes, FromTheStartToTheEndOfTheDay) {
    using V = std::vector<std::string>;
    struct Case {
        const char* what;
        Preferences prefs;
        int n;
        int as_needed;
        int item_as_needed;
        V times;  // all seven
        bool item_first_time;
    };
    // 8:00 to 22:00 is 14 hours. Four times step by 14 / 3 hours = 4 h 40 min (8:00, 12:40, 17:20,
    // 22:00); six times step by 14 / 5 = 2 h 48 min.
    const Preferences day = day_from(8, 0, 22, 0);
    // Unused slots come back as 00:00:00. The default Preferences run from 0:00 to 12:00, so three
    // times step 6 hours. A day ending before it starts steps backwards, 7 hours at a time.
    const Case cases[] = {
        {"one time", day, 1, 0, 0, {"08:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"two", day, 2, 0, 0, {"08:00:00", "22:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"three", day, 3, 0, 0, {"08:00:00", "15:00:00", "22:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"four", day, 4, 0, 0, {"08:00:00", "12:40:00", "17:20:00", "22:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"five", day, 5, 0, 0, {"08:00:00", "11:30:00", "15:00:00", "18:30:00", "22:00:00", "00:00:00", "00:00:00"}, false},
        {"six", day, 6, 0, 0, {"08:00:00", "10:48:00", "13:36:00", "16:24:00", "19:12:00", "22:00:00", "00:00:00"}, false},
        {"the default day, 12:00 A to 12:00 P", Preferences{}, 3, 0, 0,
         {"00:00:00", "06:00:00", "12:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"a day of no length", day_from(9, 0, 9, 0), 3, 0, 0,
         {"09:00:00", "09:00:00", "09:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"a day ending before it starts runs backwards", day_from(22, 0, 8, 0), 3, 0, 0,
         {"22:00:00", "15:00:00", "08:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"hourly: the first time", day, FREQ_HOURLY, 0, 0,
         {"08:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
        {"hourly turning routine: the item's first time too", day, FREQ_HOURLY, 0, 1,
         {"08:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, true},
        {"hourly turning as-needed: the item's first time too", day, FREQ_HOURLY, 1, 0,
         {"08:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, true},
        {"daily times whatever the flags", day, 3, 0, 1,
         {"08:00:00", "15:00:00", "22:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}, false},
    };
    for (const Case& c : cases) {
        // In these cases item_first_time is true only for hourly items whose as-needed flag
        // differs from the item's, in either direction.
        const SpreadTimes got = spread_dose_times(c.n, c.as_needed, c.item_as_needed, c.prefs);
        EXPECT_EQ(texts(got.times, 7), c.times) << c.what;
        EXPECT_EQ(got.item_first_time, c.item_first_time) << c.what;
    }
}

// load_dose_times changes the item in place, but only its frequency and first dose time may
// change; what the screen shows comes back in DoseTimeLoad.
TEST(LoadDoseTimes, WhichTimesTheScreenOpensWith) {
    using V = std::vector<std::string>;
    const Preferences prefs = day_from(8, 0, 22, 0);
    // The expected start is this moment when the times start afresh or the frequency changes, else
    // the stored start day.
    const VariantTime now = moment(2026, 3, 10, 14, 30);
    const int stored_start = day(2026, 2, 1);
    // The start day of an item never stored.
    constexpr int NO_START = 0;
    struct Case {
        const char* what;
        // The item as stored.
        int frequency;
        int as_needed;
        bool next_due;
        std::array<double, 6> dose_times;
        int start_day;
        // The screen opened with n times, the as-needed flag p, and the
        // program-wide 12/24 choice.
        int n;
        int p;
        int span_in;
        // What it opens with.
        V times;  // the first max(n, 1) working times (hourly: one)
        bool changed;
        bool start_now;  // else the stored start day
        int span_12;
        // The item afterwards.
        int frequency_after;
        double first_time_after;  // dose_times entry 0
    };
    const std::array<double, 6> none{};
    const std::array<double, 6> evening_morning{tod(20, 0), tod(8, 0), 0, 0, 0, 0};
    // Hourly layouts: the first time 6:00, every 4 hours, and a run of 24 or 12 hours. The
    // as-needed one holds a day number in entry 2 instead.
    const std::array<double, 6> hourly_24{tod(6, 0), 4.0, 24.0, 0, 0, 0};
    const std::array<double, 6> hourly_12{tod(6, 0), 4.0, 12.0, 0, 0, 0};
    const std::array<double, 6> prn_hourly{tod(10, 0), 2.0, static_cast<double>(day(2026, 3, 9)), 0, 0, 0};
    // Among the daily cases, stored times are kept only with a next due time, a matching as-needed
    // flag and n equal to the frequency; any other case shows the day's defaults with changed set.
    const Case cases[] = {
        {"a new item, 1 dose/day: the start of the day", 1, 0, false, none, NO_START, 1, 0, 1,
         {"08:00:00"}, true, true, 1, 1, 0.0},
        {"a new item, 3x/day: spread over the day", 1, 0, false, none, NO_START, 3, 0, 1,
         {"08:00:00", "15:00:00", "22:00:00"}, true, true, 1, 3, 0.0},
        {"stored times with a next due time: kept in their order", 2, 0, true, evening_morning, stored_start, 2, 0, 1,
         {"20:00:00", "08:00:00"}, false, false, 1, 2, tod(20, 0)},
        {"stored times without a next due time: the defaults", 2, 0, false, evening_morning, stored_start, 2, 0, 1,
         {"08:00:00", "22:00:00"}, true, false, 1, 2, tod(20, 0)},
        {"stored times of an as-needed item, opened routine: the defaults", 2, 1, true, evening_morning, stored_start,
         2, 0, 1, {"08:00:00", "22:00:00"}, true, false, 1, 2, tod(20, 0)},
        {"2x/day opened for 4x/day: four defaults, frequency 4, start now", 2, 0, true, evening_morning, stored_start,
         4, 0, 1, {"08:00:00", "12:40:00", "17:20:00", "22:00:00"}, true, true, 1, 4, tod(20, 0)},
        {"hourly around the clock: its first time, span 24", FREQ_HOURLY, 0, true, hourly_24, stored_start,
         FREQ_HOURLY, 0, 1, {"06:00:00"}, false, false, 0, FREQ_HOURLY, tod(6, 0)},
        {"hourly until midnight: span 12 whatever was chosen before", FREQ_HOURLY, 0, true, hourly_12, stored_start,
         FREQ_HOURLY, 0, 0, {"06:00:00"}, false, false, 1, FREQ_HOURLY, tod(6, 0)},
        {"hourly without a next due time: still its own first time", FREQ_HOURLY, 0, false, hourly_24, stored_start,
         FREQ_HOURLY, 0, 1, {"06:00:00"}, true, false, 0, FREQ_HOURLY, tod(6, 0)},
        {"hourly as-needed: nothing kept, the span left as it was", FREQ_HOURLY, 1, false, prn_hourly, stored_start,
         FREQ_HOURLY, 1, 0, {"08:00:00"}, true, false, 0, FREQ_HOURLY, tod(10, 0)},
        {"hourly as-needed opened routine: the first time from the start of the day", FREQ_HOURLY, 1, false,
         prn_hourly, stored_start, FREQ_HOURLY, 0, 1, {"08:00:00"}, true, false, 1, FREQ_HOURLY, tod(8, 0)},
        {"hourly routine opened as-needed: its last dose at the start of the day", FREQ_HOURLY, 0, true, hourly_24,
         stored_start, FREQ_HOURLY, 1, 1, {"08:00:00"}, true, false, 0, FREQ_HOURLY, tod(8, 0)},
        {"3x/day turned hourly: the start of the day", 3, 0, true, evening_morning, stored_start, FREQ_HOURLY, 0, 0,
         {"08:00:00"}, true, true, 1, FREQ_HOURLY, tod(20, 0)},
        {"as-needed 2x/day turned routine hourly: the start of the day", 2, 1, false, evening_morning, stored_start,
         FREQ_HOURLY, 0, 0, {"08:00:00"}, true, true, 0, FREQ_HOURLY, tod(8, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord item;
        item.frequency = c.frequency;
        item.as_needed = c.as_needed;
        item.dose_times = c.dose_times;
        item.start_day = c.start_day;
        // Only some cases give the item a next due dose: the day after now, at 8:00.
        if (c.next_due) {
            item.next_due_day = day(2026, 3, 11);
            item.next_due_time = tod(8, 0);
        }
        // The copy, with the expected frequency, lets one comparison check that nothing else in
        // the record moved.
        ItemRecord expected = item;
        expected.frequency = c.frequency_after;

        const DoseTimeLoad got = load_dose_times(item, c.n, c.p, now, prefs, c.span_in);
        EXPECT_EQ(texts(got.times, static_cast<int>(c.times.size())), c.times);
        EXPECT_EQ(got.changed, c.changed);
        // Either now, or the stored start day as a VariantTime with no time of day.
        EXPECT_EQ(got.start, c.start_now ? now : static_cast<VariantTime>(c.start_day));
        EXPECT_EQ(got.span_12, c.span_12);
        // Compared as "HH:MM:SS" text, to the second.
        EXPECT_EQ(time_text(item.dose_times[0]), time_text(c.first_time_after));
        // Entry 0 is taken from the result, so the equality below checks every other field.
        expected.dose_times[0] = item.dose_times[0];
        EXPECT_EQ(item, expected) << "only the frequency and the first time may change";
    }
}

TEST(HourlyIntervalIndex, TheEntryOfTheWholeNumberOrTheFirst) {
    struct Case {
        double hours;
        int index;
    };
    // The offered intervals are 1, 2, 3, 4, 6, 8 and 12 hours, at indexes 0 to 6.
    const Case cases[] = {
        {1.0, 0}, {2.0, 1}, {3.0, 2}, {4.0, 3}, {6.0, 4}, {8.0, 5}, {12.0, 6},
        {4.9, 3},   // its whole number
        {5.0, 0}, {0.0, 0}, {24.0, 0}, {-4.0, 0},  // not offered
        {std::numeric_limits<double>::quiet_NaN(), 0}, {1e300, 0}, {-1e300, 0},
    };
    // A fraction is cut to its whole number (4.9 gives 4, index 3). 5, 0, 24, negatives, NaN and
    // values far outside the int range all give index 0.
    for (const Case& c : cases) EXPECT_EQ(hourly_interval_index(c.hours), c.index) << c.hours;
}

}  // namespace
}  // namespace dnv
