// Occurrence days and due moments of an item.
//
// Pure date arithmetic on an item and a reference moment: which days an item
// occurs on (by its start day, last day and repeat rule), which of its daily
// or hourly times is due next, and from that its next due moment
// (next_due_day, next_due_time). Nothing here touches a file or allocates:
// the day views ask next_occurrence_day once per item and day shown.
//
// Day numbers and moments are those of platform/variant_time.h. Operations
// that answer with a day or a time as a double answer NO_TIME for none.
//
// The hourly arithmetic uses HOUR_FRACTION, the decimal 0.0416667, as one
// hour (slightly more than 1/24): a series of slots that adds up to a whole
// day lands just past midnight rather than a hair before it, so the 24:00
// slot always counts as the next day's.
//
// Times of day are compared at whole seconds (a time equal to the reference
// to the second is still due): moments come from second-resolution clocks and
// pickers, and the day number added to a time of day leaves a rounding residue
// of a few picoseconds in either direction.
#pragma once

#include <array>

#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {

// Modes of next_occurrence_day: day a itself counts, or only later days.
constexpr int ON_OR_AFTER = 0;
constexpr int AFTER = 1;

// The hourly intervals offered by the dose-time screen, in list order.
inline constexpr int HOURLY_INTERVALS[7] = {1, 2, 3, 4, 6, 8, 12};

// dose_times entry 2 of an hourly routine item: the series stops at midnight
// (12.0) or runs around the clock into the next day (24.0).
constexpr double HOURLY_SPAN_TO_MIDNIGHT = 12.0;
constexpr double HOURLY_SPAN_AROUND_CLOCK = 24.0;

// --- Calendar auxiliaries -------------------------------------------------

// Days from `day` to the first weekday of the set (bit 0 Sunday .. bit 6
// Saturday) on or after it within the same Sunday-to-Saturday week; 7 when
// none is left in that week (also for an empty set).
int weekday_offset(int day, unsigned weekdays);

// Week boundaries (Saturday to Sunday) crossed from the week of start_day to
// the week of `day`; 0 when `day` lies in start_day's week or before it.
int weeks_between(int start_day, int day);

// One-month steps from the month of start_day to the month of `day`
// (12 x year difference + month difference; negative when `day` is earlier).
int months_between(int start_day, int day);

// Moment x moved by k months, time of day kept (rounded to the second). A day
// of month past the month's length is cut to it, February being 28 days in
// every year. NO_TIME when x or the result lies outside years 100..9999.
VariantTime add_months(VariantTime x, int k);

// In the month of `day`: the k-th week's selected weekday, counting from the
// first selected weekday of the month (k = 1..4); k = 5 is the fifth when the
// month has one, else the fourth, i.e. the last. Other k step on a week each
// from the first (the rule passes the low 8 bits of its stored value).
int nth_weekday(int day, unsigned weekdays, int k);

// --- Occurrence days ------------------------------------------------------

// First occurrence day of the item counting from day a (mode ON_OR_AFTER: a
// counts; AFTER: only later days, asked only with an occurrence day), as a
// double holding a whole day number, or NO_TIME. Days before start_day answer
// with the first occurrence on or after it; nothing lies after last_day
// (FAR_FUTURE_DAY when last_day is 0).
double next_occurrence_day(const ItemRecord& item, int a, int mode);

// Whether the item occurs on `day`.
bool is_occurrence_day(const ItemRecord& item, int day);

// --- Due times ------------------------------------------------------------

// Fixed daily times (frequency 1..6): the first of the item's times at or
// after moment x on x's day. When none is left that day, moves next_due_day
// to the following occurrence day (NO_DAY when there is none) and answers
// the earliest time. NO_TIME, item unchanged, for other frequencies.
double next_time_on_day(ItemRecord& item, VariantTime x);

// One run of an hourly routine item's series (dose_times: 0 the first time,
// 1 the interval in hours): the first time itself, then p + k x s for k =
// 1, 2, ... while below p + 1.0, p being the first time rounded to whole
// seconds and s the interval in HOUR_FRACTION hours. A run has at most 24
// slots; those at or past 1.0 fall after midnight, on the next day (the
// tail of an around-the-clock run). Every hourly answer below, and the day
// rows, walk this one run.
struct HourlyRun {
    int count = 0;
    std::array<double, 24> slots{};
};

// Fills the run: 1, or 0 with no slots when the first time is not a time of
// day in [0, 1) or the interval is not one of HOURLY_INTERVALS (a damaged
// record).
int hourly_run(const ItemRecord& item, HourlyRun& run);

// The slot of the day's own run at or after time of day f, before midnight;
// NO_TIME when none is left.
double hourly_slot_after(const ItemRecord& item, double f);

// The slot after midnight of the previous day's around-the-clock run at or
// after time of day f (that run ends before the day's first time); NO_TIME
// when none is left.
double hourly_carry_slot(const ItemRecord& item, double f);

// Sets next_due_day, next_due_time and due_offset (to 0) of a routine item
// with fixed or hourly times from the reference moment x. As-needed items
// (as_needed set or frequency FREQ_AS_NEEDED) are left unchanged.
void compute_next_due(ItemRecord& item, VariantTime x);

}  // namespace dnv
