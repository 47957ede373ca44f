// The log record: one entry of "DNV-Log.pdb" for each dose or task event.
//
// Two programs append to the log: this one (doses taken, tasks done) and the
// reminder (alarms declined or left unanswered). Records lie in the order
// they were appended, record 1 the oldest. A record is 33 bytes plus its
// three texts; its layout is LOG_FIELDS (codec: store/field_codec.h).
//
// The file's owner is log/log_file.h; what a settled dose writes into the
// log is log/dose_settle.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/variant_time.h"
#include "schedule/item.h"
#include "store/field_table.h"

namespace dnv {

constexpr const char* LOG_FILE = "DNV-Log.pdb";

constexpr size_t LOG_NAME_MAX = 49;
constexpr size_t LOG_REASON_MAX = 21;
constexpr size_t LOG_NOTES_MAX = 100;

// Status letters: taken or done, declined, missed (unanswered), corrected.
constexpr char LOG_TAKEN = 'Y';
constexpr char LOG_DECLINED = 'N';
constexpr char LOG_MISSED = 'M';
constexpr char LOG_CORRECTED = 'C';
// Kind letters: a medication, a to-do.
constexpr char LOG_DRUG = 'D';
constexpr char LOG_TODO = 'T';

struct LogEntry {
    std::int32_t dose_day = 0;    // the day of the dose or task
    double recorded_time = 0.0;   // time of day the entry was made
    float dose_time = 0.0f;       // scheduled time of day
    double taken_time = -1.0;     // time of day taken or done; -1.0: none
    std::string name;             // the item's name (8-bit text)
    char status = LOG_TAKEN;
    std::string reason;           // from the reasons pick list; empty: none
    std::string notes;
    char kind = LOG_DRUG;
    std::int32_t item_index = 0;  // the item's record number; 0: none

    bool operator==(const LogEntry&) const = default;
};

inline constexpr Field<LogEntry> LOG_FIELDS[] = {
    {"dose_day", FieldType::INT32, 0, FieldMeaning::DAY, &LogEntry::dose_day},
    {"recorded_time", FieldType::DOUBLE, 0, FieldMeaning::TIME_OF_DAY, &LogEntry::recorded_time},
    {"dose_time", FieldType::FLOAT32, 0, FieldMeaning::TIME_OF_DAY, &LogEntry::dose_time},
    {"taken_time", FieldType::DOUBLE, 0, FieldMeaning::TIME_OF_DAY, &LogEntry::taken_time},
    {"name", FieldType::TEXT, LOG_NAME_MAX, FieldMeaning::PLAIN, &LogEntry::name},
    {"status", FieldType::LETTER, 0, FieldMeaning::PLAIN, &LogEntry::status},
    {"reason", FieldType::TEXT, LOG_REASON_MAX, FieldMeaning::PLAIN, &LogEntry::reason},
    {"notes", FieldType::TEXT, LOG_NOTES_MAX, FieldMeaning::PLAIN, &LogEntry::notes},
    {"kind", FieldType::LETTER, 0, FieldMeaning::PLAIN, &LogEntry::kind},
    {"item_index", FieldType::INT32, 0, FieldMeaning::PLAIN, &LogEntry::item_index},
};
static_assert(fields_consistent(std::span<const Field<LogEntry>>(LOG_FIELDS)));

}  // namespace dnv
