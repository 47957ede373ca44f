// What the drug entry screen keeps beside the item it edits, and the rules
// that bring the item in line with it. The screen and `dnv take` share them.
//
// The screen edits a draft of the item (schedule/item_draft.h); its choices
// (Rx or OTC, routine or as needed, the frequency list) are kept here until
// the rules below settle them into the draft's item, at the latest when it
// is saved.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "schedule/item.h"
#include "schedule/item_draft.h"

namespace dnv {

struct AlarmChoice;

// The frequency list, in order; an item's `frequency` is the 1-based
// position (7 hourly, 8 as needed).
inline constexpr std::array<const char*, 8> FREQUENCY_TEXTS = {
    "1 dose/day", "2x/day", "3x/day", "4x/day", "5x/day", "6x/day", "[Hourly]", "As Needed"};

// The label texts of the next-dose area when nothing is due.
constexpr const char* NEXT_TIME_NOT_SET = "Not set";
constexpr const char* NEXT_DAY_END = "End";

struct DrugEntryState {
    std::string dose_label = "1";  // the dose amount as shown (UTF-8; may end in ½ or ¼)
    int otc_choice = 0;            // 0 Rx, 1 OTC
    int prn_choice = 0;            // 0 routine, 1 as needed (PRN)
    int frequency_choice = 1;      // 1..8, the frequency list
    int times_as_needed = 0;       // the as-needed state dose_times were last set for
    int times_frequency = 1;       // the frequency dose_times were last set for
    std::string next_time_label = NEXT_TIME_NOT_SET;  // "h:mm tt" or "Not set"
    std::string next_day_label = NEXT_DAY_END;        // "MM'/'dd'/'yy" or "End"
};

// The state of the screen for an item just loaded (record -1: a new one).
DrugEntryState drug_state_of(const ItemRecord& item, int record);

// The next-dose labels from the item's next due day and time.
void refresh_next_labels(const ItemRecord& item, DrugEntryState& st);
// The labels of an item that has no next due dose.
void clear_next_labels(DrugEntryState& st);

// The number a dose text stands for: its leading decimal number (0 when it
// has none), plus 0.5 for a ½ and 0.25 for a ¼ in it. UTF-8 text.
float dose_amount_of(const std::string& dose_label);

// When the dose-time screen opens (or a dose is taken) with frequency f
// other than the one the times were set for: no next due dose, all six
// times 0 (an hourly interval of 1 hour), and f remembered.
void reset_times_on_frequency_change(ItemRecord& item, DrugEntryState& st, int f);

// Brings the item's scheduling fields in line with the screen: the dose
// amount, the frequency (a changed one drops the next due dose), as-needed
// items without a next due dose for daily times, the as-needed flag.
void settle_dose_fields(ItemRecord& item, const DrugEntryState& st);

// Chooses in a drop-down list's entries the first one that begins with
// `text` (ignoring case), searched from the second entry to the last and
// then the first; when none does, inserts `text` before the last entry
// ("Edit..") and chooses it. Returns the chosen index, or -1 for an empty
// text (nothing chosen, nothing inserted). UTF-8 texts.
int select_or_insert_entry(std::vector<std::string>& entries, const std::string& text);

// Saving the medication being edited: the screen's choices are settled
// into the draft's item, it is marked a medication and the draft is saved
// (schedule/item_draft.h: the person's changes onto the record as stored
// now, appended when new) with the next alarm handed off. The caller has
// copied the texts of its boxes into the draft's item first. Returns the
// record number written, or 0; the hand-off goes to `hand_off` when given.
[[nodiscard]] int save_drug(ItemDraft& draft, const DrugEntryState& st, AlarmChoice* hand_off = nullptr);

}  // namespace dnv
