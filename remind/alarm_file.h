// The alarms that rang and are not answered yet: "DNVAlarm.pdb".
//
// The reminder keeps every alarm it has shown and that has been neither
// answered nor logged missed in this small record file of the data folder,
// one record an alarm, so that a restart of the reminder, a new login or a
// reboot shows the same alarms again, with their ring count, until they are
// settled. The file exists only while some alarm is pending: saving an empty
// list removes it.
//
// A record's layout is PENDING_ALARM_FIELDS (codec: store/field_codec.h):
//
//   FIELD        STORED AS      MEANING
//   item_index   int32          the item's record number in "DNVMst.pdb"
//                               when the alarm was last seen
//   name         text, 49       the item's name (8-bit), part of its identity
//   due_day      int32          the dose's scheduled day (next_due_day)
//   due_time     double         its scheduled time of day (next_due_time)
//   due_moment   double         the moment it rang for: due_day + due_time +
//                               due_offset (later than the schedule after a
//                               wait)
//   first_rang   double         the local moment it first rang
//   rings        int32          how often it has rung so far
//
// An alarm stands for one dose of one item: the item whose name, next due
// day and time are these. The record number is where to look first; the
// item may have moved since (a deletion renumbers the later items).
//
// Writes replace the whole file atomically under the store lock
// (platform/file_io.h); reads take no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "store/field_table.h"

namespace dnv {

constexpr const char* ALARM_FILE = "DNVAlarm.pdb";

struct PendingAlarm {
    std::int32_t item_index = 0;
    std::string name;
    std::int32_t due_day = NO_DAY;
    double due_time = NO_TIME;
    double due_moment = NO_TIME;
    double first_rang = NO_TIME;
    std::int32_t rings = 0;

    bool operator==(const PendingAlarm&) const = default;
};

inline constexpr Field<PendingAlarm> PENDING_ALARM_FIELDS[] = {
    {"item_index", FieldType::INT32, 0, FieldMeaning::PLAIN, &PendingAlarm::item_index},
    {"name", FieldType::TEXT, NAME_MAX_CHARS, FieldMeaning::PLAIN, &PendingAlarm::name},
    {"due_day", FieldType::INT32, 0, FieldMeaning::DAY, &PendingAlarm::due_day},
    {"due_time", FieldType::DOUBLE, 0, FieldMeaning::TIME_OF_DAY, &PendingAlarm::due_time},
    {"due_moment", FieldType::DOUBLE, 0, FieldMeaning::MOMENT, &PendingAlarm::due_moment},
    {"first_rang", FieldType::DOUBLE, 0, FieldMeaning::MOMENT, &PendingAlarm::first_rang},
    {"rings", FieldType::INT32, 0, FieldMeaning::PLAIN, &PendingAlarm::rings},
};
static_assert(fields_consistent(std::span<const Field<PendingAlarm>>(PENDING_ALARM_FIELDS)));

// Reads every record of "DNVAlarm.pdb" in file order into `alarms`: 1 (a
// missing file is an empty list), or 0 with `alarms` empty when the file
// exists but is not a record file. A record that cannot be read is skipped.
[[nodiscard]] int alarm_file_load(std::vector<PendingAlarm>& alarms);

// Replaces "DNVAlarm.pdb" with exactly these alarms, in this order, under
// the store lock; an empty list removes the file. 1 on success, 0 when the
// file could not be written (the old one stays as it was).
[[nodiscard]] int alarm_file_save(const std::vector<PendingAlarm>& alarms);

}  // namespace dnv
