/*
 * Keeps the emergency categories in one record file, category k in record k + 1.
 * emergency_ensure_file seeds an empty file with blank records. emergency_save takes the store
 * lock, makes sure the file exists, pads a short file and overwrites one record. emergency_read
 * fetches one record, and emergency_view_text joins the shown categories.
 */
#include "emergency/emergency_info.h"

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "store/typed_records.h"

namespace dnv {
namespace {

Bytes category_bytes(const EmergencyCategory& c) { return record_bytes(EMERGENCY_FIELDS, c); }

// Goes before and after each category's text; each copy starts and ends with CR LF.
const std::string DASHES = "\r\n" + std::string(48, '-') + "\r\n";

}  // namespace

int emergency_ensure_file() {
    auto file = record_file_open_or_create(data_path(EMERGENCY_FILE));
    if (!file) return 0;
    int ok = 1;
    // Only a file holding no records is seeded, so a partly filled file keeps its shorter count.
    if (record_file_count(*file) == 0) {
        for (int k = 0; k < EMERGENCY_CATEGORY_COUNT && ok; ++k) {
            RecordBuilder b;
            b.bytes = category_bytes({});
            // The k-th append must report k + 1, else seeding stops and 0 is returned.
            ok = record_file_append(*file, b) == k + 1;
        }
    }
    const int count = record_file_count(*file);
    record_file_close(file);
    return ok && count > 0;
}

int emergency_read(int k, EmergencyCategory& category) {
    if (k < 0 || k >= EMERGENCY_CATEGORY_COUNT) return 0;
    const Bytes record = record_file_read_at(data_path(EMERGENCY_FILE), k + 1);
    if (record.empty()) return 0;
    category = EmergencyCategory{};
    record_read(EMERGENCY_FIELDS, record, category);
    return 1;
}

int emergency_save(int k, const std::string& text, bool private_mark) {
    if (k < 0 || k >= EMERGENCY_CATEGORY_COUNT) return 0;
    const std::string path = data_path(EMERGENCY_FILE);
    StoreLockGuard guard(path);
    if (!emergency_ensure_file()) return 0;
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (!file) return 0;
    EmergencyCategory c;
    c.title = EMERGENCY_CATEGORIES[static_cast<size_t>(k)];
    c.text = text.substr(0, EMERGENCY_TEXT_MAX);
    // An empty text is never marked private.
    c.private_flag = private_mark && !c.text.empty() ? PRIVATE_YES : PRIVATE_NO;
    RecordBuilder b;
    b.bytes = category_bytes(c);
    // A file cut short by another program gets the missing records first.
    int ok = 1;
    // A file cut to 3 records, saved at k = 5, gains blank records 4 to 6 before record 6 is
    // overwritten.
    while (ok && record_file_count(*file) < k + 1) {
        RecordBuilder empty;
        empty.bytes = category_bytes({});
        ok = record_file_append(*file, empty) > 0;
    }
    ok = ok && record_file_write(*file, k + 1, b) == k + 1;
    record_file_close(file);
    return ok;
}

std::string emergency_view_text(bool include_private) {
    auto file = record_file_open(data_path(EMERGENCY_FILE), OPEN_READ);
    if (!file) return "";
    std::string out;
    record_each(*file, EMERGENCY_FIELDS, [&](int, const EmergencyCategory& c) {
        // A never-saved record has an empty flag, so it is skipped in both modes.
        const bool shown = c.private_flag == PRIVATE_NO || (include_private && c.private_flag == PRIVATE_YES);
        if (shown && !c.text.empty()) out += "* " + c.title + " *" + DASHES + c.text + "\r\n\r\n" + DASHES;
    });
    // A file opened for reading: closing it changes nothing on disk.
    (void)record_file_close(file);
    return out;
}

}  // namespace dnv
