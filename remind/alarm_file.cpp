#include "remind/alarm_file.h"

#include <span>

#include "platform/data_dir.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace dnv {
namespace {

std::span<const Field<PendingAlarm>> alarm_fields() {
    return std::span<const Field<PendingAlarm>>(PENDING_ALARM_FIELDS);
}

}  // namespace

Bytes pending_alarm_bytes(const PendingAlarm& alarm) {
    RecordBuilder b;
    fields_build(alarm_fields(), alarm, b);
    return std::move(b.bytes);
}

void pending_alarm_decode(const Bytes& record, PendingAlarm& alarm) {
    FieldCursor c(record);
    fields_read(alarm_fields(), c, alarm);
}

int alarm_file_load(std::vector<PendingAlarm>& alarms) {
    alarms.clear();
    const std::string path = data_path(ALARM_FILE);
    if (!file_exists(path)) return 1;
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return 0;
    const Bytes* content = record_file_content(*file);
    std::vector<RecordSpan> spans;
    if (!content || !record_layout_parse(*content, spans)) {
        record_file_close(file);
        return 0;
    }
    const int count = record_file_count(*file);
    for (int n = 1; n <= count; ++n) {
        const Bytes record = record_file_read(*file, n);
        if (record.empty()) continue;
        PendingAlarm a;
        pending_alarm_decode(record, a);
        alarms.push_back(std::move(a));
    }
    record_file_close(file);
    return 1;
}

int alarm_file_save(const std::vector<PendingAlarm>& alarms) {
    const std::string path = data_path(ALARM_FILE);
    StoreLockGuard guard(path);
    if (alarms.empty()) {
        return remove_file(path);
    }
    if (alarms.size() > static_cast<size_t>(MAX_RECORD_COUNT)) return 0;
    std::vector<Bytes> records;
    records.reserve(alarms.size());
    for (const PendingAlarm& a : alarms) records.push_back(pending_alarm_bytes(a));
    return replace_file_atomically(path, record_file_bytes(records));
}

}  // namespace dnv
