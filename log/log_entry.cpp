#include "log/log_entry.h"

#include <span>
#include <utility>
#include <vector>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace dnv {
namespace {

std::span<const Field<LogEntry>> log_fields() { return std::span<const Field<LogEntry>>(LOG_FIELDS); }

}  // namespace

void log_entry_decode(const Bytes& record, LogEntry& entry) {
    FieldCursor c(record);
    fields_read(log_fields(), c, entry);
}

Bytes log_entry_bytes(const LogEntry& entry) {
    RecordBuilder b;
    fields_build(log_fields(), entry, b);
    return std::move(b.bytes);
}

LogAppend log_append_entry(ItemRecord& item, char kind, char status, VariantTime now, LogEntry* written) {
    if (kind == LOG_TODO && item.otc_or_no_log == 1) return LogAppend::SKIPPED;
    const int today = whole_day(now);
    const double frac = now - today;

    LogEntry e;
    e.name = item.name;
    e.status = status;
    e.kind = kind;
    e.item_index = 0;
    e.recorded_time = frac;
    e.taken_time = frac;
    if (item.as_needed != 0 || item.frequency == FREQ_AS_NEEDED) {
        e.dose_day = today;
        e.dose_time = static_cast<float>(frac);
    } else {
        // The due moment the event fulfils, before the item moves on.
        e.dose_day = item.next_due_day;
        e.dose_time = static_cast<float>(item.next_due_time);
    }
    item.pill_count -= item.dose_amount;
    if (item.pill_count < 0.0f) item.pill_count = 0.0f;
    if (written) *written = e;

    auto file = record_file_open_or_create(data_path(LOG_FILE));
    if (!file) return LogAppend::FAILED;
    RecordBuilder b;
    b.bytes = log_entry_bytes(e);
    const int n = record_file_write(*file, -1, b);
    record_file_close(file);
    return n > 0 ? LogAppend::WRITTEN : LogAppend::FAILED;
}

int log_read_entry(int n, LogEntry& entry) {
    const Bytes record = record_file_read_at(data_path(LOG_FILE), n);
    if (record.empty()) return 0;
    log_entry_decode(record, entry);
    return 1;
}

int log_replace_entry(int n, const LogEntry& entry) {
    auto file = record_file_open(data_path(LOG_FILE), OPEN_READ_WRITE);
    if (!file) return 0;
    RecordBuilder b;
    b.bytes = log_entry_bytes(entry);
    const int written = record_file_write(*file, n, b);
    record_file_close(file);
    return written == n ? 1 : 0;
}

int log_relink_after_delete(int k) {
    const std::string path = data_path(LOG_FILE);
    if (!file_exists(path)) return 1;
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (!file) return 0;
    const int count = record_file_count(*file);
    std::vector<std::pair<int, Bytes>> records;
    records.reserve(static_cast<size_t>(count));
    for (int n = 1; n <= count; ++n) {
        const Bytes record = record_file_read(*file, n);
        if (record.empty()) continue;  // unreadable: left as it is
        LogEntry e;
        log_entry_decode(record, e);
        if (e.item_index == k)
            e.item_index = 0;
        else if (e.item_index > k)
            --e.item_index;
        records.emplace_back(n, log_entry_bytes(e));
    }
    const int ok = record_file_replace_many(*file, records);
    record_file_close(file);
    return ok;
}

int log_entry_count() {
    auto file = record_file_open(data_path(LOG_FILE), OPEN_READ);
    if (!file) return 0;
    const int count = record_file_count(*file);
    record_file_close(file);
    return count;
}

}  // namespace dnv
