// Field tables: every record kind's reader and builder walk one table. The
// golden bytes below are written from the file layouts by hand, so a table
// that drifts (a field moved, a type changed) breaks them.
#include "store/field_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "emergency/emergency_info.h"
#include "log/log_entry.h"
#include "prefs/preferences.h"
#include "support/test_support.h"
#include "picks/pick_lists.h"

namespace dnv {
namespace {

template <class R, size_t N>
Bytes build(const Field<R> (&table)[N], const R& record) {
    RecordBuilder b;
    fields_build(std::span<const Field<R>>(table), record, b);
    return b.bytes;
}

template <class R, size_t N>
R read(const Field<R> (&table)[N], const Bytes& bytes) {
    R out;
    FieldCursor c(bytes);
    fields_read(std::span<const Field<R>>(table), c, out);
    return out;
}

TEST(FieldTables, LogEntryGoldenBytes) {
    LogEntry e;
    e.dose_day = 46082;       // 00 00 B4 02
    e.recorded_time = 0.5;    // 3F E0 00 ...
    e.dose_time = 0.25f;      // 3E 80 00 00
    e.taken_time = -1.0;      // BF F0 00 ...
    e.name = "Aspirin";
    e.status = LOG_MISSED;
    e.reason = "";
    e.notes = "n";
    e.kind = LOG_TODO;
    e.item_index = 3;
    const Bytes bytes = build(LOG_FIELDS, e);
    EXPECT_EQ(test::hex(bytes),
              "00 00 B4 02 "
              "3F E0 00 00 00 00 00 00 "
              "3E 80 00 00 "
              "BF F0 00 00 00 00 00 00 "
              "41 73 70 69 72 69 6E 00 "
              "4D 00 6E 00 54 "
              "00 00 00 03");
    EXPECT_EQ(bytes.size(), 33u + 7 + 0 + 1) << "33 bytes plus the three texts";
    EXPECT_EQ(read(LOG_FIELDS, bytes), e);
}

TEST(FieldTables, PreferencesGoldenBytesAndTheDefaultTail) {
    Preferences p;
    p.alarm_sound = "A";
    p.day_start = 0.25f;
    p.day_end = 0.75f;
    p.pin = "1234";
    p.banner = "x@y@z";
    p.mute_until = -2.0;
    const Bytes six = build(PREFERENCE_FIELDS, p);
    EXPECT_EQ(test::hex(six),
              "41 00 3E 80 00 00 3F 40 00 00 31 32 33 34 00 78 40 79 40 7A 00 "
              "C0 00 00 00 00 00 00 00");
    EXPECT_EQ(read(PREFERENCE_FIELDS, six), p);
    EXPECT_EQ(test::hex(build(PREFERENCE_TAIL_FIELDS, PreferenceTail{})), "BF F0 00 00 00 00 00 00 4E 00 00 00 00");
    // The default record: 53 bytes of the six fields plus the 13 of the tail.
    EXPECT_EQ(build(PREFERENCE_FIELDS, Preferences{}).size(), 53u);
}

TEST(FieldTables, PickListAndEmergencyRecordsAreTexts) {
    EXPECT_EQ(test::hex(build(PICK_LIST_FIELDS, PickListRecord{"Take@Give"})), "54 61 6B 65 40 47 69 76 65 00");
    const EmergencyCategory c{"ALLERGIES", "Penicillin\r\nNuts", "Yes"};
    const Bytes bytes = build(EMERGENCY_FIELDS, c);
    EXPECT_EQ(test::hex(bytes),
              "41 4C 4C 45 52 47 49 45 53 00 "
              "50 65 6E 69 63 69 6C 6C 69 6E 0D 0A 4E 75 74 73 00 "
              "59 65 73 00");
    EXPECT_EQ(read(EMERGENCY_FIELDS, bytes), c);
}

TEST(FieldTables, ReadingCutsTextsToTheirLimitsAndFillsMissingFields) {
    // A stored name longer than 49 characters, and a record that ends
    // after the status byte.
    RecordBuilder b;
    put_i32(b, 7);
    put_double(b, 0.5);
    put_float(b, 0.5f);
    put_double(b, 0.5);
    put_string(b, std::string(60, 'n'));
    put_byte(b, 'N');
    LogEntry e;
    e.notes = "kept?";
    FieldCursor c(b.bytes);
    fields_read(std::span<const Field<LogEntry>>(LOG_FIELDS), c, e);
    EXPECT_EQ(e.name, std::string(LOG_NAME_MAX, 'n'));
    EXPECT_EQ(e.status, 'N');
    EXPECT_EQ(e.notes, "") << "a field the record no longer holds reads empty";
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.item_index, 0);
}

TEST(FieldTables, WholeNumbersAreTruncatedTowardZero) {
    struct Case {
        float value;
        std::int32_t stored;
    } cases[] = {{2.9f, 2}, {-2.9f, -2}, {0.0f, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {std::nanf(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(whole_int32(c.value), c.stored) << c.value;
}

// A record is complete only when every field is there whole: every prefix
// of a built log entry falls short (a text cut before its zero byte, a
// number cut in the middle), the whole record and a trailing mark pass.
TEST(FieldTables, CompleteOnlyWithEveryFieldWhole) {
    LogEntry e;
    e.name = "Aspirin";
    e.notes = "n";
    Bytes bytes = build(LOG_FIELDS, e);
    const std::span<const Field<LogEntry>> table(LOG_FIELDS);
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(fields_complete(table, bytes.data(), n)) << "prefix of " << n << " bytes";
    EXPECT_TRUE(fields_complete(table, bytes.data(), bytes.size()));
    bytes.push_back(0x1A);
    EXPECT_TRUE(fields_complete(table, bytes.data(), bytes.size())) << "an append mark after the fields";
}

// Where each field of a log entry starts: found by walking the table,
// numbers by their size and texts to their zero byte, for the entry and its
// trailing mark, and for no field the record does not hold whole.
TEST(FieldTables, FieldOffsetsFollowTheTextsBeforeThem) {
    const std::span<const Field<LogEntry>> table(LOG_FIELDS);
    static_assert(field_index(std::span<const Field<LogEntry>>(LOG_FIELDS), &LogEntry::dose_day) == 0);
    static_assert(field_index(std::span<const Field<LogEntry>>(LOG_FIELDS), &LogEntry::notes) == 7);
    static_assert(field_index(std::span<const Field<LogEntry>>(LOG_FIELDS), &LogEntry::item_index) == 9);
    EXPECT_EQ(field_index(table, &LogEntry::dose_time), 2u);

    LogEntry e;
    e.name = "Aspirin";  // 8 bytes with its zero
    e.reason = "";       // 1
    e.notes = "n";       // 2
    Bytes bytes = build(LOG_FIELDS, e);
    const size_t offsets[] = {0, 4, 12, 16, 24, 32, 33, 34, 36, 37};
    ASSERT_EQ(std::size(offsets), table.size());
    for (const Bytes& record : {bytes, [&] {
                                    Bytes marked = bytes;
                                    marked.push_back(0x1A);
                                    return marked;
                                }()}) {
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(field_offset(table, i, record.data(), record.size()), offsets[i]) << table[i].name;
        EXPECT_EQ(fields_end(table, record.data(), record.size()), bytes.size());
    }
    EXPECT_EQ(field_offset(table, table.size(), bytes.data(), bytes.size()), FIELD_NOT_HELD) << "no such field";
    // Cut inside item_index, inside the notes, before the name's zero byte.
    const struct {
        size_t cut, first_missing;
    } cuts[] = {{40, 9}, {35, 7}, {31, 4}, {0, 0}};
    for (const auto& c : cuts) {
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(field_offset(table, i, bytes.data(), c.cut), i < c.first_missing ? offsets[i] : FIELD_NOT_HELD)
                << "cut at " << c.cut << ", " << table[i].name;
        EXPECT_EQ(fields_end(table, bytes.data(), c.cut), FIELD_NOT_HELD) << "cut at " << c.cut;
    }
}

// fields_rebuilt_size says how many of a record's bytes a read and a build
// give back unchanged, or that they give other bytes: checked against a
// real read and build for each kind of record.
TEST(FieldTables, RebuiltSizeIsWhatAReadAndABuildGiveBack) {
    struct Counted {
        std::string label;
        float amount = 0;
    };
    constexpr Field<Counted> counted[] = {{"label", FieldType::TEXT, 3, FieldMeaning::PLAIN, &Counted::label},
                                          {"amount", FieldType::WHOLE_INT32, 0, FieldMeaning::PLAIN, &Counted::amount}};
    auto record = [](const std::string& label, std::int32_t amount, const std::string& after = "") {
        RecordBuilder b;
        put_string(b, label);
        put_i32(b, amount);
        b.bytes.insert(b.bytes.end(), after.begin(), after.end());
        return b.bytes;
    };
    const struct {
        const char* what;
        Bytes bytes;
        size_t rebuilt;  // FIELD_NOT_HELD: the rebuild differs
    } cases[] = {
        {"as built", record("abc", 7), 8},
        {"an append mark after the fields", record("abc", 7, "\x1A"), 8},
        {"several bytes after the fields", record("", -7, "xyz"), 5},
        {"a text over its limit is cut", record("abcd", 7), FIELD_NOT_HELD},
        {"a whole number a float holds", record("a", 16777216), 6},
        {"a whole number a float rounds", record("a", 16777217), FIELD_NOT_HELD},
        {"the lowest whole number", record("a", INT32_MIN), 6},
        {"a number cut short", Bytes{'a', 0, 0, 0}, FIELD_NOT_HELD},
        {"a text without its zero", Bytes{'a', 'b'}, FIELD_NOT_HELD},
        {"no bytes", Bytes{}, FIELD_NOT_HELD},
    };
    const std::span<const Field<Counted>> table(counted);
    for (const auto& c : cases) {
        EXPECT_EQ(fields_rebuilt_size(table, c.bytes.data(), c.bytes.size()), c.rebuilt) << c.what;
        Counted read_back;
        FieldCursor cursor(c.bytes);
        fields_read(table, cursor, read_back);
        RecordBuilder b;
        fields_build(table, read_back, b);
        const bool prefix = b.bytes.size() <= c.bytes.size() &&
                            std::equal(b.bytes.begin(), b.bytes.end(), c.bytes.begin());
        EXPECT_EQ(prefix, c.rebuilt != FIELD_NOT_HELD) << c.what;
        if (prefix) {
            EXPECT_EQ(b.bytes.size(), c.rebuilt) << c.what;
        }
    }
}

TEST(FieldTables, AMemberOfTheWrongTypeIsCaught) {
    struct Record {
        std::int32_t number = 0;
        float amount = 0;
    };
    constexpr Field<Record> good[] = {{"number", FieldType::INT32, 0, FieldMeaning::PLAIN, &Record::number},
                                      {"amount", FieldType::WHOLE_INT32, 0, FieldMeaning::PLAIN, &Record::amount}};
    constexpr Field<Record> bad[] = {{"number", FieldType::FLOAT32, 0, FieldMeaning::PLAIN, &Record::number}};
    static_assert(fields_consistent(std::span<const Field<Record>>(good)));
    static_assert(!fields_consistent(std::span<const Field<Record>>(bad)));
    SUCCEED();
}

}  // namespace
}  // namespace dnv
