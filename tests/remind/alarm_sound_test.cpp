// Whether an alarm plays its sound, by the alarm mute.
#include <gtest/gtest.h>

#include <cmath>

#include "prefs/preferences.h"
#include "remind/alarm_sound.h"
#include "support/test_support.h"

namespace dnv {
namespace {

TEST(AlarmSoundTest, TheMuteSilencesTheAlarmUntilItsEnd) {
    const VariantTime now = test::moment_of("2026-03-01 12:00");
    // VariantTime counts in days, so HOUR_FRACTION is one hour; 1.0 / 86400 is a second and 1.0 /
    // 1440 is a minute.
    const double hour = HOUR_FRACTION;
    // A timed mute holds only while now is strictly before its end and that end lies no more than
    // three hours ahead. An end one minute past three hours, or NaN, does not mute.
    const struct {
        const char* what;
        double mute_until;
        bool muted;
    } cases[] = {
        {"off", MUTE_OFF, false},
        {"on", MUTE_ON, true},
        {"one hour left", now + hour, true},
        {"a second left", now + 1.0 / 86400, true},
        {"three hours left", now + 3 * hour, true},
        {"a second ago", now - 1.0 / 86400, false},
        {"ends now", now, false},
        {"further ahead than a mute can be (clock set back)", now + 3 * hour + 1.0 / 1440, false},
        {"not a number", std::nan(""), false},
    };
    for (const auto& c : cases) {
        Preferences p;
        p.mute_until = c.mute_until;
        EXPECT_EQ(alarm_sound_muted(p, now), c.muted) << c.what;
    }
}

}  // namespace
}  // namespace dnv
