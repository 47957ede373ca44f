// The drug entry's rules without the screen: the state shown for an item,
// dose amounts, settling the scheduling fields, the pick-list selection,
// saving, storing and deleting.
#include "meds/drug_fields.h"

#include <gtest/gtest.h>

#include "log/log_entry.h"
#include "platform/timed_start.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// The day number is shown as "03/01/26" in the DrugState test.
const int D = 46082;  // 2026-03-01

// The label's leading decimal number is read, stopping at anything else, such as a second '.' or
// '/', and each following ½ and ¼ is added. So "1.5.5" gives 1.5, "1/4" gives 1, "2½¼" gives 2.75,
// and an empty or letters-only label gives 0.
TEST(DoseAmount, LeadingNumberPlusFractions) {
    struct Case {
        const char* label;
        float amount;
    } cases[] = {{"1", 1.0f},          {"1\xC2\xBD", 1.5f}, {"\xC2\xBD", 0.5f},   {"\xC2\xBC", 0.25f},
                 {"2.5", 2.5f},        {"12.55", 12.55f},   {"", 0.0f},           {"abc", 0.0f},
                 {"1.5.5", 1.5f},      {"3 tabs", 3.0f},    {"1/4", 1.0f},        {"2\xC2\xBD\xC2\xBC", 2.75f}};
    for (const Case& c : cases) EXPECT_EQ(dose_amount_of(c.label), c.amount) << c.label;
}

TEST(DrugState, ShowsTheItemAsStored) {
    ItemRecord item;
    // The stored text uses the single byte for ½; the label must come out as its two-byte UTF-8
    // form.
    item.dose_text = "1\xBD";
    item.otc_or_no_log = 1;
    item.as_needed = 1;
    item.frequency = 7;
    item.next_due_day = D;
    item.next_due_time = 20.0 / 24;
    const DrugEntryState st = drug_state_of(item, 4);
    EXPECT_EQ(st.dose_label, "1\xC2\xBD");
    EXPECT_EQ(st.otc_choice, 1);
    EXPECT_EQ(st.prn_choice, 1);
    EXPECT_EQ(st.times_as_needed, 1);
    EXPECT_EQ(st.frequency_choice, 7);
    EXPECT_EQ(st.times_frequency, 7);
    EXPECT_EQ(st.next_day_label, "03/01/26");
    EXPECT_EQ(st.next_time_label, "8:00 PM");
    // The time label depends on the record number as well as the item: record -1 (new) shows "Not
    // set" even though a time is stored.
    EXPECT_EQ(drug_state_of(item, -1).next_time_label, "Not set") << "a new item shows no time";
    EXPECT_EQ(drug_state_of(ItemRecord{}, 2).next_day_label, "End");
}

struct SettleCase {
    const char* what;
    int frequency;
    int as_needed;
    DrugEntryState st;
    bool keeps_next_due;
    int frequency_after;
    int as_needed_after;
};

// Only a case that keeps frequency and PRN as stored, or an item labelled hourly (7) that stays
// PRN, keeps its next due day and time. Any other change clears them. Whenever the times screen's
// PRN state disagrees with the PRN choice, slot 2 changes from 24.0 to 12.0.
TEST(SettleDoseFields, BringsTheItemInLineWithTheScreen) {
    auto state = [](int prn, int freq, int times_prn) {
        DrugEntryState st;
        st.prn_choice = prn;
        st.frequency_choice = freq;
        st.times_as_needed = times_prn;
        return st;
    };
    const SettleCase cases[] = {
        {"nothing changed", 3, 0, state(0, 3, 0), true, 3, 0},
        {"another frequency", 3, 0, state(0, 2, 0), false, 2, 0},
        {"as needed", 8, 0, state(0, 8, 0), false, 8, 0},
        {"routine to PRN with daily times", 3, 0, state(1, 3, 0), false, 3, 1},
        {"PRN with daily times has no next due dose", 3, 1, state(1, 3, 1), false, 3, 1},
        {"hourly PRN keeps its next allowed dose", 7, 1, state(1, 7, 1), true, 7, 1},
        {"PRN back to routine", 7, 1, state(0, 7, 1), false, 7, 0},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord item;
        item.frequency = c.frequency;
        item.as_needed = c.as_needed;
        item.next_due_day = D;
        item.next_due_time = 0.5;
        item.dose_times[2] = 24.0;
        DrugEntryState st = c.st;
        st.dose_label = "2\xC2\xBD";
        settle_dose_fields(item, st);
        EXPECT_EQ(item.next_due_day != NO_DAY, c.keeps_next_due);
        EXPECT_EQ(item.next_due_time != NO_TIME, c.keeps_next_due);
        EXPECT_EQ(item.frequency, c.frequency_after);
        EXPECT_EQ(item.as_needed, c.as_needed_after);
        EXPECT_EQ(item.dose_amount, 2.5f);
        EXPECT_EQ(item.dose_times[2], c.st.times_as_needed != c.st.prn_choice ? 12.0 : 24.0);
    }
}

// With the same frequency the times are left alone. Switching to hourly resets them to an interval
// of 1.0 in slot 1, clears the next due dose, and records the new frequency in the state.
TEST(ResetTimes, OnlyForAnotherFrequency) {
    ItemRecord item;
    item.dose_times = {0.25, 0.75, 0, 0, 0, 0};
    item.next_due_day = D;
    item.next_due_time = 0.75;
    DrugEntryState st;
    st.times_frequency = 2;
    reset_times_on_frequency_change(item, st, 2);
    EXPECT_EQ(item.dose_times[1], 0.75);
    reset_times_on_frequency_change(item, st, FREQ_HOURLY);
    EXPECT_EQ(item.dose_times, (std::array<double, 6>{0, 1.0, 0, 0, 0, 0})) << "an hourly interval of one hour";
    EXPECT_EQ(item.next_due_day, NO_DAY);
    EXPECT_EQ(item.next_due_time, NO_TIME);
    EXPECT_EQ(st.times_frequency, FREQ_HOURLY);
}

// The prefix match ignores case and starts at index 1, trying entry 0 last. An unmatched text is
// inserted before the last entry and its new index is returned. Empty text returns -1 and leaves
// the list as it was.
TEST(SelectOrInsertEntry, FindsByPrefixOrInsertsBeforeEdit) {
    const std::vector<std::string> purposes{" ", "B/P", "Pain", "Arthritis", "Edit.."};
    struct Case {
        const char* text;
        int index;
        std::vector<std::string> after;
    } cases[] = {
        {"pain", 2, purposes},                 // case does not matter
        {"B", 1, purposes},                    // the first that begins with it
        {" ", 0, purposes},                    // the first entry is searched last
        {"Heart", 4, {" ", "B/P", "Pain", "Arthritis", "Heart", "Edit.."}},
        {"", -1, purposes},
    };
    for (const Case& c : cases) {
        std::vector<std::string> entries = purposes;
        EXPECT_EQ(select_or_insert_entry(entries, c.text), c.index) << c.text;
        EXPECT_EQ(entries, c.after) << c.text;
    }
    std::vector<std::string> both{"Take", "take it", "Edit.."};
    // "TAKE" matches "take it" at index 1 before "Take" at index 0, because the search starts at
    // the second entry.
    EXPECT_EQ(select_or_insert_entry(both, "TAKE"), 1) << "from the second entry on";
}

using DrugSaveTest = test::DataDirTest;

// A new draft is appended, and save_drug returns the new record number and stores it in
// draft.record. The stored item must equal a default ItemRecord with only the name set.
TEST_F(DrugSaveTest, ANewMedicationWithOnlyANameIsStoredWithTheDefaults) {
    ItemDraft draft = draft_new();
    draft.item.name = "Aspirin 81mg";
    const DrugEntryState st = drug_state_of(draft.item, -1);
    ASSERT_EQ(save_drug(draft, st), 1);
    EXPECT_EQ(draft.record, 1);
    ItemRecord stored;
    ASSERT_EQ(master_read(1, stored), 1);
    ItemRecord expected;
    expected.name = "Aspirin 81mg";
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "30 00") << "the hand-off ran: nothing is due";
}

// The first save appends at 2 after "Other". Because the draft then holds record 2, the second
// save overwrites it and the count stays at 2.
TEST_F(DrugSaveTest, SavingAgainReplacesTheSameRecord) {
    ItemRecord other;
    other.name = "Other";
    ASSERT_EQ(master_append(other), 1);
    ItemDraft draft = draft_new();
    draft.item.name = "Mine";
    DrugEntryState st = drug_state_of(draft.item, -1);
    ASSERT_EQ(save_drug(draft, st), 2);
    st.otc_choice = 1;
    ASSERT_EQ(save_drug(draft, st), 2);
    EXPECT_EQ(master_count(), 2);
    ItemRecord stored;
    ASSERT_EQ(master_read(2, stored), 1);
    EXPECT_EQ(stored.name, "Mine");
    EXPECT_EQ(stored.otc_or_no_log, 1);
    EXPECT_EQ(draft.item, stored) << "the draft goes on from what was saved";
}

}  // namespace
}  // namespace dnv
