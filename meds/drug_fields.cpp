/*
 * Builds the drug entry screen's state from a loaded item and settles that state back into the
 * item. drug_state_of copies the item's flags, frequency and dose text, then fills the next-dose
 * labels through refresh_next_labels. settle_dose_fields later brings the item in line with the
 * state, and save_drug runs it before draft_save. times_frequency and times_as_needed hold what
 * the dose times were set for, so a change in either drops the next due dose.
 */
#include "meds/drug_fields.h"

#include <cctype>
#include <cstdlib>

#include "platform/text.h"
#include "platform/time_format.h"

namespace dnv {
namespace {

constexpr const char* HALF = "\xC2\xBD";     // ½ in UTF-8
constexpr const char* QUARTER = "\xC2\xBC";  // ¼ in UTF-8

// Case-insensitive "begins with" for the list's texts: ASCII letters fold,
// other characters compare as they are.
bool begins_with_folded(const std::string& entry, const std::string& text) {
    // A text longer than the entry can never be its start, and this check also keeps entry[i] in
    // range below.
    if (entry.size() < text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(entry[i]);
        const auto b = static_cast<unsigned char>(text[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

}  // namespace

DrugEntryState drug_state_of(const ItemRecord& item, int record) {
    DrugEntryState st;
    st.otc_choice = item.otc_or_no_log;
    st.prn_choice = st.times_as_needed = item.as_needed;
    st.frequency_choice = st.times_frequency = item.frequency;
    st.dose_label = cp1252_to_utf8(item.dose_text);
    refresh_next_labels(item, st);
    // A new medication shows "Not set" for the time whatever the fresh item holds; the day label
    // stays as refresh_next_labels set it.
    if (record == -1) st.next_time_label = NEXT_TIME_NOT_SET;
    return st;
}

void refresh_next_labels(const ItemRecord& item, DrugEntryState& st) {
    st.next_day_label = item.next_due_day == NO_DAY ? NEXT_DAY_END : format_picture(item.next_due_day, "MM'/'dd'/'yy");
    st.next_time_label = item.next_due_time == NO_TIME ? NEXT_TIME_NOT_SET : format_picture(item.next_due_time, "h:mm tt");
}

void clear_next_labels(DrugEntryState& st) {
    st.next_day_label = NEXT_DAY_END;
    st.next_time_label = NEXT_TIME_NOT_SET;
}

float dose_amount_of(const std::string& dose_label) {
    // The leading decimal number: digits with at most one point.
    size_t end = 0;
    bool point = false;
    while (end < dose_label.size() &&
           (std::isdigit(static_cast<unsigned char>(dose_label[end])) || (dose_label[end] == '.' && !point))) {
        point = point || dose_label[end] == '.';
        ++end;
    }
    double amount = end > 0 ? std::strtod(dose_label.substr(0, end).c_str(), nullptr) : 0.0;
    if (dose_label.find(HALF) != std::string::npos) amount += 0.5;
    if (dose_label.find(QUARTER) != std::string::npos) amount += 0.25;
    return static_cast<float>(amount);
}

void reset_times_on_frequency_change(ItemRecord& item, DrugEntryState& st, int f) {
    if (f == st.times_frequency) return;
    item.next_due_day = NO_DAY;
    item.next_due_time = NO_TIME;
    item.dose_times.fill(0.0);
    st.times_frequency = f;
    if (f == FREQ_HOURLY) item.dose_times[1] = 1.0;
}

void settle_dose_fields(ItemRecord& item, const DrugEntryState& st) {
    item.dose_amount = dose_amount_of(st.dose_label);
    // This compares before the frequency is overwritten below; otherwise a change would never be
    // seen.
    if (item.frequency != st.frequency_choice) {
        item.next_due_day = NO_DAY;
        item.next_due_time = NO_TIME;
    }
    item.frequency = st.frequency_choice;
    if (item.frequency == FREQ_AS_NEEDED) {
        item.next_due_day = NO_DAY;
        item.next_due_time = NO_TIME;
    }
    if (st.times_as_needed != st.prn_choice) {
        // The routine or as-needed choice differs from the one the times were set for, so this
        // slot is reset and the next due dose is dropped.
        item.dose_times[2] = 12.0;
        item.next_due_day = NO_DAY;
        item.next_due_time = NO_TIME;
    }
    if (st.prn_choice == 1) {
        item.as_needed = 1;
        // An as-needed medication with daily times has no next due dose.
        if (item.frequency <= 6) {
            item.next_due_day = NO_DAY;
            item.next_due_time = NO_TIME;
        }
    } else {
        item.as_needed = 0;
    }
}

int select_or_insert_entry(std::vector<std::string>& entries, const std::string& text) {
    if (text.empty()) return -1;
    const int count = static_cast<int>(entries.size());
    for (int k = 1; k <= count; ++k) {
        const int i = k % count;  // the second entry to the last, then the first
        if (begins_with_folded(entries[static_cast<size_t>(i)], text)) return i;
    }
    // With no match, the text goes in before the last entry, or at 0 in an empty list. For three
    // entries, the search order is 1, 2, 0, then the insert is at 2.
    const int at = count > 0 ? count - 1 : 0;
    entries.insert(entries.begin() + at, text);
    return at;
}

int save_drug(ItemDraft& draft, const DrugEntryState& st, AlarmChoice* hand_off) {
    draft.item.otc_or_no_log = st.otc_choice;
    settle_dose_fields(draft.item, st);
    draft.item.is_medication = 1;
    return draft_save(draft, hand_off);
}

}  // namespace dnv
