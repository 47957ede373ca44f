// What the to-do entry screen keeps beside the to-do it edits, and the rules
// behind its buttons: showing a to-do, saving it, and "Do Now" (completing
// it up to an hour ahead of its due time). No screen here: the questions
// and refusals go through the caller's `ask` (meds/take_now.h), so the
// screen and a terminal tool can share the rules.
//
// A to-do is an ItemRecord with is_medication 0: its name is the task text,
// directions its notes, otc_or_no_log 1 when its events are not logged, and
// frequency, dose_times, the repeat fields and the next due moment are set
// as a medication's (the dose-time screen sets them).
#pragma once

#include <array>
#include <string>

#include "log/log_entry.h"
#include "meds/take_now.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/item_draft.h"

namespace dnv {

struct AlarmChoice;

// The frequency list of a to-do, in order; the item's `frequency` is the
// 1-based position.
inline constexpr std::array<const char*, 6> TASK_FREQUENCY_TEXTS = {"Once/day", "2x/day", "3x/day",
                                                                    "4x/day",   "5x/day", "6x/day"};

// The most characters the task prompt and the notes box take.
constexpr int TASK_TYPED_MAX = 45;
constexpr size_t TASK_NOTES_MAX = 99;

struct TodoEntryState {
    int task_frequency = 1;        // the frequency chosen in the list, 1..6
    int task_times_frequency = 1;  // the frequency the task time was last set for
    bool log_events = true;        // "Log events" ticked: completions are logged
    std::string task_time_label = "Not set";  // the next due time, "h:mm tt"
    std::string task_day_label = "End";       // the next due day, "MM'/'dd'/'yy"
};

// The state of the screen for a to-do just loaded (record -1: a new one,
// whose time reads "Not set").
TodoEntryState task_state_of(const ItemRecord& item, int record);

// The time and day labels from the item's next due moment: "Not set" and
// "End" when it has none.
void refresh_task_labels(const ItemRecord& item, TodoEntryState& st);

// The time box was tapped: when the frequency was changed since the task
// time was set, the new one is remembered and the next due day dropped,
// so that the dose-time screen offers fresh times for it.
void prepare_task_times(ItemRecord& item, TodoEntryState& st);

// Saving the to-do being edited: the task text and the notes (UTF-8, as
// the boxes show them) and the screen's choices are copied into the draft's
// item, it is marked a to-do and the draft is saved (schedule/item_draft.h:
// the person's changes onto the record as stored now, appended when new)
// with the next alarm handed off. Returns the record number written, or 0;
// the hand-off goes to `hand_off` when given.
[[nodiscard]] int save_task(ItemDraft& draft, const TodoEntryState& st, const std::string& task_text,
                            const std::string& notes_text, AlarmChoice* hand_off = nullptr);

// How "Do Now" ended.
enum class DoNowEnd {
    DONE,         // completed: logged (unless not logged) and the next due moment moved
    NO_TIME_SET,  // refused: the task has no due day (or its frequency changed)
    TOO_EARLY,    // refused: due more than an hour from now
    DECLINED,     // the person answered "No"
    NOT_WRITTEN,  // completed, but it could not be written (the person was told why)
};

struct DoNowResult {
    DoNowEnd end = DoNowEnd::NO_TIME_SET;
    bool logged = false;  // DONE: an entry went into the log (false: not to be logged)
    LogEntry entry;       // the entry, when logged
    TakeEnd written = TakeEnd::TAKEN;  // DONE and NOT_WRITTEN: how writing it went
};

// "Do Now" for the draft's to-do with the task text shown (UTF-8), as of
// the local moment `now`: a task due at most an hour from now (or overdue)
// is completed after the person agrees, its completion logged as a to-do
// event unless "Log events" is unticked, and its next due moment sought
// from a minute past the due moment just completed; then it is written at
// once as "Take Now" writes a dose (meds/take_now.h: commit_taken).
DoNowResult do_now(ItemDraft& draft, TodoEntryState& st, const std::string& task_text, VariantTime now,
                   const TakeAsk& ask);

}  // namespace dnv
