// dosanova-remind run as the timed start runs it: a separate process that
// finds the data folder through DOSANOVA_DATA_DIR.

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "schedule/next_alarm.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using RemindRun = test::ProgramRun;

// Runs the built dosanova-remind as the timed start does: with
// DOSANOVA_DATA_DIR=dir and, when given, DOSANOVA_NOW=now.
RemindRun run_remind(const std::string& dir, const std::string& now) {
    std::vector<std::string> env{"DOSANOVA_DATA_DIR=" + dir};
    if (!now.empty()) env.push_back("DOSANOVA_NOW=" + now);
    return test::run_program(test::bin_dir() + "/dosanova-remind", {}, env);
}

std::string read_text(const std::string& path) {
    const Bytes bytes = test::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class RemindTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::make_temp_dir(); }
    void TearDown() override { test::remove_tree(dir_); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(RemindTest, LogsAndPrintsTheHandedOverRecord) {
    test::write_bytes(path(ACCESS_FILE), test::from_hex("31 00 32 00"));  // "12"
    const RemindRun first = run_remind(dir_, "2026-03-01 08:00:05");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "2026-03-01 08:00:05 record=12\n");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(read_text(path("DNVRemind.log")), "2026-03-01 08:00:05 record=12\n");

    // Every start adds a line; earlier ones stay.
    test::write_bytes(path(ACCESS_FILE), test::from_hex("37 00"));
    const RemindRun second = run_remind(dir_, "2026-03-01 20:30");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read_text(path("DNVRemind.log")),
              "2026-03-01 08:00:05 record=12\n"
              "2026-03-01 20:30:00 record=7\n");
}

TEST_F(RemindTest, StampsTheWallClockWhenNoMomentIsFixed) {
    test::write_bytes(path(ACCESS_FILE), test::from_hex("30 00"));  // "0": nothing due
    const RemindRun run = run_remind(dir_, "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d record=0\n)"))) << run.out;
    EXPECT_EQ(read_text(path("DNVRemind.log")), run.out);
}

TEST_F(RemindTest, FailsCleanlyWithoutARecordNumber) {
    struct Case {
        const char* what;
        const char* access_hex;  // nullptr: no Access.pdb
    };
    for (const Case& c : {Case{"missing", nullptr}, Case{"ASCII digits", "31 32"}, Case{"odd length", "31 00 32"},
                          Case{"empty", ""}}) {
        SCOPED_TRACE(c.what);
        std::remove(path("DNVRemind.log").c_str());
        std::remove(path(ACCESS_FILE).c_str());
        if (c.access_hex) test::write_bytes(path(ACCESS_FILE), test::from_hex(c.access_hex));

        const RemindRun run = run_remind(dir_, "2026-03-01 08:00");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // One line of explanation naming the file.
        EXPECT_NE(run.err.find(ACCESS_FILE), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The attempt is still on record.
        const std::string log = read_text(path("DNVRemind.log"));
        EXPECT_EQ(log.rfind("2026-03-01 08:00:00 ", 0), 0U) << log;
        EXPECT_EQ(log.find("record="), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

}  // namespace
}  // namespace dnv
