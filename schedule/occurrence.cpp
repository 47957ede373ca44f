#include "schedule/occurrence.h"

#include <algorithm>
#include <cmath>

namespace dnv {

namespace {

// Month lengths of the monthly rules: February counts 28 days in every year.
constexpr int MONTH_LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr double SECONDS_PER_DAY = 86400.0;

// Leap years for the repeat rules; year 0 never is one.
bool leap_year(int year) { return year != 0 && is_leap_year(year); }

int weekday_of(int day) { return civil_from_day(day).day_of_week; }

// Mathematical modulo (never negative) for a positive n.
int floor_mod(int value, int n) {
    const int m = value % n;
    return m < 0 ? m + n : m;
}

// Day number of an answer of next_occurrence_day: NO_DAY for NO_TIME.
int day_of(double occurrence) { return occurrence == NO_TIME ? NO_DAY : whole_day(occurrence); }

// A time of day (or a fraction past it) in whole seconds: times are compared
// at the resolution the clock and the pickers give them. Values far outside a
// day are held at a million days so that the rounding stays in range.
long long whole_seconds(double fraction) {
    return std::llround(std::clamp(fraction, -1.0e6, 1.0e6) * SECONDS_PER_DAY);
}

// The n daily times of a fixed-times item in ascending order (insertion sort:
// at most six entries, and it stays well-defined should an entry be NaN).
std::array<double, 6> sorted_times(const ItemRecord& item, int n) {
    std::array<double, 6> t = item.dose_times;
    for (int i = 1; i < n; ++i) {
        const double v = t[static_cast<size_t>(i)];
        int j = i;
        for (; j > 0 && t[static_cast<size_t>(j - 1)] > v; --j)
            t[static_cast<size_t>(j)] = t[static_cast<size_t>(j - 1)];
        t[static_cast<size_t>(j)] = v;
    }
    return t;
}

// Candidate of a weekly rule every n weeks on the weekday set w.
int weekly_candidate(int s, int a, int mode, int n, unsigned w) {
    const int wd = weekday_of(a);
    if (mode == ON_OR_AFTER) {
        const int m = weeks_between(s, a) % n;
        if (m == 0) {
            const int o = weekday_offset(a, w);
            if (o < 7) return a + o;
            // None left this week: the Sunday n weeks after this week began.
            const int u = a + 7 * n - wd;
            return u + weekday_offset(u, w);
        }
        // The Sunday that begins the next week of the rule.
        const int u = a + 7 * (n - m) - wd;
        return u + weekday_offset(u, w);
    }
    if (wd != 6) {
        const int o = weekday_offset(a + 1, w);
        if (o < 7) return a + 1 + o;  // a later selected weekday of the same week
    }
    const int u = a - wd + 7 * n;
    return u + weekday_offset(u, w);
}

// The day a monthly-by-date item falls on `months` months after its start
// month: the start's day of month, or the last day of a month that is
// shorter by the month-length table (February counts 28 days). The start
// month itself holds the start day. NO_DAY past the calendar's end.
int monthly_date_day(const CivilDate& start, int start_day, long long months) {
    if (months == 0) return start_day;
    const long long index = static_cast<long long>(start.year) * 12 + (start.month - 1) + months;
    const long long year = index / 12;
    const int month0 = static_cast<int>(index % 12);
    if (year > LAST_CALENDAR_YEAR) return NO_DAY;
    return day_from_civil(static_cast<int>(year), month0 + 1, std::min(start.day, MONTH_LENGTHS[month0]));
}

// Candidate of a monthly rule on start_day's day of month, every n months
// counted from the start month. AFTER a is the first such day on or after
// a + 1, so every due day the chain gives is a day the item occurs on.
double monthly_date_candidate(int s, int a, int mode, int n) {
    if (mode == AFTER) ++a;
    if (a < s) a = s;
    const CivilDate start = civil_from_day(s);
    // The first month of the rule on or after a's month; if its day has
    // already passed within a's month, the rule's next month.
    const long long k = months_between(s, a);
    long long months = k + (k % n == 0 ? 0 : n - k % n);
    for (;;) {
        const int day = monthly_date_day(start, s, months);
        if (day == NO_DAY) return NO_TIME;
        if (day >= a) return day;
        months += n;
    }
}

// Candidate of a monthly rule on the k-th selected weekday, every n months.
double monthly_weekday_candidate(int s, int a, int mode, int n, unsigned w, int k) {
    int shift = n;
    if (mode == ON_OR_AFTER) {
        const int m = floor_mod(months_between(s, a), n);
        if (m == 0) {
            const int c = nth_weekday(a, w, k);
            if (c >= a) return c;
        } else {
            shift = n - m;
        }
    }
    const double x = add_months(a, shift);
    return x == NO_TIME ? NO_TIME : nth_weekday(whole_day(x), w, k);
}

// Candidate of a yearly rule on start_day's month and day, every n years.
double yearly_candidate(int s, int a, int mode, int n) {
    const CivilDate start = civil_from_day(s);
    const CivilDate t = civil_from_day(a);
    int year;
    if (mode == AFTER) {
        year = t.year + n;
    } else {
        const int m = floor_mod(t.year - start.year, n);
        if (m != 0)
            year = t.year + n - m;
        else if (t.month > start.month || (t.month == start.month && t.day > start.day))
            year = t.year + n;
        else
            year = t.year;
    }
    int day = start.day;
    if (start.month == 2 && day == 29 && !leap_year(year)) day = 28;
    return day_from_civil(year, start.month, day);
}

}  // namespace

int weekday_offset(int day, unsigned weekdays) {
    const int wd = weekday_of(day);
    for (int i = wd; i <= 6; ++i)
        if (weekdays & (1u << i)) return i - wd;
    return 7;
}

int weeks_between(int start_day, int day) {
    // u: the Saturday that ends start_day's week. The count is the number of
    // 7-day steps that bring u on or after `day`, taken in one division.
    const int u = start_day + (6 - weekday_of(start_day));
    if (u >= day) return 0;
    return (day - u + 6) / 7;
}

int months_between(int start_day, int day) {
    const CivilDate s = civil_from_day(start_day);
    const CivilDate t = civil_from_day(day);
    return 12 * (t.year - s.year) + (t.month - s.month);
}

VariantTime add_months(VariantTime x, int k) {
    SystemTime st;
    if (!variant_to_system_time(x, st)) return NO_TIME;
    // Months counted from January of year 0, so that the carry into the year
    // is one division (a negative k borrows from the year the same way).
    const long long months = static_cast<long long>(st.year) * 12 + (st.month - 1) + k;
    long long year = months / 12;
    long long month0 = months % 12;
    if (month0 < 0) {
        month0 += 12;
        --year;
    }
    if (year < FIRST_CALENDAR_YEAR || year > LAST_CALENDAR_YEAR) return NO_TIME;
    st.year = static_cast<int>(year);
    st.month = static_cast<int>(month0) + 1;
    if (st.day > MONTH_LENGTHS[month0]) st.day = MONTH_LENGTHS[month0];
    VariantTime out;
    return system_time_to_variant(st, out) ? out : NO_TIME;
}

int nth_weekday(int day, unsigned weekdays, int k) {
    const CivilDate x = civil_from_day(day);
    const int first = day - (x.day - 1);
    int c;
    const int o = weekday_offset(first, weekdays);
    if (o < 7) {
        c = first + o;
    } else {
        const int sunday = first + (7 - weekday_of(first));
        c = sunday + weekday_offset(sunday, weekdays);
    }
    if (k >= 2) {
        c += 7 * (k - 1);
        if (k == 5) {
            // The last: a month without a fifth such weekday takes the fourth.
            const CivilDate cd = civil_from_day(c);
            if (cd.month != x.month || cd.year != x.year) c -= 7;
        }
    }
    return c;
}

double next_occurrence_day(const ItemRecord& item, int a, int mode) {
    if (mode != ON_OR_AFTER && mode != AFTER) return NO_TIME;
    const int end = item.last_day == 0 ? FAR_FUTURE_DAY : item.last_day;
    if (end < a) return NO_TIME;
    const int s = item.start_day;
    if (mode == ON_OR_AFTER && a < s) a = s;
    // Days outside the calendar's years 100..9999 have no date to work on
    // (and would overflow the day arithmetic): no occurrence.
    if (!day_in_calendar(a) || !day_in_calendar(s)) return NO_TIME;

    const int n = item.repeat_every & 0xFF;
    const unsigned w = item.repeat_weekdays;
    const int k = item.repeat_week_of_month & 0xFF;
    // An interval whose low 8 bits are 0 repeats nothing ("every 0 days"
    // would divide by zero and never move past a): no occurrence.
    if (item.repeat_type != REPEAT_NONE && n == 0) return NO_TIME;

    double r;
    switch (item.repeat_type) {
        case REPEAT_NONE:
            r = mode == ON_OR_AFTER ? s : NO_TIME;
            break;
        case REPEAT_DAILY:
            if (mode == ON_OR_AFTER) {
                const int m = floor_mod(a - s, n);
                r = m == 0 ? a : a + n - m;
            } else {
                r = a + n;
            }
            break;
        case REPEAT_WEEKLY:
            // Without a selected weekday no day of any week qualifies.
            if ((w & 0x7F) == 0) return NO_TIME;
            r = weekly_candidate(s, a, mode, n, w);
            break;
        case REPEAT_MONTHLY_DATE:
            r = monthly_date_candidate(s, a, mode, n);
            break;
        case REPEAT_MONTHLY_WEEKDAY:
            if ((w & 0x7F) == 0) return NO_TIME;  // as for weekly
            r = monthly_weekday_candidate(s, a, mode, n, w, k);
            break;
        case REPEAT_YEARLY:
            r = yearly_candidate(s, a, mode, n);
            break;
        default:
            return NO_TIME;
    }
    if (r == NO_TIME || r > end) return NO_TIME;
    return r;
}

bool is_occurrence_day(const ItemRecord& item, int day) {
    return next_occurrence_day(item, day, ON_OR_AFTER) == day;
}

double next_time_on_day(ItemRecord& item, VariantTime x) {
    // Only items with one to six daily times have times to choose from.
    if (!item_has_fixed_times(item) || !moment_in_calendar(x)) return NO_TIME;
    const int n = item.frequency;
    const int d = whole_day(x);
    const long long f = whole_seconds(x - d);
    const std::array<double, 6> sorted = sorted_times(item, n);
    for (int i = 0; i < n; ++i) {
        const double t = sorted[static_cast<size_t>(i)];
        if (t != NO_TIME && std::isfinite(t) && whole_seconds(t) >= f) return t;
    }
    // None left today: the earliest time of the following occurrence day.
    item.next_due_day = day_of(next_occurrence_day(item, d, AFTER));
    return sorted[0];
}

int hourly_run(const ItemRecord& item, HourlyRun& run) {
    run.count = 0;
    const double first = item.dose_times[0];
    const double hours = item.dose_times[1];
    // A damaged record (a first time that is no time of day, an interval
    // the list does not offer) would walk without end or far outside the
    // day: it has no slots.
    if (!(first >= 0.0 && first < 1.0)) return 0;
    if (std::find(std::begin(HOURLY_INTERVALS), std::end(HOURLY_INTERVALS), hours) == std::end(HOURLY_INTERVALS))
        return 0;
    const double p = std::round(first * SECONDS_PER_DAY) / SECONDS_PER_DAY;
    const double s = hours * HOUR_FRACTION;
    run.slots[0] = first;
    run.count = 1;
    for (int k = 1; k < static_cast<int>(run.slots.size()); ++k) {
        const double t = p + k * s;
        if (t >= p + 1.0) break;
        run.slots[static_cast<size_t>(k)] = t;
        run.count = k + 1;
    }
    return 1;
}

double hourly_slot_after(const ItemRecord& item, double f) {
    HourlyRun run;
    if (!std::isfinite(f) || !hourly_run(item, run)) return NO_TIME;
    const long long due = whole_seconds(f);
    for (int k = 0; k < run.count; ++k) {
        const double t = run.slots[static_cast<size_t>(k)];
        if (t >= 1.0) break;  // past midnight: the next day's
        if (k == 0 ? due <= whole_seconds(t) : whole_seconds(t) >= due) return t;
    }
    return NO_TIME;
}

double hourly_carry_slot(const ItemRecord& item, double f) {
    HourlyRun run;
    if (!std::isfinite(f) || !hourly_run(item, run)) return NO_TIME;
    // Slots of the run that began yesterday, counted on yesterday's clock:
    // the part from midnight (1.0) up to today's first time.
    const long long due = whole_seconds(f) + static_cast<long long>(SECONDS_PER_DAY);
    for (int k = 1; k < run.count; ++k) {
        const double t = run.slots[static_cast<size_t>(k)];
        if (whole_seconds(t) >= due) return t - 1.0;
    }
    return NO_TIME;
}

void compute_next_due(ItemRecord& item, VariantTime x) {
    // As-needed items are timed by their doses, not by a schedule.
    if (item.as_needed != 0 || item.frequency == FREQ_AS_NEEDED) return;
    // A reference moment without a calendar date cannot place anything.
    if (!moment_in_calendar(x)) return;
    const int d = whole_day(x);
    const double f = x - d;
    const int e = day_of(next_occurrence_day(item, d, ON_OR_AFTER));
    item.next_due_day = e;

    if (item_has_fixed_times(item)) {
        if (e == d) {
            item.next_due_time = next_time_on_day(item, x);
        } else if (e > d) {
            item.next_due_time = sorted_times(item, item.frequency)[0];
        }
        item.due_offset = 0.0f;
        return;
    }
    if (item.frequency != FREQ_HOURLY) return;

    const double first = item.dose_times[0];
    const double span = item.dose_times[2];
    if (span == HOURLY_SPAN_TO_MIDNIGHT) {
        if (e == d) {
            const double t = hourly_slot_after(item, f);
            if (t != NO_TIME) {
                item.next_due_time = t;
            } else {
                item.next_due_day = day_of(next_occurrence_day(item, d, AFTER));
                item.next_due_time = first;
            }
        } else if (e > d) {
            item.next_due_time = first;
        } else {
            item.next_due_day = NO_DAY;
        }
        item.due_offset = 0.0f;
    } else if (span == HOURLY_SPAN_AROUND_CLOCK) {
        // Whether yesterday's run (which goes on past midnight) exists.
        const int y = day_of(next_occurrence_day(item, d - 1, ON_OR_AFTER));
        const bool ran_yesterday = y == d - 1;
        if (e == d) {
            double t = NO_TIME;
            if (ran_yesterday) {
                t = hourly_carry_slot(item, f);
                item.next_due_time = t;
            }
            if (!ran_yesterday || t == NO_TIME) {
                t = hourly_slot_after(item, f);
                item.next_due_time = t;
            }
            if (t == NO_TIME) {
                // Today's run is over: its first slot after the coming
                // midnight, else the first time of the next occurrence day.
                const double c = hourly_carry_slot(item, 0.0);
                if (c != NO_TIME) {
                    item.next_due_day = d + 1;
                    item.next_due_time = c;
                } else {
                    const int v = day_of(next_occurrence_day(item, d + 1, ON_OR_AFTER));
                    if (v > d) {
                        item.next_due_day = v;
                        item.next_due_time = first;
                    } else {
                        item.next_due_day = NO_DAY;
                    }
                }
            }
        } else if (e > d) {
            const double t = ran_yesterday ? hourly_carry_slot(item, f) : NO_TIME;
            if (t != NO_TIME) {
                item.next_due_day = d;
                item.next_due_time = t;
            } else {
                item.next_due_day = e;
                item.next_due_time = first;
            }
        } else {
            // No occurrence from today on: the tail of the last day's run
            // after midnight is still served.
            item.next_due_day = y == NO_DAY ? NO_DAY : y + 1;
            const double t = hourly_carry_slot(item, f);
            item.next_due_time = t;
            if (t == NO_TIME) item.next_due_day = NO_DAY;
        }
        item.due_offset = 0.0f;
    }
}

}  // namespace dnv
