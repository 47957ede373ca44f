#include "log/log_file.h"

#include <cstdint>
#include <span>
#include <utility>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/time_format.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace dnv {
namespace {

// Closes a file after a write: the write was made durable by its rename
// before it returned, so what the close says changes nothing.
void close_written(RecordFileHandle& file) { (void)record_file_close(file); }

std::span<const Field<LogEntry>> log_fields() { return std::span<const Field<LogEntry>>(LOG_FIELDS); }

// The mark the writers leave after an appended record.
constexpr std::uint8_t APPEND_MARK = 0x1A;
// At most this many bytes lie between the record list and the first
// record: record files may carry a two-byte placeholder there.
constexpr size_t MAX_LIST_GAP = 2;

// `name` in the data folder when no file has it, else the first of
// "name-2", "name-3"... that is free; empty when none is.
std::string unused_name(const std::string& name) {
    if (!file_exists(data_path(name))) return name;
    for (int k = 2; k < 1000; ++k) {
        const std::string other = name + "-" + std::to_string(k);
        if (!file_exists(data_path(other))) return other;
    }
    return "";
}

std::int32_t relinked_index(std::int32_t index, int k) {
    if (index == k) return 0;
    return index > k ? index - 1 : index;
}

constexpr size_t ITEM_INDEX_FIELD =
    field_index(std::span<const Field<LogEntry>>(LOG_FIELDS), &LogEntry::item_index);
static_assert(LOG_FIELDS[ITEM_INDEX_FIELD].type == FieldType::INT32);
// The last field: in a record that holds every field, its four bytes end
// where the fields end, so one walk over the fields finds both.
static_assert(ITEM_INDEX_FIELD + 1 == std::size(LOG_FIELDS));

// The change the re-link makes to one record of `length` bytes: the record
// as it reads, with its item number renumbered, built again. A record our
// builder wrote is that rebuild already, so its four bytes of item_index are
// patched where they lie, and whatever follows the last field (an append
// mark) is dropped as a rebuild drops it. Any other record (fields missing,
// a text over its limit) is decoded and built whole, as the rebuild gives
// it. False when the record stays as it is.
bool relink_patch(const std::uint8_t* record, size_t length, int k, RecordPatch& patch) {
    const std::span<const Field<LogEntry>> fields = log_fields();
    const size_t rebuilt = fields_rebuilt_size(fields, record, length);
    if (rebuilt == FIELD_NOT_HELD) {
        LogEntry e;
        record_read(LOG_FIELDS, record, length, e);
        e.item_index = relinked_index(e.item_index, k);
        patch.keep = 0;
        patch.at = 0;
        patch.bytes = record_bytes(LOG_FIELDS, e);
        return true;
    }
    const size_t at = rebuilt - 4;
    const std::int32_t index = static_cast<std::int32_t>(load_be32(record + at));
    const std::int32_t relinked = relinked_index(index, k);
    if (relinked == index && rebuilt == length) return false;
    patch.keep = static_cast<std::uint32_t>(rebuilt);
    patch.at = static_cast<std::uint32_t>(at);
    patch.bytes.resize(4);
    store_be32(patch.bytes.data(), static_cast<std::uint32_t>(relinked));
    return true;
}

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

FileRead log_scan_newest_first(const std::function<void(int, const LogEntry&, size_t)>& visit) {
    const std::string path = log_path();
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return file_exists(path) ? FileRead::UNREADABLE : FileRead::MISSING;
    const Bytes* content = record_file_content(*file);
    if (!content) return FileRead::UNREADABLE;
    LogEntry e;
    for (int n = record_file_count(*file); n >= 1; --n) {
        const std::span<const std::uint8_t> record = record_file_view(*file, n);
        if (record.empty()) continue;  // a damaged record is skipped
        record_read(LOG_FIELDS, record.data(), record.size(), e);
        visit(n, e, content->size());
    }
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return FileRead::READ;
}

int log_entry_count() {
    auto file = record_file_open(log_path(), OPEN_READ);
    if (!file) return 0;
    const int count = record_file_count(*file);
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return count;
}

bool log_bytes_sound(const Bytes& bytes) {
    std::vector<RecordSpan> spans;
    if (!record_layout_parse(bytes, spans)) return false;
    const size_t list_end = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * spans.size();
    // Bytes between the list and the first record (all that follow the
    // list when there is none): a lowered count leaves its list entries
    // and records there.
    const size_t first = spans.empty() ? bytes.size() : spans[0].offset;
    if (first - list_end > MAX_LIST_GAP) return false;
    const std::span<const Field<LogEntry>> fields = log_fields();
    for (const RecordSpan& span : spans) {
        const size_t length = span.end - span.offset;
        const std::uint8_t* record = bytes.data() + span.offset;
        const size_t end = fields_end(fields, record, length);
        if (end == FIELD_NOT_HELD) continue;  // a short record reads leniently
        // After its entry a record holds nothing, or the append mark.
        if (length - end > 1 || (length > end && record[end] != APPEND_MARK)) return false;
    }
    return true;
}

LogState log_state() {
    const std::string path = log_path();
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return file_exists(path) ? LogState::UNREADABLE : LogState::MISSING;
    const Bytes* content = record_file_content(*file);
    const LogState state = !content ? LogState::UNREADABLE
                           : log_bytes_sound(*content) ? LogState::SOUND
                                                        : LogState::DAMAGED;
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return state;
}

std::string log_damaged_name(VariantTime now) {
    return std::string(LOG_FILE) + ".damaged-" + format_picture(now, "yyyyMMdd-HHmmss");
}

int log_append(const std::vector<LogEntry>& entries, LogAppended* appended) {
    if (appended) *appended = LogAppended{};
    if (entries.empty()) return 1;
    const std::string path = log_path();
    StoreLockGuard guard(path);
    std::vector<Bytes> records;
    records.reserve(entries.size());
    for (const LogEntry& e : entries) records.push_back(record_bytes(LOG_FIELDS, e));
    auto file = record_file_open_or_create(path);
    if (!file) return 0;
    const Bytes* content = record_file_content(*file);
    if (!content) return 0;
    if (!log_bytes_sound(*content)) {
        // Never written into: its bytes are kept as they are under a name
        // of their own, then a new log of these entries takes its place in
        // one rename, each entry followed by its append mark as appends
        // leave them.
        const std::string aside = unused_name(log_damaged_name(now_variant()));
        if (aside.empty() || !replace_file_atomically(data_path(aside), *content)) return 0;
        for (Bytes& r : records) r.push_back(APPEND_MARK);
        if (!replace_file_atomically(path, record_file_bytes(records))) return 0;
        close_written(file);
        if (appended) {
            appended->first = 1;
            appended->set_aside = aside;
        }
        return 1;
    }
    const int first = record_file_count(*file) + 1;
    const int ok = record_file_append_many(*file, records);
    close_written(file);
    if (!ok) return 0;
    if (appended) appended->first = first;
    return 1;
}

std::vector<LoggedDose> log_doses_logged(const std::vector<LogEntry>& doses) {
    std::vector<LoggedDose> found(doses.size());
    if (doses.empty()) return found;
    (void)log_scan_newest_first([&](int n, const LogEntry& e, size_t) {
        for (size_t k = 0; k < doses.size(); ++k) {
            const LogEntry& d = doses[k];
            if (found[k].record || e.item_index != d.item_index || e.dose_day != d.dose_day ||
                e.dose_time != d.dose_time || e.kind != d.kind || e.name != d.name)
                continue;
            found[k] = {n, e.status};
        }
    });
    return found;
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
    // A file whose record list is damaged is refused by the writer as well.
    const Bytes* content = record_file_content(*file);
    std::vector<RecordSpan> spans;
    if (!content || !record_layout_parse(*content, spans)) return 0;
    // Each record's item_index patched where it lies, the file written once.
    std::vector<RecordPatch> patches;
    patches.reserve(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        const std::uint8_t* record = content->data() + spans[i].offset;
        const size_t length = spans[i].end - spans[i].offset;
        if (length == 0) continue;  // unreadable: left as it is
        RecordPatch patch;
        if (relink_patch(record, length, k, patch)) {
            patch.n = static_cast<int>(i + 1);
            patches.push_back(std::move(patch));
        }
    }
    const int ok = record_file_patch_many(*file, patches);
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
