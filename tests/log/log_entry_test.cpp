// The log: what an event appends, reading and replacing entries, and the
// re-link after an item was deleted.
#include "log/log_entry.h"

#include <gtest/gtest.h>

#include "platform/variant_time.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/store_fixtures.h"
#include "log/log_fixture.h"
#include "support/test_support.h"

namespace dnv {
namespace {

const int D = 46082;  // 2026-03-01

// Turns a clock time into a fraction of a day: at(14, 30) = 870 / 1440 ≈ 0.604, so D + at(14, 30)
// is 14:30 on day D.
double at(int h, int m) { return (h * 60 + m) / 1440.0; }

class LogTest : public test::DataDirTest {
protected:
    std::vector<LogEntry> entries() { return test::read_log_entries(); }
    // Sets only the name and item index, leaving every other field at its LogEntry default; the
    // relink tests only read item_index back.
    void add(int item_index, const std::string& name = "Dose") {
        LogEntry e;
        e.name = name;
        e.item_index = item_index;
        test::append_log_entries({e});
    }
};

TEST_F(LogTest, AnAsNeededDoseIsLoggedAtTheMomentTaken) {
    ItemRecord prn;
    prn.name = "Ibuprofen 200mg";
    prn.as_needed = 1;
    prn.pill_count = 10;
    prn.dose_amount = 2;
    LogEntry written;
    // An as-needed item has no due moment, so the moment passed is split into the dose day (D) and
    // the dose time (14:30). The pill count drops by the dose amount: 10 - 2 = 8.
    ASSERT_EQ(log_append_entry(prn, LOG_DRUG, LOG_TAKEN, D + at(14, 30), &written), LogAppend::WRITTEN);
    const auto log = entries();
    ASSERT_EQ(log.size(), 1u);
    const LogEntry& e = log[0];
    EXPECT_EQ(e, written);
    EXPECT_EQ(e.dose_day, D);
    // dose_time is a float, so it is compared with the float-rounded fraction rather than the
    // double.
    EXPECT_EQ(e.dose_time, static_cast<float>(at(14, 30)));
    EXPECT_NEAR(e.recorded_time, at(14, 30), 1e-9);
    EXPECT_NEAR(e.taken_time, at(14, 30), 1e-9);
    EXPECT_EQ(e.name, "Ibuprofen 200mg");
    EXPECT_EQ(e.status, 'Y');
    EXPECT_EQ(e.kind, 'D');
    EXPECT_EQ(e.item_index, 0);
    EXPECT_EQ(e.reason, "");
    EXPECT_EQ(prn.pill_count, 8.0f);
}

TEST_F(LogTest, AScheduledDoseIsLoggedForTheMomentItWasDue) {
    // Due at 00:15 tomorrow, taken early at 23:30 today.
    ItemRecord item;
    item.name = "Aspirin";
    item.frequency = 1;
    item.next_due_day = D + 1;
    item.next_due_time = at(0, 15);
    // The due day and time of the item become the dose day and time, one day later than the 23:30
    // moment that recorded_time and taken_time keep.
    ASSERT_EQ(log_append_entry(item, LOG_DRUG, LOG_TAKEN, D + at(23, 30)), LogAppend::WRITTEN);
    const LogEntry e = entries().at(0);
    EXPECT_EQ(e.dose_day, D + 1);
    EXPECT_EQ(e.dose_time, static_cast<float>(at(0, 15)));
    EXPECT_NEAR(e.recorded_time, at(23, 30), 1e-9);
    EXPECT_NEAR(e.taken_time, at(23, 30), 1e-9);
}

TEST_F(LogTest, PillCountsNeverGoBelowZero) {
    struct Case {
        float count, amount, after;
    } cases[] = {{0.5f, 1.0f, 0.0f}, {30.0f, 1.5f, 28.5f}, {0.0f, 1.0f, 0.0f}, {2.0f, 0.25f, 1.75f}};
    for (const Case& c : cases) {
        ItemRecord item;
        item.as_needed = 1;
        item.pill_count = c.count;
        item.dose_amount = c.amount;
        log_append_entry(item, LOG_DRUG, LOG_TAKEN, D + 0.5);
        EXPECT_EQ(item.pill_count, c.after) << c.count << " - " << c.amount;
    }
}

TEST_F(LogTest, AToDoThatIsNotLoggedChangesNothing) {
    ItemRecord todo;
    todo.is_medication = 0;
    todo.otc_or_no_log = 1;
    todo.pill_count = 3;
    // The skip happens before any file is touched, so no log appears and the pill count stays 3.
    EXPECT_EQ(log_append_entry(todo, LOG_TODO, LOG_TAKEN, D + 0.5), LogAppend::SKIPPED);
    EXPECT_FALSE(file_exists(path(LOG_FILE)));
    EXPECT_EQ(todo.pill_count, 3.0f);
    // A medication with the same flag (over the counter) is logged.
    ItemRecord otc;
    otc.otc_or_no_log = 1;
    EXPECT_EQ(log_append_entry(otc, LOG_DRUG, LOG_TAKEN, D + 0.5), LogAppend::WRITTEN);
}

TEST_F(LogTest, EntryLengthsAreThirtyThreeBytesPlusTheTexts) {
    LogEntry full;
    full.name = std::string(49, 'n');
    full.reason = std::string(21, 'r');
    full.notes = std::string(100, 'o');
    // The texts add 49 + 21 + 100 = 170 bytes to the fixed 33, giving 203. A default entry with
    // empty texts is the bare 33.
    EXPECT_EQ(log_entry_bytes(full).size(), 203u);
    EXPECT_EQ(log_entry_bytes(LogEntry{}).size(), 33u);
    LogEntry back;
    log_entry_decode(log_entry_bytes(full), back);
    EXPECT_EQ(back, full);
    EXPECT_EQ(back.taken_time, -1.0) << "no time set survives exactly";
}

TEST_F(LogTest, ReplacingAnEntryMayChangeItsLength) {
    add(1, "first");
    add(2, "second");
    LogEntry e;
    // Records are numbered from 1. A read past the end returns 0 and leaves the target entry as it
    // was, as record 9 shows below.
    ASSERT_EQ(log_read_entry(1, e), 1);
    e.status = LOG_CORRECTED;
    e.notes = "took it at lunch";
    ASSERT_EQ(log_replace_entry(1, e), 1);
    const auto log = entries();
    EXPECT_EQ(log[0], e);
    EXPECT_EQ(log[1].name, "second");
    EXPECT_EQ(log_replace_entry(3, e), 0) << "no record 3";
    LogEntry untouched;
    untouched.name = "kept";
    EXPECT_EQ(log_read_entry(9, untouched), 0);
    EXPECT_EQ(untouched.name, "kept");
}

TEST_F(LogTest, NothingToReadOrReplaceWithoutALog) {
    LogEntry e;
    EXPECT_EQ(log_read_entry(1, e), 0);
    EXPECT_EQ(log_replace_entry(1, e), 0);
    // With no file there is nothing to renumber, and the call still reports success.
    EXPECT_EQ(log_relink_after_delete(3), 1);
    EXPECT_FALSE(file_exists(path(LOG_FILE))) << "a re-link creates no log";
}

TEST_F(LogTest, RelinkFollowsTheRenumberedItems) {
    // Item 3 is logged twice. Deleting it points both of its entries to 0 and moves every higher
    // index down by one.
    for (int index : {0, 1, 2, 3, 4, 5, 3}) add(index);
    ASSERT_EQ(log_relink_after_delete(3), 1);
    std::vector<int> after;
    for (const LogEntry& e : entries()) after.push_back(e.item_index);
    EXPECT_EQ(after, (std::vector<int>{0, 1, 2, 0, 3, 4, 0}));
}

TEST_F(LogTest, RelinkGivesTheBytesOfWritingEachEntryBack) {
    // Appended records carry a trailing mark that a rewrite drops; a damaged
    // (empty) record stays as it is. The one rebuild must match writing the
    // entries back one by one.
    for (int index : {4, 0, 7, 2}) add(index, "n" + std::to_string(index));
    {
        auto f = record_file_open(path(LOG_FILE), OPEN_READ_WRITE);
        RecordBuilder empty;
        ASSERT_EQ(record_file_write(*f, 2, empty), 2);
        record_file_close(f);
    }
    // start keeps the log with its empty record so it can be restored before the hand-made pass.
    const Bytes start = test::read_bytes(path(LOG_FILE));
    ASSERT_EQ(log_relink_after_delete(2), 1);
    const Bytes once = test::read_bytes(path(LOG_FILE));

    test::write_bytes(path(LOG_FILE), start);
    // Goes from record 4 down to 1 with the same renumbering as the re-link. The empty record 2
    // fails to read and is skipped, so it stays as it is.
    for (int n = 4; n >= 1; --n) {
        LogEntry e;
        if (!log_read_entry(n, e)) continue;
        if (e.item_index == 2)
            e.item_index = 0;
        else if (e.item_index > 2)
            --e.item_index;
        ASSERT_EQ(log_replace_entry(n, e), 1);
    }
    // Comparing hex texts makes a mismatch show which bytes differ.
    EXPECT_EQ(test::hex(once), test::hex(test::read_bytes(path(LOG_FILE))));
}

}  // namespace
}  // namespace dnv
