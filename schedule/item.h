// The item record: one medication or to-do of the master file "DNVMst.pdb".
//
// A record's position in the file (its number, from 1) is the item's
// identity: the log and the alarm hand-off refer to items by number, and
// deleting an item renumbers every later one.
//
// Record layout, fields in this order (codec: store/field_codec.h):
//
//   #  field                 kind      max  default
//   1  name                  string    49   ""
//   2  dose_verb             string    21   "Take"
//   3  dose_text             string     9   "1"
//   4  dose_unit             string    21   "Pill"
//   5  dose_site             string    21   " "
//   6  take_with             string    21   " "
//   7  purpose               string    21   "?"
//   8  otc_or_no_log         int32          0
//   9  as_needed             int32          0
//  10  dose_amount           float32        1.0
//  11  frequency             int32          1   (1..6 times a day, 7 hourly, 8 as needed)
//  12  next_due_day          int32         -1   (NO_DAY)
//  13  next_due_time         double        -1.0 (NO_TIME)
//  14  is_medication         int32          1
//  15  due_offset            float32        0.0
//  16  start_day             int32          0   (0 = not set)
//  17  last_day              int32          0   (0 = open-ended)
//  18  dose_times            6 x double     0.0 each
//  19  repeat_type           int32          0
//  20  repeat_end            int32          0
//  21  repeat_every          int32          1
//  22  repeat_weekdays       byte           0   (bit 0 Sunday .. bit 6 Saturday)
//  23  repeat_week_of_month  int32          0   (1..4, 5 = last)
//  24  pill_count            int32          0   (a float in memory, stored truncated)
//  25  pharmacy_phone        string    20   ""
//  26  rx_number             string    20   ""
//  27  doctor                string    49   ""
//  28  doctor_phone          string    20   ""
//  29  ndc                   string    22   ""
//  30  refills               string     7   ""
//  31  refill_by             int32         -1   (NO_DAY)
//  32  directions            string   100   ""
//  33  drug_notes            string   499   ""
//
// Strings hold 8-bit Windows-1252 text. A stored string longer than its
// maximum is cut to the maximum when read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace dnv {

constexpr const char* MASTER_FILE = "DNVMst.pdb";

constexpr int NO_DAY = -1;
constexpr double NO_TIME = -1.0;
constexpr int FAR_FUTURE_DAY = 67572;  // 31 December 2084

constexpr int FREQ_HOURLY = 7;
constexpr int FREQ_AS_NEEDED = 8;

constexpr int REPEAT_NONE = 0;
constexpr int REPEAT_DAILY = 1;
constexpr int REPEAT_WEEKLY = 2;
constexpr int REPEAT_MONTHLY_DATE = 3;
constexpr int REPEAT_MONTHLY_WEEKDAY = 4;
constexpr int REPEAT_YEARLY = 5;

// Field maxima in characters (= bytes, the text being 8-bit).
constexpr size_t NAME_MAX_CHARS = 49;
constexpr size_t DOSE_VERB_MAX = 21;
constexpr size_t DOSE_TEXT_MAX = 9;
constexpr size_t DOSE_UNIT_MAX = 21;
constexpr size_t DOSE_SITE_MAX = 21;
constexpr size_t TAKE_WITH_MAX = 21;
constexpr size_t PURPOSE_MAX = 21;
constexpr size_t PHARMACY_PHONE_MAX = 20;
constexpr size_t RX_NUMBER_MAX = 20;
constexpr size_t DOCTOR_MAX = 49;
constexpr size_t DOCTOR_PHONE_MAX = 20;
constexpr size_t NDC_MAX = 22;
constexpr size_t REFILLS_MAX = 7;
constexpr size_t DIRECTIONS_MAX = 100;
constexpr size_t DRUG_NOTES_MAX = 499;

struct ItemRecord {
    std::string name;
    std::string dose_verb = "Take";
    std::string dose_text = "1";
    std::string dose_unit = "Pill";
    std::string dose_site = " ";
    std::string take_with = " ";
    std::string purpose = "?";
    std::int32_t otc_or_no_log = 0;
    std::int32_t as_needed = 0;
    float dose_amount = 1.0f;
    std::int32_t frequency = 1;
    std::int32_t next_due_day = NO_DAY;
    double next_due_time = NO_TIME;
    std::int32_t is_medication = 1;
    float due_offset = 0.0f;
    std::int32_t start_day = 0;
    std::int32_t last_day = 0;
    std::array<double, 6> dose_times{};
    std::int32_t repeat_type = REPEAT_NONE;
    std::int32_t repeat_end = 0;
    std::int32_t repeat_every = 1;
    std::uint8_t repeat_weekdays = 0;
    std::int32_t repeat_week_of_month = 0;
    float pill_count = 0.0f;
    std::string pharmacy_phone;
    std::string rx_number;
    std::string doctor;
    std::string doctor_phone;
    std::string ndc;
    std::string refills;
    std::int32_t refill_by = NO_DAY;
    std::string directions;
    std::string drug_notes;

    bool operator==(const ItemRecord&) const = default;
};

// Whether the item is taken at one to six fixed daily times.
inline bool item_has_fixed_times(const ItemRecord& item) { return item.frequency >= 1 && item.frequency <= 6; }

struct RecordBuilder;

// The item being edited and its record number (-1 while not stored yet).
// Only the user-interface thread touches them.
extern ItemRecord current_item;
extern int current_record;

// Sets current_item to the defaults.
void item_reset();

// Decodes a record's bytes into item (all 33 fields, in order; strings cut
// to their maxima). Missing trailing fields keep the zero values the field
// readers yield.
void item_decode(const std::uint8_t* data, size_t size, ItemRecord& item);

// Reads record n of the master file into item: 1, or 0 (item unchanged)
// when the file cannot be opened or the record reads as missing.
int item_read(int n, ItemRecord& item);
// The same into current_item.
int item_read(int n);

// Appends the 33 fields of item to the builder (pill_count truncated toward
// zero).
void item_build(const ItemRecord& item, RecordBuilder& builder);
void item_build(RecordBuilder& builder);  // current_item

// Saves item as record `record` of the master file, or appends it when
// `record` is -1; creates the file when missing. Returns the record number
// written (the new number for an append), or 0 on failure. Does not choose
// the next alarm: item_save (schedule/item_save.h) does.
int item_write(const ItemRecord& item, int record);

// How a read of the whole master file went.
enum class MasterRead {
    READ,        // every record that reads was visited
    MISSING,     // there is no master file (yet): no items
    UNREADABLE,  // the file exists but cannot be read
};

// Reads every item of the master file from one version of it and calls
// visit(record number, item) for each record that reads (a damaged record
// is skipped).
MasterRead item_scan(const std::function<void(int, const ItemRecord&)>& visit);

// Number of items in the master file (0 when it is missing).
int item_count();

// Deletes record n of the master file: 1, or 0 when there is no such record.
// Later records are renumbered; the caller re-links references to them.
int item_delete(int n);

}  // namespace dnv
