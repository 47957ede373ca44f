// The program's clock: the local wall clock, or a fixed moment.
//
// Nothing else in the program reads the system clock. Tests fix the moment
// with set_fixed_now(); people and scripts can fix it with the DOSANOVA_NOW
// setting ("YYYY-MM-DD HH:MM[:SS]"), read once on first use.
#pragma once

#include <optional>

#include "platform/variant_time.h"

namespace dnv {

// The current local time as a VariantTime, milliseconds dropped.
VariantTime now_variant();

// Now, with the seconds set to zero.
VariantTime now_whole_minute();

// Fixes the clock at a moment (tests, --now), or returns it to the wall clock
// with std::nullopt. Overrides DOSANOVA_NOW.
void set_fixed_now(std::optional<VariantTime> moment);

// Local calendar time of the wall clock (ignores any fixed moment).
SystemTime wall_clock_local();

// Seconds since the Unix epoch of a local calendar moment, using the time
// zone rules in force (for handing a moment to the operating system).
// Returns 0 and leaves out untouched when the moment cannot be converted.
int local_moment_to_epoch(VariantTime v, long long& out);

// Sleeps for ms milliseconds, resuming after signals.
void sleep_ms(int ms);

}  // namespace dnv
