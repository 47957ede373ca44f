// The preferences record: its two stored forms, loading, saving, the PIN
// and the banner lines.
#include <gtest/gtest.h>

#include "platform/data_dir.h"
#include "prefs/preferences.h"
#include "store/record_file.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

class PreferencesTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        preferences = Preferences{};
    }
    // Reads record 1 of the preferences file; if the file cannot be opened the result is empty
    // bytes, so later size and hex checks fail rather than crash.
    Bytes record1() {
        auto f = record_file_open(path(PREFS_FILE), OPEN_READ);
        return f ? record_file_read(*f, 1) : Bytes{};
    }
};

// The six fields in stored order: strings end in a NUL, day_start and day_end are 4-byte floats
// and mute_until an 8-byte double, each written high byte first; 7 + 8 + 4 + 26 + 8 makes the 53
// bytes.
const char* const DEFAULT_SIX_HEX =
    "41 6C 61 72 6D 31 00 "                          // "Alarm1"
    "00 00 00 00 3F 00 00 00 "                       // day_start 0.0, day_end 0.5
    "4E 49 4C 00 "                                   // "NIL"
    "53 74 65 61 64 79 20 43 61 72 65 40 66 6F 72 40 45 76 65 72 79 20 44 61 79 00 "
    "BF F0 00 00 00 00 00 00";                       // mute_until -1.0

TEST_F(PreferencesTest, AFirstStartCreatesThe66ByteRecord) {
    ASSERT_EQ(prefs_ensure_file(), 1);
    const Bytes r = record1();
    // The extra fields and the append's 0x1A: 13 + 1 bytes behind the six.
    EXPECT_EQ(r.size(), 66u + 1);
    // After the 53 bytes of the six fields come a second -1.0 double, "N" with its NUL and four
    // zero bytes (13 bytes), then the appended 0x1A: 53 + 13 + 1 = 67.
    EXPECT_EQ(test::hex(r), std::string(DEFAULT_SIX_HEX) + " BF F0 00 00 00 00 00 00 4E 00 00 00 00 1A");
    Preferences p;
    // The banner is changed before loading so the equality check proves the load replaces the
    // caller's fields with the stored defaults.
    p.banner = "changed";
    ASSERT_EQ(prefs_load(p), 1);
    EXPECT_EQ(p, Preferences{});
}

// A save writes only the six fields, so the record shrinks from 66 to 53 bytes, yet loading it
// still gives the defaults.
TEST_F(PreferencesTest, SavingUnchangedShrinksTheRecordTo53Bytes) {
    ASSERT_EQ(prefs_ensure_file(), 1);
    ASSERT_EQ(prefs_load(), 1);
    ASSERT_EQ(prefs_save(), 1);
    EXPECT_EQ(test::hex(record1()), DEFAULT_SIX_HEX);
    Preferences back;
    back.pin = "1234";
    prefs_load(back);
    EXPECT_EQ(back, Preferences{});
}

TEST_F(PreferencesTest, EnsureLeavesAnExistingFileAlone) {
    Preferences mine;
    mine.alarm_sound = "Chimes";
    mine.mute_until = MUTE_ON;
    // The sound and mute differ from the defaults, so matching bytes and a matching load prove
    // prefs_ensure_file did not rewrite the file.
    ASSERT_EQ(prefs_save(mine), 1) << "a save without a file creates it first";
    const Bytes saved = test::read_bytes(path(PREFS_FILE));
    EXPECT_EQ(prefs_ensure_file(), 1);
    EXPECT_EQ(test::read_bytes(path(PREFS_FILE)), saved);
    Preferences back;
    prefs_load(back);
    EXPECT_EQ(back, mine);
}

TEST_F(PreferencesTest, LoadCutsTextsToTheirLimits) {
    // Oversized fields: an 80-character sound, a six-digit PIN and a 90-character banner; loading
    // cuts the sound to ALARM_SOUND_MAX, the PIN to "1234" and the banner to BANNER_MAX.
    RecordBuilder b;
    put_string(b, std::string(80, 's'));
    put_float(b, 0.25f);
    put_float(b, 0.75f);
    put_string(b, "123456");
    put_string(b, std::string(90, 'b'));
    put_double(b, 46082.5);
    std::string data(b.bytes.begin(), b.bytes.end());
    test::write_bytes(path(PREFS_FILE), test::container({{data}}));
    Preferences p;
    ASSERT_EQ(prefs_load(p), 1);
    EXPECT_EQ(p.alarm_sound.size(), ALARM_SOUND_MAX);
    EXPECT_EQ(p.pin, "1234");
    EXPECT_EQ(p.banner.size(), BANNER_MAX);
    EXPECT_EQ(p.day_start, 0.25f);
    EXPECT_EQ(p.mute_until, 46082.5);
}

TEST_F(PreferencesTest, LoadWithoutARecordLeavesPreferencesAlone) {
    Preferences p;
    p.alarm_sound = "Mine";
    EXPECT_EQ(prefs_load(p), 0) << "no file";
    // A container with no records: the load returns 0 here as for the missing file, and p keeps
    // its own sound.
    test::write_bytes(path(PREFS_FILE), test::container({}));
    EXPECT_EQ(prefs_load(p), 0) << "no record";
    EXPECT_EQ(p.alarm_sound, "Mine");
    EXPECT_EQ(prefs_save(p), 1) << "an empty file takes the record";
    Preferences back;
    prefs_load(back);
    EXPECT_EQ(back.alarm_sound, "Mine");
}

TEST_F(PreferencesTest, ReadPinReportsAMissingFile) {
    std::string pin = "x";
    // Returns 0 without a readable record; pin_is_set is false for NO_PIN and for an empty string,
    // true for a stored PIN such as "0420".
    EXPECT_EQ(prefs_read_pin(pin), 0);
    test::write_bytes(path(PREFS_FILE), test::container({}));
    EXPECT_EQ(prefs_read_pin(pin), 0) << "a file without its record locks nobody out";
    Preferences p;
    p.pin = "0420";
    ASSERT_EQ(prefs_save(p), 1);
    ASSERT_EQ(prefs_read_pin(pin), 1);
    EXPECT_EQ(pin, "0420");
    EXPECT_TRUE(pin_is_set(pin));
    EXPECT_FALSE(pin_is_set(NO_PIN));
    EXPECT_FALSE(pin_is_set(""));
}

// banner_lines splits only at the first two "@": missing lines come back empty, and any further
// "@" stays in the third line, so "a@b@c@d" gives "c@d".
TEST(Banner, LinesAndJoin) {
    const struct {
        const char* banner;
        std::array<std::string, 3> lines;
    } cases[] = {
        {"Steady Care@for@Every Day", {"Steady Care", "for", "Every Day"}},
        {"@@", {"", "", ""}},
        {"only", {"only", "", ""}},
        {"one@two", {"one", "two", ""}},
        {"a@b@c@d", {"a", "b", "c@d"}},
    };
    for (const auto& c : cases) EXPECT_EQ(banner_lines(c.banner), c.lines) << c.banner;
    EXPECT_EQ(banner_join({"Steady Care", "for", "Every Day"}), "Steady Care@for@Every Day");
    const std::string twenty(20, 'x');
    // Three 20-character lines and two "@" separators make 62 characters, so the join adds nothing
    // else.
    EXPECT_EQ(banner_join({twenty, twenty, twenty}).size(), 62u);
    // A line typed with "@" still reads back as the three lines entered.
    const std::string joined = banner_join({"me@home", "b", "c"});
    // banner_join drops "@" from each line, so "me@home" reads back as "mehome" and the split
    // still yields three lines.
    EXPECT_EQ(banner_lines(joined), (std::array<std::string, 3>{"mehome", "b", "c"}));
}

}  // namespace
}  // namespace dnv
