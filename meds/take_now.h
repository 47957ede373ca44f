// Taking a dose now, outside the reminder: a routine dose up to an hour
// before it is due, or an as-needed dose within the limits the item allows.
//
// The rules work on the item in memory (the drug entry screen saves it
// later) and write only the log. Every question and refusal goes through
// the caller's `ask`, which shows it (the prompt box on screen, a line in a
// terminal) and answers 1 for the first button, 0 for the second. The drug
// entry screen and `dnv take` run these same rules.
#pragma once

#include <functional>
#include <string>

#include "log/log_entry.h"
#include "meds/drug_fields.h"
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
    TAKEN,     // a dose was logged
    REFUSED,   // a rule refused it (the prompt said why)
    DECLINED,  // the person answered no
    SILENT,    // a daily count belongs to a later day (a clock set back)
};

struct TakeResult {
    TakeEnd end = TakeEnd::REFUSED;
    LogEntry entry;          // what was logged (TAKEN)
    bool alarm_set = false;  // an hourly PRN dose's next allowed dose is due
};

// Runs the take-now rules for `item` with the screen's choices in `st`
// (which may change: the labels, the frequency the times were set for) and
// the name shown on the screen (UTF-8), as of the local moment `now`.
TakeResult take_now(ItemRecord& item, DrugEntryState& st, const std::string& shown_name, VariantTime now,
                    const TakeAsk& ask);

// Moves the item's next due dose to the first one at or after `moment` by
// its frequency and repeat rule (due_offset 0).
void advance_next_dose(ItemRecord& item, VariantTime moment);

}  // namespace dnv
