/*
 * Keeps every read and write of the items' master file in one place, turning ItemRecord values to
 * and from record bytes through ITEM_FIELDS. Reads fetch one record by number or scan the whole
 * file, and master_load gathers a scan into numbered Items. Each write opens the file, hands its
 * change to one record_file call and closes it. Only master_update takes the store lock itself;
 * the other writers rely on their callers to hold it.
 */
#include "schedule/master_file.h"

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

std::string master_path() { return data_path(MASTER_FILE); }

int master_read(int n, ItemRecord& item) {
    const Bytes record = record_file_read_at(master_path(), n);
    // Empty bytes stand for a missing record or a file that cannot be opened; item is left
    // untouched then.
    if (record.empty()) return 0;
    record_read(ITEM_FIELDS, record, item);
    return 1;
}

Bytes master_read_bytes(int n) { return record_file_read_at(master_path(), n); }

FileRead master_scan(const std::function<void(int, const ItemRecord&)>& visit) {
    return record_file_each(master_path(), ITEM_FIELDS, visit);
}

FileRead master_load(Items& items) {
    items.clear();
    const FileRead read = master_scan([&](int n, const ItemRecord& item) { items.emplace_back(n, item); });
    // Clearing leaves items empty for an unreadable file, whatever the scan may have visited
    // before it stopped.
    if (read == FileRead::UNREADABLE) items.clear();
    return read;
}

int master_count() {
    auto file = record_file_open(master_path(), OPEN_READ);
    if (!file) return 0;
    const int count = record_file_count(*file);
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return count;
}

bool master_writable() {
    auto file = record_file_open(master_path(), OPEN_READ);
    if (!file) return false;
    const Bytes* content = record_file_content(*file);
    std::vector<RecordSpan> spans;
    // A file with no content or a record list that does not parse both count as not writable.
    const bool whole = content && record_layout_parse(*content, spans);
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return whole;
}

int master_ensure() {
    const std::string path = master_path();
    // Gives 1 when this call created the file or one is there already, for instance made by
    // another writer.
    return record_file_create(path) || file_exists(path);
}

int master_append(const ItemRecord& item) {
    auto file = record_file_open_or_create(master_path());
    if (!file) return 0;
    RecordBuilder b;
    b.bytes = record_bytes(ITEM_FIELDS, item);
    const int n = record_file_append(*file, b);
    close_written(file);
    return n;
}

int master_append_records(const std::vector<Bytes>& records) {
    if (records.empty()) return 1;
    auto file = record_file_open_or_create(master_path());
    if (!file) return 0;
    const int ok = record_file_append_many(*file, records);
    close_written(file);
    return ok ? 1 : 0;
}

int master_replace(const Items& items) {
    // Nothing to replace counts as done, without opening the file.
    if (items.empty()) return 1;
    auto file = record_file_open(master_path(), OPEN_READ_WRITE);
    if (!file) return 0;
    std::vector<std::pair<int, Bytes>> records;
    records.reserve(items.size());
    for (const auto& [n, item] : items) records.emplace_back(n, record_bytes(ITEM_FIELDS, item));
    const int ok = record_file_replace_many(*file, records);
    close_written(file);
    return ok ? 1 : 0;
}

int master_update(int n, const std::function<bool(ItemRecord&)>& change) {
    StoreLockGuard guard(master_path());
    ItemRecord item;
    if (!master_read(n, item)) return 0;
    // A change that returns false writes nothing; holding the lock from the read to the write
    // keeps another writer's change from being lost.
    if (!change(item)) return 0;
    return master_replace({{n, item}});
}

int master_delete(int n) {
    auto file = record_file_open(master_path(), OPEN_READ_WRITE);
    if (!file) return 0;
    const int ok = record_file_delete(*file, n);
    close_written(file);
    return ok ? 1 : 0;
}

}  // namespace dnv
