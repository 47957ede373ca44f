// Moments as OLE Automation dates, and their calendar conversions.
//
// A VariantTime is a double counting local-time days since 30 December 1899
// (day 0). The whole part is the day number, the fraction the time of day.
// Conversions follow OLE's rules: milliseconds are ignored on the way in and
// a moment is rounded to the nearest second on the way out. Negative values
// (before 1899-12-30) use OLE's sign convention: the whole part counts days
// back, the fraction still counts forward from midnight (-1.25 is
// 1899-12-29 06:00). Dates from year 100 to 9999 are accepted.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace dnv {

using VariantTime = double;

// One hour as a fraction of a day, in all hourly arithmetic (the hourly dose
// series, the timed alarm mute): the decimal 0.0416667, slightly more than
// 1/24, so that a series adding up to a whole day lands just past midnight.
constexpr double HOUR_FRACTION = 0.0416667;

// One minute as a fraction of a day: a dose settled or taken early seeks the
// next one from a minute past it.
constexpr double ONE_MINUTE = 0.000694454;

// A broken-down local calendar time, the shape of the platform's calendar
// record. day_of_week is 0 = Sunday .. 6 = Saturday and is filled on output
// (ignored on input).
struct SystemTime {
    int year = 1899;
    int month = 12;       // 1..12
    int day_of_week = 0;  // 0 = Sunday
    int day = 30;         // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// A missing day number, a missing time (of day or moment), and the last day
// an open-ended item may occur on (31 December 2084).
constexpr int NO_DAY = -1;
constexpr double NO_TIME = -1.0;
constexpr int FAR_FUTURE_DAY = 67572;

// The calendar the conversions cover: years 100 to 9999, day numbers
// FIRST_CALENDAR_DAY (0100-01-01) to LAST_CALENDAR_DAY (9999-12-31).
constexpr int FIRST_CALENDAR_YEAR = 100;
constexpr int LAST_CALENDAR_YEAR = 9999;
constexpr int FIRST_CALENDAR_DAY = -657434;
constexpr int LAST_CALENDAR_DAY = 2958465;

inline bool day_in_calendar(int day) { return day >= FIRST_CALENDAR_DAY && day <= LAST_CALENDAR_DAY; }
// A moment whose whole day can be taken and converted (finite, in range).
inline bool moment_in_calendar(double x) {
    return std::isfinite(x) && x > FIRST_CALENDAR_DAY - 1.0 && x < LAST_CALENDAR_DAY + 1.0;
}

// Calendar date of a day number, without the time of day.
struct CivilDate {
    int year;
    int month;        // 1..12
    int day;          // 1..31
    int day_of_week;  // 0 = Sunday
};

// Returns 1 and sets out for a valid calendar time, 0 otherwise.
int system_time_to_variant(const SystemTime& st, VariantTime& out);
// Returns 1 and fills st, or 0 when v is outside the supported range or NaN.
int variant_to_system_time(VariantTime v, SystemTime& st);

// Day number <-> calendar date. Day 0 is 1899-12-30 (a Saturday).
CivilDate civil_from_day(int day);
int day_from_civil(int year, int month, int day);
bool is_leap_year(int year);
int days_in_month(int year, int month);

// The whole part of a number toward zero as an int, for numbers that may
// come from a file: a value past +-WHOLE_LIMIT (far outside the calendar,
// with room left for day arithmetic) stops there, and NaN gives `if_nan`.
// A plain conversion of such a value is undefined.
constexpr int WHOLE_LIMIT = 1 << 30;
inline int whole_int(double v, int if_nan = 0) {
    if (std::isnan(v)) return if_nan;
    if (v >= WHOLE_LIMIT) return WHOLE_LIMIT;
    if (v <= -WHOLE_LIMIT) return -WHOLE_LIMIT;
    return static_cast<int>(v);
}

// Whole day of a moment: truncation toward zero, as the day fields store it.
// A moment past every calendar day gives a day past the calendar too, which
// no calendar conversion accepts; NaN gives NO_DAY.
inline int whole_day(double v) { return whole_int(v, NO_DAY); }

// "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DD" -> moment; 1 on success.
int parse_moment(const std::string& text, VariantTime& out);
// "YYYY-MM-DD HH:MM:SS" of a moment (rounded to the second).
std::string format_moment(VariantTime v);
// "YYYY-MM-DD" of a day number.
std::string format_day(int day);

}  // namespace dnv
