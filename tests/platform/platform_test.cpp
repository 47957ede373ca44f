// Calendar conversions, the clock, the data folder, text and time pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "platform/variant_time.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// One known date: its weekday, counted with Sunday as 0, and its serial day number, counted from
// day 0.
struct DateCase {
    int year, month, day, weekday;
    int day_number;
};

// Each case is checked both ways: the date must give the number, and the number must give back the
// date and the weekday. Day 61 for the first of March 1900 shows that 1900 is not taken as a leap
// year. December 30 is day 0 and January 1 is day 2, then 31 January days and 28 February days
// lead to 61. The last case shows that a date before day 0 gets a negative number.
TEST(VariantTime, DayNumbersOfKnownDates) {
    const DateCase cases[] = {
        {1899, 12, 30, 6, 0},     {1899, 12, 31, 0, 1},     {1900, 1, 1, 1, 2},
        {1900, 3, 1, 4, 61},      {2000, 2, 29, 2, 36585},  {2026, 3, 1, 0, 46082},
        {2026, 12, 15, 2, 46371}, {2084, 12, 31, 0, 67572}, {1899, 12, 29, 5, -1},
    };
    for (const DateCase& c : cases) {
        // The streamed date names the failing case, since the loop gives gtest no other label.
        EXPECT_EQ(day_from_civil(c.year, c.month, c.day), c.day_number) << c.year << "-" << c.month << "-" << c.day;
        const CivilDate back = civil_from_day(c.day_number);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.day_of_week, c.weekday) << c.day_number;
    }
}

TEST(VariantTime, ConversionsFollowOleRules) {
    // The fields run year, month, day of week, day, then hour, minute, second and milliseconds, so
    // this is day 46082 at 20:30:15.999.
    SystemTime st{2026, 3, 0, 1, 20, 30, 15, 999};
    VariantTime v = 0;
    ASSERT_EQ(system_time_to_variant(st, v), 1);
    // 20:30:15 is 73815 seconds, so the expected value is 46082 plus 73815/86400, about 46082.854,
    // with nothing left of the 999 ms.
    EXPECT_DOUBLE_EQ(v, 46082 + (20 * 3600 + 30 * 60 + 15) / 86400.0) << "milliseconds are ignored";

    SystemTime out;
    // 0.4 s before 08:00 rounds up to 08:00:00, and 0.4 s before midnight to the next day.
    ASSERT_EQ(variant_to_system_time(46082 + (8 * 3600 - 0.4) / 86400.0, out), 1);
    EXPECT_EQ(out.hour, 8);
    EXPECT_EQ(out.minute, 0);
    EXPECT_EQ(out.second, 0);
    // 46083 less 0.4 s rounds to exactly 46083, so the day, the hour and the weekday all roll
    // over: day 2, hour 0, and weekday 1, one day after the Sunday of day 46082.
    ASSERT_EQ(variant_to_system_time(46083 - 0.4 / 86400.0, out), 1);
    EXPECT_EQ(out.day, 2);
    EXPECT_EQ(out.hour, 0);
    EXPECT_EQ(out.day_of_week, 1);

    // Before day 0 the fraction still counts forward from midnight.
    ASSERT_EQ(variant_to_system_time(-1.25, out), 1);
    // -1.25 is split into day -1 and a fraction of 0.25 taken as it is, which gives the 29th at
    // 06:00. Flooring it to day -2 with 0.75 would instead give the 28th at 18:00.
    EXPECT_EQ(out.day, 29);
    EXPECT_EQ(out.hour, 6);
}

// A refused input returns 0 and leaves the output untouched, so v keeps its 123. The cases are the
// 29th of February in a year that is not a leap year, month 13, and hour 24.
TEST(VariantTime, InvalidInputsAreRefused) {
    VariantTime v = 123;
    EXPECT_EQ(system_time_to_variant(SystemTime{2026, 2, 0, 29, 0, 0, 0, 0}, v), 0);
    EXPECT_EQ(system_time_to_variant(SystemTime{2026, 13, 0, 1, 0, 0, 0, 0}, v), 0);
    EXPECT_EQ(system_time_to_variant(SystemTime{2026, 1, 0, 1, 24, 0, 0, 0}, v), 0);
    EXPECT_EQ(v, 123);
    SystemTime st;
    // A NaN and a serial far out of range both return 0 rather than producing a time.
    EXPECT_EQ(variant_to_system_time(NAN, st), 0);
    EXPECT_EQ(variant_to_system_time(1e12, st), 0);
}

// parse_moment takes a date alone, a date with hours and minutes, or a date with seconds too.
// format_moment wrote the seconds even for input that had none. A date alone lands on its whole
// day number. Refused inputs are empty text, an impossible day or hour, a word, trailing
// characters, and an hour with no minutes.
TEST(VariantTime, ParsesAndFormatsMoments) {
    VariantTime v = 0;
    ASSERT_EQ(parse_moment("2026-03-01 08:00", v), 1);
    EXPECT_EQ(format_moment(v), "2026-03-01 08:00:00");
    ASSERT_EQ(parse_moment("2026-03-01 08:00:30", v), 1);
    EXPECT_EQ(format_moment(v), "2026-03-01 08:00:30");
    ASSERT_EQ(parse_moment("2026-03-01", v), 1);
    EXPECT_EQ(v, 46082.0);
    for (const char* bad : {"", "2026-02-30 08:00", "2026-03-01 25:00", "tomorrow", "2026-03-01 08:00x",
                            "2026-03-01 8"})
        EXPECT_EQ(parse_moment(bad, v), 0) << bad;
}

TEST(Clock, AFixedMomentStandsUntilReleased) {
    // now_variant returns the fixed moment exactly, and passing nullopt hands it back to the wall
    // clock. Without that release it would keep returning the pinned value.
    set_fixed_now(46082.5);
    EXPECT_EQ(now_variant(), 46082.5);
    set_fixed_now(std::nullopt);
    const VariantTime wall = now_variant();
    EXPECT_GT(wall, 46000.0);
    // A count of whole seconds lands on an integer, so a reading within a thousandth of one shows
    // that the clock drops milliseconds.
    EXPECT_NEAR(wall * 86400.0, std::round(wall * 86400.0), 1e-3) << "milliseconds are dropped";
}

// The inputs to choose_data_dir in the order it takes them, then the folder expected and the
// reason printed when a case fails.
struct DataDirCase {
    const char* override_dir;
    const char* env_dir;
    const char* exe_dir;
    bool marked, writable;
    const char* xdg_data_home;
    const char* home;
    const char* chosen;
    const char* why;
};

// The cases show this order: the override, then the environment variable, then the executable
// folder only when it is both marked and writable. After that comes an absolute XDG_DATA_HOME plus
// dosanova, then HOME plus .local/share/dosanova, with /tmp taking HOME's place when HOME is empty
// too. Trailing slashes are dropped, so "/env/" gives "/env" and "/xdg/" gives "/xdg/dosanova".
TEST(DataDir, ChoosesByPrecedence) {
    const DataDirCase cases[] = {
        {"/o", "/env", "/exe", true, true, "/xdg", "/home/u", "/o", "the in-process override wins"},
        {"", "/env/", "/exe", true, true, "/xdg", "/home/u", "/env", "then DOSANOVA_DATA_DIR"},
        {"", "", "/exe", true, true, "/xdg", "/home/u", "/exe", "a marked, writable executable folder"},
        {"", "", "/home/u/.local/bin", false, true, "", "/home/u", "/home/u/.local/share/dosanova",
         "a user install into a writable bin folder keeps its data per user"},
        {"", "", "/usr/bin", false, false, "/xdg", "/home/u", "/xdg/dosanova", "an installed program"},
        {"", "", "/media/stick", true, false, "/xdg/", "/home/u", "/xdg/dosanova",
         "a marked folder that cannot be written"},
        {"", "", "/usr/bin", false, false, "relative", "/home/u", "/home/u/.local/share/dosanova",
         "a relative XDG_DATA_HOME is ignored"},
        {"", "", "", true, true, "", "/home/u/", "/home/u/.local/share/dosanova", "no executable folder known"},
        {"", "", "/usr/bin", false, false, "", "", "/tmp/.local/share/dosanova", "no HOME either"},
    };
    for (const DataDirCase& c : cases)
        EXPECT_EQ(choose_data_dir(c.override_dir, c.env_dir, c.exe_dir, c.marked, c.writable, c.xdg_data_home, c.home),
                  c.chosen)
            << c.why;
}

TEST(DataDir, DataPathJoinsFolderAndName) {
    const std::string dir = test::make_temp_dir();
    // The trailing slash is given on purpose: data_path must not double it, and the folder must
    // exist once data_path has been called.
    set_data_dir(dir + "/nested/");
    EXPECT_EQ(data_path("DNVMst.pdb"), dir + "/nested/DNVMst.pdb");
    EXPECT_TRUE(file_exists(dir + "/nested")) << "the folder is made on first use";
    // The folder is cleared before the temporary tree is removed, so later calls do not point into
    // the removed tree.
    set_data_dir("");
    test::remove_tree(dir);
}

TEST(Text, Windows1252RoundTrip) {
    // The euro sign is byte 0x80, where Windows-1252 differs from Latin-1; ½ and ¼ are 0xBD and
    // 0xBC. An unmappable character, a cut or invalid UTF-8 sequence, and an undefined byte each
    // become a single '?'.
    EXPECT_EQ(cp1252_to_utf8("1\xBD \xBC \x80"), "1½ ¼ €");
    EXPECT_EQ(utf8_to_cp1252("1½ ¼ € Zoë"), "1\xBD \xBC \x80 Zo\xEB");
    EXPECT_EQ(utf8_to_cp1252("日本"), "??") << "outside Windows-1252";
    EXPECT_EQ(utf8_to_cp1252("a\xC3"), "a?") << "a cut sequence";
    EXPECT_EQ(utf8_to_cp1252("\xFF" "b"), "?b");
    EXPECT_EQ(cp1252_to_utf8("\x81"), "?") << "an undefined byte";
    std::string all;
    // Bytes 1 through 255, less the five undefined ones, must come back unchanged after a round
    // trip to UTF-8 and back.
    for (int b = 1; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all.push_back(static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(all)), all);
}

TEST(Text, Utf8LengthsCountCharacters) {
    // "1½ tab" is seven bytes, because ½ takes two, but six characters. The prefix of 2 ends after
    // the whole ½, and a count past the end gives the whole text.
    EXPECT_EQ(utf8_length("1½ tab"), 6u);
    EXPECT_EQ(utf8_prefix("1½ tab", 2), "1½") << "never cuts inside a character";
    EXPECT_EQ(utf8_prefix("abc", 5), "abc");
    EXPECT_EQ(utf8_prefix("abc", 0), "");
}

TEST(TimeFormat, Pictures) {
    // Day 46082 plus 20:05 as minutes over 1440, and a morning in December at 09:30, so hours,
    // months and days show both with and without padding.
    const VariantTime sunday_evening = day_from_civil(2026, 3, 1) + (20 * 60 + 5) / 1440.0;
    const VariantTime dec_morning = day_from_civil(2026, 12, 15) + (9 * 60 + 30) / 1440.0;
    const struct {
        VariantTime v;
        const char* picture;
        const char* text;
    } cases[] = {
        {sunday_evening, "h:mm tt", "8:05 PM"},    {sunday_evening, "h:mmt", "8:05P"},
        {sunday_evening, "h:mm t", "8:05 P"},      {sunday_evening, " H:mm", " 20:05"},
        {sunday_evening, "MM'/'dd'/'yy", "03/01/26"}, {sunday_evening, "M/dd/yy", "3/01/26"},
        {sunday_evening, "ddd M/d/yy", "Sun 3/1/26"}, {dec_morning, "M-dd-yy", "12-15-26"},
        {dec_morning, "M/dd/yyyy", "12/15/2026"},  {dec_morning, "h:mmt", "9:30A"},
        {0.0, "h:mm tt", "12:00 AM"},              {0.5, "h:mmt", "12:00P"},
    };
    // h is the 12-hour clock unpadded and H the 24-hour clock; mm gives minutes; tt gives AM or PM
    // and t only its first letter. M and d pad only when doubled, ddd gives the weekday's short
    // name, yy and yyyy give two and four digits, and text in single quotes is copied as it is.
    // Serial 0.0 is 12:00 AM and 0.5 is 12:00P, so hours 0 and 12 both print as 12.
    for (const auto& c : cases) EXPECT_EQ(format_picture(c.v, c.picture), c.text) << c.picture;
}

}  // namespace
}  // namespace dnv

#include <unistd.h>

#include <fstream>

#include "platform/file_io.h"
#include "platform/settings.h"

namespace dnv {
namespace {

TEST(Settings, DefaultsWhenTheFileIsMissing) {
    Settings s;
    std::string error;
    // A missing file is not an error: the read returns 1 and the fields keep their defaults.
    EXPECT_EQ(settings_read("/nonexistent/Dosanova.ini", s, error), 1);
    EXPECT_EQ(s.banner_password, "Brindlewox7");
    EXPECT_EQ(s.obex_port, 650);
    EXPECT_EQ(s.peer_port, 6650);
    EXPECT_EQ(s.listen_address, "127.0.0.1");
    EXPECT_TRUE(s.peers.empty());
}

TEST(Settings, ReadsKeysAndReportsBadValues) {
    const std::string dir = test::make_temp_dir();
    const std::string file = dir + "/Dosanova.ini";
    // A line starting with ';' is a comment. Keys in [dosanova] are read, and those of another
    // section are skipped, so obex_port=1 under [other] leaves 6500. The peers list is split at
    // commas and trimmed, and the empty item after the trailing comma is dropped.
    std::ofstream(file) << "; installation\n[dosanova]\nbanner_password = Open Sesame\n"
                           "peers = 127.0.0.1:7000 , phone.local,\nobex_port=6500\n[other]\nobex_port=1\n";
    Settings s;
    std::string error;
    ASSERT_EQ(settings_read(file, s, error), 1) << error;
    EXPECT_EQ(s.banner_password, "Open Sesame");
    EXPECT_EQ(s.peers, (std::vector<std::string>{"127.0.0.1:7000", "phone.local"}));
    EXPECT_EQ(s.obex_port, 6500) << "keys of other sections are not ours";

    // A value that is not a number fails the whole read with 0, and the message names both the
    // line and the key.
    std::ofstream(file) << "peer_port = ninety\n";
    Settings bad;
    EXPECT_EQ(settings_read(file, bad, error), 0);
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_NE(error.find("peer_port"), std::string::npos) << error;

    // The receive server may take any free port; a device's OBEX service
    // is always at a real one.
    std::ofstream(file) << "peer_port = 0\n";
    Settings any;
    ASSERT_EQ(settings_read(file, any, error), 1) << error;
    EXPECT_EQ(any.peer_port, 0);
    // The same 0 that peer_port accepted fails for obex_port, and the error names that key.
    std::ofstream(file) << "obex_port = 0\n";
    Settings none;
    EXPECT_EQ(settings_read(file, none, error), 0);
    EXPECT_NE(error.find("obex_port"), std::string::npos) << error;
    test::remove_tree(dir);
}

// The file the settings come from, which the program names when a setting
// needs changing: DOSANOVA_CONFIG, else Dosanova.ini in the data folder.
TEST(Settings, TheFileInForceIsTheConfiguredOneElseTheDataFolders) {
    // The variable is saved together with whether it was set, so an unset variable is unset again
    // afterwards rather than set to empty.
    const char* old = std::getenv("DOSANOVA_CONFIG");
    const std::string saved = old ? old : "";
    const std::string dir = test::make_temp_dir();
    const std::string mine = data_dir();
    set_data_dir(dir);  // a data folder without a settings file
    const std::string elsewhere = dir + "/site.ini";
    std::ofstream(elsewhere) << "peer_port = 7123\n";
    // An empty DOSANOVA_CONFIG counts as unset. Both of the last two cases therefore fall back to
    // the data folder's file, whose absence leaves the default peer port of 6650.
    const struct {
        const char* config;  // null: unset
        std::string path;
        int port;
    } cases[] = {
        {elsewhere.c_str(), elsewhere, 7123},
        {"", data_path(SETTINGS_FILE), 6650},
        {nullptr, data_path(SETTINGS_FILE), 6650},
    };
    for (const auto& c : cases) {
        if (c.config)
            ::setenv("DOSANOVA_CONFIG", c.config, 1);
        else
            ::unsetenv("DOSANOVA_CONFIG");
        // Without the reset, the file resolved for the first case would stay in force for
        // settings_path and settings() in the later cases.
        settings_reset();
        EXPECT_EQ(settings_path(), c.path);
        EXPECT_EQ(settings().peer_port, c.port) << c.path;
    }
    if (old)
        ::setenv("DOSANOVA_CONFIG", saved.c_str(), 1);
    else
        ::unsetenv("DOSANOVA_CONFIG");
    settings_reset();
    set_data_dir(mine);
    test::remove_tree(dir);
}

// The scale the person chose is the one key the program writes: in its
// place, or as a key outside any section; the rest of the file stays as the
// installer wrote it.
class SettingsScaleTest : public test::DataDirTest {
protected:
    // Resetting both before and after keeps settings resolved by another test, or by this one,
    // from carrying over.
    void SetUp() override {
        test::DataDirTest::SetUp();
        settings_reset();
    }
    void TearDown() override {
        settings_reset();
        test::DataDirTest::TearDown();
    }
    std::string ini() const { return path(SETTINGS_FILE); }
    // Raw bytes are written, so the CR LF line ends in the cases reach the file exactly as given.
    void write(const std::string& text) { test::write_bytes(ini(), Bytes(text.begin(), text.end())); }
    std::string text() const {
        const Bytes b = test::read_bytes(ini());
        return std::string(b.begin(), b.end());
    }
};

// Each case starts from its own file, or from none, stores 1.5, compares the whole text, then
// reads it back. A missing or empty file gets a single line. An existing scale is rewritten in
// place. Two scales in [dosanova], one written with ':', become one, while [other] keeps its own.
// The rewritten line ends in LF, the other lines keep CR LF, and a last line without an ending
// gets one.
TEST_F(SettingsScaleTest, WrittenInItsPlaceElseOutsideAnySectionTheRestKept) {
    const struct {
        const char* before;  // null: no file
        const char* after;
    } cases[] = {
        {nullptr, "scale = 1.5\n"},
        {"", "scale = 1.5\n"},
        {"; installation\n[dosanova]\npeers = a\nscale = 2\nobex_port = 6500\n",
         "; installation\n[dosanova]\npeers = a\nscale = 1.5\nobex_port = 6500\n"},
        // No scale yet: before the first section, where every key is ours.
        {"; site\npeer_port = 0\n[dosanova]\nobex_port=6500\n",
         "; site\npeer_port = 0\nscale = 1.5\n[dosanova]\nobex_port=6500\n"},
        // Another program's section keeps its own; a repeated key of ours
        // (the last would win) goes.
        {"[other]\nscale = 9\n[dosanova]\nscale: 3\nscale=4\n", "[other]\nscale = 9\n[dosanova]\nscale = 1.5\n"},
        // Windows line ends stay; a last line without one gets one.
        {"peer_port = 0\r\nscale = 2\r\nlisten_address = ::1", "peer_port = 0\r\nscale = 1.5\nlisten_address = ::1\n"},
    };
    for (const auto& c : cases) {
        if (c.before)
            write(c.before);
        else
            ASSERT_EQ(remove_file(ini()), 1);
        ASSERT_EQ(settings_store_scale(1.5), 1) << (c.before ? c.before : "(no file)");
        EXPECT_EQ(text(), c.after) << (c.before ? c.before : "(no file)");
        Settings s;
        std::string error;
        // The read-back shows the written line parses as the file's scale.
        ASSERT_EQ(settings_read(ini(), s, error), 1) << error;
        EXPECT_DOUBLE_EQ(s.scale, 1.5) << c.after;
    }
}

TEST_F(SettingsScaleTest, TheSettingsInForceTakeItAndBadScalesAreRefused) {
    write("peer_port = 0\n");
    // A scale of 0.0 means none was chosen. The store updates settings() at once, without a reset,
    // and leaves peer_port as it was read.
    EXPECT_DOUBLE_EQ(settings().scale, 0.0) << "none chosen";
    ASSERT_EQ(settings_store_scale(2.5), 1);
    EXPECT_DOUBLE_EQ(settings().scale, 2.5);
    EXPECT_EQ(settings().peer_port, 0);

    // A refused scale, whether too small, too large or NaN, returns 0 and leaves the file exactly
    // as the last good store wrote it.
    for (const double bad : {0.4, 8.5, std::nan("")}) {
        EXPECT_EQ(settings_store_scale(bad), 0) << bad;
        EXPECT_EQ(text(), "peer_port = 0\nscale = 2.5\n") << bad;
    }
    // A scale in the file that is none: the file is reported, as for a port.
    for (const char* value : {"huge", "0.25", "9", "2x"}) {
        // Words, out-of-range numbers and a number with trailing letters all fail the read, with
        // the key named.
        write(std::string("scale = ") + value + "\n");
        Settings s;
        std::string error;
        EXPECT_EQ(settings_read(ini(), s, error), 0) << value;
        EXPECT_NE(error.find("scale"), std::string::npos) << error;
    }
}

// When the settings file is a symbolic link, the store must rewrite the file it points to and
// leave the link itself in place.
TEST_F(SettingsScaleTest, AFileReachedThroughALinkIsChangedWhereItLies) {
    const std::string real = path("site.ini");
    std::ofstream(real) << "obex_port = 6500\n";
    ASSERT_EQ(::symlink(real.c_str(), ini().c_str()), 0);
    ASSERT_EQ(settings_store_scale(3), 1);
    // readlink writes no terminating NUL, so the buffer starts zeroed and readlink is given one
    // byte less than its size.
    char target[256] = {};
    ASSERT_GT(::readlink(ini().c_str(), target, sizeof target - 1), 0) << "still a link";
    EXPECT_EQ(std::string(target), real);
    const Bytes b = test::read_bytes(real);
    // The target keeps its one key and gains the scale as a new last line.
    EXPECT_EQ(std::string(b.begin(), b.end()), "obex_port = 6500\nscale = 3\n");
}

}  // namespace
}  // namespace dnv
