// The repeat rule in words: the sentence the repeat editor shows under its
// controls ("Every other week on Mon and Thu", "The last Friday of every
// month"), its parts, and the short texts that name a rule elsewhere (the
// dose-time screen's repeat label, the editor's unit and end labels).
//
// Weekday sets are bits as repeat_weekdays holds them: bit 0 Sunday ..
// bit 6 Saturday. Weekdays are numbered 0 Sunday .. 6 Saturday, months
// 1..12. Kinds are the repeat types of schedule/item.h.
#pragma once

#include <string>

namespace dnv {

// Full and short weekday names ("Sunday", "Sun"), and month names
// ("January"); "" outside their ranges.
const char* weekday_name(int weekday);
const char* weekday_short_name(int weekday);
const char* month_name(int month);

// "%d%s " : n with its suffix ("st" when n ends in 1, "nd" in 2, "rd" in
// 3, "th" otherwise and for 11, 12 and 13) and one blank: "1st ", "12th ",
// "22nd ". The every form reads "" for 1 and "other " for 2.
std::string ordinal_text(int n, bool every_form);

// The weekdays of a weekly rule, named.
struct WeekdayList {
    std::string text;
    // The days named: those given, or, when none was, the start weekday
    // alone (the editor then shows that day selected).
    unsigned days = 0;
};

// One day: its full name ("Wednesday"). Several: short names, Sunday
// first, the last two joined by " and ", the others by ", ":
// "Mon, Wed and Fri".
WeekdayList weekday_list_text(unsigned days, int start_weekday);

// The weekday of a monthly-by-weekday rule, taken from its start date.
struct MonthWeekday {
    std::string text;   // "2nd Tuesday", "last Friday"
    int week = 1;       // week of the month of the start date: 1..4, 5 for the fifth
    unsigned days = 0;  // the start weekday alone
};

// A fifth weekday reads "last"; a fourth reads "4th" even when it is the
// last of its month.
MonthWeekday month_weekday_text(int start_day);

// The sentence of a rule, and the weekdays and week of the month as the
// sentence left them.
struct RepeatDescription {
    std::string text;
    unsigned days = 0;  // weekly: as weekday_list_text; monthly by weekday: the start weekday; else as given
    int week = 0;       // monthly by weekday: from the start date; else as given
};

// The sentence for a rule of `kind` every `every` (1..99) units, with its
// weekdays and week of the month, starting on start_day:
//   REPEAT_NONE             "No Repeat"
//   REPEAT_DAILY            "Every day", "Every other day", "Every 3rd day"
//   REPEAT_WEEKLY           "Every week on Monday", "Every 3rd week on Mon, Wed and Fri"
//   REPEAT_MONTHLY_DATE     "The 15th of every month"
//   REPEAT_MONTHLY_WEEKDAY  "The last Friday of every 3rd month"
//   REPEAT_YEARLY           "March 15th every year"
// Any other kind has no sentence ("").
RepeatDescription describe_repeat(int kind, int every, unsigned days, int week, int start_day);

// The dose-time screen's repeat label: "None", "Daily", "Weekly",
// "Monthly" (both monthly kinds) or "Yearly"; "None" for a kind that is
// none of these.
std::string repeat_label(int repeat_type);

// The editor's unit label beside the N field: "Day(s)", "Week(s)",
// "Month(s)", "Year(s)"; "" for no repeat.
std::string repeat_unit_text(int kind);

// The editor's end label: "No End Date" for 0, else the day as
// "ddd M/d/yy" ("Tue 3/8/05").
std::string repeat_end_text(int end_day);

}  // namespace dnv
