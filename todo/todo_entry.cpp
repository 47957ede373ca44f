#include "todo/todo_entry.h"

#include "platform/text.h"
#include "platform/time_format.h"
#include "log/dose_settle.h"

namespace dnv {
namespace {

constexpr const char* CAPTION = "ToDo";
constexpr const char* TIME_NOT_SET = "The task time must be set.";
constexpr const char* TOO_EARLY = "It is too early to complete this task. More than 1 hour is not allowed.";
constexpr const char* SURE_EARLY = "Are you sure you want to complete this task early?";

constexpr const char* LABEL_TIME_NOT_SET = "Not set";
constexpr const char* LABEL_DAY_END = "End";

// 8-bit text of a box's UTF-8 text, at most `max` characters; a line break
// cut in half is dropped whole.
std::string field_text(const std::string& utf8, size_t max) {
    std::string out = utf8_to_cp1252(utf8).substr(0, max);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

TakePrompt refusal(const char* message, int icon) { return {CAPTION, message, icon, "OK", "", false, false}; }

}  // namespace

TodoEntryState task_state_of(const ItemRecord& item, int record) {
    TodoEntryState st;
    st.log_events = item.otc_or_no_log == 0;
    st.task_frequency = st.task_times_frequency = item.frequency;
    refresh_task_labels(item, st);
    if (record == -1) st.task_time_label = LABEL_TIME_NOT_SET;
    return st;
}

void refresh_task_labels(const ItemRecord& item, TodoEntryState& st) {
    st.task_day_label =
        item.next_due_day == NO_DAY ? LABEL_DAY_END : format_picture(item.next_due_day, "MM'/'dd'/'yy");
    st.task_time_label =
        item.next_due_time == NO_TIME ? LABEL_TIME_NOT_SET : format_picture(item.next_due_time, "h:mm tt");
}

void prepare_task_times(ItemRecord& item, TodoEntryState& st) {
    if (st.task_frequency == st.task_times_frequency) return;
    st.task_times_frequency = st.task_frequency;
    item.next_due_day = NO_DAY;
}

int save_task(ItemDraft& draft, const TodoEntryState& st, const std::string& task_text, const std::string& notes_text,
              AlarmChoice* hand_off) {
    ItemRecord& item = draft.item;
    item.name = field_text(task_text, NAME_MAX_CHARS);
    item.otc_or_no_log = st.log_events ? 0 : 1;
    item.frequency = st.task_frequency;
    // A frequency changed without a new task time has no due moment yet:
    // the one stored belongs to the old times.
    if (st.task_frequency != st.task_times_frequency) item.next_due_day = NO_DAY;
    item.is_medication = 0;
    item.directions = field_text(notes_text, TASK_NOTES_MAX);
    return draft_save(draft, hand_off);
}

DoNowResult do_now(ItemDraft& draft, TodoEntryState& st, const std::string& task_text, VariantTime now,
                   const TakeAsk& ask) {
    ItemRecord& item = draft.item;
    const ItemRecord before = item;
    item.name = field_text(task_text, NAME_MAX_CHARS);
    // The moment being completed, before a changed frequency drops it.
    const double due = item.next_due_day + item.next_due_time;
    // A changed frequency needs a new task time.
    prepare_task_times(item, st);
    item.otc_or_no_log = st.log_events ? 0 : 1;

    DoNowResult r;
    if (item.next_due_day == NO_DAY) {
        ask(refusal(TIME_NOT_SET, PROMPT_ERROR));
        r.end = DoNowEnd::NO_TIME_SET;
        return r;
    }
    // An overdue task passes: only one due more than an hour ahead is refused.
    if (due - now > HOUR_FRACTION) {
        ask(refusal(TOO_EARLY, PROMPT_WARNING));
        r.end = DoNowEnd::TOO_EARLY;
        return r;
    }
    if (!ask({CAPTION, SURE_EARLY, PROMPT_QUESTION, "Yes", "No", false, false})) {
        r.end = DoNowEnd::DECLINED;
        return r;
    }
    // Not logged when the to-do's events are not to be logged.
    r.logged = dose_is_logged(item);
    if (r.logged) r.entry = dose_entry(item, draft.record, LOG_TAKEN, item.next_due_day, item.next_due_time, now);
    // From the moment completed, whether before or after now, so that the
    // task's own next time follows even when that has passed already.
    advance_next_dose(item, due + ONE_MINUTE);
    std::vector<LogEntry> entries;
    if (r.logged) entries.push_back(r.entry);
    r.written = commit_taken(draft, before, entries, CAPTION, ask, nullptr);
    r.end = r.written == TakeEnd::TAKEN ? DoNowEnd::DONE : DoNowEnd::NOT_WRITTEN;
    if (r.written == TakeEnd::SETTLED_ELSEWHERE || r.written == TakeEnd::NOT_LOGGED) r.logged = false;
    refresh_task_labels(draft.item, st);
    return r;
}

}  // namespace dnv
