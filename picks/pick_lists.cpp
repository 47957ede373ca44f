#include "picks/pick_lists.h"

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/field_codec.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "store/typed_records.h"

namespace dnv {
namespace {

// The lists a new file holds, record 1 first.
constexpr const char* DEFAULT_LISTS[PICK_LIST_COUNT] = {
    "Take@Give@Apply@Inject@Instill@Use@Insert@Spray@Inhale@Gargle@Swallow",
    "Pill@Tablet@Capsule@Caplet@TSP@TBSP@Drop@ML@CC@OZ@Unit/s@Patch@Puff@Vial",
    " @Affected Eye@Each Eye@R Eye@L Eye@Affected Ear@Each Ear@R Ear@L Ear@Nose@R Nostril@L Nostril@Mouth",
    " @Water@Food@Empty Stomach@Antacids@Milk@Juice@No Milk@NoAlcohol@No Food@No Antacids@Largest Meal"
    "@Bedtime Snack@Crackers",
    " @B/P@Pain@Arthritis@Asthma@Cholesterol@Diabetes@Heart@Thyroid@Allergies@Diuretic@Migraine@Nerves"
    "@Infection@Anti-coag",
    "?",
    "?",
    " @Allergies@Cold Symptoms@Headache/Pain@None with me@PDA at home@See Notes",
};

bool is_list_number(int n) { return n >= 1 && n <= PICK_LIST_COUNT; }

// Writes `text` as record n (-1: appends it); the record's number, or 0.
int write_list(RecordFile& file, int n, const std::string& text) {
    RecordBuilder b;
    b.bytes = record_bytes(PICK_LIST_FIELDS, PickListRecord{text});
    return record_file_write(file, n, b);
}

}  // namespace

std::string default_pick_list(int n) { return is_list_number(n) ? DEFAULT_LISTS[n - 1] : ""; }

std::vector<std::string> split_pick_list(const std::string& text) {
    std::vector<std::string> entries;
    size_t start = 0;
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', start)) {
        entries.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    entries.push_back(text.substr(start));
    return entries;
}

std::string join_pick_list(const std::vector<std::string>& entries) {
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i) text.push_back('@');
        text += entries[i];
    }
    return text;
}

int ensure_pick_lists() {
    const std::string path = data_path(PICK_LIST_FILE);
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (file) return record_file_close(file);
    // Holding the store lock across create and append keeps two starts from
    // both adding the eight lists.
    StoreLockGuard guard(path);
    file = record_file_open(path, OPEN_READ_WRITE);
    if (file) return record_file_close(file);
    file = record_file_open_or_create(path);
    if (!file) return 0;
    // The eight lists in one rewrite, the bytes of appending each in turn.
    std::vector<Bytes> lists;
    for (int n = 1; n <= PICK_LIST_COUNT; ++n) lists.push_back(record_bytes(PICK_LIST_FIELDS, PickListRecord{default_pick_list(n)}));
    const int ok = record_file_append_many(*file, lists);
    return record_file_close(file) && ok;
}

int read_pick_list(int n, std::vector<std::string>& entries) {
    entries.clear();
    if (!is_list_number(n)) return 0;
    // A record of no bytes at all is damaged; a stored empty list still
    // holds its terminating zero.
    const Bytes record = record_file_read_at(data_path(PICK_LIST_FILE), n);
    if (record.empty()) {
        entries = split_pick_list(default_pick_list(n));
        return 0;
    }
    PickListRecord list;
    record_read(PICK_LIST_FIELDS, record, list);
    entries = split_pick_list(list.entries);
    return 1;
}

int store_pick_list(int n, const std::vector<std::string>& entries) {
    if (!is_list_number(n)) return 0;
    auto file = record_file_open(data_path(PICK_LIST_FILE), OPEN_READ_WRITE);
    if (!file) return 0;
    int ok = 1;
    for (int k = record_file_count(*file) + 1; k < n && ok; ++k) ok = write_list(*file, -1, default_pick_list(k)) == k;
    if (ok) ok = write_list(*file, record_file_count(*file) >= n ? n : -1, join_pick_list(entries)) == n;
    return record_file_close(file) && ok;
}

}  // namespace dnv
