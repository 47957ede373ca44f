// Whether an alarm plays its sound: the alarm mute of the preferences.
#pragma once

#include "platform/variant_time.h"
#include "prefs/preferences.h"

namespace dnv {

// The longest timed mute the main screen offers ("3 hr").
constexpr int LONGEST_TIMED_MUTE_HOURS = 3;

// True while the alarm mute holds at the local moment `now`: mute_until
// MUTE_ON, or a timed mute whose end is still ahead. The end is compared as
// stored, to the second (the main screen's entry rounds it to a float for
// showing; an alarm should not ring minutes early or late for that). A
// timed end further ahead than the longest mute can reach was set under a
// clock since put back: like the main screen, which then shows "Off", the
// alarm rings. MUTE_OFF and anything else (NaN, a past end) ring.
bool alarm_sound_muted(const Preferences& prefs, VariantTime now);

}  // namespace dnv
