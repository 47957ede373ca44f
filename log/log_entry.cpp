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

std::int32_t relinked_index(std::int32_t index, int k) {
    if (index == k) return 0;
    return index > k ? index - 1 : index;
}

constexpr size_t ITEM_INDEX_FIELD =
    field_index(std::span<const Field<LogEntry>>(LOG_FIELDS), &LogEntry::item_index);
static_assert(LOG_FIELDS[ITEM_INDEX_FIELD].type == FieldType::INT32);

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
        log_entry_decode(Bytes(record, record + length), e);
        e.item_index = relinked_index(e.item_index, k);
        patch.keep = 0;
        patch.at = 0;
        patch.bytes = log_entry_bytes(e);
        return true;
    }
    const size_t at = field_offset(fields, ITEM_INDEX_FIELD, record, length);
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
    // A file whose record list is damaged is refused by the writer as well.
    const Bytes* content = record_file_content(*file);
    std::vector<RecordSpan> spans;
    if (!content || !record_layout_parse(*content, spans)) return 0;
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
