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
#include "support/without_modules.h"

namespace dnv {
namespace {

using RemindRun = test::ProgramRun;

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 10000;

// Runs the built dosanova-remind with `args`, our environment less every
// DOSANOVA_* setting plus `env`, to its end (status -1 when it has not
// ended within PATIENCE_MS; it is killed then).
RemindRun run_remind_with(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    test::Background program(test::bin_dir() + "/dosanova-remind", args, env);
    RemindRun run;
    run.status = program.wait_end(PATIENCE_MS);
    run.out = program.out();
    run.err = program.err();
    return run;
}

// Runs it as the timed start does: with DOSANOVA_DATA_DIR=dir and, when
// given, DOSANOVA_NOW=now.
RemindRun run_remind(const std::string& dir, const std::string& now) {
    std::vector<std::string> env{"DOSANOVA_DATA_DIR=" + dir};
    if (!now.empty()) env.push_back("DOSANOVA_NOW=" + now);
    return run_remind_with({}, env);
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

// The options name the data folder and the clock as the environment does;
// anything else is refused with status 2 and one line, before anything is
// read or written.
TEST_F(RemindTest, TakesItsFolderAndClockFromItsOptions) {
    test::write_bytes(path(ACCESS_FILE), test::from_hex("35 00"));  // "5"
    const RemindRun run = run_remind_with({"--data-dir", dir_, "--now", "2026-03-01 07:30"}, {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2026-03-01 07:30:00 record=5\n");
    EXPECT_EQ(read_text(path("DNVRemind.log")), run.out);

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--scale", "2"}, "unknown option '--scale'"},
        {{"--now"}, "--now needs a value"},
        {{"--now", "tomorrow"}, "--now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::remove(path("DNVRemind.log").c_str());
        const RemindRun bad = run_remind_with(c.args, {"DOSANOVA_DATA_DIR=" + dir_});
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err.rfind(std::string("dosanova-remind: ") + c.says, 0), 0u) << bad.err;
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
        EXPECT_FALSE(file_exists(path("DNVRemind.log"))) << "nothing recorded";
    }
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
