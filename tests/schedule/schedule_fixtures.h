// Items and moments for the schedule tests, built from calendar dates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv::test {

// Weekday bits of repeat_weekdays.
constexpr unsigned SUN = 1, MON = 2, TUE = 4, WED = 8, THU = 16, FRI = 32, SAT = 64;

inline int day(int y, int m, int d) { return day_from_civil(y, m, d); }

// A time of day as the pickers give it.
inline double tod(int hh, int mm) { return (hh * 60 + mm) / 1440.0; }

// A local moment as the platform clock gives it (whole seconds).
inline double moment(int y, int m, int d, int hh, int mm, int ss = 0) {
    SystemTime st;
    st.year = y;
    st.month = m;
    st.day = d;
    st.hour = hh;
    st.minute = mm;
    st.second = ss;
    VariantTime v = 0;
    EXPECT_EQ(system_time_to_variant(st, v), 1);
    return v;
}

// "YYYY-MM-DD" of an answer holding a day, "none" for NO_TIME.
inline std::string day_text(double r) {
    if (r == NO_TIME) return "none";
    EXPECT_EQ(r, std::floor(r)) << "not a whole day";
    return format_day(whole_day(r));
}

// The next due moment of an item, to the second, or "none".
inline std::string due_text(const ItemRecord& item) {
    if (item.next_due_day == NO_DAY) return "none";
    return format_moment(item.next_due_day + item.next_due_time);
}

// A time of day as "HH:MM:SS", or "none".
inline std::string time_text(double t) {
    if (t == NO_TIME) return "none";
    return format_moment(day(2026, 1, 1) + t).substr(11);
}

struct Rule {
    int type = REPEAT_DAILY;
    int every = 1;
    unsigned weekdays = 0;
    int week = 0;
    int start = 0;
    int last = 0;
};

inline ItemRecord with_rule(const Rule& r) {
    ItemRecord item;
    item.repeat_type = r.type;
    item.repeat_every = r.every;
    item.repeat_weekdays = static_cast<std::uint8_t>(r.weekdays);
    item.repeat_week_of_month = r.week;
    item.start_day = r.start;
    item.last_day = r.last;
    return item;
}

inline ItemRecord fixed_item(const Rule& r, std::initializer_list<double> times) {
    ItemRecord item = with_rule(r);
    item.frequency = static_cast<int>(times.size());
    size_t i = 0;
    for (double t : times) item.dose_times[i++] = t;
    return item;
}

inline ItemRecord hourly_item(const Rule& r, double first, double hours, double span) {
    ItemRecord item = with_rule(r);
    item.frequency = FREQ_HOURLY;
    item.dose_times[0] = first;
    item.dose_times[1] = hours;
    item.dose_times[2] = span;
    return item;
}

// Aspirin 81mg twice a day at 8:00 A and 8:00 P, daily since ten days
// before `day`, its 8:00 P dose of `day` pending, 30 pills: the medication
// the tests of saving, taking and settling a dose share.
inline ItemRecord twice_daily_aspirin(int day) {
    ItemRecord item = fixed_item({REPEAT_DAILY, 1, 0, 0, day - 10, 0}, {tod(8, 0), tod(20, 0)});
    item.name = "Aspirin 81mg";
    item.next_due_day = day;
    item.next_due_time = tod(20, 0);
    item.pill_count = 30;
    return item;
}

// A medication taken daily at `time` since 30 days before `day`, its dose
// of `day` pending, 30 pills: the alarms' tests' dose.
inline ItemRecord daily_dose(const std::string& name, double time, int day) {
    ItemRecord it = fixed_item({REPEAT_DAILY, 1, 0, 0, day - 30}, {time});
    it.name = name;
    it.next_due_day = day;
    it.next_due_time = time;
    it.pill_count = 30.0f;
    return it;
}

}  // namespace dnv::test
