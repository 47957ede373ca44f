// The repeat rule in words: ordinals, weekday lists, the weekday of a
// monthly rule, the sentence for every kind, and the short labels.
#include "meds/repeat_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {
namespace {

// The weekday bits used by these tests: bit 0 is Sunday and bit 6 is Saturday, so each value
// doubles the one before. ALL sets the seven bits, 1+2+4+8+16+32+64 = 127.
constexpr unsigned SUN = 1, MON = 2, TUE = 4, WED = 8, THU = 16, FRI = 32, SAT = 64;
constexpr unsigned ALL = 127;

// This is a shorthand for the day numbers that the start and end dates are given in. The message
// printed on a failed check shows the same day again through format_day.
int day(int y, int m, int d) { return day_from_civil(y, m, d); }

// The every form is the word that goes after "Every". An interval of 1 gives nothing ("Every
// day"), 2 gives "other ", and anything larger gives the plain ordinal. Each form keeps its
// trailing space so the unit can follow it directly.
TEST(OrdinalText, SuffixesAndTheEveryForm) {
    struct Case {
        int n;
        const char* plain;
        const char* every;
    };
    // Cases 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22 and 23 go back
    // to "st", "nd" and "rd". So the suffix depends on the last two digits, not only the last one.
    const Case cases[] = {
        {1, "1st ", ""},          {2, "2nd ", "other "},    {3, "3rd ", "3rd "},      {4, "4th ", "4th "},
        {10, "10th ", "10th "},   {11, "11th ", "11th "},   {12, "12th ", "12th "},   {13, "13th ", "13th "},
        {14, "14th ", "14th "},   {21, "21st ", "21st "},   {22, "22nd ", "22nd "},   {23, "23rd ", "23rd "},
        {31, "31st ", "31st "},   {42, "42nd ", "42nd "},   {99, "99th ", "99th "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ordinal_text(c.n, false), c.plain) << c.n;
        EXPECT_EQ(ordinal_text(c.n, true), c.every) << c.n;
    }
}

// start_weekday counts from 0 for Sunday to 6 for Saturday, as the cases with no days set show.
// The result gives both the text and the set of days it names, which a caller uses as the
// selection.
TEST(WeekdayListText, OneDayInFullSeveralShortJoinedWithAnd) {
    struct Case {
        unsigned days;
        int start_weekday;
        const char* text;
        unsigned named;
    };
    // One day is written in full. Two or more use the short names in order from Sunday, with
    // commas between them and "and" before the last. The bit 128 case shows that bits above
    // Saturday are dropped before the days are counted.
    const Case cases[] = {
        {MON, 5, "Monday", MON},
        {WED, 0, "Wednesday", WED},
        {SUN, 3, "Sunday", SUN},
        {SAT, 3, "Saturday", SAT},
        {MON | THU, 0, "Mon and Thu", MON | THU},
        {SUN | SAT, 0, "Sun and Sat", SUN | SAT},
        {MON | WED | FRI, 0, "Mon, Wed and Fri", MON | WED | FRI},
        {SUN | TUE | THU | SAT, 0, "Sun, Tue, Thu and Sat", SUN | TUE | THU | SAT},
        {ALL, 0, "Sun, Mon, Tue, Wed, Thu, Fri and Sat", ALL},
        // None selected: the start weekday is taken, and reported.
        {0, 5, "Friday", FRI},
        {0, 0, "Sunday", SUN},
        {0, 6, "Saturday", SAT},
        // Bits beyond Saturday are no weekdays.
        {128 | TUE, 0, "Tuesday", TUE},
    };
    for (const Case& c : cases) {
        const WeekdayList got = weekday_list_text(c.days, c.start_weekday);
        EXPECT_EQ(got.text, c.text) << c.days;
        EXPECT_EQ(got.days, c.named) << c.days;
    }
}

// The week is (day of month − 1) / 7 + 1. Day 7 gives 6/7 + 1 = 1 and day 8 gives 2. Day 28 gives
// 27/7 + 1 = 4, which stays "4th" even when no later weekday of that name falls in the month. Day
// 29 and later give week 5, which reads "last".
TEST(MonthWeekdayText, WeekOfTheMonthFromTheStartDate) {
    struct Case {
        int start;
        const char* text;
        int week;
        unsigned days;
    };
    const Case cases[] = {
        {day(2005, 4, 29), "last Friday", 5, FRI},   // the fifth Friday of April 2005
        {day(2005, 4, 12), "2nd Tuesday", 2, TUE},
        {day(2005, 4, 1), "1st Friday", 1, FRI},
        {day(2005, 4, 7), "1st Thursday", 1, THU},   // day 7: still the first week
        {day(2005, 4, 8), "2nd Friday", 2, FRI},
        {day(2005, 4, 21), "3rd Thursday", 3, THU},
        {day(2005, 4, 28), "4th Thursday", 4, THU},  // the last Thursday of April, read as the fourth
        {day(2005, 2, 28), "4th Monday", 4, MON},    // likewise in a 28-day February
        {day(2005, 5, 31), "last Tuesday", 5, TUE},
    };
    for (const Case& c : cases) {
        const MonthWeekday got = month_weekday_text(c.start);
        EXPECT_EQ(got.text, c.text) << format_day(c.start);
        EXPECT_EQ(got.week, c.week) << format_day(c.start);
        EXPECT_EQ(got.days, c.days) << format_day(c.start);
    }
}

// The days and week that come back are what the editor keeps after describing the rule. Most kinds
// pass them through unchanged; weekly and monthly-by-weekday rewrite them.
TEST(DescribeRepeat, TheSentenceOfEveryKind) {
    struct Case {
        int kind;
        int every;
        unsigned days;
        int week;
        int start;
        const char* text;
        unsigned days_after;
        int week_after;
    };
    // All the sentences that depend on a weekday and that are not given a selection fall back to
    // the weekday of this start day.
    const int wed_0406 = day(2005, 4, 6);  // a Wednesday
    const int fri_0429 = day(2005, 4, 29);
    const int tue_0412 = day(2005, 4, 12);
    const int mar_15 = day(2005, 3, 15);
    // Cases with an interval of 1 use the "Every day" form, so the ordinal is dropped. The yearly
    // sentence puts the month name before the ordinal day. A monthly-by-weekday rule ignores both
    // the days and the week passed in, and takes them from the start date.
    const Case cases[] = {
        {REPEAT_NONE, 1, MON, 2, wed_0406, "No Repeat", MON, 2},
        {REPEAT_NONE, 7, 0, 0, wed_0406, "No Repeat", 0, 0},

        {REPEAT_DAILY, 1, 0, 0, wed_0406, "Every day", 0, 0},
        {REPEAT_DAILY, 2, 0, 0, wed_0406, "Every other day", 0, 0},
        {REPEAT_DAILY, 3, 0, 0, wed_0406, "Every 3rd day", 0, 0},
        {REPEAT_DAILY, 11, 0, 0, wed_0406, "Every 11th day", 0, 0},
        {REPEAT_DAILY, 12, 0, 0, wed_0406, "Every 12th day", 0, 0},
        {REPEAT_DAILY, 13, 0, 0, wed_0406, "Every 13th day", 0, 0},
        {REPEAT_DAILY, 21, 0, 0, wed_0406, "Every 21st day", 0, 0},
        {REPEAT_DAILY, 22, 0, 0, wed_0406, "Every 22nd day", 0, 0},
        {REPEAT_DAILY, 99, 0, 0, wed_0406, "Every 99th day", 0, 0},

        {REPEAT_WEEKLY, 1, MON, 0, wed_0406, "Every week on Monday", MON, 0},
        {REPEAT_WEEKLY, 1, WED, 0, wed_0406, "Every week on Wednesday", WED, 0},
        {REPEAT_WEEKLY, 2, MON | THU, 0, wed_0406, "Every other week on Mon and Thu", MON | THU, 0},
        {REPEAT_WEEKLY, 3, MON | WED | FRI, 0, wed_0406, "Every 3rd week on Mon, Wed and Fri", MON | WED | FRI, 0},
        {REPEAT_WEEKLY, 1, ALL, 0, wed_0406, "Every week on Sun, Mon, Tue, Wed, Thu, Fri and Sat", ALL, 0},
        // No day left: the start weekday is selected again.
        {REPEAT_WEEKLY, 1, 0, 0, fri_0429, "Every week on Friday", FRI, 0},
        {REPEAT_WEEKLY, 12, 0, 3, wed_0406, "Every 12th week on Wednesday", WED, 3},

        {REPEAT_MONTHLY_DATE, 1, 0, 0, day(2005, 1, 15), "The 15th of every month", 0, 0},
        {REPEAT_MONTHLY_DATE, 2, 0, 0, day(2005, 1, 1), "The 1st of every other month", 0, 0},
        {REPEAT_MONTHLY_DATE, 3, 0, 0, day(2005, 1, 22), "The 22nd of every 3rd month", 0, 0},
        {REPEAT_MONTHLY_DATE, 1, 0, 0, day(2005, 1, 31), "The 31st of every month", 0, 0},
        {REPEAT_MONTHLY_DATE, 13, 0, 0, day(2005, 1, 3), "The 3rd of every 13th month", 0, 0},

        // Weekday and week follow the start date, whatever was selected.
        {REPEAT_MONTHLY_WEEKDAY, 1, MON | THU, 1, fri_0429, "The last Friday of every month", FRI, 5},
        {REPEAT_MONTHLY_WEEKDAY, 3, 0, 0, fri_0429, "The last Friday of every 3rd month", FRI, 5},
        {REPEAT_MONTHLY_WEEKDAY, 1, 0, 0, tue_0412, "The 2nd Tuesday of every month", TUE, 2},
        {REPEAT_MONTHLY_WEEKDAY, 2, 0, 0, day(2005, 4, 28), "The 4th Thursday of every other month", THU, 4},

        {REPEAT_YEARLY, 1, 0, 0, mar_15, "March 15th every year", 0, 0},
        {REPEAT_YEARLY, 2, 0, 0, mar_15, "March 15th every other year", 0, 0},
        {REPEAT_YEARLY, 3, 0, 0, day(2005, 1, 1), "January 1st every 3rd year", 0, 0},
        {REPEAT_YEARLY, 1, 0, 0, day(2008, 2, 29), "February 29th every year", 0, 0},
        {REPEAT_YEARLY, 1, 0, 0, day(2005, 12, 22), "December 22nd every year", 0, 0},

        // A kind the editor does not know has no sentence.
        {6, 1, MON, 2, wed_0406, "", MON, 2},
    };
    // A wrong days or week value is reported next to its sentence, so a failing case can be found
    // in the table.
    for (const Case& c : cases) {
        const RepeatDescription got = describe_repeat(c.kind, c.every, c.days, c.week, c.start);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.days, c.days_after) << c.text;
        EXPECT_EQ(got.week, c.week_after) << c.text;
    }
}

// Both monthly kinds share one label and one unit. Any kind outside the known ones, whether too
// large or negative, gets the label of REPEAT_NONE and an empty unit.
TEST(RepeatLabels, DoseTimeLabelAndUnitByKind) {
    struct Case {
        int kind;
        const char* label;
        const char* unit;
    };
    const Case cases[] = {
        {REPEAT_NONE, "None", ""},
        {REPEAT_DAILY, "Daily", "Day(s)"},
        {REPEAT_WEEKLY, "Weekly", "Week(s)"},
        {REPEAT_MONTHLY_DATE, "Monthly", "Month(s)"},
        {REPEAT_MONTHLY_WEEKDAY, "Monthly", "Month(s)"},
        {REPEAT_YEARLY, "Yearly", "Year(s)"},
        {6, "None", ""},
        {-1, "None", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repeat_label(c.kind), c.label) << c.kind;
        EXPECT_EQ(repeat_unit_text(c.kind), c.unit) << c.kind;
    }
}

// Day 0 stands for no end. Any other day, including FAR_FUTURE_DAY, is written as a short weekday
// followed by the date in month/day/two-digit-year form, without leading zeros.
TEST(RepeatEndText, NoEndDateOrTheDayWithItsWeekday) {
    EXPECT_EQ(repeat_end_text(0), "No End Date");
    EXPECT_EQ(repeat_end_text(day(2005, 3, 8)), "Tue 3/8/05");
    EXPECT_EQ(repeat_end_text(day(2026, 12, 25)), "Fri 12/25/26");
    EXPECT_EQ(repeat_end_text(FAR_FUTURE_DAY), "Sun 12/31/84");
}

// Weekday indexes run from 0 to 6 and months from 1 to 12. An index outside its range gives an
// empty string, so a caller never reads past the name tables.
TEST(Names, WeekdaysAndMonthsInRangeOnly) {
    EXPECT_STREQ(weekday_name(0), "Sunday");
    EXPECT_STREQ(weekday_short_name(6), "Sat");
    EXPECT_STREQ(month_name(1), "January");
    EXPECT_STREQ(month_name(12), "December");
    EXPECT_STREQ(weekday_name(7), "");
    EXPECT_STREQ(weekday_short_name(-1), "");
    EXPECT_STREQ(month_name(0), "");
    EXPECT_STREQ(month_name(13), "");
}

}  // namespace
}  // namespace dnv
