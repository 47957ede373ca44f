/*
 * Reads, writes, scans, counts and deletes item records of the master file, each call opening that
 * file by its data path for its own work. Records are decoded and built by walking ITEM_FIELDS, so
 * the byte layout follows that table's order. current_item is a shared working item, and the
 * overloads without an item read into it or build from it.
 */
#include "schedule/item.h"

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/field_codec.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace dnv {

ItemRecord current_item;
int current_record = -1;

void item_reset() { current_item = ItemRecord{}; }

void item_decode(const std::uint8_t* data, size_t size, ItemRecord& item) {
    FieldCursor c(data, data + size);
    fields_read(std::span<const Field<ItemRecord>>(ITEM_FIELDS), c, item);
}

// Returns 0 and leaves the item as it was when the read gives no bytes; otherwise 1, after
// decoding the bytes.
int item_read(int n, ItemRecord& item) {
    const Bytes record = record_file_read_at(data_path(MASTER_FILE), n);
    if (record.empty()) return 0;
    item_decode(record.data(), record.size(), item);
    return 1;
}

int item_read(int n) { return item_read(n, current_item); }

void item_build(const ItemRecord& item, RecordBuilder& b) {
    fields_build(std::span<const Field<ItemRecord>>(ITEM_FIELDS), item, b);
}

void item_build(RecordBuilder& builder) { item_build(current_item, builder); }

// Opens or creates the file, so the first write makes the master file; the result is what
// record_file_write gives.
int item_write(const ItemRecord& item, int record) {
    auto file = record_file_open_or_create(data_path(MASTER_FILE));
    if (!file) return 0;
    RecordBuilder builder;
    item_build(item, builder);
    const int written = record_file_write(*file, record, builder);
    record_file_close(file);
    return written;
}

MasterRead item_scan(const std::function<void(int, const ItemRecord&)>& visit) {
    const std::string path = data_path(MASTER_FILE);
    auto file = record_file_open(path, OPEN_READ);
    // An existing file that will not open reads as UNREADABLE, while an absent one is MISSING.
    if (!file) return file_exists(path) ? MasterRead::UNREADABLE : MasterRead::MISSING;
    // One open for the whole scan: every record comes from one version of
    // the file, even if a writer replaces it meanwhile.
    if (!record_file_content(*file)) return MasterRead::UNREADABLE;
    const int count = record_file_count(*file);
    ItemRecord item;
    // Records are numbered from 1 by position; empty ones are skipped without shifting the numbers
    // of later records.
    for (int i = 1; i <= count; ++i) {
        const Bytes record = record_file_read(*file, i);
        if (record.empty()) continue;
        item_decode(record.data(), record.size(), item);
        visit(i, item);
    }
    record_file_close(file);
    return MasterRead::READ;
}

// 0 both for a file that cannot be opened and for an empty one.
int item_count() {
    auto file = record_file_open(data_path(MASTER_FILE), OPEN_READ);
    if (!file) return 0;
    const int count = record_file_count(*file);
    record_file_close(file);
    return count;
}

int item_delete(int n) {
    auto file = record_file_open(data_path(MASTER_FILE), OPEN_READ_WRITE);
    if (!file) return 0;
    const int ok = record_file_delete(*file, n);
    record_file_close(file);
    return ok;
}

}  // namespace dnv
