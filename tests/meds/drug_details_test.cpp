// The rules of the supply, details and notes screens: the pill count read
// from its box and shown as a whole number, the days-of-supply box, the
// boxes taken into the item within their limits, the refill date.
#include <gtest/gtest.h>

#include <string>

#include "platform/variant_time.h"
#include "schedule/item.h"
#include "meds/drug_details.h"

namespace dnv {
namespace {

TEST(PillCount, TheDecimalNumberAtTheStartOfTheText) {
    const struct {
        const char* text;
        float count;
    } cases[] = {
        {"30", 30.0f},
        {"12abc", 12.0f},
        {"29.5", 29.5f},
        {".5", 0.5f},
        {"7.", 7.0f},
        {"1.2.3", 1.2f},
        {"007", 7.0f},
        {"", 0.0f},
        {"abc", 0.0f},
        {".", 0.0f},
        {" 12", 0.0f},  // a number only at the very start
        {"-5", 0.0f},
        {"99999999999", 99999999999.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(pill_count_of(c.text), c.count) << '"' << c.text << '"';
}

TEST(PillCount, ShownAsTheWholeNumberItIsStoredAs) {
    EXPECT_EQ(pill_count_text(29.5f), "29");
    EXPECT_EQ(pill_count_text(29.999f), "29");
    EXPECT_EQ(pill_count_text(0.0f), "0");
    EXPECT_EQ(pill_count_text(0.75f), "0");
    EXPECT_EQ(pill_count_text(-2.5f), "-2");
    EXPECT_EQ(pill_count_text(1e20f), "2147483647");
}

TEST(DaysSupplyBox, EmptyUnlessThereAreWholeDays) {
    ItemRecord it;
    it.pill_count = 30;
    it.frequency = 2;
    it.dose_amount = 1;
    EXPECT_EQ(days_supply_text(it), "15");
    it.pill_count = 1;  // less than a day
    EXPECT_EQ(days_supply_text(it), "");
    it.pill_count = 30;
    it.frequency = FREQ_AS_NEEDED;
    EXPECT_EQ(days_supply_text(it), "");
}

TEST(SupplyBoxes, TakenIntoTheItem) {
    ItemRecord it;
    it.pill_count = 29.5f;
    it.pharmacy_phone = "555-0100";
    it.rx_number = "RX\xE9";  // "RXé" in 8-bit text
    const SupplyBoxes shown = supply_boxes_of(it);
    EXPECT_EQ(shown.pill_count, "29");
    EXPECT_EQ(shown.rx_number, "RX\u00e9");

    take_supply_boxes({"12abc", "(555) 010-0100 ext. 12345", "R\u00e9 \u2615"}, it);
    EXPECT_EQ(it.pill_count, 12.0f);
    EXPECT_EQ(it.pharmacy_phone, "(555) 010-0100 ext. ") << "20 characters";
    EXPECT_EQ(it.rx_number, "R\xE9 ?") << "8-bit; what it cannot hold becomes ?";
}

TEST(DetailsBoxes, EachWithinItsLimit) {
    ItemRecord it;
    it.otc_or_no_log = 1;
    const std::string long_text(60, 'x');
    DetailsBoxes boxes{long_text, long_text, long_text, long_text, long_text, long_text, std::string(120, 'd')};
    take_details_boxes(boxes, refill_date_of(46100), it);
    EXPECT_EQ(it.pharmacy_phone.size(), 20u);
    EXPECT_EQ(it.rx_number.size(), 20u);
    EXPECT_EQ(it.doctor.size(), 29u) << "the box's 29, not the field's 49";
    EXPECT_EQ(it.doctor_phone.size(), 20u);
    EXPECT_EQ(it.ndc.size(), 22u);
    EXPECT_EQ(it.refills.size(), 7u);
    EXPECT_EQ(it.directions.size(), 99u);
    EXPECT_EQ(it.refill_by, 46100);
    EXPECT_EQ(it.otc_or_no_log, 1) << "nothing else changes";
}

TEST(DetailsBoxes, ShownAndTakenBackUnchanged) {
    ItemRecord it;
    it.pharmacy_phone = "555-0100";
    it.rx_number = "RX 4471";
    it.doctor = "Dr. M\xFCller";
    it.doctor_phone = "555-0199";
    it.ndc = "0093-7146-56";
    it.refills = "3";
    it.refill_by = 46100;
    it.directions = "One tablet\r\nwith water";
    ItemRecord back = it;
    take_details_boxes(details_boxes_of(it), refill_date_of(it.refill_by), back);
    EXPECT_EQ(back, it);
}

TEST(BoxText, ALineBreakCountsTwoAndIsNotCutInHalf) {
    EXPECT_EQ(cut_box_text("ab\r\ncd", 4), "ab\r\n");
    EXPECT_EQ(cut_box_text("ab\r\ncd", 3), "ab");
    EXPECT_EQ(cut_box_text("\u00bd\u00bc", 1), "\u00bd") << "characters, not bytes";
    EXPECT_EQ(box_to_field("ab\r\ncd", 3), "ab");
    ItemRecord it;
    take_drug_notes(std::string(498, 'n') + "\r\nmore", it);
    EXPECT_EQ(it.drug_notes, std::string(498, 'n'));
}

TEST(RefillDate, NotSetOrTheDate) {
    const int march_9 = day_from_civil(2026, 3, 9);
    RefillDate none = refill_date_of(NO_DAY);
    EXPECT_EQ(none.label, "Not set");
    EXPECT_EQ(refill_pick_start(none), 0.0) << "the picker opens on today";
    RefillDate set = refill_date_of(march_9);
    EXPECT_EQ(set.label, "3/9/26");
    EXPECT_EQ(refill_pick_start(set), march_9);

    // A day picked, with a time of day on it: its whole day is the date.
    refill_date_picked(none, day_from_civil(2026, 12, 25) + 0.5);
    EXPECT_EQ(none.day, day_from_civil(2026, 12, 25));
    EXPECT_EQ(none.label, "12/25/26");

    // The picker cancelled with no date: still "Not set", no day.
    RefillDate cancelled = refill_date_of(NO_DAY);
    refill_date_picked(cancelled, refill_pick_start(cancelled));
    EXPECT_EQ(cancelled.day, NO_DAY);
    EXPECT_EQ(cancelled.label, "Not set");

    // A 0 answer reads "Not set" but keeps the day.
    refill_date_picked(set, 0.0);
    EXPECT_EQ(set.day, march_9);
    EXPECT_EQ(set.label, "Not set");
}

}  // namespace
}  // namespace dnv
