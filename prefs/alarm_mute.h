// The alarm mute: the five entries the main screen offers, the entry a
// stored mute shows, and storing the entry chosen.
//
// The mute is the preferences' mute_until (prefs/preferences.h): MUTE_OFF,
// MUTE_ON (muted until switched off), or the moment a timed mute ends. The
// program only stores and shows it; the reminder keeps silent by it.
#pragma once

#include <array>

#include "platform/variant_time.h"

namespace dnv {

// The entries in the list's order: index 0 is "Off", 4 is "On", 1 to 3 a
// mute of that many hours.
constexpr std::array<const char*, 5> MUTE_ENTRIES = {"Off", "1 hr", "2 hr", "3 hr", "On"};
constexpr int MUTE_ENTRY_OFF = 0;
constexpr int MUTE_ENTRY_ON = 4;

// The entry that shows a stored mute_until at moment `now` (seconds zero):
// MUTE_OFF 0, MUTE_ON 4; a timed mute by the hours left, worked out in
// single precision as the stored form has always been read (the mute
// moment and the difference each rounded to a float, so the boundaries move
// by a few minutes): at most 0 -> 0, at most 1 -> 1, at most 2 -> 2, at most
// 3 -> 3, more than 3 (a clock set back) -> 0.
int mute_entry_index(double mute_until, VariantTime now);

// Stores the mute of entry `index` into the preferences file: reads the
// record, sets mute_until (Off: MUTE_OFF, On: MUTE_ON, n hours: now with the
// seconds zeroed + n x HOUR_FRACTION) and writes it. A record that cannot be
// read leaves the process-wide preferences as they were; the mute is
// written all the same. 1 when it was written; 0 for an index out of range
// or a failed write.
[[nodiscard]] int store_alarm_mute(int index);

}  // namespace dnv
