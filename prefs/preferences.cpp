#include "prefs/preferences.h"

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/field_codec.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace dnv {

Preferences preferences;

namespace {

void build_six(const Preferences& p, RecordBuilder& b) {
    put_string(b, p.alarm_sound);
    put_float(b, p.day_start);
    put_float(b, p.day_end);
    put_string(b, p.pin);
    put_string(b, p.banner);
    put_double(b, p.mute_until);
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
    put_double(b, -1.0);
    put_byte(b, 'N');
    put_i32(b, 0);
    const int ok = record_file_write(*file, -1, b) == 1;
    record_file_close(file);
    return ok;
}

int prefs_load(Preferences& prefs) {
    const Bytes record = record_file_read_at(data_path(PREFS_FILE), 1);
    if (record.empty()) return 0;
    FieldCursor c(record);
    prefs.alarm_sound = get_text(c, ALARM_SOUND_MAX);
    prefs.day_start = get_float(c);
    prefs.day_end = get_float(c);
    prefs.pin = get_text(c, PIN_MAX);
    prefs.banner = get_text(c, BANNER_MAX);
    prefs.mute_until = get_double(c);
    return 1;
}

int prefs_load() { return prefs_load(preferences); }

int prefs_save(const Preferences& prefs) {
    const std::string path = data_path(PREFS_FILE);
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (!file) {
        prefs_ensure_file();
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
    const Bytes record = record_file_read_at(data_path(PREFS_FILE), 1);
    // A file without its record is as good as none: it must not lock the
    // user out with a PIN nobody can type.
    if (record.empty()) return 0;
    FieldCursor c(record);
    get_string(c);  // alarm_sound
    get_u32(c);     // day_start
    get_u32(c);     // day_end
    pin = std::string(get_string(c));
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
