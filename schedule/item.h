// The item record: one medication or to-do of the master file "DNVMst.pdb".
//
// A record's position in the file (its number, from 1) is the item's
// identity: the log and the alarm hand-off refer to items by number, and
// deleting an item renumbers every later one. The file's owner is
// schedule/master_file.h; an item being edited is a draft
// (schedule/item_draft.h).
//
// The record's layout is ITEM_FIELDS below: its 33 fields in record order,
// with how each is stored and its text limit (codec: store/field_codec.h).
// Defaults are those of a new ItemRecord. Strings hold 8-bit Windows-1252
// text; a stored string longer than its limit is cut to it when read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/variant_time.h"
#include "store/field_table.h"

namespace dnv {

constexpr const char* MASTER_FILE = "DNVMst.pdb";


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

// The item record, field by field. The reader, the builder and `dnv dump`
// walk this table.
inline constexpr Field<ItemRecord> ITEM_FIELDS[] = {
    {"name", FieldType::TEXT, NAME_MAX_CHARS, FieldMeaning::PLAIN, &ItemRecord::name},
    {"dose_verb", FieldType::TEXT, DOSE_VERB_MAX, FieldMeaning::PLAIN, &ItemRecord::dose_verb},
    {"dose_text", FieldType::TEXT, DOSE_TEXT_MAX, FieldMeaning::PLAIN, &ItemRecord::dose_text},
    {"dose_unit", FieldType::TEXT, DOSE_UNIT_MAX, FieldMeaning::PLAIN, &ItemRecord::dose_unit},
    {"dose_site", FieldType::TEXT, DOSE_SITE_MAX, FieldMeaning::PLAIN, &ItemRecord::dose_site},
    {"take_with", FieldType::TEXT, TAKE_WITH_MAX, FieldMeaning::PLAIN, &ItemRecord::take_with},
    {"purpose", FieldType::TEXT, PURPOSE_MAX, FieldMeaning::PLAIN, &ItemRecord::purpose},
    {"otc_or_no_log", FieldType::INT32, 0, FieldMeaning::PLAIN, &ItemRecord::otc_or_no_log},
    {"as_needed", FieldType::INT32, 0, FieldMeaning::PLAIN, &ItemRecord::as_needed},
    {"dose_amount", FieldType::FLOAT32, 0, FieldMeaning::PLAIN, &ItemRecord::dose_amount},
    // 1..6 times a day, FREQ_HOURLY, FREQ_AS_NEEDED
    {"frequency", FieldType::INT32, 0, FieldMeaning::PLAIN, &ItemRecord::frequency},
    {"next_due_day", FieldType::INT32, 0, FieldMeaning::DAY, &ItemRecord::next_due_day},
    {"next_due_time", FieldType::DOUBLE, 0, FieldMeaning::TIME_OF_DAY, &ItemRecord::next_due_time},
    {"is_medication", FieldType::INT32, 0, FieldMeaning::PLAIN, &ItemRecord::is_medication},
    {"due_offset", FieldType::FLOAT32, 0, FieldMeaning::PLAIN, &ItemRecord::due_offset},
    {"start_day", FieldType::INT32, 0, FieldMeaning::DAY, &ItemRecord::start_day},  // 0: not set
    {"last_day", FieldType::INT32, 0, FieldMeaning::DAY, &ItemRecord::last_day},    // 0: open-ended
    // Fixed times: up to six times of day. Hourly: the first time, the
    // interval in hours, and the span (12.0 or 24.0; an as-needed item's
    // start day).
    {"dose_times", FieldType::DOUBLES6, 0, FieldMeaning::PLAIN, &ItemRecord::dose_times},
    {"repeat_type", FieldType::INT32, 0, FieldMeaning::PLAIN, &ItemRecord::repeat_type},
    {"repeat_end", FieldType::INT32, 0, FieldMeaning::DAY, &ItemRecord::repeat_end},
    {"repeat_every", FieldType::INT32, 0, FieldMeaning::PLAIN, &ItemRecord::repeat_every},
    // bit 0 Sunday .. bit 6 Saturday
    {"repeat_weekdays", FieldType::BYTE, 0, FieldMeaning::PLAIN, &ItemRecord::repeat_weekdays},
    // 1..4, 5 = the last
    {"repeat_week_of_month", FieldType::INT32, 0, FieldMeaning::PLAIN, &ItemRecord::repeat_week_of_month},
    {"pill_count", FieldType::WHOLE_INT32, 0, FieldMeaning::PLAIN, &ItemRecord::pill_count},
    {"pharmacy_phone", FieldType::TEXT, PHARMACY_PHONE_MAX, FieldMeaning::PLAIN, &ItemRecord::pharmacy_phone},
    {"rx_number", FieldType::TEXT, RX_NUMBER_MAX, FieldMeaning::PLAIN, &ItemRecord::rx_number},
    {"doctor", FieldType::TEXT, DOCTOR_MAX, FieldMeaning::PLAIN, &ItemRecord::doctor},
    {"doctor_phone", FieldType::TEXT, DOCTOR_PHONE_MAX, FieldMeaning::PLAIN, &ItemRecord::doctor_phone},
    {"ndc", FieldType::TEXT, NDC_MAX, FieldMeaning::PLAIN, &ItemRecord::ndc},
    {"refills", FieldType::TEXT, REFILLS_MAX, FieldMeaning::PLAIN, &ItemRecord::refills},
    {"refill_by", FieldType::INT32, 0, FieldMeaning::DAY, &ItemRecord::refill_by},
    {"directions", FieldType::TEXT, DIRECTIONS_MAX, FieldMeaning::PLAIN, &ItemRecord::directions},
    {"drug_notes", FieldType::TEXT, DRUG_NOTES_MAX, FieldMeaning::PLAIN, &ItemRecord::drug_notes},
};
static_assert(std::size(ITEM_FIELDS) == 33);
static_assert(fields_consistent(std::span<const Field<ItemRecord>>(ITEM_FIELDS)));

// Whether the item is taken at one to six fixed daily times.
inline bool item_has_fixed_times(const ItemRecord& item) { return item.frequency >= 1 && item.frequency <= 6; }

}  // namespace dnv
