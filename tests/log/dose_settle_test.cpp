// The rule for a settled dose (its entry, the supply, a to-do not to be
// logged), a dose taken on an open draft written as one step, and a
// correction in the log.
#include "log/dose_settle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "log/log_file.h"
#include "log/log_fixture.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

const int D = 46082;  // 2026-03-01

// Turns a clock time into the fraction of a day that entries hold: at(20) is 1200/1440 ≈ 0.8333,
// and at(0, 15) is 15/1440 ≈ 0.0104.
double at(int h, int m = 0) { return (h * 60 + m) / 1440.0; }

// Each case builds the entry for a dose due at 0:15 on day D + 1, recorded at 23:30 on day D. The
// taken time is expected only for a taken status and is -1 otherwise, and the kind follows
// is_medication.
TEST(DoseEntry, CarriesTheScheduledDoseAndNowsTimes) {
    ItemRecord item;
    item.name = "Aspirin";
    struct Case {
        char status;
        int is_medication;
        double taken;  // the taken time expected
        char kind;
    } cases[] = {{LOG_TAKEN, 1, at(23, 30), LOG_DRUG},
                 {LOG_DECLINED, 1, -1.0, LOG_DRUG},
                 {LOG_MISSED, 1, -1.0, LOG_DRUG},
                 {LOG_TAKEN, 0, at(23, 30), LOG_TODO}};
    for (const Case& c : cases) {
        item.is_medication = c.is_medication;
        // The last argument carries day and time together (D + at(23, 30)); the check on
        // recorded_time expects only the part within the day, about 0.979.
        const LogEntry e = dose_entry(item, 4, c.status, D + 1, at(0, 15), D + at(23, 30));
        EXPECT_EQ(e.dose_day, D + 1) << c.status;
        // The dose time is compared as a float, so it is expected at float precision rather than
        // as the double passed in.
        EXPECT_EQ(e.dose_time, static_cast<float>(at(0, 15)));
        EXPECT_NEAR(e.recorded_time, at(23, 30), 1e-9);
        EXPECT_NEAR(e.taken_time, c.taken, 1e-9) << c.status;
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.item_index, 4);
        EXPECT_EQ(e.name, "Aspirin");
        EXPECT_EQ(e.reason, "");
    }
    // A draft not stored yet has record -1; the entry is expected to carry index 0 instead.
    EXPECT_EQ(dose_entry(item, -1, LOG_TAKEN, D, 0, D).item_index, 0) << "an item not stored yet";
}

// Traced cases: 30 − 1.5 = 28.5; a corrected dose also uses the supply (2 − 0.25 = 1.75); 0.5 −
// 1.0 stops at 0 instead of going negative. Declined, missed, and a taken dose of a non-medication
// leave the count as it was.
TEST(DoseUseSupply, OnlyAMedicationTakenUsesPillsNeverBelowZero) {
    struct Case {
        char status;
        int is_medication;
        float count, amount, after;
    } cases[] = {{LOG_TAKEN, 1, 30.0f, 1.5f, 28.5f},   {LOG_CORRECTED, 1, 2.0f, 0.25f, 1.75f},
                 {LOG_TAKEN, 1, 0.5f, 1.0f, 0.0f},     {LOG_TAKEN, 1, 0.0f, 1.0f, 0.0f},
                 {LOG_DECLINED, 1, 10.0f, 1.0f, 10.0f}, {LOG_MISSED, 1, 10.0f, 1.0f, 10.0f},
                 {LOG_TAKEN, 0, 3.0f, 1.0f, 3.0f}};
    for (const Case& c : cases) {
        ItemRecord item;
        item.is_medication = c.is_medication;
        item.pill_count = c.count;
        item.dose_amount = c.amount;
        dose_use_supply(item, c.status);
        EXPECT_EQ(item.pill_count, c.after) << c.status << " " << c.count << " - " << c.amount;
    }
}

// otc_or_no_log stops logging only once the item is not a medication. With the flag cleared, a
// non-medication is logged again.
TEST(DoseIsLogged, AllButAToDoMarkedNotToBeLogged) {
    ItemRecord item;
    EXPECT_TRUE(dose_is_logged(item));
    item.otc_or_no_log = 1;
    EXPECT_TRUE(dose_is_logged(item)) << "a medication over the counter is logged";
    item.is_medication = 0;
    EXPECT_FALSE(dose_is_logged(item));
    item.otc_or_no_log = 0;
    EXPECT_TRUE(dose_is_logged(item));
}

// Only an N or M entry that has a taken time changes: it becomes C and returns true. Y and C
// entries keep their status and return false whether or not a time is set.
TEST(SettleLogStatus, Table) {
    struct Case {
        char stored;
        bool taken_set;
        char settled;
        bool corrects;
    } cases[] = {{'Y', true, 'Y', false},  {'Y', false, 'Y', false}, {'N', false, 'N', false},
                 {'N', true, 'C', true},   {'M', false, 'M', false}, {'M', true, 'C', true},
                 {'C', true, 'C', false},  {'C', false, 'C', false}};
    for (const Case& c : cases) {
        LogEntry e;
        e.status = c.stored;
        e.taken_time = c.taken_set ? at(9) : -1.0;
        EXPECT_EQ(settle_log_status(e), c.corrects) << c.stored << c.taken_set;
        EXPECT_EQ(e.status, c.settled) << c.stored << c.taken_set;
    }
}

// A twice-daily medication stored as record 2 behind another, its 8:00 P
// dose pending; a draft of it open, as the drug entry holds it.
class DoseCommitTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        seed();
    }
    // Removes both files so each call starts from nothing; the case loops below call it again per
    // case. "Other" takes record 1, so the aspirin must land as record 2 and a write to the wrong
    // record shows up.
    void seed() {
        std::remove(path(MASTER_FILE).c_str());
        std::remove(path(LOG_FILE).c_str());
        ItemRecord other;
        other.name = "Other";
        ASSERT_EQ(master_append(other), 1);
        ASSERT_EQ(master_append(test::twice_daily_aspirin(D)), 2);
        ASSERT_EQ(draft_load(2, draft), 1);
    }
    // What the take-now rules do to the draft for the 8:00 P dose at 7:30 P.
    std::vector<LogEntry> take_early() {
        before = draft.item;
        const LogEntry e = dose_entry(draft.item, draft.record, LOG_TAKEN, D, at(20), D + at(19, 30));
        dose_use_supply(draft.item, LOG_TAKEN);
        draft.item.next_due_day = D + 1;
        draft.item.next_due_time = at(8);
        return {e};
    }
    // A failed read is reported as a test failure but still returns the default record, so the
    // checks that follow also fail instead of stopping.
    ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
    ItemDraft draft;
    ItemRecord before;
};

// The purpose edit was never saved on its own; the commit is expected to store it along with the
// moved-on dose, the lowered count (29) and the alarm hand-off for record 2.
TEST_F(DoseCommitTest, LogsAndMovesTheStoredItemOnInOneStep) {
    draft.item.purpose = "Heart";  // an unsaved edit goes along
    const std::vector<LogEntry> entries = take_early();
    AlarmChoice hand_off;
    ASSERT_EQ(dose_commit(draft, before, entries, &hand_off), DoseCommit::DONE);
    const auto log = test::read_log_entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].item_index, 2);
    const ItemRecord now = stored(2);
    EXPECT_EQ(now.next_due_day, D + 1);
    EXPECT_EQ(now.next_due_time, at(8));
    EXPECT_EQ(now.pill_count, 29.0f);
    EXPECT_EQ(now.purpose, "Heart");
    EXPECT_EQ(draft.loaded, now) << "the draft goes on from what is stored";
    EXPECT_EQ(draft.item, now);
    EXPECT_EQ(hand_off.record, 2) << "the next alarm was handed off";
}

TEST_F(DoseCommitTest, ADoseSettledElsewhereMeanwhileIsNotLoggedAgain) {
    // The reminder answered the 8:00 P dose "Taken" while the draft was open.
    ItemRecord settled = stored(2);
    settled.next_due_day = D + 1;
    settled.next_due_time = at(8);
    settled.pill_count = 29;
    ASSERT_EQ(master_replace({{2, settled}}), 1);
    const Bytes master = test::read_bytes(path(MASTER_FILE));

    const std::vector<LogEntry> entries = take_early();
    // The stored item no longer matches before, so the commit is expected to refuse. The draft
    // takes the stored item as its new state instead of keeping its own changes.
    EXPECT_EQ(dose_commit(draft, before, entries), DoseCommit::SETTLED_ELSEWHERE);
    EXPECT_FALSE(file_exists(path(LOG_FILE))) << "nothing logged";
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master) << "nothing written";
    EXPECT_EQ(draft.item.next_due_day, D + 1) << "the draft shows what is pending now";
    EXPECT_EQ(draft.item.pill_count, 29.0f);
    EXPECT_EQ(draft.loaded, settled);
}

TEST_F(DoseCommitTest, ALogThatCannotBeWrittenChangesNothing) {
    // A folder in the log's place: no log can be written.
    std::filesystem::create_directory(path(LOG_FILE));
    const Bytes master = test::read_bytes(path(MASTER_FILE));
    const std::vector<LogEntry> entries = take_early();
    EXPECT_EQ(dose_commit(draft, before, entries), DoseCommit::LOG_FAILED);
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master);
    // The draft is expected back at before, with the dose due again, so the person can retry the
    // take.
    EXPECT_EQ(draft.item, before) << "the dose is still due in the draft";
}

// Traced cases: stored lowered to 25 gives 24, so the drop applies to the stored count; a typed
// refill of 60 gives 59, so a typed count wins over the stored one; a stored 0 stays 0.
TEST_F(DoseCommitTest, ThePillCountDropsFromWhatIsStoredOrWhatThePersonTyped) {
    struct Case {
        const char* what;
        float stored_meanwhile;  // -1: unchanged
        float typed;             // -1: not changed in the draft
        float after;
    } cases[] = {{"unchanged", -1, -1, 29},
                 {"lowered elsewhere meanwhile", 25, -1, 24},
                 {"a refill typed in the supply screen", -1, 60, 59},
                 {"never below zero", 0, -1, 0}};
    for (const Case& c : cases) {
        // Restarts the files and reloads the draft, so each case starts with 30 pills and no log.
        seed();
        if (c.stored_meanwhile >= 0) {
            ItemRecord s = stored(2);
            s.pill_count = c.stored_meanwhile;
            ASSERT_EQ(master_replace({{2, s}}), 1);
        }
        // The count is typed before take_early, so before also holds the typed value and the
        // commit can tell it from the stored count.
        if (c.typed >= 0) draft.item.pill_count = c.typed;
        const std::vector<LogEntry> entries = take_early();
        ASSERT_EQ(dose_commit(draft, before, entries), DoseCommit::DONE) << c.what;
        EXPECT_EQ(stored(2).pill_count, c.after) << c.what;
    }
}

TEST_F(DoseCommitTest, AnItemNotStoredYetOnlyGetsItsEntry) {
    ItemDraft fresh = draft_new();
    fresh.item.name = "New";
    fresh.item.as_needed = 1;
    fresh.item.frequency = FREQ_AS_NEEDED;
    const ItemRecord was = fresh.item;
    // fresh.record is -1, so the entry carries index 0 and no master record exists to move on.
    const LogEntry e = dose_entry(fresh.item, fresh.record, LOG_TAKEN, D, at(9), D + at(9));
    dose_use_supply(fresh.item, LOG_TAKEN);
    const Bytes master = test::read_bytes(path(MASTER_FILE));
    // Only the log grows; the master bytes stay as they were, and the draft keeps record -1.
    ASSERT_EQ(dose_commit(fresh, was, {e}), DoseCommit::DONE);
    EXPECT_EQ(test::read_log_entries().size(), 1u);
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master) << "the draft's save writes the item";
    EXPECT_EQ(fresh.record, -1);
}

TEST_F(DoseCommitTest, AMasterFileItsWritersWouldRefuseGetsNothingLogged) {
    // Two more items, the last one's list entry pointing past the end:
    // record 2 still reads, but no writer takes the file.
    ASSERT_EQ(master_append(test::twice_daily_aspirin(D)), 3);
    ASSERT_EQ(master_append(test::twice_daily_aspirin(D)), 4);
    Bytes master = test::read_bytes(path(MASTER_FILE));
    // Points the list entry at a spot one byte past the file's end and writes the file back,
    // leaving record 2 still readable.
    store_be32(master.data() + 78 + 8 * 3, static_cast<std::uint32_t>(master.size() + 1));
    test::write_bytes(path(MASTER_FILE), master);
    // Three attempts show that the refusal holds on each retry: no log file ever appears, and both
    // the master bytes and the draft stay as they were.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_EQ(draft_load(2, draft), 1);
        const std::vector<LogEntry> entries = take_early();
        EXPECT_EQ(dose_commit(draft, before, entries), DoseCommit::ITEM_UNWRITABLE) << attempt;
        EXPECT_FALSE(file_exists(path(LOG_FILE))) << "nothing logged, however often it is tried";
        EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master);
        EXPECT_EQ(draft.item, before) << "the dose is still due in the draft";
    }
}

// A settle cut short between the log and the item: the entry is in the log
// and the item still due at that dose. The next commit of that dose logs
// nothing and completes the item: as the take's rules left it when the log
// says the same, as the log says otherwise.
TEST_F(DoseCommitTest, ADoseTheLogHoldsAlreadyIsCompletedNotLoggedAgain) {
    struct Case {
        const char* what;
        char logged;
        DoseCommit end;
        float pills;
    } cases[] = {
        {"a take cut short", LOG_TAKEN, DoseCommit::DONE, 29},
        {"the reminder's \"not taken\" cut short", LOG_DECLINED, DoseCommit::SETTLED_ELSEWHERE, 30},
        {"the reminder's \"missed\" cut short", LOG_MISSED, DoseCommit::SETTLED_ELSEWHERE, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seed();
        // An entry for the same 20:00 dose, recorded at 19:00, stands for a take logged but cut
        // short before the item was saved.
        LogEntry earlier = dose_entry(draft.item, 2, c.logged, D, at(20), D + at(19));
        test::append_log_entries({earlier});
        const std::vector<LogEntry> entries = take_early();
        DoseLogged logged;
        AlarmChoice hand_off;
        // A logged Taken finishes the take (pills 30 → 29, DONE). A logged Declined or Missed
        // reports SETTLED_ELSEWHERE and keeps 30 pills. In all three cases the item moves to 8:00
        // on D + 1 and is handed off.
        EXPECT_EQ(dose_commit(draft, before, entries, &hand_off, &logged), c.end);
        EXPECT_EQ(test::read_log_entries(), std::vector<LogEntry>{earlier}) << "logged once";
        const ItemRecord now = stored(2);
        EXPECT_EQ(now.next_due_day, D + 1);
        EXPECT_EQ(now.next_due_time, at(8));
        EXPECT_EQ(now.pill_count, c.pills);
        EXPECT_EQ(draft.loaded, now);
        EXPECT_EQ(draft.item, now);
        EXPECT_EQ(hand_off.record, 2) << "handed off";
        // Only the DONE path is checked for pointing at the earlier entry (record 1), marked
        // already.
        if (c.end == DoseCommit::DONE) {
            EXPECT_EQ(logged.record, 1);
            EXPECT_TRUE(logged.already);
        }
    }
}

// With no due day or time there is no pending dose to match, so each take adds a new entry:
// records 1 and 2, and 30 pills become 28.
TEST_F(DoseCommitTest, AnAsNeededDoseIsLoggedEachTime) {
    ItemRecord prn = stored(2);
    prn.frequency = FREQ_AS_NEEDED;
    prn.as_needed = 1;
    prn.next_due_day = NO_DAY;
    prn.next_due_time = NO_TIME;
    ASSERT_EQ(master_replace({{2, prn}}), 1);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(draft_load(2, draft), 1);
        before = draft.item;
        const LogEntry e = dose_entry(draft.item, 2, LOG_TAKEN, D, at(9), D + at(9));
        dose_use_supply(draft.item, LOG_TAKEN);
        DoseLogged logged;
        ASSERT_EQ(dose_commit(draft, before, {e}, nullptr, &logged), DoseCommit::DONE);
        EXPECT_EQ(logged.record, k);
        EXPECT_FALSE(logged.already);
    }
    EXPECT_EQ(test::read_log_entries().size(), 2u) << "two doses in one minute are two doses";
    EXPECT_EQ(stored(2).pill_count, 28.0f);
}

TEST_F(DoseCommitTest, AnItemThatCouldNotBeSavedAfterItsEntryIsCompletedByTheNextTake) {
    {
        // Room for the log's entry, not for the master file's new copy
        // (which drops its last record's append mark).
        const std::vector<LogEntry> entries = take_early();
        // The cap lies two bytes under the current master size. The assertion checks that a
        // one-entry log fits under it, so the log write succeeds while the master rewrite runs
        // into the cap.
        const size_t room = test::read_bytes(path(MASTER_FILE)).size() - 2;
        ASSERT_LT(RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE + record_bytes(LOG_FIELDS, entries[0]).size() + 1, room);
        test::FileSizeLimit full(static_cast<unsigned long>(room));
        // The entry is in the log but the item was never moved on. This is the state the next take
        // must finish.
        EXPECT_EQ(dose_commit(draft, before, entries), DoseCommit::SAVE_FAILED);
    }
    ASSERT_EQ(test::read_log_entries().size(), 1u);
    EXPECT_EQ(stored(2).next_due_day, D) << "the item was not moved on";

    ASSERT_EQ(draft_load(2, draft), 1);
    const std::vector<LogEntry> entries = take_early();
    DoseLogged logged;
    // The second take finds its dose already logged as record 1. It adds no entry, moves the item
    // on and lowers the count once (29).
    EXPECT_EQ(dose_commit(draft, before, entries, nullptr, &logged), DoseCommit::DONE);
    EXPECT_TRUE(logged.already);
    EXPECT_EQ(logged.record, 1);
    EXPECT_EQ(test::read_log_entries().size(), 1u) << "not logged again";
    EXPECT_EQ(stored(2).next_due_day, D + 1);
    EXPECT_EQ(stored(2).pill_count, 29.0f);
}

TEST_F(DoseCommitTest, ADamagedLogIsSetAsideAndTheDoseStartsANewOne) {
    // An empty log file is treated as damaged.
    test::write_bytes(path(LOG_FILE), {});
    const std::vector<LogEntry> entries = take_early();
    DoseLogged logged;
    // The damaged file is renamed and kept on disk. The dose starts a new log whose only record,
    // 1, is this take, and the item is still saved.
    ASSERT_EQ(dose_commit(draft, before, entries, nullptr, &logged), DoseCommit::DONE);
    EXPECT_EQ(logged.log_set_aside, "DNV-Log.pdb.damaged-20260301-120000");
    EXPECT_TRUE(file_exists(path(logged.log_set_aside)));
    EXPECT_EQ(logged.record, 1);
    EXPECT_EQ(test::read_log_entries(), entries);
    EXPECT_EQ(stored(2).pill_count, 29.0f);
}

// A correction in the log: a missed dose of record 1 given the time it
// was taken.
class LogCorrectTest : public test::DataDirTest {
protected:
    // Metformin (10 pills, dose 2) becomes record 1. Its copy "Walk" keeps the same supply but is
    // no medication, as record 2, so a wrongly applied supply change would show on it.
    void SetUp() override {
        test::DataDirTest::SetUp();
        ItemRecord pill;
        pill.name = "Metformin";
        pill.pill_count = 10;
        pill.dose_amount = 2;
        ItemRecord todo = pill;
        todo.name = "Walk";
        todo.is_medication = 0;
        ASSERT_EQ(master_append(pill), 1);
        ASSERT_EQ(master_append(todo), 2);
    }
    // Leaves taken_time at its default. Each test sets it to stand for the taken time picked in
    // the editor.
    static LogEntry entry(const std::string& name, char status, int item_index) {
        LogEntry e;
        e.dose_day = D;
        e.dose_time = static_cast<float>(at(8));
        e.name = name;
        e.status = status;
        e.item_index = item_index;
        return e;
    }
    float pills(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it.pill_count;
    }
};

TEST_F(LogCorrectTest, AMissedDoseGivenItsTimeComesOffTheSupplyOnce) {
    const LogEntry missed = entry("Metformin", LOG_MISSED, 1);
    test::append_log_entries({missed});
    LogEntry edited = missed;
    edited.taken_time = at(8, 20);
    // Setting a taken time on a missed entry turns it into C, written over the same record, and
    // takes one dose off the supply: 10 − 2 = 8.
    ASSERT_EQ(log_correct(1, missed, edited), LogCorrection::WRITTEN);
    EXPECT_EQ(edited.status, LOG_CORRECTED);
    EXPECT_EQ(test::read_log_entries().at(0), edited);
    EXPECT_EQ(pills(1), 8.0f);
    // A later visit finds C: the supply stays.
    LogEntry again = edited;
    again.notes = "with food";
    // The old entry is already C, so the second correction changes only the notes and takes
    // nothing more from the supply.
    ASSERT_EQ(log_correct(1, edited, again), LogCorrection::WRITTEN);
    EXPECT_EQ(pills(1), 8.0f);
}

// Index 0, a name that no longer matches record 1, a to-do, and an index past the file are each
// still written as C. The master file stays byte-identical every time.
TEST_F(LogCorrectTest, EntriesOfNoItemADeletedOrRenamedItemOrAToDoTouchNoItem) {
    struct Case {
        const char* what;
        LogEntry e;
    } cases[] = {{"tied to no item", entry("Metformin", LOG_MISSED, 0)},
                 {"renamed item", entry("Metformin 500mg", LOG_MISSED, 1)},
                 {"a to-do", entry("Walk", LOG_MISSED, 2)},
                 {"deleted item", entry("Metformin", LOG_MISSED, 7)}};
    const Bytes master = test::read_bytes(path(MASTER_FILE));
    for (const Case& c : cases) {
        std::remove(path(LOG_FILE).c_str());
        test::append_log_entries({c.e});
        LogEntry edited = c.e;
        edited.taken_time = at(9);
        EXPECT_EQ(log_correct(1, c.e, edited), LogCorrection::WRITTEN) << c.what;
        EXPECT_EQ(edited.status, LOG_CORRECTED) << c.what;
        EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master) << c.what;
    }
}

TEST_F(LogCorrectTest, AnEntryChangedElsewhereIsNotWrittenOver) {
    const LogEntry missed = entry("Metformin", LOG_MISSED, 1);
    test::append_log_entries({missed});
    // A beamed log replaced this one while the entry was open.
    std::remove(path(LOG_FILE).c_str());
    test::append_log_entries({entry("Aspirin", LOG_TAKEN, 0)});
    const Bytes log = test::read_bytes(path(LOG_FILE));
    LogEntry edited = missed;
    edited.taken_time = at(9);
    // The stored record no longer matches missed, so the commit is expected to report CHANGED,
    // leave the log's bytes alone and keep the supply at 10.
    EXPECT_EQ(log_correct(1, missed, edited), LogCorrection::CHANGED);
    EXPECT_EQ(test::read_bytes(path(LOG_FILE)), log);
    EXPECT_EQ(pills(1), 10.0f);
}

}  // namespace
}  // namespace dnv
