#include "remind/alarm_state.h"

#include <algorithm>
#include <utility>

#include "log/dose_settle.h"
#include "log/log_file.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "remind/remind_log.h"
#include "schedule/master_file.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

// The moment an item rings for, as the hand-off computes it.
double due_moment_of(const ItemRecord& item) {
    return static_cast<double>(item.due_offset) + item.next_due_day + item.next_due_time;
}

// The instant of an item's due moment: false when it has none (no next due
// day, or a moment without a calendar date in a damaged record).
bool due_instant(const ItemRecord& item, Instant& at) {
    if (item.next_due_day == NO_DAY) return false;
    return local_moment_to_epoch(due_moment_of(item), at) == 1;
}

// Whether `item` is the one whose dose this is: same name, same scheduled
// day and time.
bool same_dose(const ItemRecord& item, const std::string& name, int due_day, double due_time) {
    return item.name == name && item.next_due_day == due_day && item.next_due_time == due_time;
}

// The position in `items` of the item with this dose: at record `record`
// when it is there, else the first elsewhere (the item was renumbered) not
// yet taken; -1 when none is (the dose was settled or the item deleted).
int find_dose(const Items& items, const std::vector<bool>& taken, const std::string& name, int due_day,
              double due_time, int record) {
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k].first == record && !taken[k] && same_dose(items[k].second, name, due_day, due_time))
            return static_cast<int>(k);
    for (size_t k = 0; k < items.size(); ++k)
        if (!taken[k] && same_dose(items[k].second, name, due_day, due_time)) return static_cast<int>(k);
    return -1;
}

Alarm alarm_of(int record, const ItemRecord& item) {
    Alarm a;
    a.record = record;
    a.item = item;
    a.due_day = item.next_due_day;
    a.due_time = item.next_due_time;
    a.due = due_moment_of(item);
    return a;
}

PendingAlarm pending_of(const Alarm& a) {
    PendingAlarm p;
    p.item_index = a.record;
    p.name = a.item.name;
    p.due_day = a.due_day;
    p.due_time = a.due_time;
    p.due_moment = a.due;
    p.first_rang = a.first_rang;
    p.rings = a.rings;
    return p;
}

bool due_order(const Alarm& a, const Alarm& b) { return a.due != b.due ? a.due < b.due : a.record < b.record; }

// Drops the pending alarm of this dose, if any.
void forget_dose(std::vector<PendingAlarm>& pending, const std::string& name, int due_day, double due_time) {
    std::erase_if(pending, [&](const PendingAlarm& p) {
        return p.name == name && p.due_day == due_day && p.due_time == due_time;
    });
}

void earliest(Instant& best, Instant candidate) {
    if (best == 0 || candidate < best) best = candidate;
}

}  // namespace

int alarms_due(std::vector<Alarm>& out) {
    out.clear();
    Items items;
    if (master_load(items) == FileRead::UNREADABLE) return 0;
    const Instant now = now_instant();
    for (const auto& [record, item] : items) {
        Instant at = 0;
        if (due_instant(item, at) && at <= now) out.push_back(alarm_of(record, item));
    }
    std::sort(out.begin(), out.end(), due_order);
    return 1;
}

int alarm_tick(AlarmTick& out) {
    out = AlarmTick{};
    StoreLockGuard guard(data_path(MASTER_FILE));
    Items items;
    if (master_load(items) == FileRead::UNREADABLE) return 0;
    std::vector<PendingAlarm> stored;
    // A damaged state file is started afresh: the doses are still in the
    // master file and ring again.
    (void)alarm_file_load(stored);

    const VariantTime now = now_variant();
    const Instant now_at = now_instant();
    std::vector<bool> taken(items.size(), false);
    std::vector<bool> changed(items.size(), false);
    std::vector<LogEntry> entries;

    // A dose whose moment has come and that the log holds already was
    // settled by a step cut short before its item was written: the item is
    // completed as the log says, and the dose neither rings nor is logged
    // again.
    std::vector<size_t> come;
    std::vector<LogEntry> doses;
    for (size_t k = 0; k < items.size(); ++k) {
        const ItemRecord& item = items[k].second;
        Instant due_at = 0;
        if (!dose_is_logged(item) || !due_instant(item, due_at) || due_at > now_at) continue;
        come.push_back(k);
        doses.push_back(dose_entry(item, items[k].first, LOG_MISSED, item.next_due_day, item.next_due_time, now));
    }
    const std::vector<LoggedDose> logged_before = log_doses_logged(doses);
    for (size_t i = 0; i < come.size(); ++i) {
        if (!logged_before[i].record) continue;
        complete_logged_dose(items[come[i]].second, items[come[i]].first, logged_before[i].status, now);
        changed[come[i]] = true;
    }

    auto settle_missed = [&](size_t k, const Alarm& alarm) {
        LogEntry e;
        if (settle_dose(items[k].second, items[k].first, LOG_MISSED, now, e)) entries.push_back(e);
        changed[k] = true;
        out.missed.push_back(alarm);
    };

    // Alarms that rang before: still due at the same moment, they ring on
    // by their own count; unanswered too long, they are missed. Those whose
    // dose was settled, deleted or postponed elsewhere are dropped.
    for (const PendingAlarm& p : stored) {
        const int found = find_dose(items, taken, p.name, p.due_day, p.due_time, p.item_index);
        if (found < 0) continue;
        const size_t k = static_cast<size_t>(found);
        const ItemRecord& item = items[k].second;
        Instant due_at = 0;
        if (due_moment_of(item) != p.due_moment || !due_instant(item, due_at) || due_at > now_at) continue;
        Alarm a = alarm_of(items[k].first, item);
        a.first_rang = p.first_rang;
        a.rings = p.rings;
        Instant first_at = 0;
        if (!local_moment_to_epoch(a.first_rang, first_at) || first_at > now_at) {
            // No usable first ring, or one ahead of now (the clock was set
            // back): count from now.
            a.first_rang = now;
            first_at = now_at;
        }
        if (now_at - first_at >= ALARM_GIVE_UP_SECONDS) {
            settle_missed(k, a);
        } else {
            taken[k] = true;
            out.ringing.push_back(a);
        }
    }

    // Every other item whose dose has come: rung now, or missed at once
    // when it is overdue beyond the grace window. A missed dose moves the
    // item on, and its next dose may have come too (a long suspend).
    for (size_t k = 0; k < items.size(); ++k) {
        if (taken[k]) continue;
        for (;;) {
            const ItemRecord& item = items[k].second;
            Instant due_at = 0;
            if (!due_instant(item, due_at)) break;
            if (due_at > now_at) {
                earliest(out.next_check, due_at);
                break;
            }
            Alarm a = alarm_of(items[k].first, item);
            if (now_at - due_at > ALARM_GRACE_SECONDS) {
                settle_missed(k, a);
                continue;
            }
            a.first_rang = now;
            out.ringing.push_back(a);
            break;
        }
    }

    // Ring what is new and what is due for a repeat.
    for (Alarm& a : out.ringing) {
        Instant first_at = now_at;
        local_moment_to_epoch(a.first_rang, first_at);
        const int expected = static_cast<int>((now_at - first_at) / ALARM_REPEAT_SECONDS) + 1;
        if (a.rings < expected) {
            a.rings = expected;
            out.ring_now = true;
        }
        earliest(out.next_check, first_at + a.rings * ALARM_REPEAT_SECONDS);
    }
    std::sort(out.ringing.begin(), out.ringing.end(), due_order);

    // The entries first, then the items: a log that cannot be written
    // leaves the doses due, so they are logged at a later tick instead of
    // being lost; a crash in between may ring a logged dose once more.
    Items records;
    for (size_t k = 0; k < items.size(); ++k)
        if (changed[k]) records.push_back(items[k]);
    // Nothing is logged that the master file would then refuse to settle.
    int ok = records.empty() || master_writable();
    LogAppended appended;
    if (ok) ok = log_append(entries, &appended);
    if (ok) ok = master_replace(records);
    if (!appended.set_aside.empty()) {
        out.log_set_aside = appended.set_aside;
        remind_log_event("the log was damaged: it is kept as " + appended.set_aside + " and a new log was started");
    }

    std::vector<PendingAlarm> pending;
    for (const Alarm& a : out.ringing) pending.push_back(pending_of(a));
    // When the log could not be written, the alarms it could not log missed
    // stay as they were, so the next tick tries again with their count.
    if (ok && pending != stored && !alarm_file_save(pending)) ok = 0;

    // Something settled moves the next alarm; with nothing ringing the
    // reminder was started for nothing (a stale hand-off): hand off anew.
    if (!records.empty() || out.ringing.empty()) {
        out.hand_off = schedule_next_alarm();
        out.handed_off = true;
    }
    return ok;
}

AnswerEnd alarm_answer(const Alarm& alarm, AlarmAnswer answer, LogEntry* written, std::string* log_set_aside) {
    StoreLockGuard guard(data_path(MASTER_FILE));
    Items items;
    if (master_load(items) == FileRead::UNREADABLE) return AnswerEnd::FAILED;
    std::vector<PendingAlarm> pending;
    // A damaged state file is started afresh, as a tick does.
    (void)alarm_file_load(pending);
    const std::vector<PendingAlarm> stored = pending;
    forget_dose(pending, alarm.item.name, alarm.due_day, alarm.due_time);

    const std::vector<bool> none(items.size(), false);
    const int found = find_dose(items, none, alarm.item.name, alarm.due_day, alarm.due_time, alarm.record);
    if (found < 0) {
        // A pending alarm that stays behind is dropped by the next tick.
        if (pending != stored) (void)alarm_file_save(pending);
        return AnswerEnd::GONE;
    }
    const int record = items[static_cast<size_t>(found)].first;
    ItemRecord item = items[static_cast<size_t>(found)].second;
    const VariantTime now = now_variant();

    AnswerEnd end = AnswerEnd::SETTLED;
    LogEntry entry;
    bool logged = false;
    const char status = answer == AlarmAnswer::TAKEN ? LOG_TAKEN : LOG_DECLINED;
    const LoggedDose before = dose_is_logged(item)
                                  ? log_doses_logged({dose_entry(item, record, status, item.next_due_day,
                                                                 item.next_due_time, now)})[0]
                                  : LoggedDose{};
    if (before.record) {
        // The log holds this dose already (a settle cut short before its
        // item was written): the item is completed as the log says, and
        // nothing is logged again. Only the same answer is this one's.
        complete_logged_dose(item, record, before.status, now);
        if (!master_replace({{record, item}})) return AnswerEnd::FAILED;
        const bool same = answer != AlarmAnswer::WAIT_15 && answer != AlarmAnswer::WAIT_30 && before.status == status;
        if (same && written) (void)log_read_entry(before.record, *written);
        if (pending != stored) (void)alarm_file_save(pending);
        schedule_next_alarm();
        return same ? AnswerEnd::SETTLED : AnswerEnd::GONE;
    }
    if (answer == AlarmAnswer::WAIT_15 || answer == AlarmAnswer::WAIT_30) {
        const int minutes = answer == AlarmAnswer::WAIT_15 ? WAIT_SHORT_MINUTES : WAIT_LONG_MINUTES;
        const double scheduled = static_cast<double>(item.next_due_day) + item.next_due_time;
        item.due_offset = static_cast<float>(now + minutes / 1440.0 - scheduled);
        end = AnswerEnd::WAITING;
    } else {
        logged = settle_dose(item, record, status, now, entry);
    }
    // Nothing is logged that the master file would then refuse to settle.
    if (logged && !master_writable()) return AnswerEnd::FAILED;
    // The entry first: a dose the log cannot take is not settled, and it
    // goes on ringing.
    LogAppended appended;
    if (logged && !log_append({entry}, &appended)) return AnswerEnd::NOT_LOGGED;
    if (!appended.set_aside.empty()) {
        if (log_set_aside) *log_set_aside = appended.set_aside;
        remind_log_event("the log was damaged: it is kept as " + appended.set_aside + " and a new log was started");
    }
    if (!master_replace({{record, item}})) return logged ? AnswerEnd::LOGGED_NOT_SAVED : AnswerEnd::FAILED;
    if (logged && written) *written = entry;
    // A pending alarm that stays behind is dropped by the next tick: its
    // item is no longer due at that moment.
    if (pending != stored) (void)alarm_file_save(pending);
    schedule_next_alarm();
    return end;
}

}  // namespace dnv
