// The pick lists: their defaults, splitting and joining a record's text,
// the file made at start-up, and reading and storing one list, also when
// the file or a record is missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "store/record_file.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"
#include "picks/pick_lists.h"

namespace dnv {
namespace {

using Entries = std::vector<std::string>;

// A record as the writers leave it: the text, its zero, and for an append
// the end marker.
std::string appended(const std::string& text) { return text + std::string(1, '\0') + "\x1A"; }

// Fixture for the pick-list file in the test's data folder. Its helpers read that file directly,
// so each test can compare the raw records with what the pick-list calls report.
class PickListsTest : public test::DataDirTest {
protected:
    std::string file() const { return path(PICK_LIST_FILE); }
    // Gives -1 when the file cannot be opened, so a missing file is told apart from a file with
    // zero records.
    int count() const {
        auto f = record_file_open(file(), OPEN_READ);
        return f ? record_file_count(*f) : -1;
    }
    // The record's raw bytes as a string, trailing zero and any end marker included, so it can be
    // compared with appended() or with a lone zero.
    std::string record(int n) const {
        const Bytes r = record_file_read_at(file(), n);
        return {r.begin(), r.end()};
    }
    // A file holding these texts as records 1, 2, ... (each with its zero).
    void write_lists(const std::vector<std::string>& texts) {
        // Records made here carry only their zero, without the end marker that appended() adds.
        // This is how a file from elsewhere looks, as against one written by ensure_pick_lists.
        std::vector<test::Block> blocks;
        for (const std::string& t : texts) blocks.push_back({t + std::string(1, '\0')});
        test::write_bytes(file(), test::container(blocks));
    }
    // The vector starts as {"(untouched)"}, so a call that leaves it alone shows up in the result.
    // The check on the return code runs on every read, which lets tests assert both the code and
    // the entries in one line.
    Entries read(int n, int expect_result) const {
        Entries entries{"(untouched)"};
        EXPECT_EQ(read_pick_list(n, entries), expect_result) << "list " << n;
        return entries;
    }
};

// ---- Defaults ----

TEST(PickListDefaults, EachListHasItsEntries) {
    struct Case {
        int n;
        size_t count;
        const char* first;
        const char* last;
    };
    // One row per list: how many entries its default has, and its first and last entry. A blank
    // entry is written as a single space.
    const Case cases[] = {
        {PICK_ACTIONS, 11, "Take", "Swallow"},     {PICK_UNITS, 14, "Pill", "Vial"},
        {PICK_SITES, 13, " ", "Mouth"},            {PICK_WITH, 14, " ", "Crackers"},
        {PICK_PURPOSES, 15, " ", "Anti-coag"},     {PICK_DOCTORS, 1, "?", "?"},
        {PICK_DOCTOR_PHONES, 1, "?", "?"},         {PICK_REASONS, 7, " ", "See Notes"},
    };
    // Fails when PICK_LIST_COUNT changes and this table does not.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(PICK_LIST_COUNT));
    for (const Case& c : cases) {
        SCOPED_TRACE("list " + std::to_string(c.n));
        // Defaults are checked after splitting on "@", so the counts are entry counts rather than
        // character counts.
        const Entries entries = split_pick_list(default_pick_list(c.n));
        ASSERT_EQ(entries.size(), c.count);
        EXPECT_EQ(entries.front(), c.first);
        EXPECT_EQ(entries.back(), c.last);
        // Each default entry must be non-empty and fit in PICK_ENTRY_MAX. It must also differ from
        // PICK_EDIT_ENTRY and contain neither "user" nor "example".
        for (const std::string& e : entries) {
            EXPECT_FALSE(e.empty());
            EXPECT_LE(e.size(), PICK_ENTRY_MAX) << e;
            EXPECT_NE(e, PICK_EDIT_ENTRY);
            for (const char* placeholder : {"user", "example"}) EXPECT_EQ(e.find(placeholder), std::string::npos) << e;
        }
    }
    // List numbers outside 1..PICK_LIST_COUNT have no default and give an empty string.
    EXPECT_EQ(default_pick_list(0), "");
    EXPECT_EQ(default_pick_list(PICK_LIST_COUNT + 1), "");
}

TEST(PickListDefaults, TheReplacedEntriesSitWhereThePlaceholdersWere) {
    // Pins the whole default text of these three lists, separators included, not only the ends
    // checked above.
    EXPECT_EQ(default_pick_list(PICK_UNITS), "Pill@Tablet@Capsule@Caplet@TSP@TBSP@Drop@ML@CC@OZ@Unit/s@Patch@Puff@Vial");
    EXPECT_EQ(default_pick_list(PICK_WITH),
              " @Water@Food@Empty Stomach@Antacids@Milk@Juice@No Milk@NoAlcohol@No Food@No Antacids@Largest Meal"
              "@Bedtime Snack@Crackers");
    EXPECT_EQ(default_pick_list(PICK_PURPOSES),
              " @B/P@Pain@Arthritis@Asthma@Cholesterol@Diabetes@Heart@Thyroid@Allergies@Diuretic@Migraine@Nerves"
              "@Infection@Anti-coag");
}

// ---- Splitting and joining ----

TEST(PickListText, SplitAndJoin) {
    // Pairs of stored text and entries. Each pair must hold in both directions, so splitting keeps
    // empty entries at the start, middle and end.
    const struct {
        const char* text;
        Entries entries;
    } cases[] = {
        {"", {""}},
        {"Take", {"Take"}},
        {"Take@Give", {"Take", "Give"}},
        {"a@@b", {"a", "", "b"}},
        {"@", {"", ""}},
        {"@@", {"", "", ""}},
        {"@a", {"", "a"}},
        {"a@", {"a", ""}},
        {" @B/P", {" ", "B/P"}},
        {"\xBD tab@\xBC tab", {"\xBD tab", "\xBC tab"}},
    };
    // An empty text splits into one empty entry. Joining that one entry gives the empty text back,
    // so the pair round-trips.
    for (const auto& c : cases) {
        EXPECT_EQ(split_pick_list(c.text), c.entries) << '"' << c.text << '"';
        EXPECT_EQ(join_pick_list(c.entries), c.text) << '"' << c.text << '"';
    }
    // Joining no entries also gives "". So a list stored with no entries reads back as one empty
    // entry, as StoredListsReadBack expects.
    EXPECT_EQ(join_pick_list({}), "") << "no entries store an empty record";
    // Joining does not escape "@". An entry such as "me@home" comes back as two entries.
    EXPECT_EQ(split_pick_list(join_pick_list({"me@home", "x"})), (Entries{"me", "home", "x"}))
        << "an \"@\" in an entry splits it on the way back";
}

// ---- The file at start-up ----

TEST_F(PickListsTest, AFreshStartMakesTheEightDefaultRecords) {
    // On a folder with no pick-list file, ensure_pick_lists writes one record per list and reports
    // 1.
    ASSERT_EQ(ensure_pick_lists(), 1);
    ASSERT_EQ(count(), PICK_LIST_COUNT);
    for (int n = 1; n <= PICK_LIST_COUNT; ++n) {
        // Records written by ensure carry the zero and the end marker, which is why appended() is
        // used here.
        EXPECT_EQ(record(n), appended(default_pick_list(n))) << "record " << n;
        EXPECT_EQ(read(n, 1), split_pick_list(default_pick_list(n)));
    }
}

// Each case writes its own file. The byte comparison then proves that ensure rewrites nothing,
// even when the file has zero records or fewer records than lists.
TEST_F(PickListsTest, EnsureLeavesAnExistingFileAlone) {
    const struct {
        const char* what;
        std::vector<std::string> lists;
    } cases[] = {
        {"edited lists", {"Take", "Pill@Puff", " ", " @Water", " @Pain", "Dr Who", "555-0100", " @Travel"}},
        {"no records at all", {}},
        {"fewer records than lists", {"Take@Give"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_lists(c.lists);
        const Bytes before = test::read_bytes(file());
        EXPECT_EQ(ensure_pick_lists(), 1);
        EXPECT_EQ(test::read_bytes(file()), before);
    }
}

// The folder stays writable while the file is made read-only. Each call runs in an unprivileged
// child, and its int result comes back as the child's answer.
TEST_F(PickListsTest, AFileThatCannotBeWrittenIsLeftAloneAndStillReads) {
    write_lists({"Take@Give"});
    const Bytes before = test::read_bytes(file());
    ::chmod(dir().c_str(), 0777);
    ::chmod(file().c_str(), 0444);
    const int ensured = test::in_unprivileged_child([] { return ensure_pick_lists(); });
    const int stored = test::in_unprivileged_child([] { return store_pick_list(1, {"Swallow"}); });
    const int read = test::in_unprivileged_child([] {
        Entries e;
        // The bool becomes the child's 1 or 0: 1 only when the read succeeds with both entries.
        return read_pick_list(1, e) == 1 && e == Entries{"Take", "Give"};
    });
    ::chmod(file().c_str(), 0644);
    ::chmod(dir().c_str(), 0700);
    // Unlike the writable short file in the test above, ensure reports 0 here. The bytes still
    // stay as they were.
    EXPECT_EQ(ensured, 0);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(test::read_bytes(file()), before);
}

// ---- Reading and storing one list ----

TEST_F(PickListsTest, StoredListsReadBack) {
    // A full file of defaults is made first, so every case stores over an existing record.
    ASSERT_EQ(ensure_pick_lists(), 1);
    const struct {
        const char* what;
        int n;
        Entries stored;
        Entries read;
    } cases[] = {
        {"a new last entry", PICK_PURPOSES, {" ", "B/P", "Sleep"}, {" ", "B/P", "Sleep"}},
        {"sixteen entries", PICK_UNITS, Entries(16, "Puff"), Entries(16, "Puff")},
        {"the first list", PICK_ACTIONS, {"Take"}, {"Take"}},
        {"the last list", PICK_REASONS, {" ", "Travel"}, {" ", "Travel"}},
        {"8-bit texts as they are", PICK_UNITS, {"\xBD tab", "\xBC tab"}, {"\xBD tab", "\xBC tab"}},
        {"every entry deleted: one empty entry", PICK_WITH, {}, {""}},
        {"empty entries kept in place", PICK_SITES, {"", " ", ""}, {"", " ", ""}},
        {"an entry with \"@\" reads as two", PICK_DOCTORS, {"Dr A@Dr B"}, {"Dr A", "Dr B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A record not being stored: record 2 when list 1 is stored, otherwise record 1.
        const std::string others_before = record(c.n == 1 ? 2 : 1);
        ASSERT_EQ(store_pick_list(c.n, c.stored), 1);
        EXPECT_EQ(read(c.n, 1), c.read);
        // Storing one list never adds or drops a record.
        EXPECT_EQ(count(), PICK_LIST_COUNT);
        EXPECT_EQ(record(c.n == 1 ? 2 : 1), others_before) << "other lists untouched";
    }
    // The "every entry deleted" case is the last to touch PICK_WITH. The empty join leaves a
    // record that is just its zero, with no end marker.
    EXPECT_EQ(record(PICK_WITH), std::string(1, '\0')) << "an empty list is its zero alone";
}

// With no file, read_pick_list reports 0 but still fills in the default entries.
TEST_F(PickListsTest, MissingFileOrRecordShowsTheDefaultList) {
    // No file: every list reads as its default, and storing creates nothing.
    for (int n = 1; n <= PICK_LIST_COUNT; ++n) EXPECT_EQ(read(n, 0), split_pick_list(default_pick_list(n)));
    // Storing reports 0 and leaves the folder without a file.
    EXPECT_EQ(store_pick_list(PICK_PURPOSES, {"Sleep"}), 0);
    EXPECT_FALSE(file_exists(file()));

    // A file with two records: the others read as their defaults.
    write_lists({"Take", "Pill@Puff"});
    EXPECT_EQ(read(PICK_UNITS, 1), (Entries{"Pill", "Puff"}));
    // Record 5 is beyond the two written, so the read reports 0 and gives the default.
    EXPECT_EQ(read(PICK_PURPOSES, 0), split_pick_list(default_pick_list(PICK_PURPOSES)));

    // Storing list 5 fills records 3 and 4 with their defaults first.
    ASSERT_EQ(store_pick_list(PICK_PURPOSES, {" ", "Sleep"}), 1);
    // Storing list 5 into a two-record file adds records 3 and 4 from the defaults, then record 5.
    // The file ends at PICK_PURPOSES records, with nothing beyond.
    EXPECT_EQ(count(), PICK_PURPOSES);
    EXPECT_EQ(read(PICK_ACTIONS, 1), Entries{"Take"});
    EXPECT_EQ(read(PICK_UNITS, 1), (Entries{"Pill", "Puff"}));
    EXPECT_EQ(read(PICK_SITES, 1), split_pick_list(default_pick_list(PICK_SITES)));
    EXPECT_EQ(read(PICK_WITH, 1), split_pick_list(default_pick_list(PICK_WITH)));
    EXPECT_EQ(read(PICK_PURPOSES, 1), (Entries{" ", "Sleep"}));
    // Record 8 is still missing, so this read reports 0.
    EXPECT_EQ(read(PICK_REASONS, 0), split_pick_list(default_pick_list(PICK_REASONS)));
}

TEST_F(PickListsTest, NumbersOutsideTheEightListsAreRefused) {
    ASSERT_EQ(ensure_pick_lists(), 1);
    const Bytes before = test::read_bytes(file());
    for (int n : {0, -1, PICK_LIST_COUNT + 1}) {
        // For a number outside the lists, the read reports 0 and empties the vector, so
        // "(untouched)" is gone. The store reports 0, and the file bytes are compared afterwards.
        EXPECT_EQ(read(n, 0), Entries{}) << n;
        EXPECT_EQ(store_pick_list(n, {"x"}), 0) << n;
    }
    EXPECT_EQ(test::read_bytes(file()), before);
}

}  // namespace
}  // namespace dnv
