#include "ir/received_file.h"

#include <span>
#include <vector>

#include "log/log_entry.h"
#include "log/log_file.h"
#include "platform/data_dir.h"
#include "platform/folder.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "store/field_table.h"
#include "store/record_file.h"

namespace dnv {
namespace {

// Whether the UTF-16 text is exactly the ASCII name.
bool same_name(std::u16string_view text, std::string_view name) {
    if (text.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (text[i] != static_cast<char16_t>(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// The records of a received record file, each a whole record of the
// table's kind; false when the container or any record is not.
template <class R>
bool whole_records(const Bytes& file, std::span<const Field<R>> table, std::vector<Bytes>& records) {
    std::vector<RecordSpan> spans;
    if (!record_layout_parse(file, spans)) return false;
    records.clear();
    for (const RecordSpan& span : spans) {
        if (!fields_complete(table, file.data() + span.offset, span.end - span.offset)) return false;
        records.emplace_back(file.begin() + span.offset, file.begin() + span.end);
    }
    return true;
}

// Appends the items to the master file (created when missing) in one
// rewrite and hands off the next alarm, all under the store lock.
ReceiveOutcome append_items(const std::vector<Bytes>& items, ReceiveOutcome done, int* added) {
    if (items.empty()) return done;
    StoreLockGuard guard(master_path());
    if (!master_append_records(items)) return ReceiveOutcome::WRITE_FAILED;
    if (added) *added = static_cast<int>(items.size());
    schedule_next_alarm();
    return done;
}

ReceiveOutcome replace_log(const Bytes& received, const ReplaceLogQuestion& ask) {
    std::vector<Bytes> entries;
    if (!whole_records(received, std::span<const Field<LogEntry>>(LOG_FIELDS), entries))
        return ReceiveOutcome::NOT_RECORDS;
    // A log that could be neither replaced nor created is not asked about.
    if (!folder_is_writable(data_dir())) return ReceiveOutcome::WRITE_FAILED;
    if (!ask || !ask()) return ReceiveOutcome::LOG_KEPT;
    return log_replace_file(received) ? ReceiveOutcome::LOG_REPLACED : ReceiveOutcome::WRITE_FAILED;
}

}  // namespace

int parse_received_name(std::u16string_view text, ReceivedName& out) {
    out = ReceivedName{};
    const size_t at = text.rfind(u'@');
    if (at == std::u16string_view::npos || at + 1 == text.size()) return 0;
    long long size = 0;
    for (const char16_t c : text.substr(at + 1)) {
        if (c < u'0' || c > u'9') return 0;
        size = size * 10 + (c - u'0');
        if (size > MAX_RECEIVED_SIZE) return 0;  // checked a digit at a time: never overflows
    }
    const std::u16string_view proper = text.substr(0, at);
    for (ReceivedKind kind : {ReceivedKind::LOG, ReceivedKind::MASTER, ReceivedKind::RECORD}) {
        const std::string name = received_kind_name(kind);
        if (same_name(proper, name)) {
            out.kind = kind;
            out.name = name;
            out.expected_size = size;
            return 1;
        }
    }
    return 0;
}

std::string received_kind_name(ReceivedKind kind) {
    switch (kind) {
        case ReceivedKind::LOG: return LOG_FILE;
        case ReceivedKind::MASTER: return MASTER_FILE;
        case ReceivedKind::RECORD: return RECORD_PAYLOAD_NAME;
        case ReceivedKind::NONE: break;
    }
    return "";
}

std::string received_temp_name(ReceivedKind kind) {
    const std::string name = received_kind_name(kind);
    return name.empty() ? name : RECEIVED_TEMP_PREFIX + name;
}

ReceivedFile::~ReceivedFile() {
    if (out) std::fclose(out);
}

int received_file_begin(ReceivedFile& file, const ReceivedName& name) {
    if (file.out || !file.temp_path.empty()) return 0;
    if (name.kind == ReceivedKind::NONE || name.expected_size < 0 || name.expected_size > MAX_RECEIVED_SIZE) return 0;
    const std::string path = data_path(received_temp_name(name.kind));
    // Remove what an earlier transfer left, then create the file afresh
    // ("x": never through a link someone put in its place).
    std::remove(path.c_str());
    std::FILE* out = std::fopen(path.c_str(), "wbx");
    if (!out) return 0;
    file.name = name;
    file.temp_path = path;
    file.out = out;
    file.written = 0;
    return 1;
}

int received_file_write(ReceivedFile& file, const std::uint8_t* data, size_t size) {
    if (!file.out) return 0;
    if (static_cast<long long>(size) > file.name.expected_size - file.written) return 0;
    if (size > 0 && std::fwrite(data, 1, size, file.out) != size) return 0;
    file.written += static_cast<long long>(size);
    return 1;
}

void received_file_close(ReceivedFile& file) {
    if (file.out) std::fclose(file.out);
    file.out = nullptr;
}

void received_file_discard(ReceivedFile& file) {
    received_file_close(file);
    if (!file.temp_path.empty()) std::remove(file.temp_path.c_str());
    file.temp_path.clear();
    file.name = ReceivedName{};
    file.written = 0;
}

ReceiveOutcome received_file_process(ReceivedFile& file, const ReplaceLogQuestion& replace_log_question, int* added) {
    if (added) *added = 0;
    received_file_close(file);
    const ReceivedName name = file.name;
    Bytes received;
    const bool present = !file.temp_path.empty() && read_whole_file(file.temp_path, received);
    // Whatever follows, the temporary file has served its purpose.
    received_file_discard(file);
    if (!present) return ReceiveOutcome::NOTHING;
    if (static_cast<long long>(received.size()) != name.expected_size) return ReceiveOutcome::INCOMPLETE;

    switch (name.kind) {
        case ReceivedKind::RECORD:
            if (!fields_complete(std::span<const Field<ItemRecord>>(ITEM_FIELDS), received.data(), received.size()))
                return ReceiveOutcome::NOT_RECORDS;
            return append_items({received}, ReceiveOutcome::RECORD_ADDED, added);
        case ReceivedKind::MASTER: {
            std::vector<Bytes> items;
            if (!whole_records(received, std::span<const Field<ItemRecord>>(ITEM_FIELDS), items))
                return ReceiveOutcome::NOT_RECORDS;
            return append_items(items, ReceiveOutcome::MASTER_MERGED, added);
        }
        case ReceivedKind::LOG: return replace_log(received, replace_log_question);
        case ReceivedKind::NONE: break;
    }
    return ReceiveOutcome::NOTHING;
}

bool receive_outcome_failed(ReceiveOutcome outcome) {
    return outcome == ReceiveOutcome::INCOMPLETE || outcome == ReceiveOutcome::NOT_RECORDS ||
           outcome == ReceiveOutcome::WRITE_FAILED;
}

std::string receive_outcome_status(ReceiveOutcome outcome) {
    switch (outcome) {
        case ReceiveOutcome::MASTER_MERGED: return RECEIVE_STATUS_MASTER;
        case ReceiveOutcome::RECORD_ADDED: return RECEIVE_STATUS_RECORD;
        case ReceiveOutcome::INCOMPLETE:
        case ReceiveOutcome::NOT_RECORDS:
        case ReceiveOutcome::WRITE_FAILED: return RECEIVE_STATUS_FAILED;
        case ReceiveOutcome::NOTHING:
        case ReceiveOutcome::LOG_REPLACED:
        case ReceiveOutcome::LOG_KEPT: break;
    }
    return "";
}

}  // namespace dnv
