/*
 * Moves an item record's stored text fields (cp1252) into the UTF-8 text of screen boxes and back
 * again. Each *_of function fills boxes from the item, and each take_* function writes them back,
 * cutting every box to its character limit before converting. The refill-by date travels as a day
 * number with its label, so the picker and the stored field agree.
 */
#include "meds/drug_details.h"

#include <cstdlib>

#include "platform/text.h"
#include "platform/time_format.h"
#include "schedule/item.h"
#include "store/field_table.h"
#include "meds/supply.h"

namespace dnv {

std::string cut_box_text(const std::string& utf8, int chars) {
    // A negative limit counts as 0.
    std::string out = utf8_prefix(utf8, static_cast<size_t>(chars < 0 ? 0 : chars));
    // "\r\n" cut after its first half: the break goes whole.
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

// The cut comes before conversion, so the limit counts characters of the box text rather than
// stored bytes.
std::string box_to_field(const std::string& utf8, int chars) { return utf8_to_cp1252(cut_box_text(utf8, chars)); }

// ---- Supply ----

float pill_count_of(const std::string& text) {
    // Only leading digits and at most one point are read, and anything else stops the scan. "2.5
    // tabs" gives 2.5, "1.2.3" gives 1.2, ".5" gives 0.5, and "." or "abc" give 0 because no digit
    // was seen.
    size_t end = 0;
    bool point = false;
    bool digit = false;
    while (end < text.size()) {
        const char ch = text[end];
        if (ch >= '0' && ch <= '9') {
            digit = true;
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++end;
    }
    if (!digit) return 0.0f;
    return static_cast<float>(std::strtod(text.substr(0, end).c_str(), nullptr));
}

// The count is formatted as an int, so the text never shows a decimal part.
std::string pill_count_text(float pill_count) { return std::to_string(whole_int32(pill_count)); }

std::string days_supply_text(const ItemRecord& item) {
    const int days = days_supply(item);
    // Zero or fewer days leaves the box empty rather than showing "0".
    return days > 0 ? std::to_string(days) : std::string();
}

SupplyBoxes supply_boxes_of(const ItemRecord& item) {
    return {pill_count_text(item.pill_count), cp1252_to_utf8(item.pharmacy_phone), cp1252_to_utf8(item.rx_number)};
}

void take_supply_boxes(const SupplyBoxes& boxes, ItemRecord& item) {
    item.pill_count = pill_count_of(boxes.pill_count);
    item.pharmacy_phone = box_to_field(boxes.pharmacy_phone, PHONE_BOX_CHARS);
    item.rx_number = box_to_field(boxes.rx_number, RX_NUMBER_BOX_CHARS);
}

// ---- Details ----

DetailsBoxes details_boxes_of(const ItemRecord& item) {
    return {cp1252_to_utf8(item.pharmacy_phone), cp1252_to_utf8(item.rx_number), cp1252_to_utf8(item.doctor),
            cp1252_to_utf8(item.doctor_phone),   cp1252_to_utf8(item.ndc),       cp1252_to_utf8(item.refills),
            cp1252_to_utf8(item.directions)};
}

RefillDate refill_date_of(int refill_by) {
    RefillDate date;
    date.day = refill_by;
    // For NO_DAY the label keeps RefillDate's default.
    if (refill_by != NO_DAY) date.label = format_picture(static_cast<VariantTime>(refill_by), REFILL_DATE_PICTURE);
    return date;
}

VariantTime refill_pick_start(const RefillDate& date) {
    // With no day set, the picker opens on 0.
    return date.day == NO_DAY ? 0.0 : static_cast<VariantTime>(date.day);
}

void refill_date_picked(RefillDate& date, VariantTime picked) {
    const int day = whole_day(picked);
    // A picked day of 0 sets the label to "not set" but leaves date.day at its earlier value.
    if (day == 0) {
        date.label = REFILL_NOT_SET;
        return;
    }
    date.day = day;
    date.label = format_picture(static_cast<VariantTime>(day), REFILL_DATE_PICTURE);
}

void take_details_boxes(const DetailsBoxes& boxes, const RefillDate& date, ItemRecord& item) {
    item.pharmacy_phone = box_to_field(boxes.pharmacy_phone, PHONE_BOX_CHARS);
    item.rx_number = box_to_field(boxes.rx_number, RX_NUMBER_BOX_CHARS);
    item.doctor = box_to_field(boxes.doctor, DOCTOR_BOX_CHARS);
    item.doctor_phone = box_to_field(boxes.doctor_phone, PHONE_BOX_CHARS);
    item.ndc = box_to_field(boxes.ndc, NDC_BOX_CHARS);
    item.refills = box_to_field(boxes.refills, REFILLS_BOX_CHARS);
    // The refill day is stored as it stands, with no cut or conversion.
    item.refill_by = date.day;
    item.directions = box_to_field(boxes.directions, DIRECTIONS_BOX_CHARS);
}

// ---- Notes ----

void take_drug_notes(const std::string& text, ItemRecord& item) {
    item.drug_notes = box_to_field(text, DRUG_NOTES_BOX_CHARS);
}

}  // namespace dnv
