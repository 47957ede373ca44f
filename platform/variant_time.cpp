/*
 * Converts between civil dates and times and OLE-style day numbers: a double counting days from
 * 1899-12-30, with the time of day as its fraction. It also parses "YYYY-MM-DD[ HH:MM[:SS]]" text
 * and formats both back. Day numbers come from Unix-day arithmetic shifted by
 * UNIX_EPOCH_VARIANT_DAY. Every conversion checks the calendar range before it touches the values.
 */
#include "platform/variant_time.h"

#include <cmath>
#include <cstdio>

namespace dnv {
namespace {

// Howard Hinnant's days_from_civil, shifted so that day 0 is 1899-12-30.
// Ranges: y in [100, 9999] keeps every intermediate well inside int.
constexpr int UNIX_EPOCH_VARIANT_DAY = 25569;  // 1970-01-01

// Days since 1970-01-01. Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
// 135080, and 584388 + 135080 - 719468 gives 0.
int days_from_civil_unix(int y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, so a leap day falls at
    // the end of its year.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);            // [0, 399]
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
    return era * 146097 + static_cast<int>(doe) - 719468;
}

// The inverse of days_from_civil_unix, using the same March-based year and 400-year eras.
void civil_from_days_unix(int z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);                // [0, 146096]
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
    const unsigned mp = (5 * doy + 2) / 153;                                     // [0, 11]
    d = doy - (153 * mp + 2) / 5 + 1;                                            // [1, 31]
    m = mp < 10 ? mp + 3 : mp - 9;                                               // [1, 12]
    y = static_cast<int>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

// 2024 and 2000 are leap years; 1900 is not.
bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 0 for a month outside 1 to 12, which makes the day check in system_time_to_variant fail.
int days_in_month(int year, int month) {
    static constexpr int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : LENGTHS[month - 1];
}

int day_from_civil(int year, int month, int day) {
    return days_from_civil_unix(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
           UNIX_EPOCH_VARIANT_DAY;
}

CivilDate civil_from_day(int day) {
    int y;
    unsigned m, d;
    civil_from_days_unix(day - UNIX_EPOCH_VARIANT_DAY, y, m, d);
    // Day 0 (1899-12-30) was a Saturday.
    int wd = (day % 7 + 7 + 6) % 7;
    return {y, static_cast<int>(m), static_cast<int>(d), wd};
}

// Refuses anything outside the calendar years or with an invalid field; a second of 60 is refused
// too.
int system_time_to_variant(const SystemTime& st, VariantTime& out) {
    if (st.year < FIRST_CALENDAR_YEAR || st.year > LAST_CALENDAR_YEAR || st.month < 1 || st.month > 12 || st.day < 1 ||
        st.day > days_in_month(st.year, st.month) || st.hour < 0 || st.hour > 23 || st.minute < 0 ||
        st.minute > 59 || st.second < 0 || st.second > 59)
        return 0;
    const int day = day_from_civil(st.year, st.month, st.day);
    // 18:00:00 gives 64800 / 86400 = 0.75.
    const double fraction = (st.hour * 3600.0 + st.minute * 60.0 + st.second) / 86400.0;
    // OLE dates before day 0 keep the time of day as a positive fraction
    // beside a negative whole part.
    out = day >= 0 ? day + fraction : day - fraction;
    return 1;
}

int variant_to_system_time(VariantTime v, SystemTime& st) {
    // Checked before any conversion to an integer: a value from a file may
    // be anything, and converting one that does not fit is undefined.
    if (!moment_in_calendar(v)) return 0;
    // Split into a whole day and the seconds of the day, with OLE's sign rule.
    double whole = std::trunc(v);
    double fraction = std::fabs(v - whole);
    // Rounding to the nearest whole second; milliseconds are not kept.
    long long seconds = std::llround(fraction * 86400.0);
    long long day = static_cast<long long>(whole);
    // A value such as 0.9999999 rounds to 86400 seconds and becomes 00:00:00 of day 1. From day -1
    // it moves to day 0.
    if (seconds >= 86400) {
        // Rounding reached the next midnight: the next calendar day.
        seconds -= 86400;
        day += 1;
    }
    // Checked again after the split, since rounding can carry the last calendar day past its end.
    if (day < FIRST_CALENDAR_DAY || day > LAST_CALENDAR_DAY) return 0;
    const CivilDate c = civil_from_day(static_cast<int>(day));
    st.year = c.year;
    st.month = c.month;
    st.day = c.day;
    st.day_of_week = c.day_of_week;
    st.hour = static_cast<int>(seconds / 3600);
    st.minute = static_cast<int>(seconds / 60 % 60);
    st.second = static_cast<int>(seconds % 60);
    st.milliseconds = 0;
    return 1;
}

// "2024-03-05T14:30" sets the date, then 14:30 with 0 seconds. Text after the date must begin with
// a space or 'T'; text after the minutes must be exactly ":SS".
int parse_moment(const std::string& text, VariantTime& out) {
    SystemTime st;
    int consumed = 0;
    // Midnight unless a time is given, so a date alone is the start of that day.
    st.hour = st.minute = st.second = 0;
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &st.year, &st.month, &st.day, &consumed);
    if (n != 3) return 0;
    std::string rest = text.substr(static_cast<size_t>(consumed));
    if (!rest.empty()) {
        int used = 0;
        if (rest[0] != ' ' && rest[0] != 'T') return 0;
        n = std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &st.hour, &st.minute, &used);
        if (n != 2) return 0;
        std::string secs = rest.substr(1 + static_cast<size_t>(used));
        if (!secs.empty()) {
            int used2 = 0;
            // used2 must cover all of the remaining text, so nothing may follow the seconds.
            if (std::sscanf(secs.c_str(), ":%2d%n", &st.second, &used2) != 1 ||
                static_cast<size_t>(used2) != secs.size())
                return 0;
        }
    }
    // The range and validity of every field are checked here, so "2024-02-30" is refused.
    return system_time_to_variant(st, out);
}

// Returns "invalid" for any value outside the calendar range, instead of a date.
std::string format_moment(VariantTime v) {
    SystemTime st;
    if (!variant_to_system_time(v, st)) return "invalid";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", st.year, st.month, st.day,
                  st.hour, st.minute, st.second);
    return buf;
}

// The day number is read as its own midnight, so only the date part is printed.
std::string format_day(int day) {
    SystemTime st;
    if (!variant_to_system_time(day, st)) return "invalid";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", st.year, st.month, st.day);
    return buf;
}

}  // namespace dnv
