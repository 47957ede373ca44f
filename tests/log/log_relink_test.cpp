// The re-link after an item was deleted patches each entry's item number
// where it lies; the file it writes is the one rebuilding every entry
// (decoding it, renumbering it and building it again) writes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_fixture.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// The re-link as a rebuild of every entry: each record that reads is
// decoded, renumbered and built again, and every one goes back in one
// rewrite of the file. Its output is the reference for the patching one.
int relink_by_rebuilding_every_entry(int k) {
    const std::string path = data_path(LOG_FILE);
    if (!file_exists(path)) return 1;
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (!file) return 0;
    const int count = record_file_count(*file);
    std::vector<std::pair<int, Bytes>> records;
    for (int n = 1; n <= count; ++n) {
        const Bytes record = record_file_read(*file, n);
        if (record.empty()) continue;
        LogEntry e;
        record_read(LOG_FIELDS, record, e);
        if (e.item_index == k)
            e.item_index = 0;
        else if (e.item_index > k)
            --e.item_index;
        records.emplace_back(n, record_bytes(LOG_FIELDS, e));
    }
    const int ok = record_file_replace_many(*file, records);
    record_file_close(file);
    return ok;
}

LogEntry entry(std::int32_t item_index, const std::string& name, const std::string& reason = "",
               const std::string& notes = "") {
    LogEntry e;
    e.dose_day = 46082;
    e.recorded_time = 0.5;
    e.dose_time = 0.5f;
    e.taken_time = 0.5;
    e.name = name;
    e.reason = reason;
    e.notes = notes;
    e.item_index = item_index;
    return e;
}

Bytes with(Bytes record, const std::string& after) {
    record.insert(record.end(), after.begin(), after.end());
    return record;
}

// A log of every kind of record the file may hold: texts from empty to
// past their limits, item numbers below, at and above the deleted ones,
// records with and without their append mark or with other bytes after
// the fields, and damaged ones (no bytes, fields cut short, a text without
// its zero byte). The last two are appended as the program appends.
Bytes mixed_log() {
    const std::string over(LOG_NAME_MAX + 11, 'o');
    const Bytes whole = record_bytes(LOG_FIELDS, entry(3, "Cut short"));
    const std::vector<Bytes> records = {
        record_bytes(LOG_FIELDS, entry(0, "")),
        with(record_bytes(LOG_FIELDS, entry(3, "A")), "\x1A"),
        with(record_bytes(LOG_FIELDS, entry(4, std::string(LOG_NAME_MAX, 'n'))), "\x1A"),
        with(record_bytes(LOG_FIELDS, entry(5, over)), "\x1A"),
        record_bytes(LOG_FIELDS, entry(2, "Limits", std::string(LOG_REASON_MAX, 'r'), std::string(LOG_NOTES_MAX, 'x'))),
        record_bytes(LOG_FIELDS, entry(7, "Notes over", "", std::string(LOG_NOTES_MAX + 1, 'x'))),
        with(record_bytes(LOG_FIELDS, entry(-1, "Negative")), "\x1A"),
        record_bytes(LOG_FIELDS, entry(INT32_MAX, "Highest")),
        Bytes{},                                                // no bytes: never read
        Bytes(whole.begin(), whole.begin() + 10),               // cut inside the recorded time
        Bytes(whole.begin(), whole.begin() + 28),               // cut inside the name
        Bytes(whole.begin(), whole.end() - 2),                  // cut inside item_index
        with(record_bytes(LOG_FIELDS, entry(6, "Junk after")), "\x1A\x1A junk"),
        record_bytes(LOG_FIELDS, entry(1, "\xe9\x80 8-bit")),
    };
    return record_file_bytes(records);
}

class LogRelinkTest : public test::DataDirTest {
protected:
    // The file each re-link leaves behind when started on `start`, with its
    // result.
    struct Outcome {
        int result;
        Bytes file;
    };
    Outcome run(const Bytes& start, int (*relink)(int), int k) {
        test::write_bytes(path(LOG_FILE), start);
        Outcome out{relink(k), test::read_bytes(path(LOG_FILE))};
        return out;
    }
    Bytes mixed_log_with_appends() {
        test::write_bytes(path(LOG_FILE), mixed_log());
        test::append_log_entries({entry(3, "Appended at"), entry(9, "Appended above")});
        return test::read_bytes(path(LOG_FILE));
    }
};

TEST_F(LogRelinkTest, WritesWhatRebuildingEveryEntryWrites) {
    const Bytes start = mixed_log_with_appends();
    for (int k : {1, 3, 4, 9, 100, INT32_MAX}) {
        const Outcome rebuilt = run(start, relink_by_rebuilding_every_entry, k);
        const Outcome patched = run(start, log_relink_after_delete, k);
        EXPECT_EQ(rebuilt.result, 1) << "k " << k;
        EXPECT_EQ(patched.result, 1) << "k " << k;
        EXPECT_NE(rebuilt.file, start) << "k " << k << ": the rebuild changes the file";
        EXPECT_EQ(test::hex(patched.file), test::hex(rebuilt.file)) << "k " << k;
    }
}

// What the rebuild does beyond the item numbers, and the re-link keeps: the
// append marks and other bytes after the fields go, a damaged record is
// built again with the zero values the reader fills in, a text over its
// limit comes back cut, and a record of no bytes stays.
TEST_F(LogRelinkTest, KeepsWhatTheRebuildDoesToEveryRecord) {
    test::write_bytes(path(LOG_FILE), mixed_log_with_appends());
    ASSERT_EQ(log_relink_after_delete(3), 1);
    auto file = record_file_open(path(LOG_FILE), OPEN_READ);
    ASSERT_TRUE(file);
    ASSERT_EQ(record_file_count(*file), 16);
    const std::vector<std::int32_t> expected_index = {0, 0, 3, 4, 2, 6, -1, INT32_MAX - 1, 0, 0, 0, 0, 5, 1, 0, 8};
    for (int n = 1; n <= 16; ++n) {
        const Bytes record = record_file_read(*file, n);
        if (n == 9) {
            EXPECT_TRUE(record.empty()) << "the record of no bytes stays";
            continue;
        }
        LogEntry e;
        record_read(LOG_FIELDS, record, e);
        EXPECT_EQ(record_bytes(LOG_FIELDS, e), record) << "record " << n << " is as the builder writes it";
        EXPECT_EQ(e.item_index, expected_index[static_cast<size_t>(n) - 1]) << "record " << n;
    }
    LogEntry e;
    record_read(LOG_FIELDS, record_file_read(*file, 4), e);
    EXPECT_EQ(e.name, std::string(LOG_NAME_MAX, 'o')) << "a name over its limit is cut";
    record_read(LOG_FIELDS, record_file_read(*file, 10), e);
    EXPECT_EQ(e.dose_day, 46082);
    EXPECT_EQ(e.name, "") << "the fields a damaged record lacks are built as zero values";
}

// Files the re-link cannot change: a record list that points outside the
// file is refused whole, by both.
TEST_F(LogRelinkTest, RefusesADamagedFileAsTheRebuildDoes) {
    Bytes damaged = mixed_log();
    store_be32(damaged.data() + RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE, static_cast<std::uint32_t>(damaged.size() + 5));
    const Bytes empty_log = record_file_bytes({});
    const struct {
        const char* what;
        Bytes file;
        int result;
    } cases[] = {
        {"an offset past the end", damaged, 0},
        {"shorter than the header", Bytes(40, '0'), 0},
        {"no entries", empty_log, 1},
    };
    for (const auto& c : cases) {
        const Outcome rebuilt = run(c.file, relink_by_rebuilding_every_entry, 3);
        const Outcome patched = run(c.file, log_relink_after_delete, 3);
        EXPECT_EQ(rebuilt.result, c.result) << c.what;
        EXPECT_EQ(patched.result, c.result) << c.what;
        EXPECT_EQ(patched.file, c.file) << c.what;
        EXPECT_EQ(rebuilt.file, c.file) << c.what;
    }
}

}  // namespace
}  // namespace dnv
