// `dnv take` on damaged data files and across a take killed half-way, run as
// a person runs it: a dose is never said to be logged when it is not, and
// never logged twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_fixture.h"
#include "platform/clock.h"
#include "remind/alarm_state.h"
#include "schedule/master_file.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

constexpr const char* NOW = "2026-03-01 19:30";  // half an hour before the 8:00 P dose
const int D = 46082;                             // 2026-03-01
const double EIGHT_PM = 20.0 / 24;

class TakeIntegrityTest : public test::DataDirTest {
protected:
    // The aspirin of the shared fixture as record 1, two more items behind
    // it, and a log of two earlier doses.
    void seed() {
        for (const std::string& name : test::list_dir(dir())) std::remove(path(name).c_str());
        ASSERT_EQ(master_append(test::twice_daily_aspirin(D)), 1);
        for (const char* name : {"Zinc", "Iron"}) {
            ItemRecord other = test::twice_daily_aspirin(D);
            other.name = name;
            ASSERT_GT(master_append(other), 1);
        }
        LogEntry earlier;
        earlier.name = "Aspirin 81mg";
        earlier.dose_day = D - 1;
        earlier.item_index = 1;
        test::append_log_entries({earlier, earlier});
    }
    test::ProgramRun dnv(std::vector<std::string> args) {
        args.insert(args.end(), {"--data-dir", dir(), "--now", NOW});
        return test::run_program(test::bin_dir() + "/dnv", args, {"DOSANOVA_REMINDER=/bin/true"});
    }
    static int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }
    ItemRecord stored() {
        ItemRecord it;
        EXPECT_EQ(master_read(1, it), 1);
        return it;
    }
    // Checks the log holds the 8:00 P dose once and the item moved on.
    void expect_taken_once(size_t entries) {
        const std::vector<LogEntry> log = test::read_log_entries();
        ASSERT_EQ(log.size(), entries);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const LogEntry& e) {
                                    return e.dose_day == D && e.dose_time == static_cast<float>(EIGHT_PM);
                                }),
                  1);
        EXPECT_EQ(stored().pill_count, 29.0f);
        EXPECT_EQ(stored().next_due_day, D + 1);
    }
};

// Each damage as the outside tester made it. A damaged log is never
// written into: the take keeps it aside under its own name, starts a new
// log with the dose and says so; `dnv log` before says the log is damaged.
// A master file no writer takes logs nothing, however often it is tried.
TEST_F(TakeIntegrityTest, DamagedFilesNeverGetADoseClaimedButNotLoggedOrLoggedTwice) {
    struct Case {
        const char* what;
        const char* file;
        void (*damage)(Bytes&);
    } cases[] = {
        {"a log of 0 bytes", LOG_FILE, [](Bytes& b) { b.clear(); }},
        {"a log whose record count is past its list", LOG_FILE, [](Bytes& b) { b[77] = 9; }},
        {"a log whose record count was lowered", LOG_FILE, [](Bytes& b) { b[77] = 1; }},
        {"a log with an offset past the end", LOG_FILE,
         [](Bytes& b) { store_be32(b.data() + 86, static_cast<std::uint32_t>(b.size() + 100)); }},
        {"a master file with one damaged entry", MASTER_FILE,
         [](Bytes& b) { store_be32(b.data() + 94, static_cast<std::uint32_t>(b.size() + 100)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seed();
        Bytes damaged = test::read_bytes(path(c.file));
        c.damage(damaged);
        test::write_bytes(path(c.file), damaged);
        const Bytes log_before = test::read_bytes(path(LOG_FILE));
        const Bytes master_before = test::read_bytes(path(MASTER_FILE));

        if (std::string(c.file) == MASTER_FILE) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                const test::ProgramRun take = dnv({"take", "1", "--yes"});
                EXPECT_EQ(take.status, 1) << take.out;
                EXPECT_EQ(take.out.find("logged"), std::string::npos) << take.out;
                EXPECT_NE(take.err.find("file is damaged and cannot be saved. Nothing was logged"), std::string::npos)
                    << take.err;
                EXPECT_EQ(lines(take.err), 1) << take.err;
            }
            EXPECT_EQ(test::read_bytes(path(LOG_FILE)), log_before) << "nothing logged";
            EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master_before) << "nothing changed";
            continue;
        }

        const test::ProgramRun shown = dnv({"log"});
        EXPECT_EQ(shown.status, 1);
        EXPECT_EQ(shown.out, "");
        EXPECT_NE(shown.err.find("DNV-Log.pdb is damaged"), std::string::npos) << shown.err;
        EXPECT_EQ(lines(shown.err), 1) << shown.err;
        EXPECT_EQ(test::read_bytes(path(LOG_FILE)), log_before) << "looking changes nothing";

        const test::ProgramRun take = dnv({"take", "1", "--yes"});
        ASSERT_EQ(take.status, 0) << take.err;
        const std::string kept = "DNV-Log.pdb.damaged-20260301-193000";
        EXPECT_NE(take.out.find("the log was damaged: it is kept as " + path(kept) + " and a new log was started"),
                  std::string::npos)
            << take.out;
        EXPECT_NE(take.out.find("logged as entry 1\n"), std::string::npos) << take.out;
        EXPECT_EQ(test::read_bytes(path(kept)), damaged) << "kept as it was";
        expect_taken_once(1);

        const test::ProgramRun again = dnv({"take", "1", "--yes"});
        EXPECT_EQ(again.status, 1) << "the next dose is tomorrow's";
        expect_taken_once(1);
        const test::ProgramRun after = dnv({"log"});
        EXPECT_EQ(after.status, 0) << after.err;
        EXPECT_EQ(lines(after.out), 2) << "the rate and the one entry: " << after.out;
    }
}

// A take killed after the log's new copy was renamed into place and before
// the master file's was (strace makes the second rename of the process kill
// it). Whatever settles that dose next finds it in the log and completes the
// item: the take run again, or the reminder when the dose comes due.
TEST_F(TakeIntegrityTest, ATakeKilledBetweenTheLogAndTheMasterFileIsFinishedNotRepeated) {
    const std::string strace = "/usr/bin/strace";
    ASSERT_TRUE(file_exists(strace)) << "strace is missing: scripts/setup installs it";
    if (test::run_program(strace, {"-qq", "-o", "/dev/null", "/bin/true"}).status != 0)
        GTEST_SKIP() << "strace cannot trace processes here (ptrace is not allowed)";
    const char* nexts[] = {"the take again", "the reminder at 8:00 P"};
    for (const char* next : nexts) {
        SCOPED_TRACE(next);
        seed();
        const Bytes master = test::read_bytes(path(MASTER_FILE));
        const test::ProgramRun killed = test::run_program(
            strace,
            {"-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
             "inject=rename,renameat,renameat2:signal=KILL:when=2", test::bin_dir() + "/dnv", "take", "1", "--yes",
             "--data-dir", dir(), "--now", NOW},
            {"DOSANOVA_REMINDER=/bin/true"});
        EXPECT_NE(killed.status, 0);
        ASSERT_EQ(log_entry_count(), 3) << "the log was written before the kill";
        ASSERT_EQ(test::read_bytes(path(MASTER_FILE)), master) << "the master file was not";

        if (std::string(next) == "the take again") {
            const test::ProgramRun take = dnv({"take", "1", "--yes"});
            ASSERT_EQ(take.status, 0) << take.err;
            EXPECT_NE(take.out.find("logged already as entry 3\n"), std::string::npos) << take.out;
            EXPECT_NE(take.out.find("next due: 2026-03-02 08:00"), std::string::npos) << take.out;
        } else {
            set_fixed_now(test::moment_of("2026-03-01 20:00"));
            AlarmTick t;
            ASSERT_EQ(alarm_tick(t), 1);
            // Zinc and Iron ring; the aspirin's dose is in the log.
            ASSERT_EQ(t.ringing.size(), 2u);
            for (const Alarm& a : t.ringing) EXPECT_NE(a.record, 1) << "a dose in the log never rings";
            EXPECT_TRUE(t.missed.empty());
        }
        expect_taken_once(3);
        EXPECT_EQ(dnv({"take", "1", "--yes"}).status, 1) << "the next dose is tomorrow's";
        expect_taken_once(3);
    }
}

}  // namespace
}  // namespace dnv
