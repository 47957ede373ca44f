#include "log/log_file.h"

#include <utility>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace dnv {
namespace {

// Closes a file after a write: the write was made durable by its rename
// before it returned, so what the close says changes nothing.
void close_written(RecordFileHandle& file) { (void)record_file_close(file); }

}  // namespace

std::string log_path() { return data_path(LOG_FILE); }

int log_read_entry(int n, LogEntry& entry) {
    const Bytes record = record_file_read_at(log_path(), n);
    if (record.empty()) return 0;
    entry = LogEntry{};
    record_read(LOG_FIELDS, record, entry);
    return 1;
}

FileRead log_scan(const std::function<void(int, const LogEntry&)>& visit) {
    return record_file_each(log_path(), LOG_FIELDS, visit);
}

int log_entry_count() {
    auto file = record_file_open(log_path(), OPEN_READ);
    if (!file) return 0;
    const int count = record_file_count(*file);
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return count;
}

int log_append(const std::vector<LogEntry>& entries) {
    if (entries.empty()) return 1;
    auto file = record_file_open_or_create(log_path());
    if (!file) return 0;
    std::vector<Bytes> records;
    records.reserve(entries.size());
    for (const LogEntry& e : entries) records.push_back(record_bytes(LOG_FIELDS, e));
    const int ok = record_file_append_many(*file, records);
    close_written(file);
    return ok ? 1 : 0;
}

int log_replace_entry(int n, const LogEntry& entry) {
    auto file = record_file_open(log_path(), OPEN_READ_WRITE);
    if (!file) return 0;
    RecordBuilder b;
    b.bytes = record_bytes(LOG_FIELDS, entry);
    const int written = record_file_write(*file, n, b);
    close_written(file);
    return written == n ? 1 : 0;
}

int log_relink_after_delete(int k) {
    const std::string path = log_path();
    StoreLockGuard guard(path);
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
        record_read(LOG_FIELDS, record, e);
        if (e.item_index == k)
            e.item_index = 0;
        else if (e.item_index > k)
            --e.item_index;
        records.emplace_back(n, record_bytes(LOG_FIELDS, e));
    }
    const int ok = record_file_replace_many(*file, records);
    close_written(file);
    return ok;
}

Purge log_remove_before(int oldest_kept, int* removed) {
    if (removed) *removed = 0;
    const std::string path = log_path();
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (!file) return file_exists(path) ? Purge::FAILED : Purge::NO_LOG;
    std::vector<int> old;
    const int count = record_file_count(*file);
    for (int n = 1; n <= count; ++n) {
        // The dose day is the record's first field; a record too short to
        // hold it is left alone.
        const Bytes record = record_file_read(*file, n);
        if (record.size() < 4) continue;
        if (static_cast<std::int32_t>(load_be32(record.data())) < oldest_kept) old.push_back(n);
    }
    const bool ok = old.empty() || record_file_delete_many(*file, old) == static_cast<int>(old.size());
    close_written(file);
    if (!ok) return Purge::FAILED;
    if (removed) *removed = static_cast<int>(old.size());
    return Purge::DONE;
}

Purge log_remove_all() {
    const std::string path = log_path();
    StoreLockGuard guard(path);
    if (!file_exists(path)) return Purge::NO_LOG;
    return remove_file(path) ? Purge::DONE : Purge::FAILED;
}

int log_replace_file(const Bytes& bytes) {
    const std::string path = log_path();
    StoreLockGuard guard(path);
    return replace_file_atomically(path, bytes) ? 1 : 0;
}

}  // namespace dnv
