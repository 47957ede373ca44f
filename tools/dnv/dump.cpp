#include "tools/dnv/dump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/variant_time.h"
#include "schedule/next_alarm.h"
#include "store/field_codec.h"
#include "store/record_file.h"

namespace dnv::tool {
namespace {

using json = nlohmann::ordered_json;

enum class Kind { STRING, INT32, FLOAT32, DOUBLE, BYTE, LETTER, DOUBLE6, LIST, SECRET };

struct Field {
    const char* name;
    Kind kind;
};

// Items of "DNVMst.pdb", in record order.
constexpr Field ITEM_FIELDS[] = {
    {"name", Kind::STRING},          {"dose_verb", Kind::STRING},        {"dose_text", Kind::STRING},
    {"dose_unit", Kind::STRING},     {"dose_site", Kind::STRING},        {"take_with", Kind::STRING},
    {"purpose", Kind::STRING},       {"otc_or_no_log", Kind::INT32},     {"as_needed", Kind::INT32},
    {"dose_amount", Kind::FLOAT32},  {"frequency", Kind::INT32},         {"next_due_day", Kind::INT32},
    {"next_due_time", Kind::DOUBLE}, {"is_medication", Kind::INT32},     {"due_offset", Kind::FLOAT32},
    {"start_day", Kind::INT32},      {"last_day", Kind::INT32},          {"dose_times", Kind::DOUBLE6},
    {"repeat_type", Kind::INT32},    {"repeat_end", Kind::INT32},        {"repeat_every", Kind::INT32},
    {"repeat_weekdays", Kind::BYTE}, {"repeat_week_of_month", Kind::INT32}, {"pill_count", Kind::INT32},
    {"pharmacy_phone", Kind::STRING}, {"rx_number", Kind::STRING},       {"doctor", Kind::STRING},
    {"doctor_phone", Kind::STRING},  {"ndc", Kind::STRING},              {"refills", Kind::STRING},
    {"refill_by", Kind::INT32},      {"directions", Kind::STRING},       {"drug_notes", Kind::STRING},
};

// Entries of "DNV-Log.pdb".
constexpr Field LOG_FIELDS[] = {
    {"dose_day", Kind::INT32}, {"recorded_time", Kind::DOUBLE}, {"dose_time", Kind::FLOAT32},
    {"taken_time", Kind::DOUBLE}, {"name", Kind::STRING}, {"status", Kind::LETTER},
    {"reason", Kind::STRING}, {"notes", Kind::STRING}, {"kind", Kind::LETTER},
    {"item_index", Kind::INT32},
};

// Record 1 of "DNVPref.pdb". The PIN is a secret: the dump says whether
// one is set, never the digits.
constexpr Field PREFERENCE_FIELDS[] = {
    {"alarm_sound", Kind::STRING}, {"day_start", Kind::FLOAT32}, {"day_end", Kind::FLOAT32},
    {"pin", Kind::SECRET},         {"banner", Kind::STRING},     {"mute_until", Kind::DOUBLE},
};
// What a freshly created preferences record carries behind them.
constexpr Field PREFERENCE_EXTRA[] = {
    {"extra_double", Kind::DOUBLE}, {"extra_flag", Kind::LETTER}, {"extra_int", Kind::INT32}};

constexpr Field PICK_LIST_FIELDS[] = {{"entries", Kind::LIST}};

constexpr Field EMERGENCY_FIELDS[] = {
    {"title", Kind::STRING}, {"text", Kind::STRING}, {"private_flag", Kind::STRING}};

void decode_fields(FieldCursor& c, const Field* begin, const Field* end, json& out) {
    for (const Field* f = begin; f != end; ++f) {
        switch (f->kind) {
            case Kind::STRING: out[f->name] = cp1252_to_utf8(get_string(c)); break;
            case Kind::SECRET: {
                const std::string_view pin = get_string(c);
                out[f->name] = pin == "NIL" ? "NIL" : std::string(pin.size(), '*');
                break;
            }
            case Kind::LIST: {
                json entries = json::array();
                const std::string text(get_string(c));
                size_t start = 0;
                for (;;) {
                    const size_t at = text.find('@', start);
                    entries.push_back(cp1252_to_utf8(text.substr(start, at - start)));
                    if (at == std::string::npos) break;
                    start = at + 1;
                }
                out[f->name] = entries;
                break;
            }
            case Kind::INT32: out[f->name] = get_i32(c); break;
            case Kind::FLOAT32: out[f->name] = get_float(c); break;
            case Kind::DOUBLE: out[f->name] = get_double(c); break;
            case Kind::BYTE: out[f->name] = get_byte(c); break;
            case Kind::LETTER: {
                const std::uint8_t b = get_byte(c);
                out[f->name] = b ? cp1252_to_utf8(std::string(1, static_cast<char>(b))) : "";
                break;
            }
            case Kind::DOUBLE6: {
                json times = json::array();
                for (int k = 0; k < 6; ++k) times.push_back(get_double(c));
                out[f->name] = times;
                break;
            }
        }
    }
}

template <size_t N>
const Field* end_of(const Field (&fields)[N]) {
    return fields + N;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Day fields and time-of-day fields get a readable companion in text output.
bool is_day_field(const std::string& name) {
    return name == "next_due_day" || name == "start_day" || name == "last_day" || name == "repeat_end" ||
           name == "refill_by" || name == "dose_day";
}

bool is_time_field(const std::string& name) {
    return name == "next_due_time" || name == "recorded_time" || name == "dose_time" || name == "taken_time" ||
           name == "day_start" || name == "day_end";
}

std::string clock_of(double fraction) {
    if (fraction < 0 || fraction >= 1.0) return "";
    SystemTime st;
    if (!variant_to_system_time(fraction, st)) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", st.hour, st.minute, st.second);
    return buf;
}

}  // namespace

FileKind kind_from_name(const std::string& path) {
    const std::string name = base_name(path);
    if (name == "DNVMst.pdb") return FileKind::ITEMS;
    if (name == "DNV-Log.pdb") return FileKind::LOG;
    if (name == "DNVPref.pdb") return FileKind::PREFERENCES;
    if (name == "DNVDwn.pdb") return FileKind::PICK_LISTS;
    if (name == "Ed911.pdb") return FileKind::EMERGENCY;
    if (name == ACCESS_FILE) return FileKind::ACCESS;
    return FileKind::UNKNOWN;
}

FileKind kind_from_option(const std::string& name) {
    if (name == "items") return FileKind::ITEMS;
    if (name == "log") return FileKind::LOG;
    if (name == "prefs") return FileKind::PREFERENCES;
    if (name == "picks") return FileKind::PICK_LISTS;
    if (name == "emergency") return FileKind::EMERGENCY;
    if (name == "access") return FileKind::ACCESS;
    return FileKind::UNKNOWN;
}

int dump_file(const std::string& path, FileKind kind, std::vector<json>& records, std::string& error) {
    records.clear();
    if (kind == FileKind::UNKNOWN) {
        error = "don't know what kind of data file " + base_name(path) +
                " is; name one with --as items|log|prefs|picks|emergency|access";
        return 0;
    }
    if (!file_exists(path)) {
        error = "cannot read " + path + ": no such file";
        return 0;
    }
    if (kind == FileKind::ACCESS) {
        int record = 0;
        if (!access_file_read(path, record)) {
            error = path + " is not a hand-off file (UTF-16LE digits)";
            return 0;
        }
        records.push_back(json{{"item_record", record}});
        return 1;
    }
    Bytes whole;
    std::vector<RecordSpan> spans;
    if (!read_whole_file(path, whole)) {
        error = "cannot read " + path;
        return 0;
    }
    if (!record_layout_parse(whole, spans)) {
        error = path + " is not a well-formed record file (" + std::to_string(whole.size()) + " bytes)";
        return 0;
    }
    for (size_t n = 1; n <= spans.size(); ++n) {
        const RecordSpan& span = spans[n - 1];
        json out;
        out["record"] = n;
        out["length"] = span.end - span.offset;
        FieldCursor c(whole.data() + span.offset, whole.data() + span.end);
        switch (kind) {
            case FileKind::ITEMS: decode_fields(c, std::begin(ITEM_FIELDS), end_of(ITEM_FIELDS), out); break;
            case FileKind::LOG: decode_fields(c, std::begin(LOG_FIELDS), end_of(LOG_FIELDS), out); break;
            case FileKind::PREFERENCES:
                decode_fields(c, std::begin(PREFERENCE_FIELDS), end_of(PREFERENCE_FIELDS), out);
                if (c.remaining() > 0)
                    decode_fields(c, std::begin(PREFERENCE_EXTRA), end_of(PREFERENCE_EXTRA), out);
                break;
            case FileKind::PICK_LISTS:
                decode_fields(c, std::begin(PICK_LIST_FIELDS), end_of(PICK_LIST_FIELDS), out);
                break;
            case FileKind::EMERGENCY:
                decode_fields(c, std::begin(EMERGENCY_FIELDS), end_of(EMERGENCY_FIELDS), out);
                break;
            default: break;
        }
        // Bytes behind the last field (the 0x1A of an append, or more).
        if (c.remaining() > 0) out["trailing_bytes"] = c.remaining();
        records.push_back(std::move(out));
    }
    return 1;
}

std::string dump_text(const json& record) {
    std::string out;
    for (const auto& [key, value] : record.items()) {
        std::string line = "  " + key + ": ";
        if (value.is_string())
            line += "\"" + value.get<std::string>() + "\"";
        else
            line += value.dump();
        if (is_day_field(key) && value.is_number_integer() && value.get<int>() > 0)
            line += "  (" + format_day(value.get<int>()) + ")";
        if (is_time_field(key) && value.is_number()) {
            const std::string clock = clock_of(value.get<double>());
            if (!clock.empty()) line += "  (" + clock + ")";
        }
        if (key == "mute_until" && value.is_number() && value.get<double>() > 0)
            line += "  (" + format_moment(value.get<double>()) + ")";
        out += line + "\n";
    }
    return out;
}

}  // namespace dnv::tool
