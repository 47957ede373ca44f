// The drug entry open while another program writes the same data folder:
// the reminder settles the open medication's dose, `dnv take` takes it,
// `dnv delete` removes the item before it or the item itself. "Done" then
// saves the person's change onto the record as it stands, and the dose
// settled elsewhere is neither rung nor logged again.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_fixture.h"
#include "meds/drug_entry_screen.h"
#include "meds/times_screen_fixture.h"
#include "picks/pick_lists.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "support/test_support.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

using test::tod;

const int D = 46082;                   // Sunday 2026-03-01
constexpr kit::Point OTC_TAP{40, 255};  // the "OTC" half of the Rx/OTC toggle

ItemRecord named(const std::string& name) {
    ItemRecord it;
    it.name = name;
    return it;
}

class DrugEntryElsewhereTest : public test::TimesScreenTest {
protected:
    void SetUp() override {
        test::TimesScreenTest::SetUp();
        ASSERT_EQ(ensure_pick_lists(), 1);
        seed();
    }
    // Three items, the alarm handed off, and nothing else.
    void seed() {
        for (const char* name : {MASTER_FILE, LOG_FILE, ACCESS_FILE, "DNVAlarm.pdb"}) std::remove(path(name).c_str());
        // Record 2: Aspirin at 8:00 A and 8:00 P, the 8:00 P dose pending.
        ASSERT_EQ(master_append(named("First")), 1);
        ASSERT_EQ(master_append(test::twice_daily_aspirin(D)), 2);
        ASSERT_EQ(master_append(named("Last")), 3);
        // As the program left it: the 8:00 P dose handed to the reminder.
        ASSERT_EQ(schedule_next_alarm().record, 2);
    }
    // One of the programs, run to its end on this data folder.
    test::ProgramRun run(const std::string& program, std::vector<std::string> args, const std::string& now) {
        std::vector<std::string> env{"DOSANOVA_DATA_DIR=" + dir(), "DOSANOVA_REMINDER=/bin/true",
                                     "LSAN_OPTIONS=" + test::leak_sanitizer_options()};
        if (!now.empty()) env.push_back("DOSANOVA_NOW=" + now);
        return test::run_program(test::bin_dir() + "/" + program, args, env);
    }
    // Opens record `record` in the drug entry; while it is open `elsewhere`
    // runs, then the person switches the medication to OTC and taps "Done".
    void edit_while(int record, const std::function<test::ProgramRun()>& elsewhere) {
        bool ran = false;
        test::ProgramRun other;
        driver.on(DRUG_ENTRY_DIALOG)
            .wait_for(
                [&] {
                    if (!ran) other = elsewhere();
                    ran = true;
                    return true;
                },
                "the other program")
            .tap(OTC_TAP.x, OTC_TAP.y)
            .press(DRUG_DONE);
        EXPECT_EQ(open_drug_entry(record), DRUG_DONE);
        EXPECT_TRUE(ran);
        EXPECT_EQ(other.status, 0) << other.err;
    }
    std::vector<std::string> names() {
        Items items;
        EXPECT_EQ(master_load(items), FileRead::READ);
        std::vector<std::string> out;
        for (const auto& [n, it] : items) out.push_back(it.name);
        return out;
    }
    ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
};

TEST_F(DrugEntryElsewhereTest, ADoseSettledElsewhereWhileTheEntryIsOpenStaysSettled) {
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        std::string now;
        char status;  // what the log holds for the 8:00 P dose
        float pills;  // only a dose taken uses one
    } cases[] = {
        // An hour and a half late, never answered: the reminder logs it missed.
        {"the reminder logs it missed", "dosanova-remind", {}, "2026-03-01 21:30", LOG_MISSED, 30},
        {"dnv take takes it early", "dnv", {"take", "2", "--yes"}, "2026-03-01 19:30", LOG_TAKEN, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seed();
        edit_while(2, [&] { return run(c.program, c.args, c.now); });
        const ItemRecord after = stored(2);
        EXPECT_EQ(after.otc_or_no_log, 1) << "the person's change is saved";
        EXPECT_EQ(after.next_due_day, D + 1) << "the dose settled elsewhere stays settled";
        EXPECT_EQ(after.next_due_time, tod(8, 0));
        EXPECT_EQ(after.pill_count, c.pills);
        // The reminder, started again later that evening, finds nothing due.
        const test::ProgramRun later = run("dosanova-remind", {}, "2026-03-01 21:40");
        EXPECT_EQ(later.status, 0) << later.err;
        const std::vector<LogEntry> log = test::read_log_entries();
        ASSERT_EQ(log.size(), 1u) << "the dose is logged once";
        EXPECT_EQ(log[0].status, c.status);
        EXPECT_EQ(log[0].item_index, 2);
        EXPECT_EQ(log[0].dose_time, static_cast<float>(tod(20, 0)));
    }
}

TEST_F(DrugEntryElsewhereTest, ADeleteElsewhereRenumberingTheOpenItemSavesItWhereItNowIs) {
    edit_while(2, [&] { return run("dnv", {"delete", "1", "--yes"}, ""); });
    EXPECT_EQ(names(), (std::vector<std::string>{"Aspirin 81mg", "Last"}));
    EXPECT_EQ(stored(1).otc_or_no_log, 1);
    EXPECT_EQ(stored(1).next_due_time, tod(20, 0));
    EXPECT_EQ(stored(2), named("Last")) << "the item now at the old number is left alone";
}

TEST_F(DrugEntryElsewhereTest, TheOpenItemDeletedElsewhereIsKeptAsAnItemOfItsOwn) {
    edit_while(2, [&] { return run("dnv", {"delete", "2", "--yes"}, ""); });
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Last", "Aspirin 81mg"}));
    EXPECT_EQ(stored(2), named("Last")) << "never written over another item";
    EXPECT_EQ(stored(3).otc_or_no_log, 1);
    EXPECT_EQ(stored(3).dose_times[1], tod(20, 0));
}

}  // namespace
}  // namespace dnv
