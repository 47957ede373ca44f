/*
 * Tests the schedule's calendar arithmetic and due-time logic: week and month counting, month
 * stepping, the k-th weekday of a month, the next day a repeat rule lands on, the slots of an
 * hourly series, and compute_next_due, which writes an item's next due day and time. Most tests
 * are tables, each row run under SCOPED_TRACE so a failure names its row. Rules are Rule
 * aggregates given as type, interval, weekday set, week-of-month index, start day and last day (0
 * for an open end), put on items by with_rule, fixed_item or hourly_item. Times of day are
 * fractions of a day, and NO_TIME stands for "no result", which the text helpers print as "none".
 */
#include "schedule/occurrence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "platform/variant_time.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using namespace dnv::test;

// --- Calendar auxiliaries -------------------------------------------------

TEST(WeekdayOffset, CountsToTheNextSelectedWeekdayOfTheSameWeek) {
    // One row: a day, a set of weekday flags, and the expected count of days forward to the first
    // selected weekday on or after that day within its week. Weeks run Sunday to Saturday, so 7
    // means nothing selected is left before the week ends.
    struct Case {
        int day;
        unsigned weekdays;
        int expected;
    };
    // From Saturday 9 March with Sunday and Friday selected, both days lie earlier in that week,
    // so the answer is 7 and not 1 to the next Sunday. An empty set also gives 7.
    const Case cases[] = {
        {day(2024, 3, 4), MON | WED, 0},  // Monday itself
        {day(2024, 3, 5), MON | WED, 1},  // Tuesday -> Wednesday
        {day(2024, 3, 7), MON | WED, 7},  // Thursday: none left this week
        {day(2024, 3, 3), SAT, 6},        // Sunday -> Saturday
        {day(2024, 3, 9), SAT, 0},
        {day(2024, 3, 9), SUN | FRI, 7},  // Saturday: the week is over
        {day(2024, 3, 5), 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(format_day(c.day));
        // weekday_offset returns a distance in days, not a day number, so 0 means the given day
        // itself qualifies.
        EXPECT_EQ(weekday_offset(c.day, c.weekdays), c.expected);
    }
}

// weeks_between counts the Sundays passed from the first day to the second, so days of the same
// Sunday-to-Saturday week give 0.
TEST(WeeksBetween, CountsSundayToSaturdayWeeks) {
    const int wednesday = day(2024, 3, 6);
    EXPECT_EQ(weeks_between(wednesday, day(2024, 3, 9)), 0);   // same week's Saturday
    EXPECT_EQ(weeks_between(wednesday, day(2024, 3, 10)), 1);  // next Sunday
    // Saturday 16 March still belongs to the week that began on Sunday 10, so the count only
    // reaches 2 on Sunday 17.
    EXPECT_EQ(weeks_between(wednesday, day(2024, 3, 16)), 1);
    EXPECT_EQ(weeks_between(wednesday, day(2024, 3, 17)), 2);
    EXPECT_EQ(weeks_between(wednesday, day(2024, 2, 1)), 0);  // earlier day
    // 1044 Sundays lie between 15 Dec 2006 and 15 Dec 2026.
    EXPECT_EQ(weeks_between(day(2006, 12, 15), day(2026, 12, 15)), 1044);
}

// months_between counts calendar months by year and month alone and ignores the day of month: 31
// Jan to 1 Feb is one step, 1 Mar to 31 Mar is none.
TEST(MonthsBetween, CountsMonthSteps) {
    EXPECT_EQ(months_between(day(2025, 1, 31), day(2025, 2, 1)), 1);
    EXPECT_EQ(months_between(day(2025, 3, 1), day(2025, 3, 31)), 0);
    // (2026 - 2024) * 12 + (2 - 11) = 24 - 9 = 15.
    EXPECT_EQ(months_between(day(2024, 11, 15), day(2026, 2, 1)), 15);
}

// add_months keeps the time of day and cuts the day of month to the month's length from a table in
// which February always has 28 days, leap year or not.
TEST(AddMonths, CarriesYearsAndCutsToMonthLengthWithFebruaryAt28) {
    struct Case {
        double from;
        int k;
        const char* expected;
    };
    // 27 months on from October 2025: October is month 10, 10 + 27 = 37, which is three years on
    // and month 1, so January 2028 with the 15th kept.
    const Case cases[] = {
        {moment(2024, 1, 31, 14, 30), 1, "2024-02-28 14:30:00"},  // leap year: still 28
        {moment(2025, 11, 30, 8, 0), 3, "2026-02-28 08:00:00"},
        {moment(2025, 5, 31, 0, 0), 1, "2025-06-30 00:00:00"},
        {moment(2025, 10, 15, 23, 59, 59), 27, "2028-01-15 23:59:59"},
        {moment(2025, 12, 31, 0, 0), 12, "2026-12-31 00:00:00"},
        {moment(2024, 2, 29, 6, 0), 0, "2024-02-28 06:00:00"},  // even in place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(format_moment(add_months(c.from, c.k)), c.expected);
    }
    // One year on from June 9999 would be June 10000, which add_months refuses with NO_TIME.
    EXPECT_EQ(add_months(moment(9999, 6, 1, 0, 0), 12), NO_TIME);
    // A NaN start moment gives NO_TIME too, rather than a NaN moment.
    EXPECT_EQ(add_months(std::numeric_limits<double>::quiet_NaN(), 1), NO_TIME);
}

// nth_weekday finds the k-th selected weekday of the month that in_month falls in; asking for more
// matches than the month has yields its last one.
TEST(NthWeekday, FindsTheKthSelectedWeekdayOfTheMonth) {
    struct Case {
        int in_month;
        unsigned weekdays;
        int k;
        int expected;
    };
    // in_month can be any day of the month: 17 March and 15 August only pick their month, and the
    // answer may lie before them.
    const Case cases[] = {
        {day(2026, 3, 17), TUE, 2, day(2026, 3, 10)},  // second Tuesday
        {day(2026, 3, 1), SUN, 1, day(2026, 3, 1)},    // the 1st itself
        {day(2026, 3, 1), FRI, 5, day(2026, 3, 27)},   // four Fridays: the fourth is last
        {day(2026, 5, 20), FRI, 5, day(2026, 5, 29)},  // five Fridays: the fifth
        {day(2026, 8, 15), FRI, 1, day(2026, 8, 7)},   // month begins on a Saturday
        {day(2026, 8, 15), FRI, 4, day(2026, 8, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(format_day(c.expected));
        EXPECT_EQ(nth_weekday(c.in_month, c.weekdays, c.k), c.expected);
    }
}

// --- Occurrence days ------------------------------------------------------

struct OccurrenceCase {
    // Label printed by SCOPED_TRACE when a row fails.
    const char* what;
    Rule rule;
    int from;
    // ON_OR_AFTER lets the from day itself count; AFTER looks only at later days.
    int mode;
    // Expected day as printed by day_text, or "none" when next_occurrence_day returns NO_TIME.
    const char* expected;
};

TEST(NextOccurrenceDay, FollowsEachRepeatRule) {
    // A one-off rule whose start and last day are the same, so it has exactly one day.
    const Rule none{REPEAT_NONE, 1, 0, 0, day(2026, 5, 1), day(2026, 5, 1)};
    const Rule every3{REPEAT_DAILY, 3, 0, 0, day(1900, 4, 9), 0};  // day 100
    // An interval of 256 + 3 behaves as 3 because only its low 8 bits count; for the same reason
    // 256 later counts as 0.
    const Rule every3_low_bits{REPEAT_DAILY, 256 + 3, 0, 0, day(1900, 4, 9), 0};
    const Rule daily_until{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), day(2026, 3, 10)};
    // An open end (last day 0) still stops: the rows show nothing after 2084-12-31.
    const Rule daily_open{REPEAT_DAILY, 1, 0, 0, day(2080, 1, 1), 0};
    // Every 7 days from 1 Dec 2084 gives 1, 8, 15, 22 and 29 Dec, then 5 Jan 2085; from 30 Dec
    // that candidate lies past the open end, so the answer is none.
    const Rule weekly_open_end{REPEAT_DAILY, 7, 0, 0, day(2084, 12, 1), 0};
    // Rule weeks are the start's Sunday-to-Saturday week and every second week after it: 3–9
    // March, 17–23 March, and so on, so 10–16 March is an off week.
    const Rule biweekly{REPEAT_WEEKLY, 2, MON | WED, 0, day(2024, 3, 4), 0};   // a Monday
    const Rule later_wed{REPEAT_WEEKLY, 2, MON | WED, 0, day(2024, 3, 6), 0};  // a Wednesday
    // Starting on Thursday 7 March, that week's Monday and Wednesday lie before the start, so the
    // first occurrence falls in the next rule week, on Monday 18 March.
    const Rule later_thu{REPEAT_WEEKLY, 2, MON | WED, 0, day(2024, 3, 7), 0};  // a Thursday
    // Every 3 weeks from the week of 3 March: 10–16 and 17–23 March are off, so the next Monday is
    // the 25th.
    const Rule three_weekly{REPEAT_WEEKLY, 3, MON, 0, day(2024, 3, 4), 0};
    // From Sunday 3 March, the same week's Saturday the 9th comes next, then Sunday 17 March, two
    // weeks on.
    const Rule weekends{REPEAT_WEEKLY, 2, SUN | SAT, 0, day(2024, 3, 3), 0};  // a Sunday
    // weeks_between gives 1044 from this start to 15 Dec 2026, and 1044 = 3 × 348, so that is a
    // rule week and its Friday, 18 Dec, is due.
    const Rule three_weekly_old{REPEAT_WEEKLY, 3, FRI, 0, day(2006, 12, 15), 0};  // a Friday
    // With an interval of 2 from January, the rule months are January, March, May and so on;
    // February and April are off months.
    const Rule fifteenth{REPEAT_MONTHLY_DATE, 2, 0, 0, day(2025, 1, 15), 0};
    const Rule quarterly{REPEAT_MONTHLY_DATE, 3, 0, 0, day(2025, 1, 15), 0};
    // The last day is 14 March, so the March candidate, the 15th, already lies past it.
    const Rule fifteenth_until{REPEAT_MONTHLY_DATE, 1, 0, 0, day(2025, 1, 15), day(2025, 3, 14)};
    // From the 31st, shorter months get their last day by the 28-day February table, so February
    // 2024 gives the 28th despite being a leap month.
    const Rule thirty_first{REPEAT_MONTHLY_DATE, 1, 0, 0, day(2024, 1, 31), 0};
    // The cut is worked out again each month from the start's 29th: March 2025 keeps the 29th and
    // only February is cut, to the 28th.
    const Rule monthly_leap_day{REPEAT_MONTHLY_DATE, 1, 0, 0, day(2024, 2, 29), 0};
    const Rule second_tuesday{REPEAT_MONTHLY_WEEKDAY, 1, TUE, 2, day(2026, 1, 13), 0};
    // Interval 2 from January gives January, March and May; interval 3 below gives January and
    // April.
    const Rule second_tuesday_2{REPEAT_MONTHLY_WEEKDAY, 2, TUE, 2, day(2026, 1, 13), 0};
    const Rule second_tuesday_3{REPEAT_MONTHLY_WEEKDAY, 3, TUE, 2, day(2026, 1, 13), 0};
    // Index 5 asks for a fifth Friday; nth_weekday falls back to the month's last Friday when
    // there are only four.
    const Rule last_friday{REPEAT_MONTHLY_WEEKDAY, 1, FRI, 5, day(2026, 1, 30), 0};
    const Rule first_friday{REPEAT_MONTHLY_WEEKDAY, 1, FRI, 1, day(2026, 7, 3), 0};
    const Rule march_5th{REPEAT_YEARLY, 1, 0, 0, day(2020, 3, 5), 0};
    // Every 3 years from 2020 gives 2020, 2023 and 2026, so both 2024 and a day after 5 March 2023
    // lead to 2026.
    const Rule march_5th_3{REPEAT_YEARLY, 3, 0, 0, day(2020, 3, 5), 0};
    // A yearly 29 Feb lands on 28 Feb in common years and on 29 Feb again in 2028.
    const Rule leap_day{REPEAT_YEARLY, 1, 0, 0, day(2024, 2, 29), 0};
    // A repeat type the function does not know produces no occurrence at all.
    const Rule unknown{6, 1, 0, 0, day(2026, 1, 1), 0};

    const OccurrenceCase cases[] = {
        {"none: before the start", none, day(2026, 4, 1), ON_OR_AFTER, "2026-05-01"},
        {"none: the start day", none, day(2026, 5, 1), ON_OR_AFTER, "2026-05-01"},
        {"none: after the only day", none, day(2026, 5, 2), ON_OR_AFTER, "none"},
        {"none: nothing after the start", none, day(2026, 5, 1), AFTER, "none"},

        {"every 3 days: day 104 -> 106", every3, day(1900, 4, 13), ON_OR_AFTER, "1900-04-15"},
        {"every 3 days: day 106 itself", every3, day(1900, 4, 15), ON_OR_AFTER, "1900-04-15"},
        {"every 3 days: after 106 -> 109", every3, day(1900, 4, 15), AFTER, "1900-04-18"},
        {"every 3 days: before the start", every3, day(1900, 1, 1), ON_OR_AFTER, "1900-04-09"},
        {"every 259 uses its low 8 bits", every3_low_bits, day(1900, 4, 13), ON_OR_AFTER,
         "1900-04-15"},
        {"daily: the last day", daily_until, day(2026, 3, 10), ON_OR_AFTER, "2026-03-10"},
        {"daily: after the last day", daily_until, day(2026, 3, 11), ON_OR_AFTER, "none"},
        {"daily: nothing after the last day", daily_until, day(2026, 3, 10), AFTER, "none"},
        {"open end runs to 2084-12-31", daily_open, day(2084, 12, 31), ON_OR_AFTER, "2084-12-31"},
        {"open end stops after 2084", daily_open, day(2085, 1, 1), ON_OR_AFTER, "none"},
        {"candidate past the open end", weekly_open_end, day(2084, 12, 30), ON_OR_AFTER, "none"},

        {"biweekly: the starting Monday", biweekly, day(2024, 3, 4), ON_OR_AFTER, "2024-03-04"},
        {"biweekly: after Monday, Wednesday", biweekly, day(2024, 3, 4), AFTER, "2024-03-06"},
        {"biweekly: after Wednesday, Monday in 2 weeks", biweekly, day(2024, 3, 6), AFTER,
         "2024-03-18"},
        {"biweekly: Thursday, none left this week", biweekly, day(2024, 3, 7), ON_OR_AFTER,
         "2024-03-18"},
        {"biweekly: a day of the off week", biweekly, day(2024, 3, 12), ON_OR_AFTER, "2024-03-18"},
        {"biweekly: Tuesday of a rule week", biweekly, day(2024, 3, 19), ON_OR_AFTER, "2024-03-20"},
        {"weekly: future start on a Wednesday", later_wed, day(2024, 2, 1), ON_OR_AFTER,
         "2024-03-06"},
        {"weekly: future start after the week's days", later_thu, day(2024, 2, 1), ON_OR_AFTER,
         "2024-03-18"},
        {"every 3 weeks: first off week", three_weekly, day(2024, 3, 12), ON_OR_AFTER,
         "2024-03-25"},
        {"weekly: after a Sunday, that Saturday", weekends, day(2024, 3, 3), AFTER, "2024-03-09"},
        {"weekly: after a Saturday, the next rule week", weekends, day(2024, 3, 9), AFTER,
         "2024-03-17"},
        {"every 3 weeks, 20 years on", three_weekly_old, day(2026, 12, 15), ON_OR_AFTER,
         "2026-12-18"},

        {"15th every 2 months: 20 Jan -> 15 Mar", fifteenth, day(2025, 1, 20), ON_OR_AFTER,
         "2025-03-15"},
        {"15th every 2 months: 10 Mar -> 15 Mar", fifteenth, day(2025, 3, 10), ON_OR_AFTER,
         "2025-03-15"},
        {"15th every 2 months: 16 Mar -> 15 May", fifteenth, day(2025, 3, 16), ON_OR_AFTER,
         "2025-05-15"},
        {"15th every 2 months: the day itself", fifteenth, day(2025, 3, 15), ON_OR_AFTER,
         "2025-03-15"},
        {"15th every 2 months: off month", fifteenth, day(2025, 2, 10), ON_OR_AFTER, "2025-03-15"},
        {"15th every 2 months: after 15 Mar", fifteenth, day(2025, 3, 15), AFTER, "2025-05-15"},
        {"15th every 3 months: first off month", quarterly, day(2025, 2, 10), ON_OR_AFTER,
         "2025-04-15"},
        {"15th: candidate past the last day", fifteenth_until, day(2025, 2, 16), ON_OR_AFTER,
         "none"},
        {"31st: after 31 Jan, 28 Feb of a leap year", thirty_first, day(2024, 1, 31), AFTER,
         "2024-02-28"},
        {"31st in April falls on the 30th", thirty_first, day(2024, 4, 10), ON_OR_AFTER,
         "2024-04-30"},
        {"31st: after 30 April, 31 May", thirty_first, day(2024, 4, 30), AFTER, "2024-05-31"},
        {"31st: 1 May is no day of the rule", thirty_first, day(2024, 5, 1), ON_OR_AFTER, "2024-05-31"},
        {"monthly from 29 Feb: the start day", monthly_leap_day, day(2024, 2, 29), ON_OR_AFTER,
         "2024-02-29"},
        {"monthly from 29 Feb, leap year", monthly_leap_day, day(2024, 3, 10), ON_OR_AFTER,
         "2024-03-29"},
        {"monthly from 29 Feb keeps the 29th in a common year", monthly_leap_day, day(2025, 3, 10),
         ON_OR_AFTER, "2025-03-29"},
        {"monthly from 29 Feb: February of a common year", monthly_leap_day, day(2025, 2, 1),
         ON_OR_AFTER, "2025-02-28"},

        {"2nd Tuesday from the 1st", second_tuesday, day(2026, 3, 1), ON_OR_AFTER, "2026-03-10"},
        {"2nd Tuesday on the day", second_tuesday, day(2026, 3, 10), ON_OR_AFTER, "2026-03-10"},
        {"2nd Tuesday passed: next month's", second_tuesday, day(2026, 3, 11), ON_OR_AFTER,
         "2026-04-14"},
        {"2nd Tuesday after", second_tuesday, day(2026, 3, 10), AFTER, "2026-04-14"},
        {"2nd Tuesday every 2 months: off month", second_tuesday_2, day(2026, 2, 5), ON_OR_AFTER,
         "2026-03-10"},
        {"2nd Tuesday every 2 months: passed", second_tuesday_2, day(2026, 3, 11), ON_OR_AFTER,
         "2026-05-12"},
        {"2nd Tuesday every 2 months: after", second_tuesday_2, day(2026, 3, 10), AFTER,
         "2026-05-12"},
        {"2nd Tuesday every 3 months: off month", second_tuesday_3, day(2026, 2, 5), ON_OR_AFTER,
         "2026-04-14"},
        {"last Friday, four Fridays", last_friday, day(2026, 3, 1), ON_OR_AFTER, "2026-03-27"},
        {"last Friday, five Fridays", last_friday, day(2026, 5, 1), ON_OR_AFTER, "2026-05-29"},
        {"last Friday passed", last_friday, day(2026, 3, 28), ON_OR_AFTER, "2026-04-24"},
        {"first Friday, month begins on Saturday", first_friday, day(2026, 8, 1), ON_OR_AFTER,
         "2026-08-07"},

        {"5 March: 10 Jan of a later year", march_5th, day(2026, 1, 10), ON_OR_AFTER,
         "2026-03-05"},
        {"5 March: the day itself", march_5th, day(2026, 3, 5), ON_OR_AFTER, "2026-03-05"},
        {"5 March: 6 March -> next year", march_5th, day(2026, 3, 6), ON_OR_AFTER, "2027-03-05"},
        {"5 March: after", march_5th, day(2026, 3, 5), AFTER, "2027-03-05"},
        {"5 March every 3 years: off year", march_5th_3, day(2024, 6, 1), ON_OR_AFTER,
         "2026-03-05"},
        {"5 March every 3 years: passed", march_5th_3, day(2023, 3, 6), ON_OR_AFTER, "2026-03-05"},
        {"29 Feb in a common year", leap_day, day(2025, 1, 10), ON_OR_AFTER, "2025-02-28"},
        {"29 Feb in the next leap year", leap_day, day(2027, 6, 1), ON_OR_AFTER, "2028-02-29"},
        {"29 Feb: after", leap_day, day(2024, 2, 29), AFTER, "2025-02-28"},

        {"unknown repeat type", unknown, day(2026, 1, 1), ON_OR_AFTER, "none"},
    };
    for (const OccurrenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // with_rule places the rule on an item; next_occurrence_day returns a day value, or
        // NO_TIME once the rule has no further day.
        EXPECT_EQ(day_text(next_occurrence_day(with_rule(c.rule), c.from, c.mode)), c.expected);
    }
}

// The due chain of a monthly-by-date item (each due day AFTER the last)
// must be exactly the days the item occurs on: an alarm never rings on a
// day the day schedule leaves blank, and no occurrence goes without one.
TEST(NextOccurrenceDay, MonthlyDueChainMatchesTheOccurrenceDays) {
    // The test's own month lengths, with February at 28 as add_months uses, so expected days are
    // worked out apart from the code under test.
    constexpr int MONTH_TABLE[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<int> starts;
    // The 28th to the 31st of January, then 29 Feb 2028 and 31 Aug 2027: start days that short
    // months must cut.
    for (int d = 28; d <= 31; ++d) starts.push_back(day(2026, 1, d));
    starts.push_back(day(2028, 2, 29));
    starts.push_back(day(2027, 8, 31));
    for (const int start : starts) {
        for (const int every : {1, 2, 3}) {
            const ItemRecord item = with_rule({REPEAT_MONTHLY_DATE, every, 0, 0, start, 0});
            SCOPED_TRACE(testing::Message() << "from " << format_day(start) << " every " << every);
            // A little over two years of chain, enough for every month length to come up several
            // times at each interval.
            const int until = start + 2 * 366;
            std::vector<int> chain{whole_day(next_occurrence_day(item, start, ON_OR_AFTER))};
            // Each step starts from the last due day found with AFTER, the way a due chain
            // advances; the loop stops on the first day past until.
            while (chain.back() <= until) {
                const double next = next_occurrence_day(item, chain.back(), AFTER);
                // Within a couple of years of the start, an open-ended monthly rule must always
                // have a next day; NO_TIME here would be pushed and cut the chain short.
                ASSERT_NE(next, NO_TIME);
                chain.push_back(whole_day(next));
            }
            // Drops the one day past until, so the chain and the scan cover the same span.
            chain.pop_back();
            std::vector<int> scanned;
            // Scanning from 40 days before the start also proves no day before the start counts as
            // an occurrence.
            for (int d = start - 40; d <= until; ++d)
                if (is_occurrence_day(item, d)) scanned.push_back(d);
            EXPECT_EQ(chain, scanned);

            // Each due day: every `every` months from the start month, on the
            // start's day of month or the month's last day by the table.
            const CivilDate s = civil_from_day(start);
            // The start day is itself an occurrence day, so the chain must begin on it.
            ASSERT_EQ(chain.front(), start);
            for (size_t k = 1; k < chain.size(); ++k) {
                const CivilDate c = civil_from_day(chain[k]);
                // Example: from 31 Jan 2026 every 1, entry k = 1 is in February, one month on, and
                // its day is min(31, 28) = 28.
                const int months = (c.year - s.year) * 12 + (c.month - s.month);
                EXPECT_EQ(months, static_cast<int>(k) * every) << format_day(chain[k]);
                EXPECT_EQ(c.day, std::min(s.day, MONTH_TABLE[c.month - 1])) << format_day(chain[k]);
            }
        }
    }
}

// Each step starts from the previous result, yet after 28 Feb the chain goes back to the 31st: the
// day is taken from the rule's start, not from the last due day.
TEST(NextOccurrenceDay, MonthlyOnThe31stFromJanuary) {
    const ItemRecord item = with_rule({REPEAT_MONTHLY_DATE, 1, 0, 0, day(2026, 1, 31), 0});
    std::vector<std::string> chain{format_day(day(2026, 1, 31))};
    int d = day(2026, 1, 31);
    for (int k = 0; k < 6; ++k) {
        d = whole_day(next_occurrence_day(item, d, AFTER));
        chain.push_back(format_day(d));
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"2026-01-31", "2026-02-28", "2026-03-31", "2026-04-30",
                                               "2026-05-31", "2026-06-30", "2026-07-31"}));
}

// Every 3 days from day 100: 103 is a rule day and 104 is not; 97 is a multiple of 3 away, but
// lies before the start.
TEST(IsOccurrenceDay, OnlyTheRuleDaysFromTheStart) {
    const ItemRecord item = with_rule({REPEAT_DAILY, 3, 0, 0, 100, 0});
    EXPECT_TRUE(is_occurrence_day(item, 100));
    EXPECT_TRUE(is_occurrence_day(item, 103));
    EXPECT_FALSE(is_occurrence_day(item, 104));
    EXPECT_FALSE(is_occurrence_day(item, 97));  // before the start
    // Start and last day both 100, so only day 100 counts.
    const ItemRecord once = with_rule({REPEAT_NONE, 1, 0, 0, 100, 100});
    EXPECT_TRUE(is_occurrence_day(once, 100));
    EXPECT_FALSE(is_occurrence_day(once, 101));
}

// An interval of 0, and 256, which becomes 0 once cut to its low 8 bits, gives NO_TIME for every
// repeat type in both modes.
TEST(NextOccurrenceDay, ZeroIntervalOrEmptyWeekdaySetHasNoOccurrence) {
    const int start = day(2026, 3, 2);
    for (int type : {REPEAT_DAILY, REPEAT_WEEKLY, REPEAT_MONTHLY_DATE, REPEAT_MONTHLY_WEEKDAY,
                     REPEAT_YEARLY}) {
        for (int every : {0, 256}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " every " << every);
            // Monday and index 1 are set so that only the interval is at fault.
            const ItemRecord item = with_rule({type, every, MON, 1, start, 0});
            EXPECT_EQ(next_occurrence_day(item, start, ON_OR_AFTER), NO_TIME);
            EXPECT_EQ(next_occurrence_day(item, start, AFTER), NO_TIME);
        }
    }
    // With interval 1 but an empty weekday set, the weekly and monthly-by-weekday rules have no
    // day to land on and also give NO_TIME.
    for (int type : {REPEAT_WEEKLY, REPEAT_MONTHLY_WEEKDAY}) {
        SCOPED_TRACE(type);
        const ItemRecord item = with_rule({type, 1, 0, 1, start, 0});
        EXPECT_EQ(next_occurrence_day(item, start, ON_OR_AFTER), NO_TIME);
        EXPECT_EQ(next_occurrence_day(item, start, AFTER), NO_TIME);
    }
}

// --- Due times ------------------------------------------------------------

TEST(HourlySlots, SlotsOfTheDayAndAfterMidnight) {
    // One row: the series' first time and interval in hours, the time of day f to search from,
    // whether to ask for a slot carried past midnight, and the expected time.
    struct Case {
        const char* what;
        double first;
        double hours;
        double f;
        bool carry;
        const char* expected;
    };
    // With 08:00 every 4 hours the day's slots are 08, 12, 16 and 20:00; 24:00 is not one of them.
    // Carried slots continue 00:00 and 04:00 into the next day, and 08:00 is not carried because
    // it is already the next run's first time.
    const Case cases[] = {
        {"before the first time", tod(8, 0), 4, tod(6, 0), false, "08:00:00"},
        {"at the first time", tod(8, 0), 4, tod(8, 0), false, "08:00:00"},
        {"between slots", tod(8, 0), 4, tod(9, 0), false, "12:00:00"},
        {"at a slot", tod(8, 0), 4, tod(20, 0), false, "20:00:00"},
        {"after the last slot", tod(8, 0), 4, tod(21, 0), false, "none"},
        {"24:00 is not today's", tod(0, 0), 1, tod(23, 30), false, "none"},
        {"24:00 is not today's from 04:00", tod(4, 0), 4, tod(21, 0), false, "none"},
        {"every 12 hours", tod(0, 0), 12, tod(0, 1), false, "12:00:00"},
        {"carry: first after midnight", tod(8, 0), 4, 0.0, true, "00:00:00"},
        {"carry: at a slot", tod(8, 0), 4, tod(4, 0), true, "04:00:00"},
        {"carry: run over at the first time", tod(8, 0), 4, tod(4, 1), true, "none"},
        {"carry: runs on until the first time", tod(22, 0), 3, tod(8, 0), true, "10:00:00"},
        {"carry: from midnight nothing is left", tod(0, 0), 4, 0.0, true, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ItemRecord item = hourly_item({}, c.first, c.hours, HOURLY_SPAN_AROUND_CLOCK);
        // hourly_slot_after gives the first slot of this day's run at or after f;
        // hourly_carry_slot gives the first slot of the previous day's run that falls after
        // midnight, at or after f.
        const double t = c.carry ? hourly_carry_slot(item, c.f) : hourly_slot_after(item, c.f);
        EXPECT_EQ(time_text(t), c.expected);
    }
}

TEST(HourlySlots, SlotsRunOnWholeSecondsFromTheFirstTime) {
    // A first time stored with 0.4 s beyond the minute.
    const ItemRecord item =
        hourly_item({}, tod(8, 0) + 0.4 / 86400, 4, HOURLY_SPAN_AROUND_CLOCK);
    const double slot = hourly_slot_after(item, tod(9, 0));
    // The tolerance of 0.05 s lies below the 0.4 s fraction, so this only passes if slots are
    // placed on whole seconds instead of keeping the fraction.
    EXPECT_NEAR(slot * 86400, 12 * 3600, 0.05);
    const double carry = hourly_carry_slot(item, 0.0);
    EXPECT_NEAR(carry * 86400, 0, 0.1);
}

TEST(HourlySlots, ADamagedSeriesHasNoSlot) {
    // A first time that is no time of day, or an interval the list does not
    // offer, would walk without end (an interval of 0) or produce tens of
    // thousands of slots (a first time of -2000): such records have none.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double first;
        double hours;
    } cases[] = {
        {"interval 0", tod(8, 0), 0.0},      {"negative interval", tod(8, 0), -4.0},
        {"interval NaN", tod(8, 0), nan},    {"interval 5, not offered", tod(8, 0), 5.0},
        {"interval 24", tod(8, 0), 24.0},    {"interval 4.5", tod(8, 0), 4.5},
        {"first time -1e17", -1e17, 4.0},    {"first time -2000", -2000.0, 4.0},
        {"first time NaN", nan, 4.0},        {"first time 1.0", 1.0, 4.0},
        {"first time 30", 30.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ItemRecord item = hourly_item({}, c.first, c.hours, HOURLY_SPAN_AROUND_CLOCK);
        HourlyRun run;
        // hourly_run returns 0 and a count of 0 for each damaged row, and all three slot functions
        // below answer NO_TIME.
        EXPECT_EQ(hourly_run(item, run), 0);
        EXPECT_EQ(run.count, 0);
        EXPECT_EQ(hourly_slot_after(item, tod(9, 0)), NO_TIME);
        EXPECT_EQ(hourly_slot_after(item, 0.0), NO_TIME);
        EXPECT_EQ(hourly_carry_slot(item, 0.0), NO_TIME);
    }
}

// hourly_run lists one run: from the first time, every interval, across 24 hours, so 24 / hours
// slots: six for 4 hours, three for 8, two for 12.
TEST(HourlySlots, OneRunPerIntervalOfTheList) {
    struct Case {
        double first;
        double hours;
        std::vector<const char*> slots;  // on the run's clock: past 24:00 is the next day
    } cases[] = {
        {tod(8, 0), 4, {"08:00", "12:00", "16:00", "20:00", "24:00", "28:00"}},
        {tod(0, 0), 4, {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}},
        {tod(22, 0), 12, {"22:00", "34:00"}},
        {tod(6, 30), 8, {"06:30", "14:30", "22:30"}},
    };
    for (const Case& c : cases) {
        const ItemRecord item = hourly_item({}, c.first, c.hours, HOURLY_SPAN_AROUND_CLOCK);
        HourlyRun run;
        ASSERT_EQ(hourly_run(item, run), 1);
        std::vector<std::string> got;
        for (int k = 0; k < run.count; ++k) {
            // Slots are fractions of a day; times 1440 gives minutes, rounded so float residue
            // cannot drop a minute.
            const long long minutes = std::llround(run.slots[static_cast<size_t>(k)] * 1440);
            char text[48];
            // Hours are not wrapped at 24, so slots of the next calendar day print as 24:00, 28:00
            // or 34:00.
            std::snprintf(text, sizeof text, "%02lld:%02lld", minutes / 60, minutes % 60);
            got.push_back(text);
        }
        EXPECT_EQ(got, std::vector<std::string>(c.slots.begin(), c.slots.end()));
    }
    // Every hour: 24 slots, the last one just before the next run begins.
    HourlyRun hourly;
    ASSERT_EQ(hourly_run(hourly_item({}, tod(8, 0), 1, HOURLY_SPAN_AROUND_CLOCK), hourly), 1);
    EXPECT_EQ(hourly.count, 24);
    // The 24th hourly slot is 07:00 of the next day, one hour before the next run's 08:00.
    EXPECT_LT(hourly.slots[23], tod(8, 0) + 1.0);
}

// next_time_on_day returns the item's next time on its due day and moves next_due_day forward only
// when that day's times are all past.
TEST(NextTimeOnDay, MovesTheDueDayOnlyWhenTheDayIsOver) {
    const Rule daily{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), 0};
    // Times are entered evening first; the 08:00 results show they are taken in time order.
    ItemRecord item = fixed_item(daily, {tod(20, 0), tod(8, 0)});
    // The test checks afterwards whether next_due_day still holds this value, which the first call
    // must leave in place.
    item.next_due_day = 12345;
    EXPECT_EQ(time_text(next_time_on_day(item, moment(2026, 3, 10, 7, 0))), "08:00:00");
    EXPECT_EQ(item.next_due_day, 12345);
    // At 20:01 both times are past, so the due day moves to 11 March and its first time, 08:00, is
    // returned.
    EXPECT_EQ(time_text(next_time_on_day(item, moment(2026, 3, 10, 20, 1))), "08:00:00");
    EXPECT_EQ(format_day(item.next_due_day), "2026-03-11");

    ItemRecord hourly = hourly_item(daily, tod(8, 0), 4, HOURLY_SPAN_TO_MIDNIGHT);
    hourly.next_due_day = 12345;
    // An hourly series ending at midnight has nothing left after 20:00, yet here NO_TIME comes
    // back and the due day stays as set.
    EXPECT_EQ(next_time_on_day(hourly, moment(2026, 3, 10, 21, 0)), NO_TIME);
    EXPECT_EQ(hourly.next_due_day, 12345);
}

// One row: the item, the moment at which compute_next_due is asked, and the expected due day and
// time as printed by due_text, or "none".
struct DueCase {
    const char* what;
    ItemRecord item;
    double at;
    const char* expected;
};

void check_due(const std::vector<DueCase>& cases) {
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord item = c.item;
        // A non-zero offset is set before each call, so every row also checks that
        // compute_next_due clears due_offset.
        item.due_offset = 1.5f;
        compute_next_due(item, c.at);
        EXPECT_EQ(due_text(item), c.expected);
        EXPECT_EQ(item.due_offset, 0.0f);
    }
}

TEST(ComputeNextDue, FixedDailyTimes) {
    const Rule daily{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), 0};
    const Rule every2{REPEAT_DAILY, 2, 0, 0, day(2026, 3, 1), 0};
    const Rule until{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), day(2026, 3, 10)};
    const Rule mon_wed{REPEAT_WEEKLY, 1, MON | WED, 0, day(2024, 3, 4), 0};
    // A one-off item on 10 March at 09:00; once that time has passed there is no later day, so the
    // result is none.
    const Rule once{REPEAT_NONE, 1, 0, 0, day(2026, 3, 10), day(2026, 3, 10)};
    // Entered evening first: the schedule still runs in time order.
    const ItemRecord twice = fixed_item(daily, {tod(20, 0), tod(8, 0)});
    check_due({
        {"before the first time", twice, moment(2026, 3, 10, 7, 0), "2026-03-10 08:00:00"},
        {"at 08:00 exactly, still due", twice, moment(2026, 3, 10, 8, 0), "2026-03-10 08:00:00"},
        {"at 08:00 another day", twice, moment(2026, 7, 4, 8, 0), "2026-07-04 08:00:00"},
        {"after the first", twice, moment(2026, 3, 10, 8, 1), "2026-03-10 20:00:00"},
        {"at 20:00 exactly", twice, moment(2026, 3, 11, 20, 0), "2026-03-11 20:00:00"},
        {"at 20:01, next day", twice, moment(2026, 3, 10, 20, 1), "2026-03-11 08:00:00"},
        {"before the start day", twice, moment(2026, 2, 20, 12, 0), "2026-03-01 08:00:00"},
        {"not an occurrence day", fixed_item(every2, {tod(20, 0), tod(8, 0)}),
         moment(2026, 3, 10, 12, 0), "2026-03-11 08:00:00"},
        {"day over, skips a day", fixed_item(every2, {tod(20, 0), tod(8, 0)}),
         moment(2026, 3, 9, 21, 0), "2026-03-11 08:00:00"},
        {"last day over", fixed_item(until, {tod(8, 0), tod(20, 0)}),
         moment(2026, 3, 10, 21, 0), "none"},
        {"after the last day", fixed_item(until, {tod(8, 0), tod(20, 0)}),
         moment(2026, 3, 11, 7, 0), "none"},
        {"Wednesday over, Monday next", fixed_item(mon_wed, {tod(22, 15), tod(6, 30), tod(14, 0)}),
         moment(2024, 3, 6, 23, 0), "2024-03-11 06:30:00"},
        {"midnight time at midnight", fixed_item(daily, {0.0}), moment(2026, 3, 10, 0, 0),
         "2026-03-10 00:00:00"},
        {"one-off item, later on its day", fixed_item(once, {tod(9, 0)}),
         moment(2026, 3, 10, 10, 0), "none"},
    });
}

// HOURLY_SPAN_TO_MIDNIGHT ends each run at midnight: nothing carries over, and after the last slot
// the next due time is the next occurrence day's first time.
TEST(ComputeNextDue, HourlyUntilMidnight) {
    const Rule daily{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), 0};
    const Rule every2{REPEAT_DAILY, 2, 0, 0, day(2026, 3, 1), 0};
    const Rule until{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), day(2026, 3, 10)};
    const ItemRecord four = hourly_item(daily, tod(8, 0), 4, HOURLY_SPAN_TO_MIDNIGHT);
    check_due({
        {"before the first", four, moment(2026, 3, 10, 7, 0), "2026-03-10 08:00:00"},
        {"at the first", four, moment(2026, 3, 10, 8, 0), "2026-03-10 08:00:00"},
        {"between slots", four, moment(2026, 3, 10, 9, 0), "2026-03-10 12:00:00"},
        {"last slot", four, moment(2026, 3, 10, 20, 0), "2026-03-10 20:00:00"},
        {"21:00, next day's first", four, moment(2026, 3, 10, 21, 0), "2026-03-11 08:00:00"},
        {"no carry after midnight", four, moment(2026, 3, 11, 0, 30), "2026-03-11 08:00:00"},
        {"21:00, next occurrence day",
         hourly_item(every2, tod(8, 0), 4, HOURLY_SPAN_TO_MIDNIGHT), moment(2026, 3, 9, 21, 0),
         "2026-03-11 08:00:00"},
        {"from 04:00: no 24:00 slot", hourly_item(every2, tod(4, 0), 4, HOURLY_SPAN_TO_MIDNIGHT),
         moment(2026, 3, 9, 21, 0), "2026-03-11 04:00:00"},
        {"not an occurrence day", hourly_item(every2, tod(8, 0), 4, HOURLY_SPAN_TO_MIDNIGHT),
         moment(2026, 3, 10, 10, 0), "2026-03-11 08:00:00"},
        {"last day over", hourly_item(until, tod(8, 0), 4, HOURLY_SPAN_TO_MIDNIGHT),
         moment(2026, 3, 10, 21, 0), "none"},
        {"after the last day", hourly_item(until, tod(8, 0), 4, HOURLY_SPAN_TO_MIDNIGHT),
         moment(2026, 3, 11, 0, 30), "none"},
    });
}

// HOURLY_SPAN_AROUND_CLOCK lets a day's run continue past midnight until the next run's first
// time, but only for a run that began on an occurrence day.
TEST(ComputeNextDue, HourlyAroundTheClock) {
    const Rule daily{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), 0};
    const Rule every2{REPEAT_DAILY, 2, 0, 0, day(2026, 3, 1), 0};
    const Rule until{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), day(2026, 3, 10)};
    const double span = HOURLY_SPAN_AROUND_CLOCK;
    const ItemRecord four = hourly_item(daily, tod(8, 0), 4, span);
    const ItemRecord four_until = hourly_item(until, tod(8, 0), 4, span);
    const ItemRecord four_every2 = hourly_item(every2, tod(8, 0), 4, span);
    check_due({
        {"21:00 -> midnight", four, moment(2026, 3, 10, 21, 0), "2026-03-11 00:00:00"},
        {"00:30 -> 04:00", four, moment(2026, 3, 11, 0, 30), "2026-03-11 04:00:00"},
        {"04:30 -> 08:00", four, moment(2026, 3, 11, 4, 30), "2026-03-11 08:00:00"},
        {"start day: no run from yesterday", four, moment(2026, 3, 1, 1, 0),
         "2026-03-01 08:00:00"},
        {"start day 21:00 -> midnight", four, moment(2026, 3, 1, 21, 0), "2026-03-02 00:00:00"},
        {"runs on until the next first time", hourly_item(daily, tod(22, 0), 3, span),
         moment(2026, 3, 10, 8, 0), "2026-03-10 10:00:00"},
        {"last day 21:00 -> midnight", four_until, moment(2026, 3, 10, 21, 0),
         "2026-03-11 00:00:00"},
        {"day after the last: 04:00 still served", four_until, moment(2026, 3, 11, 0, 30),
         "2026-03-11 04:00:00"},
        {"day after the last: run over", four_until, moment(2026, 3, 11, 4, 30), "none"},
        {"two days after the last", four_until, moment(2026, 3, 12, 0, 30), "none"},
        {"off day: yesterday's run", four_every2, moment(2026, 3, 2, 2, 0), "2026-03-02 04:00:00"},
        {"off day: run over", four_every2, moment(2026, 3, 2, 5, 0), "2026-03-03 08:00:00"},
        {"from 00:00: 20:00 slot", hourly_item(daily, 0.0, 4, span), moment(2026, 3, 10, 19, 0),
         "2026-03-10 20:00:00"},
        // 24:00 is the next day's first time, not a slot after midnight: with
        // every other day the next one is two days on.
        {"from 00:00: nothing after midnight", hourly_item(every2, 0.0, 4, span),
         moment(2026, 3, 1, 20, 30), "2026-03-03 00:00:00"},
    });
}

// A series starting at 00:00 has its next first time at 24:00, which must be stored as day 11
// March at time 0.0, not as 10 March at 1.0.
TEST(ComputeNextDue, FromMidnightTheNextFirstTimeIsExactlyMidnight) {
    ItemRecord item = hourly_item({REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), 0}, 0.0, 4,
                                  HOURLY_SPAN_AROUND_CLOCK);
    compute_next_due(item, moment(2026, 3, 10, 20, 30));
    EXPECT_EQ(format_day(item.next_due_day), "2026-03-11");
    // Exact equality: the time must come out as zero with no float residue.
    EXPECT_EQ(item.next_due_time, 0.0);
}

// Items marked as needed, by flag or by frequency, leave every field untouched, including
// due_offset, which any scheduled call clears.
TEST(ComputeNextDue, LeavesAsNeededAndUnschedulableItemsAlone) {
    const Rule daily{REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), 0};
    ItemRecord prn = fixed_item(daily, {tod(8, 0)});
    prn.as_needed = 1;
    ItemRecord any_time = fixed_item(daily, {tod(8, 0)});
    any_time.frequency = FREQ_AS_NEEDED;
    for (ItemRecord item : {prn, any_time}) {
        item.next_due_day = 777;
        item.next_due_time = 0.25;
        item.due_offset = 2.0f;
        const ItemRecord before = item;
        compute_next_due(item, moment(2026, 3, 10, 12, 0));
        EXPECT_EQ(item, before);
    }

    ItemRecord item = fixed_item(daily, {tod(8, 0)});
    const ItemRecord before = item;
    // A NaN moment leaves the item exactly as it was.
    compute_next_due(item, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(item, before);

    // An unknown span: only the day is placed.
    ItemRecord odd_span = hourly_item(daily, tod(8, 0), 4, 6.0);
    odd_span.next_due_time = 0.25;
    odd_span.due_offset = 2.0f;
    compute_next_due(odd_span, moment(2026, 3, 10, 12, 0));
    EXPECT_EQ(format_day(odd_span.next_due_day), "2026-03-10");
    EXPECT_EQ(odd_span.next_due_time, 0.25);
    EXPECT_EQ(odd_span.due_offset, 2.0f);
}

TEST(ComputeNextDue, BrokenRulesEndUnscheduledWithoutHanging) {
    // An interval of 0 gives no occurrence day, so next_due_day becomes NO_DAY.
    ItemRecord zero_every = fixed_item({REPEAT_DAILY, 0, 0, 0, day(2026, 3, 1), 0}, {tod(8, 0)});
    zero_every.next_due_day = 777;
    compute_next_due(zero_every, moment(2026, 3, 10, 12, 0));
    EXPECT_EQ(zero_every.next_due_day, NO_DAY);

    // A weekly rule with an empty weekday set likewise leaves the item unscheduled.
    ItemRecord no_days = hourly_item({REPEAT_WEEKLY, 1, 0, 0, day(2026, 3, 1), 0}, tod(8, 0), 4,
                                     HOURLY_SPAN_AROUND_CLOCK);
    no_days.next_due_day = 777;
    compute_next_due(no_days, moment(2026, 3, 10, 12, 0));
    EXPECT_EQ(no_days.next_due_day, NO_DAY);

    // An interval of 0 hours gives no slots, as hourly_run refuses it, yet the first time still
    // stands for each occurrence day under both spans.
    for (double span : {HOURLY_SPAN_TO_MIDNIGHT, HOURLY_SPAN_AROUND_CLOCK}) {
        SCOPED_TRACE(span);
        ItemRecord zero_hours = hourly_item({REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1), 0},
                                            tod(8, 0), 0.0, span);
        compute_next_due(zero_hours, moment(2026, 3, 10, 12, 0));
        // No slot after the first time: the first time of the next day.
        EXPECT_EQ(due_text(zero_hours), "2026-03-11 08:00:00");
    }
}

}  // namespace
}  // namespace dnv
