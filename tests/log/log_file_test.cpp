// The log file: entries appended, read and replaced, the re-link after an
// item was deleted.
#include "log/log_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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
    // LOG_FIELDS describes the entry layout. The fixed fields take 33 bytes and each text adds its
    // own length: 33 + 49 + 21 + 100 = 203.
    EXPECT_EQ(record_bytes(LOG_FIELDS, full).size(), 203u);
    EXPECT_EQ(record_bytes(LOG_FIELDS, LogEntry{}).size(), 33u);
    LogEntry back;
    // Decoding with the same field list must give back every field, texts included.
    record_read(LOG_FIELDS, record_bytes(LOG_FIELDS, full), back);
    EXPECT_EQ(back, full);
    EXPECT_EQ(back.taken_time, -1.0) << "no time set survives exactly";
}

TEST_F(LogTest, ReplacingAnEntryMayChangeItsLength) {
    add(1, "first");
    add(2, "second");
    LogEntry e;
    // The first record is read, changed to a longer form and written back in place.
    ASSERT_EQ(log_read_entry(1, e), 1);
    e.status = LOG_CORRECTED;
    e.notes = "took it at lunch";
    ASSERT_EQ(log_replace_entry(1, e), 1);
    const auto log = entries();
    EXPECT_EQ(log[0], e);
    EXPECT_EQ(log[1].name, "second");
    // Replacing a record past the end returns 0 and writes nothing.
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
    // Success without a file, and no empty log is made as a side effect.
    EXPECT_EQ(log_relink_after_delete(3), 1);
    EXPECT_FALSE(file_exists(path(LOG_FILE))) << "a re-link creates no log";
}

TEST_F(LogTest, RelinkFollowsTheRenumberedItems) {
    // The two entries for item 3 both go to 0, and indexes 4 and 5 become 3 and 4.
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
    // Kept so the file can be restored for the entry-by-entry pass.
    const Bytes start = test::read_bytes(path(LOG_FILE));
    ASSERT_EQ(log_relink_after_delete(2), 1);
    const Bytes once = test::read_bytes(path(LOG_FILE));

    test::write_bytes(path(LOG_FILE), start);
    // The same renumbering done by hand from the last record to the first. The empty record cannot
    // be read and is left untouched.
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

// A sound log of two entries, then each damage a disk, a copy cut short or
// a hand in the file may do to its container: never appended into, kept
// aside byte for byte, and a new log started with the new entry.
TEST_F(LogTest, ADamagedLogIsKeptAsideAndANewOneStarted) {
    struct Case {
        const char* what;
        // Each damage function edits, in place, the bytes of a sound two-entry log.
        void (*damage)(Bytes&);
    } cases[] = {
        {"no bytes at all", [](Bytes& b) { b.clear(); }},
        {"cut inside the header", [](Bytes& b) { b.resize(50); }},
        {"a record count past the list", [](Bytes& b) { b[77] = 3; }},
        {"a record count lowered: the last entry lies inside the first", [](Bytes& b) { b[77] = 1; }},
        {"a record count of 0 over two entries", [](Bytes& b) { b[77] = 0; }},
        {"an offset past the end", [](Bytes& b) { store_be32(b.data() + 86, static_cast<std::uint32_t>(b.size() + 9)); }},
        {"an offset inside the record list", [](Bytes& b) { store_be32(b.data() + 78, 80); }},
        {"an offset that moves an entry into the one before", [](Bytes& b) {
             store_be32(b.data() + 86, load_be32(b.data() + 86) + 4);
         }},
    };
    LogEntry fresh;
    fresh.name = "Aspirin";
    fresh.dose_day = 46082;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the folder so that a set-aside copy from an earlier case cannot force the next
        // one onto a suffixed name.
        for (const std::string& name : test::list_dir(dir())) std::remove(path(name).c_str());
        add(1, "first");
        add(2, "second");
        Bytes damaged = test::read_bytes(path(LOG_FILE));
        c.damage(damaged);
        test::write_bytes(path(LOG_FILE), damaged);
        EXPECT_EQ(log_state(), LogState::DAMAGED);
        // log_state judges the file on disk, and log_bytes_sound judges the same bytes in memory.
        // Both must call it damaged.
        EXPECT_FALSE(log_bytes_sound(damaged));

        LogAppended appended;
        // The damaged file is moved aside under a name from the program's clock, and the new entry
        // becomes record 1 of a fresh log.
        ASSERT_EQ(log_append({fresh}, &appended), 1);
        EXPECT_EQ(appended.set_aside, "DNV-Log.pdb.damaged-20260301-120000") << "named by the program's clock";
        EXPECT_EQ(appended.first, 1);
        EXPECT_EQ(test::read_bytes(path(appended.set_aside)), damaged) << "kept as it was";
        EXPECT_EQ(entries(), std::vector<LogEntry>{fresh});
        EXPECT_EQ(log_state(), LogState::SOUND);
        Bytes appended_once;
        {
            // The new log has the bytes of one append to an empty log.
            test::write_bytes(path("empty.pdb"), test::container({}));
            auto f = record_file_open(path("empty.pdb"), OPEN_READ_WRITE);
            RecordBuilder b;
            b.bytes = record_bytes(LOG_FIELDS, fresh);
            ASSERT_EQ(record_file_append(*f, b), 1);
            record_file_close(f);
            appended_once = test::read_bytes(path("empty.pdb"));
        }
        // The fresh log must match that reference byte for byte, so setting aside adds nothing
        // else to it.
        EXPECT_EQ(test::hex(test::read_bytes(path(LOG_FILE))), test::hex(appended_once));
    }
}

TEST_F(LogTest, DamageIsNeverGuessedFromWhatTheWritersLeave) {
    // Returns the entry's bytes as a string, optionally followed by extra bytes such as the append
    // mark.
    auto entry = [](const std::string& name, const std::string& after = "") {
        LogEntry e;
        e.name = name;
        const Bytes b = record_bytes(LOG_FIELDS, e);
        return std::string(b.begin(), b.end()) + after;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a new empty log", test::container({})},
        {"entries with and without their append marks", test::container({{entry("a")}, {entry("b", "\x1a")}})},
        {"a record too short for every field", test::container({{entry("a").substr(0, 30)}, {entry("b")}})},
        {"an empty record", test::container({{""}, {entry("b")}})},
        {"a two-byte placeholder after the list", [] {
             Bytes b = test::container({});
             b.push_back(0);
             b.push_back(0);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each layout below is one that the writers themselves produce, so it must count as sound.
        EXPECT_TRUE(log_bytes_sound(c.bytes));
        test::write_bytes(path(LOG_FILE), c.bytes);
        EXPECT_EQ(log_state(), LogState::SOUND);
        LogAppended appended;
        ASSERT_EQ(log_append({LogEntry{}}, &appended), 1);
        EXPECT_EQ(appended.set_aside, "");
        // Only the log and the lock file are in the folder, so nothing was set aside.
        EXPECT_EQ(test::list_dir(dir()), (std::vector<std::string>{LOG_FILE, STORE_LOCK_FILE}));
    }
    std::remove(path(LOG_FILE).c_str());
    EXPECT_EQ(log_state(), LogState::MISSING);
    LogAppended appended;
    ASSERT_EQ(log_append({LogEntry{}}, &appended), 1);
    // Appending to a missing log creates it, and its first entry is record 1.
    EXPECT_EQ(appended.first, 1) << "a missing log is created";
    add(3);
    ASSERT_EQ(log_append({LogEntry{}, LogEntry{}}, &appended), 1);
    // add(3) made a second entry, so the two appended now are records 3 and 4.
    EXPECT_EQ(appended.first, 3) << "the first of the entries appended";
}

TEST_F(LogTest, TwoDamagedLogsSetAsideInOneSecondKeepBoth) {
    for (int k = 0; k < 3; ++k) {
        // k + 1 bytes of 'x' are never a sound container, so each pass sets the log aside again.
        test::write_bytes(path(LOG_FILE), Bytes(k + 1, 'x'));
        LogAppended appended;
        ASSERT_EQ(log_append({LogEntry{}}, &appended), 1);
        // The clock stands still, so the second and third copies in the same second get the
        // suffixes -2 and -3.
        const std::string expected = std::string("DNV-Log.pdb.damaged-20260301-120000") +
                                     (k == 0 ? "" : "-" + std::to_string(k + 1));
        EXPECT_EQ(appended.set_aside, expected);
        EXPECT_EQ(test::read_bytes(path(expected)), Bytes(k + 1, 'x'));
    }
}

TEST_F(LogTest, ALogThatCannotBeReadIsNeitherSetAsideNorWritten) {
    // A directory at the log path cannot be read as a file, so its state is neither SOUND nor
    // DAMAGED.
    std::filesystem::create_directory(path(LOG_FILE));
    EXPECT_NE(log_state(), LogState::SOUND);
    EXPECT_NE(log_state(), LogState::DAMAGED);
    LogAppended appended;
    // The append fails, and neither a set-aside copy nor a new log appears.
    EXPECT_EQ(log_append({LogEntry{}}, &appended), 0);
    EXPECT_EQ(test::list_dir(dir()), (std::vector<std::string>{LOG_FILE, STORE_LOCK_FILE}));
}

TEST_F(LogTest, ADoseIsFoundByItsItemAndScheduledMoment) {
    auto dose = [](int item, const std::string& name, int day, double time, char kind, char status) {
        LogEntry e;
        e.item_index = item;
        e.name = name;
        e.dose_day = day;
        e.dose_time = static_cast<float>(time);
        e.kind = kind;
        e.status = status;
        return e;
    };
    test::append_log_entries({dose(2, "Aspirin", 10, 0.5, LOG_DRUG, LOG_MISSED),
                              dose(2, "Aspirin", 10, 0.5, LOG_DRUG, LOG_TAKEN),
                              dose(3, "Walk", 10, 0.5, LOG_TODO, LOG_DECLINED)});
    // A dose matches only on item index, name, day, dose time and kind. Status does not count, and
    // of several matches the highest record number is found.
    const std::vector<LogEntry> wanted = {
        dose(2, "Aspirin", 10, 0.5, LOG_DRUG, LOG_TAKEN),    // the newest of two
        dose(3, "Walk", 10, 0.5, LOG_TODO, LOG_TAKEN),       // whatever its status
        dose(1, "Aspirin", 10, 0.5, LOG_DRUG, LOG_TAKEN),    // another item
        dose(2, "Aspirin", 11, 0.5, LOG_DRUG, LOG_TAKEN),    // another day
        dose(2, "Aspirin", 10, 0.75, LOG_DRUG, LOG_TAKEN),   // another time
        dose(2, "Aspirin 81", 10, 0.5, LOG_DRUG, LOG_TAKEN), // another name
        dose(3, "Walk", 10, 0.5, LOG_DRUG, LOG_TAKEN),       // another kind
    };
    // Gives one result per wanted dose, in the same order. Its record is the matching record
    // number, or 0 when none matches.
    const std::vector<LoggedDose> found = log_doses_logged(wanted);
    ASSERT_EQ(found.size(), wanted.size());
    EXPECT_EQ(found[0].record, 2);
    EXPECT_EQ(found[0].status, LOG_TAKEN);
    EXPECT_EQ(found[1].record, 3);
    EXPECT_EQ(found[1].status, LOG_DECLINED);
    for (size_t k = 2; k < found.size(); ++k) EXPECT_EQ(found[k].record, 0) << k;
    std::remove(path(LOG_FILE).c_str());
    // Once the log file is removed no dose is found, and the result is 0 rather than an error.
    EXPECT_EQ(log_doses_logged(wanted)[0].record, 0) << "no log";
}

}  // namespace
}  // namespace dnv
