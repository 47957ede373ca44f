/*
 * Turns the data files' records into named, readable fields for the `dnv dump` tool. `dump_file`
 * reads the whole file, checks that it is a record file and splits it into record spans. It hands
 * each span to `decode_record`, which walks the field table for that file kind with one
 * `FieldCursor`. Each field type takes its own stored bytes in table order, so the order of the
 * table is what keeps the fields in step. The access file is not a record file and is read as a
 * single record number. `dump_json` and `dump_text` then render each decoded record.
 */
#include "tools/dnv/dump.h"

#include <cstdio>
#include <filesystem>
#include <span>

#include "emergency/emergency_info.h"
#include "log/log_entry.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/variant_time.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/field_codec.h"
#include "store/record_file.h"
#include "picks/pick_lists.h"

namespace dnv::tool {
namespace {

using json = nlohmann::ordered_json;

// SECRET fields come out as one '*' per stored byte, except the NO_PIN value, which is shown as it
// is. LIST fields are split at each '@' into an array, for example "a@b@" gives ["a","b",""] and
// an empty text gives [""]. Every other text is converted from CP1252 to UTF-8.
json text_value(std::string_view stored, FieldMeaning meaning) {
    if (meaning == FieldMeaning::SECRET) return stored == NO_PIN ? std::string(NO_PIN) : std::string(stored.size(), '*');
    if (meaning != FieldMeaning::LIST) return cp1252_to_utf8(stored);
    json entries = json::array();
    const std::string text(stored);
    for (size_t start = 0;;) {
        const size_t at = text.find('@', start);
        // When no '@' is left, at is npos, so substr takes the rest of the text as the last entry.
        entries.push_back(cp1252_to_utf8(text.substr(start, at - start)));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return entries;
}

// Decodes the fields of a table from the cursor, by their stored types.
template <class R>
void decode(std::span<const Field<R>> table, FieldCursor& c, DumpedRecord& out) {
    // Each case reads exactly its own width from the cursor. If one field is read with the wrong
    // type, every field after it is decoded from the wrong bytes.
    for (const Field<R>& f : table) {
        json value;
        switch (f.type) {
            case FieldType::TEXT: value = text_value(get_string(c), f.meaning); break;
            case FieldType::INT32:
            case FieldType::WHOLE_INT32: value = get_i32(c); break;
            case FieldType::FLOAT32: value = get_float(c); break;
            case FieldType::DOUBLE: value = get_double(c); break;
            case FieldType::BYTE: value = get_byte(c); break;
            // A zero byte stands for no letter and gives "". Any other byte is converted as a
            // single CP1252 character.
            case FieldType::LETTER: {
                const std::uint8_t b = get_byte(c);
                value = b ? cp1252_to_utf8(std::string(1, static_cast<char>(b))) : "";
                break;
            }
            // Six doubles stored back to back, kept as one array.
            case FieldType::DOUBLES6:
                value = json::array();
                for (int k = 0; k < 6; ++k) value.push_back(get_double(c));
                break;
        }
        out.push_back({f.name, std::move(value), f.meaning});
    }
}

// Lets the fixed field tables be passed by name, with their size taken from the array type.
template <class R, size_t N>
void decode(const Field<R> (&table)[N], FieldCursor& c, DumpedRecord& out) {
    decode(std::span<const Field<R>>(table), c, out);
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string clock_of(double fraction) {
    // Only a fraction of a day in [0, 1) gets a clock, for example 0.5 gives "12:00:00".
    // Out-of-range values or a failed conversion give "", so nothing is printed beside the value.
    if (fraction < 0 || fraction >= 1.0) return "";
    SystemTime st;
    if (!variant_to_system_time(fraction, st)) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", st.hour, st.minute, st.second);
    return buf;
}

// The readable companion of a value, or "".
std::string companion(const DumpedField& f) {
    // A companion is shown only when the value has the expected number type. A DAY must be a
    // positive integer and a MOMENT must be positive, so zero or negative values stay without one.
    switch (f.meaning) {
        case FieldMeaning::DAY:
            if (f.value.is_number_integer() && f.value.get<long long>() > 0) return format_day(f.value.get<int>());
            return "";
        case FieldMeaning::TIME_OF_DAY: return f.value.is_number() ? clock_of(f.value.get<double>()) : "";
        case FieldMeaning::MOMENT:
            if (f.value.is_number() && f.value.get<double>() > 0) return format_moment(f.value.get<double>());
            return "";
        default: return "";
    }
}

}  // namespace

DumpedRecord decode_record(FileKind kind, const Bytes& record) {
    DumpedRecord out;
    FieldCursor c(record);
    switch (kind) {
        case FileKind::ITEMS: decode(ITEM_FIELDS, c, out); break;
        case FileKind::LOG: decode(LOG_FIELDS, c, out); break;
        case FileKind::PREFERENCES:
            decode(PREFERENCE_FIELDS, c, out);
            // A preferences record may end after the main table. The tail fields are decoded only
            // when bytes remain, which leaves a shorter record without them.
            if (c.remaining() > 0) decode(PREFERENCE_TAIL_FIELDS, c, out);
            break;
        case FileKind::PICK_LISTS: decode(PICK_LIST_FIELDS, c, out); break;
        case FileKind::EMERGENCY: decode(EMERGENCY_FIELDS, c, out); break;
        case FileKind::ALARMS: decode(PENDING_ALARM_FIELDS, c, out); break;
        default: break;
    }
    // Bytes behind the last field (the 0x1A of an append, or more).
    if (c.remaining() > 0) out.push_back({"trailing_bytes", c.remaining(), FieldMeaning::PLAIN});
    return out;
}

FileKind kind_from_name(const std::string& path) {
    const std::string name = base_name(path);
    if (name == MASTER_FILE) return FileKind::ITEMS;
    if (name == LOG_FILE) return FileKind::LOG;
    if (name == PREFS_FILE) return FileKind::PREFERENCES;
    if (name == PICK_LIST_FILE) return FileKind::PICK_LISTS;
    if (name == EMERGENCY_FILE) return FileKind::EMERGENCY;
    if (name == ALARM_FILE) return FileKind::ALARMS;
    if (name == ACCESS_FILE) return FileKind::ACCESS;
    return FileKind::UNKNOWN;
}

FileKind kind_from_option(const std::string& name) {
    if (name == "items") return FileKind::ITEMS;
    if (name == "log") return FileKind::LOG;
    if (name == "prefs") return FileKind::PREFERENCES;
    if (name == "picks") return FileKind::PICK_LISTS;
    if (name == "emergency") return FileKind::EMERGENCY;
    if (name == "alarms") return FileKind::ALARMS;
    if (name == "access") return FileKind::ACCESS;
    return FileKind::UNKNOWN;
}

int dump_file(const std::string& path, FileKind kind, std::vector<DumpedRecord>& records, std::string& error) {
    // Cleared first, so that on any failure the caller finds no records.
    records.clear();
    if (kind == FileKind::UNKNOWN) {
        error = "don't know what kind of data file " + base_name(path) +
                " is; name one with --as items|log|prefs|picks|emergency|alarms|access";
        return 0;
    }
    // Only a regular file is read (a named pipe would hold the tool until
    // something writes to it); the file named may be a link to one, and
    // what it leads to is read.
    if (const std::string why = file_problem(path, true); !why.empty()) {
        error = "cannot read " + path + ": " + why;
        return 0;
    }
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    // If the link cannot be resolved, the path as given is read.
    const std::string file = ec ? path : real.string();
    // The hand-off file holds a single number rather than records, so it becomes one record with
    // one field.
    if (kind == FileKind::ACCESS) {
        int record = 0;
        if (!access_file_read(file, record)) {
            error = path + " is not a hand-off file (UTF-16LE digits)";
            return 0;
        }
        records.push_back({{"item_record", record, FieldMeaning::PLAIN}});
        return 1;
    }
    Bytes whole;
    std::vector<RecordSpan> spans;
    if (!read_whole_file(file, whole)) {
        error = "cannot read " + path;
        return 0;
    }
    if (!record_layout_parse(whole, spans)) {
        error = path + " is not a well-formed record file (" + std::to_string(whole.size()) + " bytes)";
        return 0;
    }
    // Records are numbered from 1. Each span is copied out on its own, so decode_record, and so
    // trailing_bytes, see only the bytes of that record.
    for (size_t n = 1; n <= spans.size(); ++n) {
        const RecordSpan& span = spans[n - 1];
        DumpedRecord out{{"record", n, FieldMeaning::PLAIN}, {"length", span.end - span.offset, FieldMeaning::PLAIN}};
        const Bytes record(whole.begin() + span.offset, whole.begin() + span.end);
        for (DumpedField& f : decode_record(kind, record)) out.push_back(std::move(f));
        records.push_back(std::move(out));
    }
    return 1;
}

json dump_json(const DumpedRecord& record) {
    json out = json::object();
    // Fields are keyed by name in their table order. If a name repeats, the later value replaces
    // the earlier one.
    for (const DumpedField& f : record) out[f.name] = f.value;
    return out;
}

std::string dump_text(const DumpedRecord& record) {
    std::string out;
    for (const DumpedField& f : record) {
        std::string line = "  " + f.name + ": ";
        // Strings are put in quotes; numbers, arrays and nulls are written in their JSON form.
        line += f.value.is_string() ? "\"" + f.value.get<std::string>() + "\"" : f.value.dump();
        if (const std::string readable = companion(f); !readable.empty()) line += "  (" + readable + ")";
        out += line + "\n";
    }
    return out;
}

}  // namespace dnv::tool
