// The record container: reading, every writer's exact bytes, damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using test::Block;
using test::container;

// Each test works on DNVTest.pdb in the fixture's data folder. The helpers open it, run one writer
// and close it again, so every call sees the file exactly as the previous call left it.
class RecordFileTest : public test::DataDirTest {
protected:
    std::string file_path() const { return path("DNVTest.pdb"); }

    // Opens the test file read-write, creating it first when missing.
    RecordFileHandle open_rw() {
        auto f = record_file_open_or_create(file_path());
        return f;
    }

    // Appends the text as one record and returns the new record's number (1 for the first), or 0
    // when refused. The builder is handed over whole: after the call it holds no bytes, whether
    // the append was refused or not.
    int append(const std::string& text) {
        auto f = open_rw();
        RecordBuilder b;
        b.bytes.assign(text.begin(), text.end());
        int n = record_file_append(*f, b);
        EXPECT_EQ(b.length(), 0u) << "the builder is consumed";
        record_file_close(f);
        return n;
    }

    // Replaces record n by the text and returns n. An n of -1 appends and returns the new number;
    // 0, other negatives and count + 1 write nothing and return 0, as the table below checks.
    int write(int n, const std::string& text) {
        auto f = open_rw();
        RecordBuilder b;
        b.bytes.assign(text.begin(), text.end());
        int r = record_file_write(*f, n, b);
        EXPECT_EQ(b.length(), 0u) << "the builder is consumed";
        record_file_close(f);
        return r;
    }

    // Deletes record n: 1 when done, 0 when n is 0 or beyond the count.
    int remove(int n) {
        auto f = open_rw();
        int r = record_file_delete(*f, n);
        record_file_close(f);
        return r;
    }

    Bytes bytes() const { return test::read_bytes(file_path()); }

    // Reads records 1 to the count through a fresh read-only open of the path; a missing file
    // gives no records instead of failing.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        auto f = record_file_open(file_path(), OPEN_READ);
        if (!f) return out;
        for (int k = 1; k <= record_file_count(*f); ++k) {
            Bytes r = record_file_read(*f, k);
            out.emplace_back(r.begin(), r.end());
        }
        return out;
    }
};

TEST_F(RecordFileTest, CreateMakesAnEmptyHeaderOnce) {
    ASSERT_EQ(record_file_create(file_path()), 1);
    Bytes fresh = bytes();
    EXPECT_EQ(fresh, container({}));
    // 78 bytes in all: 76 of the character '0', then the two count bytes for no records.
    EXPECT_EQ(fresh.size(), 78u);
    EXPECT_TRUE(std::all_of(fresh.begin(), fresh.begin() + 76, [](auto b) { return b == '0'; }));

    test::write_bytes(file_path(), container({{"kept"}}));
    // A second create over an existing file reports 0 and writes nothing.
    EXPECT_EQ(record_file_create(file_path()), 0);
    EXPECT_EQ(bytes(), container({{"kept"}})) << "an existing file is left untouched";
}

TEST_F(RecordFileTest, OpenNeverCreates) {
    EXPECT_EQ(record_file_open(file_path(), OPEN_READ), nullptr);
    EXPECT_EQ(record_file_open(file_path(), OPEN_READ_WRITE), nullptr);
    EXPECT_FALSE(file_exists(file_path()));
    EXPECT_EQ(record_file_open(file_path(), 3), nullptr) << "only the two modes exist";
}

// Something other than a regular file where the record file goes: every
// open refuses it at once (a named pipe would hold a reader until something
// wrote to it), none replaces it, and nothing is read through a link.
TEST_F(RecordFileTest, OnlyARegularFileOpensAndNoOpenWaits) {
    // A real record file that the links point to; its bytes must come through every open
    // unchanged.
    const std::string elsewhere = path("elsewhere.pdb");
    test::write_bytes(elsewhere, container({{"theirs"}}));
    const std::string pipe = path("pipe.pdb");
    // A second named pipe, made once, is the target for the link-to-a-pipe kind.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const struct {
        const char* what;
        std::function<int(const std::string&)> make;
    } kinds[] = {
        {"a named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644); }},
        {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755); }},
        {"a link to a record file", [&](const std::string& p) { return ::symlink(elsewhere.c_str(), p.c_str()); }},
        {"a link to a named pipe", [&](const std::string& p) { return ::symlink(pipe.c_str(), p.c_str()); }},
    };
    const struct {
        const char* open;
        std::function<bool(const std::string&)> opens;
    } opens[] = {
        {"to read", [](const std::string& p) { return record_file_open(p, OPEN_READ) != nullptr; }},
        {"to write", [](const std::string& p) { return record_file_open(p, OPEN_READ_WRITE) != nullptr; }},
        {"to write, made when missing", [](const std::string& p) { return record_file_open_or_create(p) != nullptr; }},
        {"a record read at once", [](const std::string& p) { return !record_file_read_at(p, 1).empty(); }},
    };
    // Every kind of non-file is tried with every way of opening, 4 by 4.
    for (const auto& k : kinds) {
        for (const auto& o : opens) {
            SCOPED_TRACE(std::string(k.what) + ", " + o.open);
            const std::string file = file_path();
            // Clears whatever the previous pair left at the path; remove_all takes a folder with
            // it and removes a link, not the link's target.
            std::filesystem::remove_all(file);
            ASSERT_EQ(k.make(file), 0);
            struct stat before {};
            ASSERT_EQ(::lstat(file.c_str(), &before), 0);
            // The open runs in a child bounded by 10000 and must report 0, a refusal. Running it
            // apart keeps an open that blocked on a pipe from stalling this process.
            EXPECT_EQ(test::in_child_within(10000, [&] { return o.opens(file) ? 1 : 0; }), 0);
            struct stat after {};
            ASSERT_EQ(::lstat(file.c_str(), &after), 0);
            // Same inode and same file type before and after: nothing at the path was replaced by
            // a record file.
            EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
            EXPECT_EQ((after.st_mode & S_IFMT), (before.st_mode & S_IFMT)) << "replaced";
        }
    }
    EXPECT_EQ(test::read_bytes(elsewhere), container({{"theirs"}}));
}

TEST_F(RecordFileTest, AppendToEmptyFileLandsAtOffset86) {
    EXPECT_EQ(append("abc"), 1);
    Bytes b = bytes();
    EXPECT_EQ(b.size(), 86u + 3 + 1);
    // Bytes 76 to 85 hold the count 00 01, then record 1's entry. The entry's first four bytes
    // give the offset 86 = 78 + 8 (the header plus one 8-byte entry), and its other four are zero.
    EXPECT_EQ(test::hex(Bytes(b.begin() + 76, b.begin() + 86)), "00 01 00 00 00 56 00 00 00 00");
    // An append ends the record with the mark 0x1A, so "abc" takes four bytes.
    EXPECT_EQ(b.back(), 0x1A);
    EXPECT_EQ(b, container({{"abc\x1A"}}));
}

TEST_F(RecordFileTest, AppendThirdMovesEarlierOffsetsBy8) {
    append("first");
    append("second");
    const Bytes before = bytes();
    EXPECT_EQ(append("third"), 3);
    const Bytes after = bytes();
    EXPECT_EQ(after, container({{"first\x1A"}, {"second\x1A"}, {"third\x1A"}}));
    // Entry k's offset is the big-endian 32-bit word at 78 + 8 * (k - 1).
    auto offset = [](const Bytes& f, int k) { return load_be32(f.data() + 78 + 8 * (k - 1)); };
    EXPECT_EQ(offset(after, 1), offset(before, 1) + 8);
    EXPECT_EQ(offset(after, 2), offset(before, 2) + 8);
    // The list grows by 8 for the third entry. Every stored record moves 8 further on, and the new
    // one starts where the old file ended, plus 8.
    EXPECT_EQ(offset(after, 3), before.size() + 8);
}

TEST_F(RecordFileTest, ReadsRecordsWithTheirTrailingMarks) {
    append("one");
    append("two");
    auto f = record_file_open(file_path(), OPEN_READ);
    ASSERT_TRUE(f);
    EXPECT_EQ(record_file_count(*f), 2);
    // A read returns the mark along with the bytes; 3, 0 and -1 lie outside 1..2 and read empty.
    EXPECT_EQ(record_file_read(*f, 1), (Bytes{'o', 'n', 'e', 0x1A}));
    EXPECT_EQ(record_file_length(*f, 2), 4u);
    EXPECT_TRUE(record_file_read(*f, 3).empty());
    EXPECT_TRUE(record_file_read(*f, 0).empty());
    EXPECT_TRUE(record_file_read(*f, -1).empty());
    // Closing takes the handle by reference: it reports 1 and leaves the handle null.
    EXPECT_EQ(record_file_close(f), 1);
    EXPECT_EQ(f, nullptr);
}

// One replace on a starting file, with the write's result and the file expected after it.
struct WriteCase {
    const char* what;
    std::vector<Block> start;
    int n;
    std::string data;
    int result;
    std::vector<Block> expected;  // empty: file unchanged
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class RecordWriteTable : public RecordFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(RecordWriteTable, GivesTheExactBytes) {
    const WriteCase& c = GetParam();
    test::write_bytes(file_path(), container(c.start));
    EXPECT_EQ(write(c.n, c.data), c.result) << c.what;
    // When a write is refused and no blocks are expected, the starting file is the expectation;
    // otherwise the expected blocks make up the whole file.
    const Bytes expected = container(c.expected.empty() && c.result == 0 ? c.start : c.expected);
    EXPECT_EQ(test::hex(bytes()), test::hex(expected)) << c.what;
}

// Ten filler characters, so the "10 longer" and "10 shorter" cases move the records behind by
// exactly 10 bytes.
const std::string TEN(10, 'x');

// Replacing never adds the 0x1A mark: the new bytes stand as given, and a shorter last record cuts
// the file. Only n = -1 appends, and only that record gets its mark; count + 1 is not an append. A
// block's second value (7, 9) stays with its record.
INSTANTIATE_TEST_SUITE_P(
    Replace, RecordWriteTable,
    ::testing::Values(
        WriteCase{"last, shorter: cut after the new bytes", {{"aa\x1A"}, {"bbbb\x1A"}}, 2, "c", 2, {{"aa\x1A"}, {"c"}}},
        WriteCase{"last, longer: file grows", {{"aa\x1A"}, {"b\x1A"}}, 2, "cccccc", 2, {{"aa\x1A"}, {"cccccc"}}},
        WriteCase{"2 of 4, 10 longer",
                  {{"r1"}, {"r2"}, {"r3", 7}, {"r4\x1A", 9}}, 2, "r2" + TEN, 2,
                  {{"r1"}, {"r2" + TEN}, {"r3", 7}, {"r4\x1A", 9}}},
        WriteCase{"2 of 4, 10 shorter",
                  {{"r1"}, {"r2" + TEN}, {"r3"}, {"r4\x1A"}}, 2, "r2", 2, {{"r1"}, {"r2"}, {"r3"}, {"r4\x1A"}}},
        WriteCase{"1 of 2, same length", {{"ab"}, {"cd"}}, 1, "xy", 1, {{"xy"}, {"cd"}}},
        WriteCase{"-1 appends", {{"ab"}}, -1, "cd", 2, {{"ab"}, {"cd\x1A"}}},
        WriteCase{"count + 1 writes nothing", {{"ab"}, {"cd"}}, 3, "zz", 0, {}},
        WriteCase{"0 writes nothing", {{"ab"}}, 0, "zz", 0, {}},
        WriteCase{"-2 writes nothing", {{"ab"}}, -2, "zz", 0, {}}));

struct DeleteCase {
    const char* what;
    std::vector<Block> start;
    int n;
    int result;
    std::vector<Block> expected;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.what; }

class RecordDeleteTable : public RecordFileTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(RecordDeleteTable, GivesTheExactBytes) {
    const DeleteCase& c = GetParam();
    test::write_bytes(file_path(), container(c.start));
    EXPECT_EQ(remove(c.n), c.result) << c.what;
    // A refused delete is compared with the starting file.
    EXPECT_EQ(test::hex(bytes()), test::hex(container(c.result ? c.expected : c.start))) << c.what;
}

// Deleting the only record leaves the empty container. The second values of later records move up
// with their entries, and deleting the last of three leaves the new last record with its own mark.
INSTANTIATE_TEST_SUITE_P(
    Delete, RecordDeleteTable,
    ::testing::Values(DeleteCase{"the only record", {{"only\x1A"}}, 1, 1, {}},
                      DeleteCase{"first of 3, attributes move with their entries",
                                 {{"one", 1}, {"two", 2}, {"three\x1A", 3}}, 1, 1, {{"two", 2}, {"three\x1A", 3}}},
                      DeleteCase{"middle of 3", {{"one"}, {"two", 5}, {"three"}}, 2, 1, {{"one"}, {"three"}}},
                      DeleteCase{"last of 3", {{"one"}, {"two\x1A"}, {"three\x1A"}}, 3, 1, {{"one"}, {"two\x1A"}}},
                      DeleteCase{"beyond the count", {{"one"}}, 2, 0, {}},
                      DeleteCase{"record 0", {{"one"}}, 0, 0, {}}));

// Replacing many records in one rebuild gives the bytes of replacing them
// one by one, for random files and random sets of records; every other
// round each new record has its old one's length (written over in place).
TEST_F(RecordFileTest, ReplacingManyEqualsReplacingEachInTurn) {
    // A fixed seed gives the same 60 rounds on each run, so a failing round can be replayed by its
    // number.
    std::mt19937 rng(20261215);
    const std::string twin = path("DNVTwin.pdb");
    for (int round = 0; round < 60; ++round) {
        std::vector<Block> start;
        // 0 to 6 records, each made of 0 to 8 copies of its own letter, half of them with the
        // mark, and each with a second value of 0 to 2.
        const int count = static_cast<int>(rng() % 7);
        for (int k = 0; k < count; ++k)
            start.push_back({std::string(rng() % 9, static_cast<char>('a' + k)) + (rng() % 2 ? "\x1A" : ""),
                             static_cast<std::uint32_t>(rng() % 3)});
        std::vector<std::pair<int, Bytes>> changes;
        for (int n = 1; n <= count; ++n) {
            // Odd rounds keep each old length, so the rebuild can write over records in place;
            // even rounds pick 0 to 11 bytes.
            const size_t length = round % 2 ? start[static_cast<size_t>(n) - 1].data.size() : rng() % 12;
            if (rng() % 2) changes.push_back({n, Bytes(length, static_cast<std::uint8_t>('A' + n))});
        }
        // Shuffled, so the many-record call cannot rely on the changes coming in record order.
        std::shuffle(changes.begin(), changes.end(), rng);
        test::write_bytes(file_path(), container(start));
        test::write_bytes(twin, container(start));

        auto many = record_file_open(file_path(), OPEN_READ_WRITE);
        ASSERT_EQ(record_file_replace_many(*many, changes), 1);
        record_file_close(many);
        auto one = record_file_open(twin, OPEN_READ_WRITE);
        // The twin gets the same changes one write at a time, and the two files must end equal
        // byte for byte.
        for (const auto& [n, data] : changes) {
            RecordBuilder b;
            b.bytes = data;
            ASSERT_EQ(record_file_write(*one, n, b), n);
        }
        record_file_close(one);
        ASSERT_EQ(test::hex(bytes()), test::hex(test::read_bytes(twin))) << "round " << round;
    }
}

TEST_F(RecordFileTest, ReplacingManyRefusesBadRecordNumbersWhole) {
    test::write_bytes(file_path(), container({{"one"}, {"two"}}));
    const Bytes before = bytes();
    // A number past the count (3 of 2), record 0, and record 2 twice. Each set is refused as a
    // whole, including the valid first change in the first set.
    for (const std::vector<std::pair<int, Bytes>>& bad : std::vector<std::vector<std::pair<int, Bytes>>>{
             {{1, Bytes{'x'}}, {3, Bytes{'y'}}}, {{0, Bytes{'x'}}}, {{2, Bytes{'x'}}, {2, Bytes{'y'}}}}) {
        auto f = record_file_open(file_path(), OPEN_READ_WRITE);
        EXPECT_EQ(record_file_replace_many(*f, bad), 0);
        // The handle still reads the records as they are.
        EXPECT_EQ(record_file_read(*f, 1), (Bytes{'o', 'n', 'e'}));
        EXPECT_EQ(record_file_count(*f), 2);
        record_file_close(f);
        EXPECT_EQ(bytes(), before);
    }
}

// Patching records: exact bytes for the shapes a patch takes.
struct PatchCase {
    const char* what;
    std::vector<Block> start;
    std::vector<RecordPatch> patches;
    std::vector<Block> expected;
};

void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.what; }

class RecordPatchTable : public RecordFileTest, public ::testing::WithParamInterface<PatchCase> {};

TEST_P(RecordPatchTable, GivesTheExactBytes) {
    const PatchCase& c = GetParam();
    test::write_bytes(file_path(), container(c.start));
    auto f = record_file_open(file_path(), OPEN_READ_WRITE);
    ASSERT_EQ(record_file_patch_many(*f, c.patches), 1) << c.what;
    EXPECT_EQ(records().size(), c.start.size()) << "the handle follows the new file";
    record_file_close(f);
    EXPECT_EQ(test::hex(bytes()), test::hex(container(c.expected))) << c.what;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A patch is {record, keep, at, bytes}: the record's first keep bytes stay, the bytes are written
// from at, and the record grows when they reach past keep. Record 3, "ijkl" plus its mark, with
// keep 5, at 1 and "XY", becomes "iXYl" plus the mark.
INSTANTIATE_TEST_SUITE_P(
    Patch, RecordPatchTable,
    ::testing::Values(
        PatchCase{"bytes over the middle of records, lengths kept, attributes kept",
                  {{"abcd", 1}, {"efgh", 2}, {"ijkl\x1A", 3}},
                  {{3, 5, 1, text_bytes("XY")}, {1, 4, 3, text_bytes("Z")}},
                  {{"abcZ", 1}, {"efgh", 2}, {"iXYl\x1A", 3}}},
        PatchCase{"a mark dropped: the records behind move to the front",
                  {{"ab\x1A", 1}, {"cd\x1A", 2}, {"ef\x1A", 3}},
                  {{1, 2, 2, {}}, {2, 2, 0, text_bytes("CD")}},
                  {{"ab", 1}, {"CD", 2}, {"ef\x1A", 3}}},
        PatchCase{"bytes reaching past what is kept: the record grows",
                  {{"ab"}, {"cd"}},
                  {{1, 2, 1, text_bytes("BBB")}},
                  {{"aBBB"}, {"cd"}}},
        PatchCase{"keep 0 at 0: the bytes are the whole record",
                  {{"old\x1A"}, {"x"}, {"last"}},
                  {{1, 0, 0, text_bytes("new record")}, {3, 0, 0, text_bytes("L")}},
                  {{"new record"}, {"x"}, {"L"}}},
        PatchCase{"no patches: the file as it was", {{"ab\x1A"}, {"cd"}}, {}, {{"ab\x1A"}, {"cd"}}},
        PatchCase{"an empty file", {}, {}, {}}));

// Whatever lies between the list and record 1 stays, whether the records
// keep their places or move.
TEST_F(RecordFileTest, PatchingKeepsBytesBeforeTheFirstRecord) {
    // The list ends at 78 + 16 = 94. Three bytes are put between it and record 1, and the offsets
    // are set to match: 97 and 100.
    Bytes start = container({{"ab\x1A"}, {"cd"}});
    start.insert(start.begin() + 94, {'g', 'a', 'p'});
    store_be32(start.data() + 78, 97);
    store_be32(start.data() + 86, 100);
    // With keep 3, 'A' is written over record 1 in place. With keep 2, the mark is dropped too, so
    // record 2 moves from 100 to 99 while the gap stays.
    for (const RecordPatch& patch : {RecordPatch{1, 3, 0, text_bytes("A")}, RecordPatch{1, 2, 0, text_bytes("A")}}) {
        test::write_bytes(file_path(), start);
        auto f = record_file_open(file_path(), OPEN_READ_WRITE);
        ASSERT_EQ(record_file_patch_many(*f, {patch}), 1);
        record_file_close(f);
        Bytes expected = start;
        expected[97] = 'A';
        if (patch.keep == 2) {
            expected.erase(expected.begin() + 99);
            store_be32(expected.data() + 86, 99);
        }
        EXPECT_EQ(test::hex(bytes()), test::hex(expected)) << "keep " << patch.keep;
    }
}

// Patching gives the bytes of replacing each patched record by its patched
// bytes, for random files and random patches.
TEST_F(RecordFileTest, PatchingManyEqualsReplacingTheRecordsAsPatched) {
    std::mt19937 rng(20260301);
    const std::string twin = path("DNVTwin.pdb");
    for (int round = 0; round < 60; ++round) {
        std::vector<Block> start;
        const int count = static_cast<int>(rng() % 7);
        for (int k = 0; k < count; ++k)
            start.push_back({std::string(rng() % 9, static_cast<char>('a' + k)) + (rng() % 2 ? "\x1A" : ""),
                             static_cast<std::uint32_t>(rng() % 3)});
        std::vector<RecordPatch> patches;
        std::vector<std::pair<int, Bytes>> replaced;
        for (int n = 1; n <= count; ++n) {
            if (rng() % 2) continue;
            const std::string& old = start[static_cast<size_t>(n) - 1].data;
            RecordPatch p;
            p.n = n;
            // keep runs from 0 to the old length and at from 0 to keep, the two limits that the
            // refusal test below enforces.
            p.keep = static_cast<std::uint32_t>(rng() % (old.size() + 1));
            p.at = static_cast<std::uint32_t>(rng() % (p.keep + 1));
            p.bytes = Bytes(rng() % 5, static_cast<std::uint8_t>('A' + n));
            // The expected record, built by hand: the kept prefix, widened to reach at plus the
            // new bytes, with the bytes copied in from at.
            Bytes patched(old.begin(), old.begin() + p.keep);
            patched.resize(std::max<size_t>(patched.size(), p.at + p.bytes.size()));
            std::copy(p.bytes.begin(), p.bytes.end(), patched.begin() + p.at);
            patches.push_back(p);
            replaced.push_back({n, patched});
        }
        std::shuffle(patches.begin(), patches.end(), rng);
        test::write_bytes(file_path(), container(start));
        test::write_bytes(twin, container(start));

        auto patched = record_file_open(file_path(), OPEN_READ_WRITE);
        ASSERT_EQ(record_file_patch_many(*patched, patches), 1);
        record_file_close(patched);
        auto other = record_file_open(twin, OPEN_READ_WRITE);
        // The twin gets the hand-patched records through replace_many, which the test above
        // already ties to single writes.
        ASSERT_EQ(record_file_replace_many(*other, replaced), 1);
        record_file_close(other);
        ASSERT_EQ(test::hex(bytes()), test::hex(test::read_bytes(twin))) << "round " << round;
    }
}

TEST_F(RecordFileTest, PatchingRefusesBadPatchesWhole) {
    test::write_bytes(file_path(), container({{"one"}, {"two\x1A"}}));
    const Bytes before = bytes();
    // Each set is refused whole, so in the first set the valid patch to record 1 is not applied
    // either. Record 1 "one" has 3 bytes, so keep 4 is too many, and an at of 3 lies past a keep
    // of 2.
    const struct {
        const char* what;
        std::vector<RecordPatch> patches;
    } cases[] = {
        {"record 0", {{1, 3, 0, Bytes{'x'}}, {0, 0, 0, Bytes{'x'}}}},
        {"beyond the count", {{3, 0, 0, Bytes{'x'}}}},
        {"the same record twice", {{2, 4, 0, Bytes{'x'}}, {2, 4, 1, Bytes{'y'}}}},
        {"keeping more than the record holds", {{1, 4, 0, Bytes{'x'}}}},
        {"bytes placed past what is kept", {{2, 2, 3, Bytes{'x'}}}},
    };
    for (const auto& c : cases) {
        auto f = record_file_open(file_path(), OPEN_READ_WRITE);
        EXPECT_EQ(record_file_patch_many(*f, c.patches), 0) << c.what;
        record_file_close(f);
        EXPECT_EQ(bytes(), before) << c.what;
    }
}

// Deleting many records in one rebuild gives the bytes of deleting them one
// by one, the highest first, for random files (records of no bytes among
// them) and random sets of records, in any order.
TEST_F(RecordFileTest, DeletingManyEqualsDeletingEachInTurn) {
    std::mt19937 rng(20261216);
    const std::string twin = path("DNVTwin.pdb");
    for (int round = 0; round < 80; ++round) {
        std::vector<Block> start;
        // 1 to 7 records of 0 to 5 bytes, so records of no bytes do occur.
        const int count = 1 + static_cast<int>(rng() % 7);
        for (int k = 0; k < count; ++k)
            start.push_back({std::string(rng() % 6, static_cast<char>('a' + k)) + (rng() % 2 ? "\x1A" : ""),
                             static_cast<std::uint32_t>(rng() % 3)});
        std::vector<int> gone;
        for (int n = 1; n <= count; ++n)
            if (rng() % 2) gone.push_back(n);
        // At least one record goes: when the coin tosses chose none, one is picked at random.
        if (gone.empty()) gone.push_back(1 + static_cast<int>(rng() % static_cast<unsigned>(count)));
        std::shuffle(gone.begin(), gone.end(), rng);
        test::write_bytes(file_path(), container(start));
        test::write_bytes(twin, container(start));

        auto many = record_file_open(file_path(), OPEN_READ_WRITE);
        // The many-record delete returns how many records it removed.
        ASSERT_EQ(record_file_delete_many(*many, gone), static_cast<int>(gone.size()));
        record_file_close(many);
        // The twin deletes the highest number first, so each deletion leaves the numbers of the
        // records still to go unchanged.
        std::sort(gone.rbegin(), gone.rend());
        auto one = record_file_open(twin, OPEN_READ_WRITE);
        for (int n : gone) ASSERT_EQ(record_file_delete(*one, n), 1);
        record_file_close(one);
        ASSERT_EQ(test::hex(bytes()), test::hex(test::read_bytes(twin))) << "round " << round;
    }
}

TEST_F(RecordFileTest, DeletingManyRefusesBadRecordNumbersWhole) {
    test::write_bytes(file_path(), container({{"one"}, {"two"}}));
    const Bytes before = bytes();
    // A number past the count, record 0, a duplicate and an empty list each return 0 and leave the
    // file as it was.
    for (const std::vector<int>& bad : std::vector<std::vector<int>>{{1, 3}, {0}, {2, 2}, {}}) {
        auto f = record_file_open(file_path(), OPEN_READ_WRITE);
        EXPECT_EQ(record_file_delete_many(*f, bad), 0);
        record_file_close(f);
        EXPECT_EQ(bytes(), before);
    }
}

// Appending many records in one rebuild gives the bytes of appending them
// one by one, for random files (empty ones among them) and random lists.
TEST_F(RecordFileTest, AppendingManyEqualsAppendingEachInTurn) {
    std::mt19937 rng(20261217);
    const std::string twin = path("DNVTwin.pdb");
    for (int round = 0; round < 60; ++round) {
        std::vector<Block> start;
        const int count = static_cast<int>(rng() % 6);
        for (int k = 0; k < count; ++k)
            start.push_back({std::string(rng() % 9, static_cast<char>('a' + k)) + (rng() % 2 ? "\x1A" : ""),
                             static_cast<std::uint32_t>(rng() % 3)});
        std::vector<Bytes> added;
        // 0 to 4 new records of 1 to 12 bytes. With none, the call still reports 1 and the file
        // matches the untouched twin.
        const int more = static_cast<int>(rng() % 5);
        for (int k = 0; k < more; ++k) added.push_back(Bytes(1 + rng() % 12, static_cast<std::uint8_t>('A' + k)));
        test::write_bytes(file_path(), container(start));
        test::write_bytes(twin, container(start));

        auto many = record_file_open(file_path(), OPEN_READ_WRITE);
        ASSERT_EQ(record_file_append_many(*many, added), 1);
        record_file_close(many);
        auto one = record_file_open(twin, OPEN_READ_WRITE);
        for (const Bytes& data : added) {
            RecordBuilder b;
            b.bytes = data;
            ASSERT_GT(record_file_append(*one, b), 0);
        }
        record_file_close(one);
        ASSERT_EQ(test::hex(bytes()), test::hex(test::read_bytes(twin))) << "round " << round;
    }
}

TEST_F(RecordFileTest, AFileMadeAtOnceIsTheContainerOfItsRecords) {
    const std::vector<std::vector<std::string>> cases = {{}, {"one"}, {"", "b\x1A", "third record"}};
    for (const auto& texts : cases) {
        std::vector<Bytes> parts;
        std::vector<Block> blocks;
        for (const std::string& t : texts) {
            parts.emplace_back(t.begin(), t.end());
            blocks.push_back({t});
        }
        // record_file_bytes builds the container in memory. Unlike an append it adds no mark, so
        // each text is stored exactly, including the empty one and one already ending in 0x1A.
        const Bytes made = record_file_bytes(parts);
        EXPECT_EQ(test::hex(made), test::hex(container(blocks))) << texts.size() << " records";
        test::write_bytes(file_path(), made);
        EXPECT_EQ(records(), texts) << "read back";
    }
}

TEST_F(RecordFileTest, AppendingManyRefusesToOverfillWhole) {
    // One slot is left, and two records are asked for.
    const Bytes nearly_full = container(std::vector<Block>(MAX_RECORD_COUNT - 1, Block{"r"}));
    test::write_bytes(file_path(), nearly_full);
    auto f = record_file_open(file_path(), OPEN_READ_WRITE);
    EXPECT_EQ(record_file_append_many(*f, {Bytes{'x'}, Bytes{'y'}}), 0);
    record_file_close(f);
    EXPECT_EQ(bytes(), nearly_full) << "not even the record that would fit";
}

TEST_F(RecordFileTest, DeletingRecordOneMovesTheRestToTheFront) {
    test::write_bytes(file_path(), container({{"one"}, {"two"}, {"three"}}));
    const Bytes before = bytes();
    remove(1);
    const Bytes after = bytes();
    auto offset = [](const Bytes& f, int k) { return load_be32(f.data() + 78 + 8 * (k - 1)); };
    // With one entry fewer and the 3 bytes of "one" gone, each later offset drops by 8 + 3 = 11.
    EXPECT_EQ(offset(after, 1), offset(before, 2) - 8 - 3);
    EXPECT_EQ(offset(after, 2), offset(before, 3) - 8 - 3);
}

TEST_F(RecordFileTest, EmptyRecordReadsAsMissing) {
    test::write_bytes(file_path(), container({{"a"}, {""}, {"c"}}));
    auto f = record_file_open(file_path(), OPEN_READ);
    // A record of no bytes reads empty, the same as a number outside the file, while the record
    // after it reads as usual.
    EXPECT_TRUE(record_file_read(*f, 2).empty());
    EXPECT_EQ(record_file_read(*f, 3), (Bytes{'c'}));
}

TEST_F(RecordFileTest, TruncateKeepsThePrefix) {
    test::write_bytes(file_path(), container({{"abc"}, {"defg"}}));
    const Bytes before = bytes();
    auto f = open_rw();
    // The last record runs to the end of the file, so cutting two bytes leaves record 2 as "de".
    EXPECT_EQ(record_file_truncate(*f, before.size() - 2), 1);
    // The handle now shows the new file.
    EXPECT_EQ(record_file_read(*f, 2), (Bytes{'d', 'e'}));
    record_file_close(f);
    EXPECT_EQ(bytes(), Bytes(before.begin(), before.end() - 2));
}

TEST_F(RecordFileTest, WritersNeedAReadWriteOpen) {
    test::write_bytes(file_path(), container({{"abc"}}));
    auto f = record_file_open(file_path(), OPEN_READ);
    RecordBuilder b;
    put_string(b, "new");
    // A read-only handle refuses each writer here, still consumes the builder, and leaves the file
    // as it was.
    EXPECT_EQ(record_file_append(*f, b), 0);
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(record_file_delete(*f, 1), 0);
    EXPECT_EQ(bytes(), container({{"abc"}}));
}

TEST_F(RecordFileTest, AFullFileRefusesAnAppend) {
    // MAX_RECORD_COUNT records fill the file; the count is held in the two bytes at 76 and 77.
    std::vector<Block> blocks(MAX_RECORD_COUNT, Block{"r"});
    const Bytes full = container(blocks);
    test::write_bytes(file_path(), full);
    EXPECT_EQ(append("one too many"), 0);
    EXPECT_EQ(bytes(), full) << "the count must not wrap to 0";
    // Replacing the last record is still allowed on a full file, since the count does not change.
    EXPECT_EQ(write(MAX_RECORD_COUNT, "s"), MAX_RECORD_COUNT) << "replacing still works";
}

TEST_F(RecordFileTest, NoScratchFileStaysBehind) {
    append("a");
    append("b");
    write(1, "c");
    remove(2);
    // Apart from the record file, only the store's lock file remains in the folder after appends,
    // a write and a delete.
    EXPECT_EQ(test::list_dir(dir()), (std::vector<std::string>{STORE_LOCK_FILE, "DNVTest.pdb"}));
}

// Damaged files read as missing records and are never changed by a writer.
struct DamagedCase {
    const char* what;
    Bytes file;
    int count;                // what record_file_count says
    std::vector<int> present; // record numbers that still read
};

// Sets entry k's offset word at 78 + 8 * (k - 1) to any value, to build damaged lists.
Bytes with_entry_offset(Bytes file, int k, std::uint32_t offset) {
    store_be32(file.data() + 78 + 8 * (k - 1), offset);
    return file;
}

// Writes the count as two big-endian bytes at 76 and 77.
Bytes with_count(Bytes file, int count) {
    file[76] = static_cast<std::uint8_t>(count >> 8);
    file[77] = static_cast<std::uint8_t>(count);
    return file;
}

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }

class DamagedFileTable : public RecordFileTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTable, ReadsSafelyAndRefusesWrites) {
    const DamagedCase& c = GetParam();
    test::write_bytes(file_path(), c.file);
    auto f = record_file_open(file_path(), OPEN_READ_WRITE);
    ASSERT_TRUE(f);
    EXPECT_EQ(record_file_count(*f), c.count) << c.what;
    // Probes one number past the larger of the count and 3, so a count of 0 still checks records 1
    // to 4.
    for (int k = 1; k <= std::max(c.count, 3) + 1; ++k) {
        const bool expected = std::find(c.present.begin(), c.present.end(), k) != c.present.end();
        EXPECT_EQ(!record_file_read(*f, k).empty(), expected) << c.what << ": record " << k;
    }
    RecordBuilder b;
    put_string(b, "x");
    EXPECT_EQ(record_file_append(*f, b), 0) << c.what;
    EXPECT_EQ(record_file_delete(*f, 1), 0) << c.what;
    // Every writer refuses here, even the empty patch list, which succeeds on a sound file.
    EXPECT_EQ(record_file_patch_many(*f, {{1, 0, 0, Bytes{'x'}}}), 0) << c.what;
    EXPECT_EQ(record_file_patch_many(*f, {}), 0) << c.what << ": even with nothing to patch";
    record_file_close(f);
    EXPECT_EQ(bytes(), c.file) << c.what << ": a writer must not touch a damaged file";
}

// Three records of 3, 3 and 5 bytes follow the 78-byte header and a 24-byte list, so they start at
// 102, 105 and 108.
const Bytes GOOD = container({{"one"}, {"two"}, {"three"}});

// The present sets show that a record runs from its offset to the next entry's offset, or to the
// file's end for the last. Offset 5000 spoils record 2 and record 1 before it. Offset 100 for
// record 3 lies inside the list and ends record 2 before its start. Offset 80 spoils only record
// 1. The first 100 bytes cut the list inside entry 3, so no record reads.
INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedFileTable,
    ::testing::Values(
        DamagedCase{"shorter than the header", Bytes(40, '0'), 0, {}},
        DamagedCase{"count beyond the list", with_count(Bytes(GOOD.begin(), GOOD.begin() + 100), 3), 3, {}},
        DamagedCase{"offset past the end", with_entry_offset(GOOD, 2, 5000), 3, {3}},
        DamagedCase{"offsets out of order", with_entry_offset(GOOD, 3, 100), 3, {1}},
        DamagedCase{"offset inside the list", with_entry_offset(GOOD, 1, 80), 3, {2, 3}}));

TEST_F(RecordFileTest, EveryPrefixOfAFileReadsWithoutHarm) {
    const Bytes whole = container({{"alpha"}, {"beta\x1A"}, {"gamma"}});
    // Every length from 0 to the whole file is written and opened, and each open of a cut file
    // must still succeed.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        test::write_bytes(file_path(), Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        auto f = record_file_open(file_path(), OPEN_READ);
        ASSERT_TRUE(f);
        const int count = record_file_count(*f);
        // Only 0 or the full 3 may be reported, never a count made from part of the header.
        EXPECT_TRUE(count == 0 || count == 3) << cut;
        for (int k = 1; k <= 3; ++k) {
            Bytes r = record_file_read(*f, k);
            // Each record of the whole file holds 5 bytes, so no cut may make a read return more
            // than the bound of 6.
            EXPECT_LE(r.size(), 6u) << "cut " << cut << " record " << k;
        }
    }
}

}  // namespace
}  // namespace dnv
