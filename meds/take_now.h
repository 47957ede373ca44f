// Taking a dose now, outside the reminder: a routine dose up to an hour
// before it is due, or an as-needed dose within the limits the item allows.
//
// The rules work on the draft of the item (schedule/item_draft.h) that the
// drug entry screen edits; a dose taken is then written at once as one step
// (log/dose_settle.h): its log entry and the item moved on, under the store
// lock, unless the dose was settled elsewhere meanwhile. Every question and
// refusal goes through the caller's `ask`, which shows it (the prompt box
// on screen, a line in a terminal) and answers 1 for the first button, 0
// for the second. The drug entry screen and `dnv take` run these same rules.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "log/dose_settle.h"
#include "log/log_entry.h"
#include "meds/drug_fields.h"
#include "schedule/item_draft.h"
#include "schedule/next_alarm.h"
#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {

// The icons of a prompt.
constexpr int PROMPT_ERROR = 0;
constexpr int PROMPT_INFORMATION = 1;
constexpr int PROMPT_WARNING = 2;
constexpr int PROMPT_QUESTION = 3;

// One question or refusal, in the words the person sees.
struct TakePrompt {
    std::string caption;
    std::string message;  // UTF-8; lines separated by "\r\n"
    int icon = PROMPT_QUESTION;
    std::string first = "OK";
    std::string second;  // empty: a refusal with one button
    bool tips = false;   // the take-now tips can be opened from it
    bool offers_alarm = false;  // asks whether to set an alarm for the next allowed dose
};

using TakeAsk = std::function<int(const TakePrompt&)>;

// How a take ended.
enum class TakeEnd {
    TAKEN,              // a dose was logged and the item moved on
    REFUSED,            // a rule refused it (the prompt said why)
    DECLINED,           // the person answered no
    SILENT,             // a daily count belongs to a later day (a clock set back)
    SETTLED_ELSEWHERE,  // the dose was taken, answered or deleted elsewhere meanwhile: nothing logged
    NOT_LOGGED,         // the log or the item could not be written: nothing written
    NOT_SAVED,          // logged, but the item could not be written
};

// What the person is told when a dose could not be written as taken.
constexpr const char* TAKE_SETTLED_ELSEWHERE =
    "This dose was taken, answered or deleted elsewhere while this screen was open. Nothing was logged.";
constexpr const char* TAKE_NOT_LOGGED = "The dose could not be written to the log. Nothing was taken.";
constexpr const char* TAKE_NOT_SAVED = "The dose is logged, but the medication could not be saved.";
constexpr const char* TAKE_ITEMS_DAMAGED =
    "The medications and to-dos file is damaged and cannot be saved. Nothing was logged or taken.";
constexpr const char* TAKE_ALREADY_LOGGED =
    "This dose was logged already and was not logged again; its next one is now due.";

// What the person is told when the log was damaged and a new one was
// started: the name the damaged log is kept under goes between the parts.
constexpr const char* TAKE_LOG_SET_ASIDE_1 = "The log was damaged. It is kept as ";
constexpr const char* TAKE_LOG_SET_ASIDE_2 = " and a new log was started with this entry.";

struct TakeResult {
    TakeEnd end = TakeEnd::REFUSED;
    LogEntry entry;          // what was logged (TAKEN, NOT_SAVED)
    bool alarm_set = false;  // an hourly PRN dose's next allowed dose is due
    AlarmChoice hand_off;    // the next alarm handed off after a dose taken
    DoseLogged logged;       // where the entry lies in the log (TAKEN, NOT_SAVED)
};

// Runs the take-now rules for the draft's item with the screen's choices in
// `st` (which may change: the labels, the frequency the times were set
// for) and the name shown on the screen (UTF-8), as of the local moment
// `now`, and writes a dose taken. A dose that could not be written is told
// through `ask` (TAKE_SETTLED_ELSEWHERE, TAKE_NOT_LOGGED, TAKE_NOT_SAVED).
TakeResult take_now(ItemDraft& draft, DrugEntryState& st, const std::string& shown_name, VariantTime now,
                    const TakeAsk& ask);

// Writes a dose that take-now's rules or the to-do's "Do Now" settled on
// the draft (`before`: the item before they ran; `entries`: what they
// logged) and tells the person through `ask` under `caption` when it could
// not be written (TAKE_SETTLED_ELSEWHERE, TAKE_NOT_LOGGED, TAKE_NOT_SAVED,
// TAKE_ITEMS_DAMAGED), when the dose was in the log already
// (TAKE_ALREADY_LOGGED) and when a damaged log was set aside for a new one
// (TAKE_LOG_SET_ASIDE_1, its name, TAKE_LOG_SET_ASIDE_2). TAKEN,
// SETTLED_ELSEWHERE, NOT_LOGGED (also for a damaged master file: nothing
// written) or NOT_SAVED; `logged` gets what went into the log.
TakeEnd commit_taken(ItemDraft& draft, const ItemRecord& before, const std::vector<LogEntry>& entries,
                     const char* caption, const TakeAsk& ask, AlarmChoice* hand_off, DoseLogged* logged = nullptr);

// Moves the item's next due dose to the first one at or after `moment` by
// its frequency and repeat rule (due_offset 0).
void advance_next_dose(ItemRecord& item, VariantTime moment);

}  // namespace dnv
