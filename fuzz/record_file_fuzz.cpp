// Fuzz target: a data file's bytes, as any record file of the store may
// hold them. The container is parsed; every record is decoded by every
// kind's field table, and what each kind's readers then do with a record
// follows: an item's next due moment is worked out and its times are
// formatted and its calendar events written, a log entry becomes its list
// row and its export lines (the spreadsheet text and CSV), the
// texts are turned into UTF-8, and `dnv dump` describes the record as each
// kind. The same bytes are decoded as "Access.pdb". Nothing is written.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "emergency/emergency_info.h"
#include "log/log_entry.h"
#include "log/log_export.h"
#include "log/log_view.h"
#include "picks/pick_lists.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "platform/variant_time.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/ical_export.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "schedule/occurrence.h"
#include "store/record_file.h"
#include "store/typed_records.h"
#include "tools/dnv/dump.h"

namespace {

using namespace dnv;

// The moments an item's schedule is worked out from: its own due moment,
// and a fixed one.
constexpr VariantTime FIXED_MOMENT = 46082.5;  // 2026-03-01 12:00

void exercise_item(const std::uint8_t* data, size_t size) {
    ItemRecord item;
    record_read(ITEM_FIELDS, data, size, item);
    (void)cp1252_to_utf8(item.name);
    (void)format_picture(item.next_due_day + item.next_due_time, "ddd M/d/yy h:mm tt");
    (void)is_occurrence_day(item, item.next_due_day);
    HourlyRun run;
    (void)hourly_run(item, run);
    for (const VariantTime from : {FIXED_MOMENT, item.next_due_day + item.next_due_time}) {
        ItemRecord copy = item;
        compute_next_due(copy, from);
        (void)format_moment(copy.next_due_day + copy.next_due_time);
    }
    std::string events;
    (void)ical_item_events(item, 1, "20260301T120000Z", events);
    (void)record_bytes(ITEM_FIELDS, item);
}

void exercise_log_entry(const std::uint8_t* data, size_t size) {
    LogEntry entry;
    record_read(LOG_FIELDS, data, size, entry);
    (void)log_row_text(entry);
    (void)log_export_line(entry);
    (void)log_csv_line(entry);
    (void)log_status_word(entry.status);
}

void exercise_others(const std::uint8_t* data, size_t size) {
    Preferences prefs;
    record_read(PREFERENCE_FIELDS, data, size, prefs);
    (void)banner_lines(prefs.banner);
    (void)pin_is_set(prefs.pin);
    PickListRecord picks;
    record_read(PICK_LIST_FIELDS, data, size, picks);
    (void)split_pick_list(picks.entries);
    EmergencyCategory category;
    record_read(EMERGENCY_FIELDS, data, size, category);
    (void)cp1252_to_utf8(category.text);
    PendingAlarm pending;
    record_read(PENDING_ALARM_FIELDS, data, size, pending);
    (void)format_moment(pending.due_moment);
    (void)format_moment(pending.first_rang);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const Bytes file(data, data + size);
    // "Access.pdb" is not a record file, but it sits in the same folder and
    // the reminder decodes whatever it holds.
    int access_record = 0;
    (void)access_bytes_decode(file, access_record);
    std::vector<RecordSpan> spans;
    if (record_layout_parse(file, spans) == 1) {
        size_t index = 0;
        for (const RecordSpan& s : spans) {
            const std::uint8_t* record = file.data() + s.offset;
            const size_t length = s.end - s.offset;
            exercise_item(record, length);
            exercise_log_entry(record, length);
            exercise_others(record, length);
            // `dnv dump` describes each record as one kind, the kind turning
            // with the record's place and the file's size: every kind is
            // reached across runs at a sixth of the cost of all six each time.
            using tool::FileKind;
            static constexpr FileKind KINDS[] = {FileKind::ITEMS,      FileKind::LOG,       FileKind::PREFERENCES,
                                                 FileKind::PICK_LISTS, FileKind::EMERGENCY, FileKind::ALARMS};
            const FileKind kind = KINDS[(index++ + size) % std::size(KINDS)];
            const tool::DumpedRecord dumped = tool::decode_record(kind, Bytes(record, record + length));
            (void)tool::dump_text(dumped);
            (void)tool::dump_json(dumped).dump();
        }
    }
    // A record on its own, as the receiver's single-item transfers carry one.
    exercise_item(data, size);
    exercise_log_entry(data, size);
    return 0;
}
