// The alarm mute: the entry a stored mute shows (single-precision hours
// left), and what storing each entry writes into the preferences record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/variant_time.h"
#include "prefs/alarm_mute.h"
#include "prefs/preferences.h"
#include "store/record_file.h"
#include "support/test_support.h"

namespace dnv {
namespace {

VariantTime moment(const std::string& text) { return test::moment_of(text); }
using test::double_hex;

// Entry 0 is off, 1 to 3 are timed mutes, and 4 is on; a moment that is now or already past shows
// as off.
TEST(MuteEntry, ShowsTheHoursLeftInSinglePrecision) {
    const VariantTime now = moment("2026-03-01 12:00");
    // Moments count in days, so one minute is 1/1440 of a day.
    const double minute = 1.0 / 1440;
    struct Case {
        const char* name;
        double mute_until;
        int entry;
    };
    const Case cases[] = {
        {"off", MUTE_OFF, 0},
        {"on", MUTE_ON, 4},
        {"30 minutes ahead", now + 30 * minute, 1},
        {"90 minutes ahead", now + 90 * minute, 2},
        {"3 hours ahead", now + 3 * HOUR_FRACTION, 3},
        // Without the float rounding this would read "1 hr" (0.99999 hours):
        // the moment rounds up by about 1.7 minutes.
        {"60 minutes ahead", now + HOUR_FRACTION, 2},
        {"ends now", now, 0},
        {"ended 10 minutes ago", now - 10 * minute, 0},
        {"4 hours ahead: the clock was set back", now + 4 * HOUR_FRACTION, 0},
        {"not a number", std::nan(""), 0},
        {"a value in the past, not a marker", -3.0, 0},
    };
    // Each case's name is streamed into the failure message so a failing row identifies itself.
    for (const Case& c : cases) EXPECT_EQ(mute_entry_index(c.mute_until, now), c.entry) << c.name;
}

// Each test starts from a fresh data folder and default in-memory preferences, with the clock
// fixed at a moment that has 45 seconds, so seconds-zeroing is visible.
class StoreMuteTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        // Resetting the in-memory preferences matters: the last test stores them when no file
        // exists.
        preferences = Preferences{};
        set_fixed_now(moment("2026-03-01 14:20:45"));
    }
    // The stored sound is set to something other than the default so each test can check that
    // storing a mute leaves the other fields alone.
    static void save_with_mute(double mute_until) {
        Preferences p;
        p.alarm_sound = "Chimes";
        p.mute_until = mute_until;
        ASSERT_EQ(prefs_save(p), 1);
    }
    // The mute is the record's last 8 bytes; a shorter record yields a marker text, so the hex
    // comparison fails readably instead of reading out of range.
    std::string stored_mute_hex() const {
        const Bytes r = record_file_read_at(path(PREFS_FILE), 1);
        return r.size() < 8 ? "(no record)" : test::hex(Bytes(r.end() - 8, r.end()));
    }
};

TEST_F(StoreMuteTest, EachEntryStoresItsMoment) {
    // Timed mutes count from now with the seconds zeroed: 3 hours from
    // 14:20:45 is 14:20:00 plus 0.1250001 day.
    const VariantTime minute = moment("2026-03-01 14:20");
    struct Case {
        int entry;
        double stored;
    };
    const Case cases[] = {
        {0, MUTE_OFF},
        {1, minute + HOUR_FRACTION},
        {2, minute + 2 * HOUR_FRACTION},
        {3, minute + 3 * HOUR_FRACTION},
        {4, MUTE_ON},
    };
    // The 3-hour offset is 0.1250001 day, not 0.125, which proves the single-precision rounding is
    // kept in the stored value.
    EXPECT_NEAR(cases[3].stored - minute, 0.1250001, 1e-12);
    for (const Case& c : cases) {
        // Each row starts from the opposite state: ON unless the row expects ON, then OFF, so a
        // store that wrote nothing would fail the hex check.
        save_with_mute(c.stored == MUTE_ON ? MUTE_OFF : MUTE_ON);
        EXPECT_EQ(store_alarm_mute(c.entry), 1) << MUTE_ENTRIES[static_cast<size_t>(c.entry)];
        // Comparing the double's bytes as hex checks the exact bit pattern, not a near value.
        EXPECT_EQ(stored_mute_hex(), double_hex(c.stored)) << MUTE_ENTRIES[static_cast<size_t>(c.entry)];
        Preferences back;
        ASSERT_EQ(prefs_load(back), 1);
        EXPECT_EQ(back.alarm_sound, "Chimes") << "the other fields stay";
    }
}

// Only entries 0 to 4 exist; -1 and 5 must answer 0 and leave the file byte for byte as it was.
TEST_F(StoreMuteTest, AnEntryOutOfRangeWritesNothing) {
    save_with_mute(MUTE_ON);
    const Bytes before = test::read_bytes(path(PREFS_FILE));
    for (int entry : {-1, 5}) {
        EXPECT_EQ(store_alarm_mute(entry), 0) << entry;
        EXPECT_EQ(test::read_bytes(path(PREFS_FILE)), before) << entry;
    }
}

// The size limit holds only inside the braces, so the file is reread after it is lifted.
TEST_F(StoreMuteTest, AFailedWriteAnswersZeroAndLeavesTheFile) {
    save_with_mute(MUTE_OFF);
    const Bytes before = test::read_bytes(path(PREFS_FILE));
    {
        // A disk that takes no more bytes: the save fails.
        test::FileSizeLimit full(8);
        EXPECT_EQ(store_alarm_mute(4), 0);
    }
    EXPECT_EQ(test::read_bytes(path(PREFS_FILE)), before);
}

// SetUp writes no file here, so the store falls back to the in-memory preferences and writes them
// whole, together with the mute.
TEST_F(StoreMuteTest, WithoutAFileTheDefaultsAreStoredWithTheMute) {
    preferences.banner = "kept@in@memory";  // no record to read: memory stays
    EXPECT_EQ(store_alarm_mute(4), 1);
    Preferences back;
    ASSERT_EQ(prefs_load(back), 1);
    EXPECT_EQ(back.mute_until, MUTE_ON);
    EXPECT_EQ(back.banner, "kept@in@memory");
}

}  // namespace
}  // namespace dnv
