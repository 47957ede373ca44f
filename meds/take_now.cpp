#include "meds/take_now.h"

#include <cmath>

#include "platform/text.h"
#include "platform/time_format.h"
#include "log/dose_settle.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

constexpr const char* CAPTION = "DaZovi";
constexpr const char* TIME_NOT_SET = "The drug time must be set before taking this dose.";
constexpr const char* ONE_HOUR_APART = "Hourly drugs taken one hour apart cannot be taken early.";
constexpr const char* TOO_EARLY = "It is too early to take this dose. More than 1 hour is not allowed.";
constexpr const char* SURE_EARLY = "Are you sure you want to take this dose early?";
constexpr const char* PRN_CAPTION = "PRN";
constexpr const char* NO_MORE_TODAY = "No more doses allowed today.";
constexpr const char* TAKE_PRN_CAPTION = "Take PRN Dose Now?";
constexpr const char* HOURLY_PRN_CAPTION = "Hourly PRN";
constexpr const char* HOURLY_TOO_EARLY = "It is too early to take this Dose";

TakePrompt refusal(const char* caption, const char* message, int icon) {
    return {caption, message, icon, "OK", "", false, false};
}

// "Take PRN Dose Now?" with the name shown and the directions below it.
TakePrompt take_prn_prompt(const ItemRecord& item, const std::string& shown_name) {
    return {TAKE_PRN_CAPTION, shown_name + "\r\n" + cp1252_to_utf8(item.directions), PROMPT_QUESTION, "Take Now",
            "No", false, false};
}

TakeResult ended(TakeEnd end) {
    TakeResult r;
    r.end = end;
    return r;
}

TakeResult refused(const TakeAsk& ask, const TakePrompt& p) {
    ask(p);
    return ended(TakeEnd::REFUSED);
}

// A dose taken: its entry (for the due moment it fulfils, or now for an
// as-needed dose) and the supply. The item's record is filled in when the
// dose is written.
TakeResult log_taken(ItemRecord& item, VariantTime now) {
    TakeResult r;
    r.end = TakeEnd::TAKEN;
    const int today = whole_day(now);
    r.entry = item_as_needed(item) ? dose_entry(item, 0, LOG_TAKEN, today, now - today, now)
                                   : dose_entry(item, 0, LOG_TAKEN, item.next_due_day, item.next_due_time, now);
    dose_use_supply(item, LOG_TAKEN);
    return r;
}

// A routine dose (fixed times, or hourly when `hourly`) up to an hour early.
TakeResult early_dose(ItemRecord& item, DrugEntryState& st, VariantTime now, double due, bool hourly,
                      const TakeAsk& ask) {
    if (item.next_due_day == NO_DAY) return refused(ask, refusal(CAPTION, TIME_NOT_SET, PROMPT_ERROR));
    if (hourly && item.dose_times[1] == 1.0)
        return refused(ask, refusal(CAPTION, ONE_HOUR_APART, PROMPT_INFORMATION));
    // An overdue dose passes: only one more than an hour ahead is refused.
    if (due - now > HOUR_FRACTION) return refused(ask, refusal(CAPTION, TOO_EARLY, PROMPT_WARNING));
    if (!ask({CAPTION, SURE_EARLY, PROMPT_QUESTION, "Yes", "No", true, false})) return ended(TakeEnd::DECLINED);
    TakeResult r = log_taken(item, now);
    // Fixed times seek the next dose from the later of the dose and now; an
    // hourly series from the dose itself, keeping its rhythm.
    advance_next_dose(item, (hourly ? due : std::max(due, now)) + ONE_MINUTE);
    refresh_next_labels(item, st);
    return r;
}

// An as-needed dose with a daily limit of n doses, counted per day in
// dose_times entries 0 (the day) and 1 (the count).
TakeResult daily_limited_dose(ItemRecord& item, DrugEntryState& st, const std::string& shown_name, VariantTime now,
                              int n, const TakeAsk& ask) {
    item.frequency = n;
    const int today = whole_day(now);
    int count_day = whole_day(item.dose_times[0]);
    int count = whole_int(item.dose_times[1]);
    if (count_day < today) {
        item.dose_times[0] = today;
        item.dose_times[1] = 0.0;
        count_day = today;
        count = 0;
    }
    clear_next_labels(st);
    if (count >= n) return refused(ask, refusal(PRN_CAPTION, NO_MORE_TODAY, PROMPT_WARNING));
    if (count_day != today) return ended(TakeEnd::SILENT);
    if (!ask(take_prn_prompt(item, shown_name))) return ended(TakeEnd::DECLINED);
    TakeResult r = log_taken(item, now);
    item.dose_times[1] += 1.0;
    return r;
}

// An hourly as-needed dose: allowed once the interval since the last dose
// (dose_times entries 2 and 0) has fully passed.
TakeResult hourly_prn_dose(ItemRecord& item, DrugEntryState& st, const std::string& shown_name, VariantTime now,
                           const TakeAsk& ask) {
    const double allowed = item.dose_times[1] * HOUR_FRACTION + item.dose_times[2] + item.dose_times[0];
    if (!(allowed < now)) return refused(ask, refusal(HOURLY_PRN_CAPTION, HOURLY_TOO_EARLY, PROMPT_WARNING));
    if (!ask(take_prn_prompt(item, shown_name))) {
        item.next_due_day = NO_DAY;
        item.next_due_time = NO_TIME;
        clear_next_labels(st);
        return ended(TakeEnd::DECLINED);
    }
    TakeResult r = log_taken(item, now);
    const int today = whole_day(now);
    const double now_time = now - today;
    item.dose_times[0] = now_time;
    item.dose_times[2] = today;
    const double next_allowed = today + now_time + item.dose_times[1] * HOUR_FRACTION;
    const std::string question = "Set an alarm for the next allowed dose of " + shown_name + "?";
    if (ask({HOURLY_PRN_CAPTION, question, PROMPT_QUESTION, "OK", "No", false, true})) {
        item.next_due_day = whole_day(next_allowed);
        item.next_due_time = next_allowed - item.next_due_day;
        item.due_offset = 0.0f;
        refresh_next_labels(item, st);
        r.alarm_set = true;
    } else {
        item.next_due_day = NO_DAY;
        item.next_due_time = NO_TIME;
        clear_next_labels(st);
    }
    return r;
}

}  // namespace

void advance_next_dose(ItemRecord& item, VariantTime moment) { compute_next_due(item, moment); }

namespace {

// The rules themselves, on the item in memory.
TakeResult take_rules(ItemRecord& item, DrugEntryState& st, const std::string& shown_name, VariantTime now,
                      const TakeAsk& ask) {
    const double due = item.next_due_day + item.next_due_time;
    reset_times_on_frequency_change(item, st, st.frequency_choice);
    item.as_needed = st.prn_choice;
    st.times_as_needed = st.prn_choice;
    const int f = st.frequency_choice;
    // A frequency no list entry stands for (a damaged record) has no rule.
    if (f < 1 || f > FREQ_AS_NEEDED) return refused(ask, refusal(CAPTION, TIME_NOT_SET, PROMPT_ERROR));
    if (f == FREQ_AS_NEEDED) {
        item.frequency = FREQ_AS_NEEDED;
        if (!ask(take_prn_prompt(item, shown_name))) return ended(TakeEnd::DECLINED);
        return log_taken(item, now);
    }
    if (st.prn_choice == 0) return early_dose(item, st, now, due, f == FREQ_HOURLY, ask);
    if (f == FREQ_HOURLY) return hourly_prn_dose(item, st, shown_name, now, ask);
    return daily_limited_dose(item, st, shown_name, now, f, ask);
}

}  // namespace

TakeEnd commit_taken(ItemDraft& draft, const ItemRecord& before, const std::vector<LogEntry>& entries,
                     const char* caption, const TakeAsk& ask, AlarmChoice* hand_off, DoseLogged* logged) {
    std::vector<LogEntry> tied = entries;
    for (LogEntry& e : tied) e.item_index = draft.record > 0 ? draft.record : 0;
    DoseLogged written;
    const DoseCommit end = dose_commit(draft, before, tied, hand_off, &written);
    if (logged) *logged = written;
    if (!written.log_set_aside.empty())
        ask(refusal(caption, (TAKE_LOG_SET_ASIDE_1 + written.log_set_aside + TAKE_LOG_SET_ASIDE_2).c_str(),
                    PROMPT_WARNING));
    switch (end) {
        case DoseCommit::DONE:
            if (written.already) ask(refusal(caption, TAKE_ALREADY_LOGGED, PROMPT_INFORMATION));
            return TakeEnd::TAKEN;
        case DoseCommit::SETTLED_ELSEWHERE:
            ask(refusal(caption, TAKE_SETTLED_ELSEWHERE, PROMPT_WARNING));
            return TakeEnd::SETTLED_ELSEWHERE;
        case DoseCommit::LOG_FAILED:
            ask(refusal(caption, TAKE_NOT_LOGGED, PROMPT_ERROR));
            return TakeEnd::NOT_LOGGED;
        case DoseCommit::ITEM_UNWRITABLE:
            ask(refusal(caption, TAKE_ITEMS_DAMAGED, PROMPT_ERROR));
            return TakeEnd::NOT_LOGGED;
        case DoseCommit::SAVE_FAILED: break;
    }
    ask(refusal(caption, TAKE_NOT_SAVED, PROMPT_ERROR));
    return TakeEnd::NOT_SAVED;
}

TakeResult take_now(ItemDraft& draft, DrugEntryState& st, const std::string& shown_name, VariantTime now,
                    const TakeAsk& ask) {
    const ItemRecord before = draft.item;
    TakeResult r = take_rules(draft.item, st, shown_name, now, ask);
    if (r.end != TakeEnd::TAKEN) return r;
    r.entry.item_index = draft.record > 0 ? draft.record : 0;
    r.end = commit_taken(draft, before, {r.entry}, CAPTION, ask, &r.hand_off, &r.logged);
    if (r.end == TakeEnd::SETTLED_ELSEWHERE || r.end == TakeEnd::NOT_LOGGED) {
        r.alarm_set = false;
        refresh_next_labels(draft.item, st);
    }
    return r;
}

}  // namespace dnv
