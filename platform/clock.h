// The program's clock: the local wall clock, or a fixed moment.
//
// Nothing else in the program reads the system clock. Tests fix the moment
// with set_fixed_now(); people and scripts can fix it with the DOSANOVA_NOW
// setting or --now ("YYYY-MM-DD HH:MM[:SS]", optionally followed by a UTC
// offset such as "+01:00" or "Z"), read once on first use.
//
// Two views of time meet here:
//   - local moments (VariantTime): what the data files hold and the screens
//     show. Doses keep their local clock times across daylight-saving
//     changes, so a local moment does not name one instant: in the hour the
//     clocks go back a local time happens twice, and in the hour they go
//     forward it does not happen at all.
//   - instants (Instant, seconds since the Unix epoch): the time line the
//     operating system wakes processes on.
// A local moment becomes an instant by local_moment_to_epoch, whose rules
// settle both cases (see there). Arithmetic on "now" that must not drift
// across a change (now plus a lead) is done on instants.
#pragma once

#include <optional>
#include <string>

#include "platform/variant_time.h"

namespace dnv {

// Seconds since 1970-01-01 00:00:00 UTC.
using Instant = long long;

// A moment as given by a person: a local time, and optionally the UTC
// offset in force (which names one pass of a repeated hour).
struct ClockMoment {
    VariantTime local = 0;
    bool has_offset = false;
    int utc_offset = 0;  // seconds east of UTC
};

// "YYYY-MM-DD HH:MM[:SS]" with an optional "+HH:MM", "-HH:MM" or "Z" right
// after it (or "YYYY-MM-DD" alone): 1 and the moment, else 0.
int parse_clock_moment(const std::string& text, ClockMoment& out);

// The current local time as a VariantTime, milliseconds dropped.
VariantTime now_variant();

// The current instant. With a fixed moment: its instant (the offset given
// with it, else by local_moment_to_epoch's rules).
Instant now_instant();

// Now, with the seconds set to zero.
VariantTime now_whole_minute();

// Fixes the clock at a moment (tests, --now), or returns it to the wall clock
// with std::nullopt. Overrides DOSANOVA_NOW. A moment with an offset reads
// back as the local time of that instant.
void set_fixed_now(std::optional<VariantTime> moment);
void set_fixed_now(const ClockMoment& moment);

// Local calendar time of the wall clock (ignores any fixed moment).
SystemTime wall_clock_local();
// The wall clock's instant (ignores any fixed moment).
Instant wall_clock_instant();

// The instant of a local calendar moment (rounded to the second) under the
// time zone rules in force:
//   - a local time that exists once: its instant;
//   - a local time that exists twice (the hour repeated when the clocks go
//     back): its first pass;
//   - a local time that does not exist (the hour skipped when the clocks go
//     forward): the first instant after the gap (02:30 on a night that jumps
//     from 02:00 to 03:00 gives 03:00).
// Returns 0 and leaves out untouched when the moment has no calendar date.
int local_moment_to_epoch(VariantTime v, Instant& out);

// The local moment of an instant and the UTC offset then in force (seconds
// east of UTC). 0 when the instant cannot be converted.
int epoch_to_local(Instant t, VariantTime& local, int& utc_offset);

// "YYYY-MM-DD HH:MM:SS+HH:MM": an instant as local time with its offset.
std::string format_instant(Instant t);

// Sleeps for ms milliseconds, resuming after signals.
void sleep_ms(int ms);

}  // namespace dnv
