// The log file: entries appended, read and replaced, the re-link after an
// item was deleted.
#include "log/log_file.h"

#include <gtest/gtest.h>

#include "platform/variant_time.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/store_fixtures.h"
#include "log/log_fixture.h"
#include "support/test_support.h"
#include "log/log_file.h"

namespace dnv {
namespace {

class LogTest : public test::DataDirTest {
protected:
    std::vector<LogEntry> entries() { return test::read_log_entries(); }
    void add(int item_index, const std::string& name = "Dose") {
        LogEntry e;
        e.name = name;
        e.item_index = item_index;
        test::append_log_entries({e});
    }
};

TEST_F(LogTest, EntryLengthsAreThirtyThreeBytesPlusTheTexts) {
    LogEntry full;
    full.name = std::string(49, 'n');
    full.reason = std::string(21, 'r');
    full.notes = std::string(100, 'o');
    EXPECT_EQ(record_bytes(LOG_FIELDS, full).size(), 203u);
    EXPECT_EQ(record_bytes(LOG_FIELDS, LogEntry{}).size(), 33u);
    LogEntry back;
    record_read(LOG_FIELDS, record_bytes(LOG_FIELDS, full), back);
    EXPECT_EQ(back, full);
    EXPECT_EQ(back.taken_time, -1.0) << "no time set survives exactly";
}

TEST_F(LogTest, ReplacingAnEntryMayChangeItsLength) {
    add(1, "first");
    add(2, "second");
    LogEntry e;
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
    EXPECT_EQ(log_relink_after_delete(3), 1);
    EXPECT_FALSE(file_exists(path(LOG_FILE))) << "a re-link creates no log";
}

TEST_F(LogTest, RelinkFollowsTheRenumberedItems) {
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
    const Bytes start = test::read_bytes(path(LOG_FILE));
    ASSERT_EQ(log_relink_after_delete(2), 1);
    const Bytes once = test::read_bytes(path(LOG_FILE));

    test::write_bytes(path(LOG_FILE), start);
    for (int n = 4; n >= 1; --n) {
        LogEntry e;
        if (!log_read_entry(n, e)) continue;
        if (e.item_index == 2)
            e.item_index = 0;
        else if (e.item_index > 2)
            --e.item_index;
        ASSERT_EQ(log_replace_entry(n, e), 1);
    }
    EXPECT_EQ(test::hex(once), test::hex(test::read_bytes(path(LOG_FILE))));
}

}  // namespace
}  // namespace dnv
