// `dnv take` run by several processes at once on one medication, and beside
// the reminder's answer and the drug entry's "Take Now": each reads, logs
// and writes back under one hold of the store lock (or checks under it that
// the dose it read is still the one pending), so a dose is never taken
// twice and no take's pill is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "log/log_file.h"
#include "log/log_fixture.h"
#include "meds/drug_fields.h"
#include "meds/take_now.h"
#include "platform/clock.h"
#include "remind/alarm_state.h"
#include "schedule/item_draft.h"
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
    std::vector<test::ProgramRun> take_together(int processes, int takes, const std::string& now = NOW) {
        std::vector<std::vector<test::ProgramRun>> runs(static_cast<size_t>(processes));
        std::vector<std::thread> threads;
        for (int p = 0; p < processes; ++p)
            threads.emplace_back([this, &runs, &now, p, takes] {
                for (int k = 0; k < takes; ++k)
                    runs[static_cast<size_t>(p)].push_back(
                        test::run_program(test::bin_dir() + "/dnv", {"take", "1", "--yes", "--data-dir", dir(), "--now", now},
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

// A routine dose every two hours, days overdue: each take takes the next
// dose of the series, so every take of every taker is a dose of its own.
TEST_F(ConcurrentTakeTest, TakersOnOneSeriesLogEachDoseOnceAndUseOnePillEach) {
    ItemRecord series = test::hourly_item({REPEAT_DAILY, 1, 0, 0, D - 10}, 0.0, 2.0, 24.0);
    series.name = "Every two hours";
    series.next_due_day = D;
    series.next_due_time = test::tod(8, 0);
    series.pill_count = 100;
    ASSERT_EQ(master_append(series), 1);
    const std::vector<test::ProgramRun> runs = take_together(3, 6, "2026-03-03 12:00");
    int taken = 0;
    for (const test::ProgramRun& r : runs) {
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        taken += r.status == 0;
    }
    const std::vector<LogEntry> log = test::read_log_entries();
    std::set<std::pair<int, float>> doses;
    for (const LogEntry& e : log) doses.insert({e.dose_day, e.dose_time});
    EXPECT_EQ(static_cast<int>(log.size()), taken) << "each take said logged is in the log";
    EXPECT_EQ(doses.size(), log.size()) << "no dose logged twice";
    EXPECT_EQ(100.0f - stored().pill_count, static_cast<float>(log.size())) << "each dose logged used one pill";
    EXPECT_EQ(test::due_text(stored()), "2026-03-02 20:00:00") << "18 doses from 2026-03-01 08:00 on";
}

// `dnv take` and, in this process, the reminder's answer or the drug entry's
// "Take Now" on the same 8:00 P dose, this one having read it as due
// before either writes: one of them settles it, the other finds it settled.
// Each pair runs in both orders, and started together.
TEST_F(ConcurrentTakeTest, ATakeAndTheReminderOrTheScreenOnOneDoseSettleItOnce) {
    struct Case {
        const char* what;
        char status;  // what this process writes when it wins
    } cases[] = {
        {"the reminder's Taken", LOG_TAKEN},
        {"the reminder's Not taken", LOG_DECLINED},
        {"the drug entry's Take Now", LOG_TAKEN},
    };
    enum Order { DNV_FIRST, HERE_FIRST, TOGETHER };
    constexpr const char* AT = "2026-03-01 20:05";
    for (const Case& c : cases) {
        for (int trial = 0; trial < 8; ++trial) {
            const Order order = trial == 0 ? DNV_FIRST : trial == 1 ? HERE_FIRST : TOGETHER;
            SCOPED_TRACE(std::string(c.what) + ", trial " + std::to_string(trial));
            std::remove(path(MASTER_FILE).c_str());
            std::remove(path(LOG_FILE).c_str());
            ASSERT_EQ(master_append(test::twice_daily_aspirin(D)), 1);
            set_fixed_now(test::moment_of(AT));
            // What the alarm window or the drug entry shows: read now.
            std::vector<Alarm> due;
            ASSERT_EQ(alarms_due(due), 1);
            ASSERT_EQ(due.size(), 1u);
            ItemDraft draft;
            ASSERT_EQ(draft_load(1, draft), 1);
            DrugEntryState st = drug_state_of(draft.item, 1);

            test::ProgramRun run;
            const auto take = [&] {
                run = test::run_program(test::bin_dir() + "/dnv",
                                        {"take", "1", "--yes", "--data-dir", dir(), "--now", AT},
                                        {"DOSANOVA_REMINDER=/bin/true"});
            };
            const auto act_here = [&] {
                if (std::string(c.what) == "the drug entry's Take Now") {
                    const TakeAsk yes = [](const TakePrompt&) { return 1; };
                    return take_now(draft, st, "Aspirin 81mg", now_variant(), yes).end == TakeEnd::TAKEN;
                }
                const AlarmAnswer answer = c.status == LOG_TAKEN ? AlarmAnswer::TAKEN : AlarmAnswer::NOT_TAKEN;
                return alarm_answer(due[0], answer) == AnswerEnd::SETTLED;
            };
            bool here = false;
            if (order == DNV_FIRST) {
                take();
                here = act_here();
            } else if (order == HERE_FIRST) {
                here = act_here();
                take();
            } else {
                std::thread other(take);
                here = act_here();
                other.join();
            }
            EXPECT_FALSE(run.timed_out);
            const bool there = run.status == 0;
            EXPECT_NE(here, there) << "exactly one settles it: " << run.err;
            if (order != TOGETHER) {
                EXPECT_EQ(here, order == HERE_FIRST);
            }
            const std::vector<LogEntry> log = test::read_log_entries();
            ASSERT_EQ(log.size(), 1u);
            const char logged = here ? c.status : LOG_TAKEN;
            EXPECT_EQ(log[0].status, logged);
            EXPECT_EQ(stored().pill_count, logged == LOG_TAKEN ? 29.0f : 30.0f);
            EXPECT_EQ(stored().next_due_day, D + 1);
        }
    }
}

}  // namespace
}  // namespace dnv
