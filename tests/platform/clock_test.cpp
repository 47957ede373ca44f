// The clock across time zones and daylight-saving changes: local moments
// made instants, instants shown as local time with their offset, and fixed
// moments that name one pass of a repeated hour.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/variant_time.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// Turns a text moment into a VariantTime through the test support parser.
VariantTime local(const char* text) { return test::moment_of(text); }

// The instant of a UTC calendar time, worked out without the zone rules.
Instant utc(int y, int mo, int d, int h, int mi) {
    // The tm starts zeroed, so seconds are 0; callers add seconds to the result where needed.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // timegm reads the fields as UTC. The expected instants thus never pass through the zone rules
    // under test: utc(2027, 1, 15, 7, 0) is Berlin's 08:00 at +01:00.
    return static_cast<Instant>(::timegm(&tm));
}

// One local moment in one zone, the instant it must settle on, and how that instant is shown.
struct ZoneCase {
    const char* what;
    const char* zone;
    const char* local;  // the local moment asked for
    Instant expected;   // its instant
    const char* shown;  // that instant as local time with its offset
};

TEST(LocalMomentToEpoch, SettlesSkippedAndRepeatedHours) {
    // In Berlin, 02:00–02:59 on 2027-03-28 does not exist. 02:00, 02:30 and 03:00 all settle on
    // 01:00 UTC, shown as 03:00+02:00. On 2027-10-31, 02:30 occurs twice, and the first pass at
    // +02:00 is taken: 00:30 UTC.
    const ZoneCase cases[] = {
        {"Berlin winter", "Europe/Berlin", "2027-01-15 08:00", utc(2027, 1, 15, 7, 0), "2027-01-15 08:00:00+01:00"},
        {"Berlin summer", "Europe/Berlin", "2027-07-15 08:00", utc(2027, 7, 15, 6, 0), "2027-07-15 08:00:00+02:00"},
        {"Berlin before the spring gap", "Europe/Berlin", "2027-03-28 01:59:59", utc(2027, 3, 28, 0, 59) + 59,
         "2027-03-28 01:59:59+01:00"},
        {"Berlin in the spring gap: the end of the gap", "Europe/Berlin", "2027-03-28 02:30",
         utc(2027, 3, 28, 1, 0), "2027-03-28 03:00:00+02:00"},
        {"Berlin gap start", "Europe/Berlin", "2027-03-28 02:00", utc(2027, 3, 28, 1, 0),
         "2027-03-28 03:00:00+02:00"},
        {"Berlin after the gap", "Europe/Berlin", "2027-03-28 03:00", utc(2027, 3, 28, 1, 0),
         "2027-03-28 03:00:00+02:00"},
        {"Berlin repeated hour: its first pass", "Europe/Berlin", "2027-10-31 02:30", utc(2027, 10, 31, 0, 30),
         "2027-10-31 02:30:00+02:00"},
        {"Berlin after the repeated hour", "Europe/Berlin", "2027-10-31 03:00", utc(2027, 10, 31, 2, 0),
         "2027-10-31 03:00:00+01:00"},
        {"New York in the spring gap", "America/New_York", "2027-03-14 02:30", utc(2027, 3, 14, 7, 0),
         "2027-03-14 03:00:00-04:00"},
        {"New York repeated hour: its first pass", "America/New_York", "2027-11-07 01:30", utc(2027, 11, 7, 5, 30),
         "2027-11-07 01:30:00-04:00"},
        {"New York after the repeated hour", "America/New_York", "2027-11-07 02:00", utc(2027, 11, 7, 7, 0),
         "2027-11-07 02:00:00-05:00"},
        {"UTC", "UTC", "2027-10-31 02:30", utc(2027, 10, 31, 2, 30), "2027-10-31 02:30:00+00:00"},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The zone holds only for this case, while the ScopedTimeZone lives.
        test::ScopedTimeZone zone(c.zone);
        Instant t = 0;
        ASSERT_EQ(local_moment_to_epoch(local(c.local), t), 1);
        EXPECT_EQ(t, c.expected);
        // The instant is shown in the current zone with its offset, which makes clear which pass
        // was taken.
        EXPECT_EQ(format_instant(t), c.shown);
    }
}

TEST(LocalMomentToEpoch, AnswersDoNotDependOnEarlierCalls) {
    // The C library's mktime guesses the daylight flag from its last call;
    // the conversion must not.
    test::ScopedTimeZone zone("Europe/Berlin");
    Instant first = 0, again = 0, ignored = 0;
    // These answers are ignored. The calls only leave a summer moment, and then a winter one, as
    // the last conversion before the repeated hour.
    local_moment_to_epoch(local("2027-07-01 12:00"), ignored);
    ASSERT_EQ(local_moment_to_epoch(local("2027-10-31 02:30"), first), 1);
    local_moment_to_epoch(local("2027-12-01 12:00"), ignored);
    ASSERT_EQ(local_moment_to_epoch(local("2027-10-31 02:30"), again), 1);
    EXPECT_EQ(first, again);
    // Both answers are the first pass at +02:00, not the +01:00 one a leftover winter flag would
    // give.
    EXPECT_EQ(first, utc(2027, 10, 31, 0, 30));
}

TEST(LocalMomentToEpoch, RefusesMomentsWithoutADate) {
    // On refusal the output keeps its earlier value, 42.
    Instant t = 42;
    EXPECT_EQ(local_moment_to_epoch(std::nan(""), t), 0);
    EXPECT_EQ(local_moment_to_epoch(1e9, t), 0);
    EXPECT_EQ(t, 42);
}

TEST(EpochToLocal, GivesTheLocalMomentAndOffset) {
    test::ScopedTimeZone zone("Europe/Berlin");
    VariantTime v = 0;
    int offset = 0;
    // 01:30 UTC is Berlin's second 02:30 on that day, so the offset is one hour, given in seconds.
    ASSERT_EQ(epoch_to_local(utc(2027, 10, 31, 1, 30), v, offset), 1);
    EXPECT_EQ(format_moment(v), "2027-10-31 02:30:00") << "the second pass";
    EXPECT_EQ(offset, 3600);
}

struct ParseCase {
    const char* text;
    int ok;
    const char* local;  // the local moment it names
    bool has_offset;
    int offset;
};

TEST(ParseClockMoment, TakesAnOptionalUtcOffset) {
    // Offsets come back in seconds east of UTC: +05:30 gives 19800 and -05:00 gives -18000. "Z"
    // counts as an offset of 0. A date alone is taken, but a date with an offset is refused, as
    // are a one-digit offset hour, +15:00, 60 minutes and a space before the offset.
    const ParseCase cases[] = {
        {"2027-10-31 02:30", 1, "2027-10-31 02:30:00", false, 0},
        {"2027-10-31 02:30:15", 1, "2027-10-31 02:30:15", false, 0},
        {"2027-10-31", 1, "2027-10-31 00:00:00", false, 0},
        {"2027-10-31 02:30+01:00", 1, "2027-10-31 02:30:00", true, 3600},
        {"2027-10-31 02:30:15+02:00", 1, "2027-10-31 02:30:15", true, 7200},
        {"2027-11-07 01:30-05:00", 1, "2027-11-07 01:30:00", true, -18000},
        {"2027-11-07 01:30+05:30", 1, "2027-11-07 01:30:00", true, 19800},
        {"2027-10-31 02:30Z", 1, "2027-10-31 02:30:00", true, 0},
        {"2027-10-31+01:00", 0, "", false, 0},
        {"2027-10-31 02:30+1:00", 0, "", false, 0},
        {"2027-10-31 02:30+15:00", 0, "", false, 0},
        {"2027-10-31 02:30+01:60", 0, "", false, 0},
        {"2027-10-31 02:30 +01:00", 0, "", false, 0},
        {"2027-10-31 25:30", 0, "", false, 0},
        {"tomorrow", 0, "", false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        ClockMoment m;
        ASSERT_EQ(parse_clock_moment(c.text, m), c.ok);
        // A refused text has no moment to check.
        if (!c.ok) continue;
        EXPECT_EQ(format_moment(m.local), c.local);
        EXPECT_EQ(m.has_offset, c.has_offset);
        EXPECT_EQ(m.utc_offset, c.offset);
    }
}

TEST(Clock, AFixedMomentWithAnOffsetNamesOnePass) {
    test::ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        const char* text;
        Instant instant;
        const char* local;
    } cases[] = {
        {"2027-10-31 02:30", utc(2027, 10, 31, 0, 30), "2027-10-31 02:30:00"},        // first pass
        {"2027-10-31 02:30+02:00", utc(2027, 10, 31, 0, 30), "2027-10-31 02:30:00"},  // first pass
        {"2027-10-31 02:30+01:00", utc(2027, 10, 31, 1, 30), "2027-10-31 02:30:00"},  // second pass
        {"2027-10-31 01:30Z", utc(2027, 10, 31, 1, 30), "2027-10-31 02:30:00"},       // the same instant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClockMoment m;
        ASSERT_EQ(parse_clock_moment(c.text, m), 1);
        // The parsed moment becomes what now_instant and now_variant report.
        set_fixed_now(m);
        EXPECT_EQ(now_instant(), c.instant);
        EXPECT_EQ(format_moment(now_variant()), c.local);
    }
    // Clearing the fixed moment puts now_instant back on the wall clock, checked to within two
    // seconds.
    set_fixed_now(std::nullopt);
    EXPECT_NEAR(static_cast<double>(now_instant()), static_cast<double>(wall_clock_instant()), 2.0);
}

}  // namespace
}  // namespace dnv
