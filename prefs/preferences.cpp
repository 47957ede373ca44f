#include "prefs/preferences.h"

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/field_codec.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "store/typed_records.h"

namespace dnv {

Preferences preferences;

namespace {

// The six fields of the preferences, without the tail.
void build_six(const Preferences& p, RecordBuilder& b) {
    const Bytes six = record_bytes(PREFERENCE_FIELDS, p);
    b.bytes.insert(b.bytes.end(), six.begin(), six.end());
}

// Record 1 into prefs; 0 when the file or the record cannot be read.
int read_record(Preferences& prefs) {
    const Bytes record = record_file_read_at(data_path(PREFS_FILE), 1);
    if (record.empty()) return 0;
    record_read(PREFERENCE_FIELDS, record, prefs);
    return 1;
}

}  // namespace

int prefs_ensure_file() {
    const std::string path = data_path(PREFS_FILE);
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (file) return 1;
    // Holding the store lock across create and append keeps two starts from
    // both adding a default record.
    StoreLockGuard guard(path);
    file = record_file_open(path, OPEN_READ_WRITE);
    if (file) return 1;
    file = record_file_open_or_create(path);
    if (!file) return 0;
    RecordBuilder b;
    build_six(Preferences{}, b);
    const Bytes tail = record_bytes(PREFERENCE_TAIL_FIELDS, PreferenceTail{});
    b.bytes.insert(b.bytes.end(), tail.begin(), tail.end());
    const int ok = record_file_write(*file, -1, b) == 1;
    record_file_close(file);
    return ok;
}

int prefs_load(Preferences& prefs) { return read_record(prefs); }

int prefs_load() { return prefs_load(preferences); }

int prefs_save(const Preferences& prefs) {
    const std::string path = data_path(PREFS_FILE);
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (!file) {
        // The open below says whether the file is there now.
        (void)prefs_ensure_file();
        file = record_file_open(path, OPEN_READ_WRITE);
        if (!file) return 0;
    }
    RecordBuilder b;
    build_six(prefs, b);
    // An empty file (its record lost) takes the record as a new record 1.
    const int n = record_file_count(*file) >= 1 ? 1 : -1;
    const int ok = record_file_write(*file, n, b) == 1;
    record_file_close(file);
    return ok;
}

int prefs_save() { return prefs_save(preferences); }

int prefs_read_pin(std::string& pin) {
    // A file without its record is as good as none: it must not lock the
    // user out with a PIN nobody can type.
    Preferences stored;
    if (!read_record(stored)) return 0;
    pin = stored.pin;
    return 1;
}

// An empty PIN field (a damaged record; the screens never store one) locks
// nothing: an empty entry would "match" it anyway.
bool pin_is_set(const std::string& pin) { return !pin.empty() && pin != NO_PIN; }

std::array<std::string, 3> banner_lines(const std::string& banner) {
    std::array<std::string, 3> lines;
    const size_t first = banner.find('@');
    lines[0] = banner.substr(0, first);
    if (first == std::string::npos) return lines;
    const size_t second = banner.find('@', first + 1);
    lines[1] = banner.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) lines[2] = banner.substr(second + 1);
    return lines;
}

std::string banner_join(const std::array<std::string, 3>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line;
        for (char ch : lines[i])
            if (ch != '@') line.push_back(ch);
        if (i) out.push_back('@');
        out += line.substr(0, BANNER_LINE_MAX);
    }
    return out;
}

}  // namespace dnv
