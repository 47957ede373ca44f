// The practical facts of a medication as its supply, details and notes
// screens show and take them: the pill count and the days it lasts, the
// pharmacy, prescription and doctor texts, the refill-by (or use-by) date
// and the free notes.
//
// The boxes of the screens hold UTF-8; the item holds 8-bit text
// (Windows-1252, schedule/item.h). Taking a box into the item converts it
// and cuts it to the box's limit in characters, where a line break counts
// two (as the stored bytes "\r\n") and a break cut in half is dropped whole.
#pragma once

#include <string>

#include "platform/variant_time.h"

namespace dnv {

struct ItemRecord;

// The boxes' limits in characters. They are the fields' capacities, but for
// the doctor's name (its box takes 29 of the field's 49) and the directions
// (99 of 100, as the notes prompt gives them back).
constexpr int PHONE_BOX_CHARS = 20;       // pharmacy and doctor phone numbers
constexpr int RX_NUMBER_BOX_CHARS = 20;
constexpr int DOCTOR_BOX_CHARS = 29;
constexpr int NDC_BOX_CHARS = 22;
constexpr int REFILLS_BOX_CHARS = 7;
constexpr int DIRECTIONS_BOX_CHARS = 99;
constexpr int DRUG_NOTES_BOX_CHARS = 499;

// The date box's text when there is no refill date, and the picture of one.
constexpr const char* REFILL_NOT_SET = "Not set";
constexpr const char* REFILL_DATE_PICTURE = "M/d/yy";

// ---- Supply ----

// The pill count of a box's text: the decimal number at its start (digits
// with at most one point: "12abc" 12, "29.5" 29.5, ".5" 0.5), 0 when the
// text does not start with one.
float pill_count_of(const std::string& text);

// The pill count as the box shows it: the whole number, cut toward zero
// ("%d": 29.5 shows "29"), as it will be stored.
std::string pill_count_text(float pill_count);

// The "Days supply:" box: the whole days the pills last (meds/supply.h),
// or empty when that is 0.
std::string days_supply_text(const ItemRecord& item);

// The boxes of the supply screen (UTF-8).
struct SupplyBoxes {
    std::string pill_count;
    std::string pharmacy_phone;
    std::string rx_number;
};

SupplyBoxes supply_boxes_of(const ItemRecord& item);

// Takes the boxes into the item: the pill count's number, the two texts
// converted and cut to 20 characters.
void take_supply_boxes(const SupplyBoxes& boxes, ItemRecord& item);

// ---- Details ----

// The text boxes of the details screen (UTF-8).
struct DetailsBoxes {
    std::string pharmacy_phone;
    std::string rx_number;
    std::string doctor;
    std::string doctor_phone;
    std::string ndc;
    std::string refills;
    std::string directions;  // several lines, "\r\n" between them
};

DetailsBoxes details_boxes_of(const ItemRecord& item);

// The refill-by (use-by) date while the details screen edits it: the day
// (NO_DAY when there is none) and the date box's text, "Not set" or the
// day as "M/d/yy".
struct RefillDate {
    int day = NO_DAY;
    std::string label = REFILL_NOT_SET;
};

RefillDate refill_date_of(int refill_by);

// The date the picker opens on: the day, or 0 (today) when there is none.
VariantTime refill_pick_start(const RefillDate& date);

// What the picker answered (the date it opened on after "Cancel"): a day
// other than 0 becomes the date; 0 shows "Not set" and keeps the day as it
// was.
void refill_date_picked(RefillDate& date, VariantTime picked);

// Takes the boxes, each within its box's limit, and the date into the item.
void take_details_boxes(const DetailsBoxes& boxes, const RefillDate& date, ItemRecord& item);

// ---- Notes ----

// The notes box's text, taken into drug_notes within 499 characters.
void take_drug_notes(const std::string& text, ItemRecord& item);

// A box's text cut to `chars` characters, a line break counting two and
// one cut in half dropped (UTF-8 in and out).
std::string cut_box_text(const std::string& utf8, int chars);

// The same converted to 8-bit text, as the item keeps it.
std::string box_to_field(const std::string& utf8, int chars);

}  // namespace dnv
