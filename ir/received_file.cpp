/*
 * Carries one beamed file from its announced name, through a temporary file held open, to a
 * checked offer and then into the master file or the log. parse_received_name turns
 * "<name>@<size>" into a ReceivedName. received_file_begin opens the temporary file for it, and
 * received_file_write appends up to the announced size. received_file_check reads the file back
 * and validates it into a ReceivedOffer, after which received_file_apply or received_file_decline
 * ends the transfer. The shared state is the ReceivedFile itself: `out` is open only until check,
 * and `checked` is true only between a successful check and apply or decline.
 */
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
#include "store/typed_records.h"

namespace dnv {
namespace {

// The three kinds that parse_received_name tries in turn and whose leftover temporary files
// received_file_begin clears; their names differ, so the order does not change which one matches.
constexpr ReceivedKind KINDS[] = {ReceivedKind::LOG, ReceivedKind::MASTER, ReceivedKind::RECORD};

// Whether the UTF-16 text is exactly the ASCII name.
bool same_name(std::u16string_view text, std::string_view name) {
    // The comparison is exact and case-sensitive, so u"DNVMST.pdb@5" matches nothing.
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
    // spans gets each record's offset and end within the file; a false here means the container
    // itself is not a record file.
    if (!record_layout_parse(file, spans)) return false;
    records.clear();
    for (const RecordSpan& span : spans) {
        // The first record that is not whole for the table fails the whole file, so callers never
        // act on part of it.
        if (!fields_complete(table, file.data() + span.offset, span.end - span.offset)) return false;
        records.emplace_back(file.begin() + span.offset, file.begin() + span.end);
    }
    return true;
}

// Whether `count` more items keep the master file within the limit.
bool within_limit(size_t count) {
    // Widened so the sum cannot wrap, and the limit is inclusive: 9997 held plus 3 received is
    // 10000 and passes, 9998 plus 3 is 10001 and fails.
    return static_cast<long long>(master_count()) + static_cast<long long>(count) <= RECEIVED_ITEMS_LIMIT;
}

// Reads the temporary file back from its start: 1, or 0 when it cannot be
// read whole.
int read_back(std::FILE* f, long long size, Bytes& out) {
    out.assign(static_cast<size_t>(size), 0);
    // The flush pushes buffered writes out so a write error shows here, and a stream last written
    // must be flushed or repositioned before it is read.
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0) return 0;
    // An empty transfer skips the read and comes back as 1 with `out` empty; a short read gives 0.
    if (size > 0 && std::fread(out.data(), 1, out.size(), f) != out.size()) return 0;
    return 1;
}

// Fills the offer's counts and names from its item records.
void describe_items(ReceivedOffer& offer) {
    // Counts and names are rebuilt from scratch; each record already passed fields_complete in
    // check.
    offer.medications = offer.todos = 0;
    offer.names.clear();
    for (const Bytes& r : offer.records) {
        ItemRecord item;
        record_read(ITEM_FIELDS, r, item);
        ++(item.is_medication ? offer.medications : offer.todos);
        offer.names.push_back(item.name);
    }
}

// Forgets what was checked, keeping nothing of the transfer.
void reset(ReceivedFile& file) {
    // After discard and these two resets, received_file_begun is false and a new transfer may
    // begin.
    received_file_discard(file);
    file.offer = ReceivedOffer{};
    file.checked = false;
}

}  // namespace

int parse_received_name(std::u16string_view text, ReceivedName& out) {
    out = ReceivedName{};
    // The last '@' splits name from size, so "a@b@5" gives size 5 and the name "a@b", which
    // matches no kind.
    const size_t at = text.rfind(u'@');
    if (at == std::u16string_view::npos || at + 1 == text.size()) return 0;
    long long size = 0;
    for (const char16_t c : text.substr(at + 1)) {
        // Signs, spaces and hex digits are refused; leading zeros are not, so "0005" is 5.
        if (c < u'0' || c > u'9') return 0;
        size = size * 10 + (c - u'0');
        if (size > MAX_RECEIVED_SIZE) return 0;  // checked a digit at a time: never overflows
    }
    // Everything before the size must equal a kind's name, so any path characters make the name
    // fail.
    const std::u16string_view proper = text.substr(0, at);
    for (ReceivedKind kind : KINDS) {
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
    // NONE stays "" instead of becoming the bare prefix.
    return name.empty() ? name : RECEIVED_TEMP_PREFIX + name;
}

ReceivedFile::~ReceivedFile() {
    if (out) std::fclose(out);
}

int received_file_begin(ReceivedFile& file, const ReceivedName& name) {
    // Refused while bytes are being written or a checked offer awaits its answer, so a new
    // transfer cannot overwrite either.
    if (file.out || file.checked) return 0;
    // Checked again because any ReceivedName can be passed here, not only one from
    // parse_received_name.
    if (name.kind == ReceivedKind::NONE || name.expected_size < 0 || name.expected_size > MAX_RECEIVED_SIZE) return 0;
    // The path comes from the kind alone, never from the received text.
    const std::string path = data_path(received_temp_name(name.kind));
    std::FILE* out = nullptr;
    {
        // Under the store lock no transfer's own file stands in the folder
        // (each is removed as soon as it is made), so whatever is found
        // there was left by a receiver that was killed: clear it.
        StoreLockGuard guard(path);
        // Every kind's leftover is cleared, not only this kind's; removing a file that is absent
        // simply fails.
        for (ReceivedKind kind : KINDS) std::remove(data_path(received_temp_name(kind)).c_str());
        // "x": created afresh, never through a link someone put in its place.
        out = std::fopen(path.c_str(), "w+bx");
        if (out) std::remove(path.c_str());
    }
    // On failure the ReceivedFile is left as it was.
    if (!out) return 0;
    file.name = name;
    file.out = out;
    // The offer is not touched, so a `from` set before the transfer reaches the question.
    file.written = 0;
    return 1;
}

bool received_file_begun(const ReceivedFile& file) { return file.out != nullptr || file.checked; }

int received_file_write(ReceivedFile& file, const std::uint8_t* data, size_t size) {
    if (!file.out) return 0;
    // Compared with the room left, so the total never passes the announced size: with 812
    // announced and 800 written, 13 bytes are refused and 12 accepted.
    if (static_cast<long long>(size) > file.name.expected_size - file.written) return 0;
    if (size > 0 && std::fwrite(data, 1, size, file.out) != size) return 0;
    // Only a chunk fwrite took whole is counted.
    file.written += static_cast<long long>(size);
    return 1;
}

bool received_file_complete(const ReceivedFile& file) {
    // Check sets `written` to the announced size, so a checked offer also counts as complete.
    return received_file_begun(file) && file.written == file.name.expected_size;
}

void received_file_discard(ReceivedFile& file) {
    if (file.out) std::fclose(file.out);
    file.out = nullptr;
    file.name = ReceivedName{};
    file.written = 0;
}

ReceiveOutcome received_file_check(ReceivedFile& file) {
    // Without an open file nothing is reset, so a checked offer still waiting survives a second
    // check.
    if (!file.out) return ReceiveOutcome::NOTHING;
    const ReceivedName name = file.name;
    Bytes received;
    // Reads what was written, not what was announced; a short transfer reads back fine and is
    // caught by the size comparison below.
    const bool read = read_back(file.out, file.written, received);
    const std::string from = file.offer.from;
    // Reset before any validation, so every failing outcome below leaves the file blank with its
    // temporary file closed.
    reset(file);
    if (!read) return ReceiveOutcome::WRITE_FAILED;
    if (static_cast<long long>(received.size()) != name.expected_size) return ReceiveOutcome::INCOMPLETE;

    ReceivedOffer offer;
    offer.kind = name.kind;
    offer.from = from;
    switch (name.kind) {
        case ReceivedKind::RECORD:
            // A RECORD payload is one bare item record, not a container, so its bytes are checked
            // directly.
            if (!fields_complete(std::span<const Field<ItemRecord>>(ITEM_FIELDS), received.data(), received.size()))
                return ReceiveOutcome::NOT_RECORDS;
            offer.records.push_back(std::move(received));
            break;
        case ReceivedKind::MASTER:
            if (!whole_records(received, std::span<const Field<ItemRecord>>(ITEM_FIELDS), offer.records))
                return ReceiveOutcome::NOT_RECORDS;
            break;
        case ReceivedKind::LOG: {
            std::vector<Bytes> entries;
            // Log entries are parsed only to validate them; the log is kept as the bytes received.
            if (!whole_records(received, std::span<const Field<LogEntry>>(LOG_FIELDS), entries))
                return ReceiveOutcome::NOT_RECORDS;
            // A log that could be neither replaced nor created is not asked about.
            if (!folder_is_writable(data_dir())) return ReceiveOutcome::WRITE_FAILED;
            offer.log = std::move(received);
            break;
        }
        case ReceivedKind::NONE: return ReceiveOutcome::NOTHING;
    }
    // The limit and the counts apply only to items; a log has no records.
    if (name.kind != ReceivedKind::LOG) {
        // First look at the limit, before asking; apply looks again under the store lock.
        if (!within_limit(offer.records.size())) return ReceiveOutcome::TOO_MANY;
        describe_items(offer);
    }
    // Restored after the reset so begun and complete stay true while the offer waits; `out` stays
    // null.
    file.name = name;
    file.written = name.expected_size;
    file.offer = std::move(offer);
    file.checked = true;
    return ReceiveOutcome::CHECKED;
}

ReceiveOutcome received_file_apply(ReceivedFile& file, int* added) {
    // Zeroed first so every early return leaves 0.
    if (added) *added = 0;
    if (!file.checked) {
        // Unchecked transfers are still reset, closing any open temporary file.
        reset(file);
        return ReceiveOutcome::NOTHING;
    }
    // Moved out before reset replaces file.offer.
    const ReceivedOffer offer = std::move(file.offer);
    reset(file);
    if (offer.kind == ReceivedKind::LOG)
        return log_replace_file(offer.log) ? ReceiveOutcome::LOG_REPLACED : ReceiveOutcome::WRITE_FAILED;
    const ReceiveOutcome done =
        offer.kind == ReceivedKind::RECORD ? ReceiveOutcome::RECORD_ADDED : ReceiveOutcome::MASTER_MERGED;
    if (offer.records.empty()) return done;
    // The count, the append and the hand-off in one hold of the store lock:
    // another transfer merged meanwhile is counted, and none slips in
    // between.
    StoreLockGuard guard(master_path());
    // Counts items other transfers merged since check.
    if (!within_limit(offer.records.size())) return ReceiveOutcome::TOO_MANY;
    if (!master_append_records(offer.records)) return ReceiveOutcome::WRITE_FAILED;
    if (added) *added = static_cast<int>(offer.records.size());
    // The hand-off runs while the guard still holds the lock, which is released on return.
    schedule_next_alarm();
    return done;
}

ReceiveOutcome received_file_decline(ReceivedFile& file) {
    // Both are read before reset wipes them.
    const bool checked = file.checked;
    const ReceivedKind kind = file.offer.kind;
    reset(file);
    if (!checked) return ReceiveOutcome::NOTHING;
    return kind == ReceivedKind::LOG ? ReceiveOutcome::LOG_KEPT : ReceiveOutcome::ITEMS_DECLINED;
}

bool received_offer_asks(const ReceivedOffer& offer) {
    // A RECORD offer always holds one record, so it always asks; only an empty MASTER offer does
    // not.
    return offer.kind == ReceivedKind::LOG || !offer.records.empty();
}

ReceiveOutcome received_file_process(ReceivedFile& file, const ReplaceLogQuestion& replace_log,
                                     const AddItemsQuestion& add_items, int* added) {
    if (added) *added = 0;
    // A failed check has already reset the file, so nothing is left to discard.
    const ReceiveOutcome checked = received_file_check(file);
    if (checked != ReceiveOutcome::CHECKED) return checked;
    bool yes = true;
    // When nothing is asked, `yes` stays true and apply reports the empty merge.
    if (received_offer_asks(file.offer)) {
        if (file.offer.kind == ReceivedKind::LOG)
            yes = replace_log && replace_log();
        else
            yes = add_items && add_items(file.offer);
    }
    return yes ? received_file_apply(file, added) : received_file_decline(file);
}

bool receive_outcome_failed(ReceiveOutcome outcome) {
    // Only the outcomes where nothing changed because of the data or a write count; NOTHING and
    // CHECKED do not.
    return outcome == ReceiveOutcome::INCOMPLETE || outcome == ReceiveOutcome::NOT_RECORDS ||
           outcome == ReceiveOutcome::TOO_MANY || outcome == ReceiveOutcome::WRITE_FAILED;
}

std::string receive_outcome_status(ReceiveOutcome outcome) {
    switch (outcome) {
        case ReceiveOutcome::MASTER_MERGED: return RECEIVE_STATUS_MASTER;
        case ReceiveOutcome::RECORD_ADDED: return RECEIVE_STATUS_RECORD;
        case ReceiveOutcome::TOO_MANY: return RECEIVE_STATUS_TOO_MANY;
        case ReceiveOutcome::INCOMPLETE:
        case ReceiveOutcome::NOT_RECORDS:
        case ReceiveOutcome::WRITE_FAILED: return RECEIVE_STATUS_FAILED;
        case ReceiveOutcome::NOTHING:
        case ReceiveOutcome::CHECKED:
        case ReceiveOutcome::LOG_REPLACED:
        case ReceiveOutcome::LOG_KEPT:
        case ReceiveOutcome::ITEMS_DECLINED: break;
    }
    // "" leaves the current status line as it is.
    return "";
}

}  // namespace dnv
