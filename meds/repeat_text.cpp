/*
 * Builds the English words for repeat rules from a start day's civil date. ordinal_text gives
 * numbers their suffixes and the "every" forms. weekday_list_text and month_weekday_text name the
 * weekdays of weekly and monthly-by-weekday rules. describe_repeat joins these into one sentence
 * per kind and hands back the weekday bits and week of the month that the sentence used. The label
 * helpers map a kind to short fixed texts.
 */
#include "meds/repeat_text.h"

#include <bit>

#include "platform/time_format.h"
#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {
namespace {

constexpr const char* WEEKDAYS[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* WEEKDAYS_SHORT[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

// Bits 0..6, Sunday to Saturday; any higher bits in a stored set are dropped by weekday_list_text.
constexpr unsigned ALL_WEEKDAYS = 0x7F;

bool selected(unsigned days, int weekday) { return (days >> weekday) & 1u; }

}  // namespace

const char* weekday_name(int weekday) { return weekday >= 0 && weekday < 7 ? WEEKDAYS[weekday] : ""; }
const char* weekday_short_name(int weekday) { return weekday >= 0 && weekday < 7 ? WEEKDAYS_SHORT[weekday] : ""; }
// Months are counted from 1, so January (1) reads MONTHS[0].
const char* month_name(int month) { return month >= 1 && month <= 12 ? MONTHS[month - 1] : ""; }

std::string ordinal_text(int n, bool every_form) {
    // With the every form, "Every " + "" + "day" reads "Every day", and 2 gives "Every other day".
    if (every_form && n == 1) return "";
    if (every_form && n == 2) return "other ";
    const int last = n % 10;
    const int last_two = n % 100;
    const char* suffix = "th";
    // The teens are tested on the last two digits: 112 has last_two 12 and keeps "th", while 122
    // has last_two 22 and last 2, so it reads "122nd".
    if (last_two < 11 || last_two > 13) {
        if (last == 1) suffix = "st";
        if (last == 2) suffix = "nd";
        if (last == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix + " ";
}

WeekdayList weekday_list_text(unsigned days, int start_weekday) {
    WeekdayList out;
    out.days = days & ALL_WEEKDAYS;
    // An empty set falls back to the start weekday: days 0 with start_weekday 3 gives bit 3,
    // "Wednesday". If start_weekday is out of range as well, days stays 0 and the text is "".
    if (out.days == 0 && start_weekday >= 0 && start_weekday < 7) out.days = 1u << start_weekday;
    int left = std::popcount(out.days);
    if (left == 1) {
        out.text = weekday_name(std::countr_zero(out.days));
        return out;
    }
    // left counts the named days still to write, the current one included: 3 or more adds ", ", 2
    // adds " and ", 1 adds nothing. For Mon, Wed and Fri (0x2A) this gives "Mon, " + "Wed and " +
    // "Fri".
    for (int d = 0; d < 7; ++d) {
        if (!selected(out.days, d)) continue;
        out.text += WEEKDAYS_SHORT[d];
        if (left == 2) out.text += " and ";
        if (left >= 3) out.text += ", ";
        --left;
    }
    return out;
}

MonthWeekday month_weekday_text(int start_day) {
    const CivilDate date = civil_from_day(start_day);
    MonthWeekday out;
    out.days = 1u << date.day_of_week;
    // The first such weekday of the month falls on day 1..7; each seven
    // days on is one week more.
    out.week = (date.day - 1) / 7 + 1;
    // Days 29..31 give week 5, which reads "last ": a Friday on the 30th gives 29/7+1 = 5, "last
    // Friday". A Tuesday on the 15th gives 14/7+1 = 3, "3rd Tuesday".
    out.text = (out.week == 5 ? std::string("last ") : ordinal_text(out.week, false)) + WEEKDAYS[date.day_of_week];
    return out;
}

RepeatDescription describe_repeat(int kind, int every, unsigned days, int week, int start_day) {
    // days and week pass through as given; only the weekly and monthly-by-weekday kinds replace
    // them.
    RepeatDescription out{"", days, week};
    const CivilDate start = civil_from_day(start_day);
    const std::string each = ordinal_text(every, true);
    switch (kind) {
    case REPEAT_NONE: out.text = "No Repeat"; break;
    case REPEAT_DAILY: out.text = "Every " + each + "day"; break;
    case REPEAT_WEEKLY: {
        const WeekdayList list = weekday_list_text(days, start.day_of_week);
        out.days = list.days;
        out.text = "Every " + each + "week on " + list.text;
        break;
    }
    // The date comes from the start day alone; the week argument plays no part here.
    case REPEAT_MONTHLY_DATE: out.text = "The " + ordinal_text(start.day, false) + "of every " + each + "month"; break;
    case REPEAT_MONTHLY_WEEKDAY: {
        const MonthWeekday mw = month_weekday_text(start_day);
        out.days = mw.days;
        out.week = mw.week;
        out.text = "The " + mw.text + " of every " + each + "month";
        break;
    }
    case REPEAT_YEARLY:
        // With every 2 and a start on 3 July, this reads "July 3rd every other year".
        out.text = std::string(MONTHS[start.month - 1]) + " " + ordinal_text(start.day, false) + "every " + each + "year";
        break;
    // An unknown kind leaves the text empty and days and week as given.
    default: break;
    }
    return out;
}

std::string repeat_label(int repeat_type) {
    switch (repeat_type) {
    case REPEAT_DAILY: return "Daily";
    case REPEAT_WEEKLY: return "Weekly";
    case REPEAT_MONTHLY_DATE:
    case REPEAT_MONTHLY_WEEKDAY: return "Monthly";
    case REPEAT_YEARLY: return "Yearly";
    default: return "None";
    }
}

std::string repeat_unit_text(int kind) {
    switch (kind) {
    case REPEAT_DAILY: return "Day(s)";
    case REPEAT_WEEKLY: return "Week(s)";
    case REPEAT_MONTHLY_DATE:
    case REPEAT_MONTHLY_WEEKDAY: return "Month(s)";
    case REPEAT_YEARLY: return "Year(s)";
    default: return "";
    }
}

std::string repeat_end_text(int end_day) {
    // 0 means no end date; any other day number is cast to VariantTime only to be formatted.
    if (end_day == 0) return "No End Date";
    return format_picture(static_cast<VariantTime>(end_day), "ddd M/d/yy");
}

}  // namespace dnv
