#include "remind/alarm_sound.h"

namespace dnv {

bool alarm_sound_muted(const Preferences& prefs, VariantTime now) {
    if (prefs.mute_until == MUTE_ON) return true;
    if (prefs.mute_until == MUTE_OFF) return false;
    const double left = prefs.mute_until - now;
    // One second of slack: the end is the moment the mute was set plus whole
    // hours, and the subtraction may land a hair beyond them.
    const double longest = LONGEST_TIMED_MUTE_HOURS * HOUR_FRACTION + 1.0 / 86400;
    return left > 0.0 && left <= longest;
}

}  // namespace dnv
