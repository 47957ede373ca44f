#include "schedule/item.h"

#include <cmath>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/field_codec.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace dnv {

ItemRecord current_item;
int current_record = -1;

void item_reset() { current_item = ItemRecord{}; }

void item_decode(const std::uint8_t* data, size_t size, ItemRecord& item) {
    FieldCursor c(data, data + size);
    item.name = get_text(c, NAME_MAX_CHARS);
    item.dose_verb = get_text(c, DOSE_VERB_MAX);
    item.dose_text = get_text(c, DOSE_TEXT_MAX);
    item.dose_unit = get_text(c, DOSE_UNIT_MAX);
    item.dose_site = get_text(c, DOSE_SITE_MAX);
    item.take_with = get_text(c, TAKE_WITH_MAX);
    item.purpose = get_text(c, PURPOSE_MAX);
    item.otc_or_no_log = get_i32(c);
    item.as_needed = get_i32(c);
    item.dose_amount = get_float(c);
    item.frequency = get_i32(c);
    item.next_due_day = get_i32(c);
    item.next_due_time = get_double(c);
    item.is_medication = get_i32(c);
    item.due_offset = get_float(c);
    item.start_day = get_i32(c);
    item.last_day = get_i32(c);
    for (double& t : item.dose_times) t = get_double(c);
    item.repeat_type = get_i32(c);
    item.repeat_end = get_i32(c);
    item.repeat_every = get_i32(c);
    item.repeat_weekdays = get_byte(c);
    item.repeat_week_of_month = get_i32(c);
    item.pill_count = static_cast<float>(get_i32(c));
    item.pharmacy_phone = get_text(c, PHARMACY_PHONE_MAX);
    item.rx_number = get_text(c, RX_NUMBER_MAX);
    item.doctor = get_text(c, DOCTOR_MAX);
    item.doctor_phone = get_text(c, DOCTOR_PHONE_MAX);
    item.ndc = get_text(c, NDC_MAX);
    item.refills = get_text(c, REFILLS_MAX);
    item.refill_by = get_i32(c);
    item.directions = get_text(c, DIRECTIONS_MAX);
    item.drug_notes = get_text(c, DRUG_NOTES_MAX);
}

int item_read(int n, ItemRecord& item) {
    const Bytes record = record_file_read_at(data_path(MASTER_FILE), n);
    if (record.empty()) return 0;
    item_decode(record.data(), record.size(), item);
    return 1;
}

int item_read(int n) { return item_read(n, current_item); }

void item_build(const ItemRecord& item, RecordBuilder& b) {
    put_string(b, item.name);
    put_string(b, item.dose_verb);
    put_string(b, item.dose_text);
    put_string(b, item.dose_unit);
    put_string(b, item.dose_site);
    put_string(b, item.take_with);
    put_string(b, item.purpose);
    put_i32(b, item.otc_or_no_log);
    put_i32(b, item.as_needed);
    put_float(b, item.dose_amount);
    put_i32(b, item.frequency);
    put_i32(b, item.next_due_day);
    put_double(b, item.next_due_time);
    put_i32(b, item.is_medication);
    put_float(b, item.due_offset);
    put_i32(b, item.start_day);
    put_i32(b, item.last_day);
    for (double t : item.dose_times) put_double(b, t);
    put_i32(b, item.repeat_type);
    put_i32(b, item.repeat_end);
    put_i32(b, item.repeat_every);
    put_byte(b, item.repeat_weekdays);
    put_i32(b, item.repeat_week_of_month);
    // Truncation toward zero; a count beyond int32 (never entered) saturates.
    const double count = std::trunc(static_cast<double>(item.pill_count));
    put_i32(b, std::isnan(count)          ? 0
               : count >= 2147483647.0    ? INT32_MAX
               : count <= -2147483648.0   ? INT32_MIN
                                          : static_cast<std::int32_t>(count));
    put_string(b, item.pharmacy_phone);
    put_string(b, item.rx_number);
    put_string(b, item.doctor);
    put_string(b, item.doctor_phone);
    put_string(b, item.ndc);
    put_string(b, item.refills);
    put_i32(b, item.refill_by);
    put_string(b, item.directions);
    put_string(b, item.drug_notes);
}

void item_build(RecordBuilder& builder) { item_build(current_item, builder); }

int item_write(const ItemRecord& item, int record) {
    auto file = record_file_open_or_create(data_path(MASTER_FILE));
    if (!file) return 0;
    RecordBuilder builder;
    item_build(item, builder);
    const int written = record_file_write(*file, record, builder);
    record_file_close(file);
    return written;
}

MasterRead item_scan(const std::function<void(int, const ItemRecord&)>& visit) {
    const std::string path = data_path(MASTER_FILE);
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return file_exists(path) ? MasterRead::UNREADABLE : MasterRead::MISSING;
    // One open for the whole scan: every record comes from one version of
    // the file, even if a writer replaces it meanwhile.
    if (!record_file_content(*file)) return MasterRead::UNREADABLE;
    const int count = record_file_count(*file);
    ItemRecord item;
    for (int i = 1; i <= count; ++i) {
        const Bytes record = record_file_read(*file, i);
        if (record.empty()) continue;
        item_decode(record.data(), record.size(), item);
        visit(i, item);
    }
    record_file_close(file);
    return MasterRead::READ;
}

int item_count() {
    auto file = record_file_open(data_path(MASTER_FILE), OPEN_READ);
    if (!file) return 0;
    const int count = record_file_count(*file);
    record_file_close(file);
    return count;
}

int item_delete(int n) {
    auto file = record_file_open(data_path(MASTER_FILE), OPEN_READ_WRITE);
    if (!file) return 0;
    const int ok = record_file_delete(*file, n);
    record_file_close(file);
    return ok;
}

}  // namespace dnv
