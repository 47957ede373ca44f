/*
 * Reads and writes the pending alarms as one whole list: load decodes every record with
 * PENDING_ALARM_FIELDS, and save encodes each alarm with the same table and replaces the file in
 * one step.
 */
#include "remind/alarm_file.h"

#include "platform/data_dir.h"
#include "store/record_file.h"
#include "store/typed_records.h"
#include "store/record_writer.h"

namespace dnv {

int alarm_file_load(std::vector<PendingAlarm>& alarms) {
    alarms.clear();
    const std::string path = data_path(ALARM_FILE);
    if (!file_exists(path)) return 1;
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return 0;
    const Bytes* content = record_file_content(*file);
    std::vector<RecordSpan> spans;
    // Parsing the layout checks that the content is a record file before any record is read.
    if (!content || !record_layout_parse(*content, spans)) return 0;
    record_each(*file, PENDING_ALARM_FIELDS, [&](int, const PendingAlarm& a) { alarms.push_back(a); });
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return 1;
}

int alarm_file_save(const std::vector<PendingAlarm>& alarms) {
    const std::string path = data_path(ALARM_FILE);
    StoreLockGuard guard(path);
    if (alarms.empty()) {
        return remove_file(path);
    }
    // Too many alarms fail before anything is written, so the old file stays as it was.
    if (alarms.size() > static_cast<size_t>(MAX_RECORD_COUNT)) return 0;
    std::vector<Bytes> records;
    records.reserve(alarms.size());
    for (const PendingAlarm& a : alarms) records.push_back(record_bytes(PENDING_ALARM_FIELDS, a));
    return replace_file_atomically(path, record_file_bytes(records));
}

}  // namespace dnv
