// The alarm mute's entries and their stored form.
#include "prefs/alarm_mute.h"

#include "platform/clock.h"
#include "prefs/preferences.h"

namespace dnv {
namespace {

constexpr int MUTE_ENTRY_COUNT = static_cast<int>(MUTE_ENTRIES.size());

}  // namespace

int mute_entry_index(double mute_until, VariantTime now) {
    if (mute_until == MUTE_OFF) return MUTE_ENTRY_OFF;
    if (mute_until == MUTE_ON) return MUTE_ENTRY_ON;
    const float moment = static_cast<float>(mute_until);
    const float left = static_cast<float>(static_cast<double>(moment) - now);
    const float hours = left / static_cast<float>(HOUR_FRACTION);
    if (!(hours > 0.0f)) return MUTE_ENTRY_OFF;  // ended (or not a number)
    if (hours <= 1.0f) return 1;
    if (hours <= 2.0f) return 2;
    if (hours <= 3.0f) return 3;
    return MUTE_ENTRY_OFF;  // further ahead than a mute can be: the clock was set back
}

int store_alarm_mute(int index) {
    if (index < 0 || index >= MUTE_ENTRY_COUNT) return 0;
    prefs_load();
    if (index == MUTE_ENTRY_OFF)
        preferences.mute_until = MUTE_OFF;
    else if (index == MUTE_ENTRY_ON)
        preferences.mute_until = MUTE_ON;
    else
        preferences.mute_until = now_whole_minute() + index * HOUR_FRACTION;
    return prefs_save();
}

}  // namespace dnv
