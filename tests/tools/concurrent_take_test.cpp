// `dnv take` run by several processes at once on one medication: each take
// reads, logs and writes back under one hold of the store lock, so a dose
// is never taken twice and no take's pill is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "log/log_file.h"
#include "schedule/master_file.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

constexpr const char* NOW = "2026-03-01 19:30";  // half an hour before the 8:00 P dose
const int D = 46082;                             // 2026-03-01

class ConcurrentTakeTest : public test::DataDirTest {
protected:
    // Runs `takes` takes of record 1 one after the other in each of
    // `processes` threads at once; the runs, every one.
    std::vector<test::ProgramRun> take_together(int processes, int takes) {
        std::vector<std::vector<test::ProgramRun>> runs(static_cast<size_t>(processes));
        std::vector<std::thread> threads;
        for (int p = 0; p < processes; ++p)
            threads.emplace_back([this, &runs, p, takes] {
                for (int k = 0; k < takes; ++k)
                    runs[static_cast<size_t>(p)].push_back(
                        test::run_program(test::bin_dir() + "/dnv", {"take", "1", "--yes", "--data-dir", dir(), "--now", NOW},
                                          {"DOSANOVA_REMINDER=/bin/true"}));
            });
        for (std::thread& t : threads) t.join();
        std::vector<test::ProgramRun> all;
        for (const auto& r : runs) all.insert(all.end(), r.begin(), r.end());
        return all;
    }
    ItemRecord stored() {
        ItemRecord it;
        EXPECT_EQ(master_read(1, it), 1);
        return it;
    }
};

TEST_F(ConcurrentTakeTest, TwoTakesStartedTogetherTakeTheDoseOnce) {
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::remove(path(MASTER_FILE).c_str());
        std::remove(path(LOG_FILE).c_str());
        ASSERT_EQ(master_append(test::twice_daily_aspirin(D)), 1);

        const std::vector<test::ProgramRun> runs = take_together(2, 1);
        int taken = 0, refused = 0;
        for (const test::ProgramRun& r : runs) {
            if (r.status == 0) ++taken;
            if (r.status == 1 && r.err.find("It is too early to take this dose") != std::string::npos) ++refused;
        }
        EXPECT_EQ(taken, 1) << runs[0].err << runs[1].err;
        EXPECT_EQ(refused, 1) << "the second finds the dose taken, as one started after it would";
        EXPECT_EQ(log_entry_count(), 1);
        EXPECT_EQ(stored().pill_count, 29.0f);
        EXPECT_EQ(stored().next_due_day, D + 1);
    }
}

TEST_F(ConcurrentTakeTest, ThreeTakersTogetherLoseNoDoseAndNoPill) {
    // As needed, without a limit: every take is a dose.
    ItemRecord prn;
    prn.name = "Antacid";
    prn.frequency = FREQ_AS_NEEDED;
    prn.as_needed = 1;
    prn.pill_count = 1000;
    ASSERT_EQ(master_append(prn), 1);
    const std::vector<test::ProgramRun> runs = take_together(3, 8);
    for (const test::ProgramRun& r : runs) EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(log_entry_count(), 24);
    EXPECT_EQ(stored().pill_count, 1000.0f - 24) << "every dose logged came off the supply";
}

}  // namespace
}  // namespace dnv
