// The item record and the master file: its exact bytes, reading back,
// appending, updating and deleting.
#include <gtest/gtest.h>

#include "platform/data_dir.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/field_codec.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

// The record of an item with every default, field by field.
const char* const DEFAULT_ITEM_HEX =
    "00 "                                    // name ""
    "54 61 6B 65 00 31 00 50 69 6C 6C 00 "  // "Take" "1" "Pill"
    "20 00 20 00 3F 00 "                     // " " " " "?"
    "00 00 00 00 00 00 00 00 "               // otc_or_no_log, as_needed
    "3F 80 00 00 "                           // dose_amount 1.0
    "00 00 00 01 "                           // frequency 1
    "FF FF FF FF "                           // next_due_day -1
    "BF F0 00 00 00 00 00 00 "               // next_due_time -1.0
    "00 00 00 01 00 00 00 00 "               // is_medication, due_offset
    "00 00 00 00 00 00 00 00 "               // start_day, last_day
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "  // dose_times
    "00 00 00 00 00 00 00 00 00 00 00 01 "   // repeat_type, repeat_end, repeat_every 1
    "00 00 00 00 00 00 00 00 00 "            // weekdays, week_of_month, pill_count
    "00 00 00 00 00 00 "                     // six empty strings
    "FF FF FF FF 00 00";                     // refill_by -1, directions, drug_notes

// Most fields hold values other than their defaults, so a field dropped by the codec shows up as a
// mismatch after a round trip.
ItemRecord full_item() {
    ItemRecord it;
    it.name = "Aspirin 81mg";
    it.dose_verb = "Give";
    it.dose_text = "1\xBD";
    it.dose_unit = "Tablet";
    it.dose_site = "Mouth";
    it.take_with = "Food";
    it.purpose = "Heart";
    it.otc_or_no_log = 1;
    it.as_needed = 0;
    it.dose_amount = 1.5f;
    it.frequency = 2;
    it.next_due_day = 46082;
    it.next_due_time = 20.0 / 24;
    it.is_medication = 1;
    it.due_offset = 0.0f;
    it.start_day = 46000;
    it.last_day = 46100;
    it.dose_times = {8.0 / 24, 20.0 / 24, 0, 0, 0, 0};
    it.repeat_type = REPEAT_WEEKLY;
    it.repeat_end = 46100;
    it.repeat_every = 2;
    it.repeat_weekdays = 0x0A;
    it.repeat_week_of_month = 0;
    it.pill_count = 60.0f;
    it.pharmacy_phone = "555-0100";
    it.rx_number = "RX123";
    it.doctor = "Dr. Who";
    it.doctor_phone = "555-0199";
    it.ndc = "0000-1111-22";
    it.refills = "3";
    it.refill_by = 46090;
    it.directions = "Swallow whole";
    it.drug_notes = "Notes";
    return it;
}

using ItemTest = test::DataDirTest;

// Both sides are compared as hex text, so a failure shows which bytes differ.
TEST_F(ItemTest, DefaultItemHasItsExactBytes) {
    RecordBuilder b;
    b.bytes = record_bytes(ITEM_FIELDS, ItemRecord{});
    EXPECT_EQ(test::hex(b.bytes), test::hex(test::from_hex(DEFAULT_ITEM_HEX)));
}

TEST_F(ItemTest, ANewItemAppendedStoresTheDefaults) {
    EXPECT_EQ(master_append(ItemRecord{}), 1);
    auto f = record_file_open(path(MASTER_FILE), OPEN_READ);
    ASSERT_TRUE(f);
    Bytes expected = test::from_hex(DEFAULT_ITEM_HEX);
    // The record read back from the file ends with one more byte, 0x1A, than record_bytes
    // produces.
    expected.push_back(0x1A);
    EXPECT_EQ(test::hex(record_file_read(*f, 1)), test::hex(expected));
}

TEST_F(ItemTest, EveryFieldRoundTrips) {
    const ItemRecord written = full_item();
    ASSERT_EQ(master_append(written), 1);
    ItemRecord read;
    ASSERT_EQ(master_read(1, read), 1);
    // This relies on ItemRecord's operator== covering every field set in full_item.
    EXPECT_EQ(read, written);
}

struct PillCase {
    float in_memory;
    std::int32_t stored;
};

// The stored value is an int32 cut toward zero: 29.5 gives 29, -2.7 gives -2 and 0.9 gives 0. 1e12
// gives INT32_MAX, which then reads back as a float.
TEST_F(ItemTest, PillCountIsStoredTruncatedTowardZero) {
    for (const PillCase c : {PillCase{29.5f, 29}, PillCase{-2.7f, -2}, PillCase{0.9f, 0}, PillCase{1e12f, INT32_MAX}}) {
        ItemRecord it;
        it.pill_count = c.in_memory;
        RecordBuilder b;
        b.bytes = record_bytes(ITEM_FIELDS, it);
        ItemRecord back;
        record_read(ITEM_FIELDS, b.bytes, back);
        EXPECT_EQ(back.pill_count, static_cast<float>(c.stored)) << c.in_memory;
    }
}

// Only three strings are built, so the record ends early. Each string is longer than its field's
// maximum: dose_text's twelve digits come back as nine.
TEST_F(ItemTest, OverlongStringsAreCutToTheirMaximumOnRead) {
    RecordBuilder b;
    put_string(b, std::string(80, 'N'));
    put_string(b, std::string(30, 'V'));
    put_string(b, "123456789012");
    ItemRecord it;
    record_read(ITEM_FIELDS, b.bytes, it);
    EXPECT_EQ(it.name, std::string(NAME_MAX_CHARS, 'N'));
    EXPECT_EQ(it.dose_verb, std::string(DOSE_VERB_MAX, 'V'));
    EXPECT_EQ(it.dose_text, "123456789");
    // The rest of the record is missing: zero values, no read past the end.
    EXPECT_EQ(it.frequency, 0);
    EXPECT_EQ(it.drug_notes, "");
}

// Every prefix length from 0 to the full size is decoded. The loop checks nothing itself; it
// passes as long as no partial record crashes the decode or reads past its end.
TEST_F(ItemTest, EveryCutOfARecordDecodesWithoutHarm) {
    RecordBuilder b;
    b.bytes = record_bytes(ITEM_FIELDS, full_item());
    for (size_t cut = 0; cut <= b.bytes.size(); ++cut) {
        const Bytes part(b.bytes.begin(), b.bytes.begin() + static_cast<long>(cut));
        ItemRecord it;
        record_read(ITEM_FIELDS, part, it);
    }
    ItemRecord whole;
    record_read(ITEM_FIELDS, b.bytes, whole);
    EXPECT_EQ(whole, full_item());
}

// A failed read returns 0 and leaves the target untouched, both with no file and with an index
// past the count of 1.
TEST_F(ItemTest, ReadingAMissingRecordLeavesTheItemAlone) {
    ItemRecord it = full_item();
    EXPECT_EQ(master_read(1, it), 0) << "no master file";
    ASSERT_EQ(master_append(ItemRecord{}), 1);
    EXPECT_EQ(master_read(2, it), 0) << "past the count";
    EXPECT_EQ(it, full_item());
}

// Deleting 3 of 5 moves D and E down to 3 and 4. Deleting 9, beyond the count, returns 0 and
// changes nothing.
TEST_F(ItemTest, DeletingRenumbersTheLaterItems) {
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        ItemRecord it;
        it.name = name;
        ASSERT_GT(master_append(it), 0);
    }
    EXPECT_EQ(master_delete(3), 1);
    EXPECT_EQ(master_delete(9), 0);
    Items items;
    ASSERT_EQ(master_load(items), FileRead::READ);
    std::string names;
    for (const auto& [n, it] : items) names += std::to_string(n) + it.name;
    EXPECT_EQ(names, "1A2B3D4E");
}

// The change function gets the stored record and returns whether to write it. Only one accepted
// change happens here, so 5 becomes 4 and the count stays 1.
TEST_F(ItemTest, AnUpdateWritesOnlyAStoredRecordItsChangeAccepts) {
    ItemRecord it;
    it.pill_count = 5;
    const auto lower = [](ItemRecord& item) {
        item.pill_count -= 1;
        return true;
    };
    // With no master file, the update returns 0 and creates no file.
    EXPECT_EQ(master_update(1, lower), 0) << "no master file: nothing is created";
    EXPECT_FALSE(file_exists(path(MASTER_FILE)));
    ASSERT_EQ(master_append(it), 1);
    EXPECT_EQ(master_update(1, lower), 1);
    EXPECT_EQ(master_update(2, lower), 0) << "past the count: never an append";
    const Bytes before = test::read_bytes(path(MASTER_FILE));
    // The declined change sets 99 but returns false. The file bytes before and after are compared
    // to show nothing was written.
    EXPECT_EQ(master_update(1, [](ItemRecord& item) {
                  item.pill_count = 99;
                  return false;
              }),
              0);
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), before) << "a declined change writes nothing";
    ItemRecord back;
    ASSERT_EQ(master_read(1, back), 1);
    EXPECT_EQ(back.pill_count, 4.0f);
    EXPECT_EQ(master_count(), 1);
}

}  // namespace
}  // namespace dnv
