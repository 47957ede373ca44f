#include "log/dose_settle.h"

#include <algorithm>

#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

// Whether the dose the rules saw in `before` is still the one pending in
// `stored`.
bool same_dose_pending(const ItemRecord& stored, const ItemRecord& before) {
    if (stored.next_due_day != before.next_due_day || stored.next_due_time != before.next_due_time) return false;
    // An as-needed item counts its doses in dose_times.
    return !item_as_needed(before) || stored.dose_times == before.dose_times;
}

}  // namespace

bool item_as_needed(const ItemRecord& item) { return item.as_needed != 0 || item.frequency == FREQ_AS_NEEDED; }

bool dose_is_logged(const ItemRecord& item) { return !(item.is_medication == 0 && item.otc_or_no_log == 1); }

LogEntry dose_entry(const ItemRecord& item, int record, char status, int dose_day, double dose_time,
                    VariantTime now) {
    const int today = whole_day(now);
    const double frac = now - today;
    LogEntry e;
    e.dose_day = dose_day;
    e.dose_time = static_cast<float>(dose_time);
    e.recorded_time = frac;
    e.taken_time = status == LOG_TAKEN ? frac : -1.0;
    e.name = item.name;
    e.status = status;
    e.kind = item.is_medication == 0 ? LOG_TODO : LOG_DRUG;
    e.item_index = record > 0 ? record : 0;
    return e;
}

void dose_use_supply(ItemRecord& item, char status) {
    if (item.is_medication != 1 || (status != LOG_TAKEN && status != LOG_CORRECTED)) return;
    item.pill_count -= item.dose_amount;
    if (item.pill_count < 0.0f) item.pill_count = 0.0f;
}

bool settle_dose(ItemRecord& item, int record, char status, VariantTime now, LogEntry& entry) {
    const bool logged = dose_is_logged(item);
    const int today = whole_day(now);
    const double frac = now - today;
    const double scheduled = static_cast<double>(item.next_due_day) + item.next_due_time;
    if (logged) entry = dose_entry(item, record, status, item.next_due_day, item.next_due_time, now);
    dose_use_supply(item, status);
    if (item_as_needed(item)) {
        // An as-needed item rings once, for the next allowed dose; a dose
        // taken restarts the hourly interval from now, as "Take Now" does.
        if (status == LOG_TAKEN && item.frequency == FREQ_HOURLY) {
            item.dose_times[0] = frac;
            item.dose_times[2] = today;
        }
        item.next_due_day = NO_DAY;
        item.next_due_time = NO_TIME;
    } else {
        compute_next_due(item, scheduled + ONE_MINUTE);
        // A rule that cannot move past the settled dose (a damaged record)
        // stops rather than ring the same dose for ever.
        if (item.next_due_day != NO_DAY && !(static_cast<double>(item.next_due_day) + item.next_due_time > scheduled)) {
            item.next_due_day = NO_DAY;
            item.next_due_time = NO_TIME;
        }
    }
    item.due_offset = 0.0f;
    return logged;
}

void complete_logged_dose(ItemRecord& item, int record, char status, VariantTime now) {
    LogEntry unused;
    (void)settle_dose(item, record, status, now, unused);
}

DoseCommit dose_commit(ItemDraft& draft, const ItemRecord& before, const std::vector<LogEntry>& entries,
                       AlarmChoice* hand_off, DoseLogged* logged) {
    DoseLogged out_of_band;
    DoseLogged& out = logged ? *logged : out_of_band;
    out = DoseLogged{};
    StoreLockGuard guard(master_path());
    LogAppended appended;
    if (draft.record < 1) {
        // Not stored yet: the draft's save writes the item.
        if (!log_append(entries, &appended)) return DoseCommit::LOG_FAILED;
        out.record = appended.first;
        out.log_set_aside = appended.set_aside;
        return DoseCommit::DONE;
    }
    const ItemRecord after = draft.item;
    int at = 0;
    ItemRecord stored;
    if (!draft_find(draft, at, stored)) return DoseCommit::SAVE_FAILED;
    if (at == 0 || !same_dose_pending(stored, draft.loaded)) {
        // Undo what the rules did and show what is pending now.
        draft.item = before;
        if (at > 0) draft_rebase(draft, stored, at);
        return DoseCommit::SETTLED_ELSEWHERE;
    }
    if (!master_writable()) {
        draft.item = before;
        return DoseCommit::ITEM_UNWRITABLE;
    }
    // A scheduled dose the log holds already was settled by a step cut
    // short before its item was written.
    std::vector<LogEntry> fresh;
    const std::vector<LoggedDose> found =
        item_as_needed(before) ? std::vector<LoggedDose>(entries.size()) : log_doses_logged(entries);
    for (size_t k = 0; k < entries.size(); ++k) {
        if (!found[k].record) {
            fresh.push_back(entries[k]);
            continue;
        }
        if (found[k].status != entries[k].status) {
            // Another answer was logged: it stands, and the item is moved
            // on as it says.
            ItemRecord completed = stored;
            complete_logged_dose(completed, at, found[k].status, now_variant());
            if (!master_replace({{at, completed}})) return DoseCommit::SAVE_FAILED;
            const AlarmChoice choice = schedule_next_alarm();
            if (hand_off) *hand_off = choice;
            draft.item = before;
            draft_rebase(draft, completed, at);
            return DoseCommit::SETTLED_ELSEWHERE;
        }
        if (!out.record) out.record = found[k].record;
        out.already = true;
    }
    if (!log_append(fresh, &appended)) {
        draft.item = before;
        return DoseCommit::LOG_FAILED;
    }
    if (!fresh.empty()) {
        out.record = appended.first;
        out.already = false;
    }
    out.log_set_aside = appended.set_aside;
    // The rules' changes go onto the stored item together with the
    // person's other changes in the draft: the item written is the one the
    // rules worked on.
    ItemRecord written = draft_merged(draft, stored);
    if (after.pill_count != before.pill_count) {
        // The pill count drops by what the rules took off: from the count
        // the person typed when they changed it, else from what is stored.
        const float from = before.pill_count != draft.loaded.pill_count ? before.pill_count : stored.pill_count;
        written.pill_count = std::max(0.0f, from - (before.pill_count - after.pill_count));
    }
    return draft_write(draft, at, written, hand_off) ? DoseCommit::DONE : DoseCommit::SAVE_FAILED;
}

bool settle_log_status(LogEntry& entry) {
    if ((entry.status == LOG_DECLINED || entry.status == LOG_MISSED) && entry.taken_time != -1.0) {
        entry.status = LOG_CORRECTED;
        return true;
    }
    return false;
}

LogCorrection log_correct(int n, const LogEntry& original, LogEntry& edited) {
    StoreLockGuard guard(log_path());
    LogEntry now_stored;
    if (!log_read_entry(n, now_stored) || !(now_stored == original)) return LogCorrection::CHANGED;
    const bool corrected = settle_log_status(edited);
    if (!log_replace_entry(n, edited)) return LogCorrection::FAILED;
    // Only the write that turns M or N into C takes the dose off the
    // supply; a later one finds C and leaves the supply alone. An entry
    // tied to no item, or to one deleted or renamed since, touches none.
    if (corrected && edited.item_index >= 1) {
        // The correction stands whether or not an item still takes it.
        (void)master_update(edited.item_index, [&](ItemRecord& item) {
            if (item.name != edited.name || item.is_medication != 1) return false;
            dose_use_supply(item, LOG_CORRECTED);
            return true;
        });
    }
    return LogCorrection::WRITTEN;
}

}  // namespace dnv
