// The log record: one entry of "DNV-Log.pdb" for each dose or task event,
// and the operations every other part reads and writes the log through.
//
// Two programs append to the log: this one (doses taken, tasks done) and the
// reminder (alarms declined or left unanswered). Records lie in the order
// they were appended, record 1 the oldest. A record is 33 bytes plus its
// three texts; its layout is LOG_FIELDS (codec: store/field_codec.h).
//
// Every operation opens the file, works under the store lock where it
// writes, and closes it again before it returns. A missing file is an empty
// log; the first append creates it.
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

// Decodes a record's bytes by LOG_FIELDS (texts cut to their limits); fields
// the record no longer holds read as zero values.
void log_entry_decode(const Bytes& record, LogEntry& entry);
// The record bytes of an entry.
Bytes log_entry_bytes(const LogEntry& entry);

// How log_append_entry ended.
enum class LogAppend {
    WRITTEN,  // the entry is the log's new last record
    SKIPPED,  // a to-do whose events are not logged: nothing changed
    FAILED,   // the log could not be written (the pill count still dropped)
};

// Appends the entry for an event of `item` that happened at `now`: kind
// LOG_DRUG or LOG_TODO, status as given; reason and notes empty, item_index
// 0. The entry's day and scheduled time are the item's next due moment (the
// dose the event fulfils), or `now` for an as-needed item; the recorded and
// taken times are now's time of day. The item's pill_count drops by its
// dose_amount, never below 0 (in memory; its screen saves it). A to-do
// marked not to be logged (otc_or_no_log 1) is skipped and left unchanged.
// The entry as built goes to `written` when given.
LogAppend log_append_entry(ItemRecord& item, char kind, char status, VariantTime now, LogEntry* written = nullptr);

// Record n (1-based) into entry: 1, or 0 with entry unchanged when the file
// or the record cannot be read.
int log_read_entry(int n, LogEntry& entry);

// Writes entry over record n (it may change length): 1, or 0 when the file
// cannot be opened or has no record n.
int log_replace_entry(int n, const LogEntry& entry);

// After item record k was deleted from the master file (later items moved
// down by one): entries of item k get 0, entries of later items one less,
// earlier ones stay. Every entry is written back, as re-serialised, in one
// rebuild of the file; a record that cannot be read is left as it is. 1 when
// the log was re-linked or is missing, 0 when it could not be written.
int log_relink_after_delete(int k);

// Number of entries (0 when there is no log).
int log_entry_count();

}  // namespace dnv
