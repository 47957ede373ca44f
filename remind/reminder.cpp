/*
 * Decides the reminder's behaviour from its start to its end: each event function changes the
 * shared Reminder state and answers a ReminderStep for the screen side to carry out. alarm_tick is
 * the one source of what rings; the start, each check and an all-answered window close each copy
 * its ringing list and next_check into the Reminder. Answers from the window and from the
 * notification both pass through answer_step and answer_listed. Doses still listed when the
 * reminder ends are covered by a timed start request.
 */
#include "remind/reminder.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/data_dir.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/timed_start.h"
#include "platform/variant_time.h"
#include "prefs/alarm_sounds.h"
#include "prefs/preferences.h"
#include "remind/alarm_sound.h"
#include "remind/remind_log.h"
#include "schedule/next_alarm.h"

namespace dnv {
namespace {

// How often a start tries to reach a running reminder that is just ending.
constexpr int GUARD_TRIES = 3;

// The program beside the reminder.
constexpr const char* MAIN_PROGRAM = "dosanova";

// A preferences read that fails counts as no PIN, so the notification then takes answers directly.
bool pin_set() {
    std::string pin;
    return prefs_read_pin(pin) == 1 && pin_is_set(pin);
}

// A dose is matched by item name and scheduled day and time rather than by record, so every listed
// entry for that moment matches.
bool same_dose(const Alarm& a, const Alarm& b) {
    return a.item.name == b.item.name && a.due_day == b.due_day && a.due_time == b.due_time;
}

// NOT_TAKEN, and any value outside the four, fall through to NOT_TAKEN.
AlarmAnswer answer_of(NoticeAnswer a) {
    switch (a) {
        case NOTICE_TAKEN: return AlarmAnswer::TAKEN;
        case NOTICE_WAIT_15: return AlarmAnswer::WAIT_15;
        case NOTICE_WAIT_30: return AlarmAnswer::WAIT_30;
        case NOTICE_NOT_TAKEN: break;
    }
    return AlarmAnswer::NOT_TAKEN;
}

// Why an answer failed, in the reminder's log.
const char* failure_words(AnswerEnd end) {
    // Only the three failing ends have words; the others give "", and answer_step never logs them
    // because answer_failure_message is empty for them too.
    switch (end) {
        case AnswerEnd::NOT_LOGGED: return "the log cannot be written; it rings on";
        case AnswerEnd::LOGGED_NOT_SAVED: return "logged, the item cannot be written; it may ring again";
        case AnswerEnd::FAILED: return "the items cannot be read or written; it rings on";
        case AnswerEnd::SETTLED:
        case AnswerEnd::WAITING:
        case AnswerEnd::GONE: break;
    }
    return "";
}

// Doses a tick logged missed join those the missed notification tells,
// which is sent anew.
void tell_missed(Reminder& r, const std::vector<Alarm>& missed, ReminderStep& s) {
    // The doses are appended, not replaced, so a missed notification that is still shown gathers
    // every dose missed since it appeared.
    if (missed.empty()) return;
    r.missed.insert(r.missed.end(), missed.begin(), missed.end());
    remind_log_event("missed records=" + record_list(missed) + " told");
    s.tell_missed = true;
}

}  // namespace

ReminderStart reminder_record_start() {
    ReminderStart s;
    const std::string stamp = format_moment(now_variant());
    int record = 0;
    // With no record number the start is still logged, but with an error line, and have_record
    // tells the caller.
    s.have_record = access_file_read(data_path(ACCESS_FILE), record) == 1;
    s.line = s.have_record ? stamp + " record=" + std::to_string(record)
                           : stamp + " error=no record number in " + ACCESS_FILE;
    s.logged = remind_log_append(s.line) == 1;
    return s;
}

bool reminder_take_guard(SingleInstance& guard) {
    SingleInstanceResult held = INSTANCE_ERROR;
    // Tries up to GUARD_TRIES times while another reminder holds the guard without answering,
    // since it may be just ending. The loop stops at the first answer or at any other result.
    for (int i = 0; i < GUARD_TRIES; ++i) {
        held = single_instance_acquire(data_dir(), guard, REMINDER_INSTANCE_NAME);
        if (held != INSTANCE_RUNNING || guard.answered) break;
    }
    // Acquired and INSTANCE_ERROR both mean this process goes on as the reminder.
    if (held != INSTANCE_RUNNING) return true;
    remind_log_event(guard.answered ? "the running reminder checks"
                                    : "a reminder runs and does not answer; it sees to the alarms");
    return false;
}

// The notification and scheduling are always asked for, but the window opens only when the tick
// found something ringing.
ReminderStep reminder_begin(Reminder& r, const AlarmTick& first) {
    r.ringing = first.ringing;
    r.next_check = first.next_check;
    ReminderStep s;
    tell_missed(r, first.missed, s);
    s.notify = true;
    s.ring = first.ring_now;
    s.schedule = true;
    s.open_window = !r.ringing.empty();
    return s;
}

ReminderStep reminder_window_shown(Reminder& r) {
    r.window_shown = true;
    ReminderStep s;
    s.refresh = true;  // whatever a check changed while the PIN was asked
    s.bring_up = true;
    return s;
}

// Every path sets schedule. Example: due 100 and now 40 (woken by the 60-second cap) only keeps
// next_check at 100.
ReminderStep reminder_check(Reminder& r, Instant due) {
    ReminderStep s;
    s.schedule = true;
    if (due > now_instant()) {
        r.next_check = due;  // woke early: the waits are capped
        return s;
    }
    AlarmTick t;
    if (alarm_tick(t) != 1) {
        // Nothing is trusted from a failed tick: the list stays as it is
        // and the next check tries again.
        r.next_check = now_instant() + LONGEST_WAIT_SECONDS;
        remind_log_event("check failed records=" + record_list(r.ringing) + "; again at " +
                         format_instant(r.next_check));
        return s;
    }
    // A dose settled elsewhere leaves the window and the notification at
    // once; the notification is sent again when the list changed or a dose
    // rings.
    const bool changed = record_list(t.ringing) != record_list(r.ringing);
    r.ringing = t.ringing;
    r.next_check = t.next_check;
    tell_missed(r, t.missed, s);
    s.refresh = true;
    s.notify = t.ring_now || changed;
    s.ring = t.ring_now;
    return s;
}

ReminderStep reminder_check_now(Reminder& r) {
    // Passing the current instant means the early-wake path is never taken.
    ReminderStep s = reminder_check(r, now_instant());
    s.bring_up = r.window_shown;
    return s;
}

ListedAnswer answer_listed(std::vector<Alarm>& listed, const Alarm& dose, AlarmAnswer answer) {
    const Alarm asked = dose;  // `dose` may be one of `listed`
    ListedAnswer out;
    // alarm_answer does the writing. The message is built from its end before the list is touched.
    out.end = alarm_answer(asked, answer);
    out.message = answer_failure_message(out.end, asked.item);
    // SETTLED, WAITING, LOGGED_NOT_SAVED and GONE drop the dose; NOT_LOGGED and FAILED keep it
    // listed so it rings on.
    if (out.end != AnswerEnd::NOT_LOGGED && out.end != AnswerEnd::FAILED)
        std::erase_if(listed, [&](const Alarm& a) { return same_dose(a, asked); });
    return out;
}

namespace {

ReminderStep answer_step(Reminder& r, const Alarm& dose, AlarmAnswer answer, AnswerEnd* end) {
    const Alarm asked = dose;
    // The list before the answer is kept only to see whether the answer removed anything.
    const std::vector<Alarm> before = r.ringing;
    const ListedAnswer a = answer_listed(r.ringing, asked, answer);
    if (end) *end = a.end;
    if (!a.message.empty())
        remind_log_event("answer failed records=" + std::to_string(asked.record) + " answer=" +
                         alarm_answer_key(answer) + ": " + failure_words(a.end));
    ReminderStep s;
    s.refresh = true;
    s.message = a.message;
    // Example: one of three doses fails with NOT_LOGGED, so the size stays 3 and a notification is
    // sent only if none is shown.
    s.notify = r.ringing.size() != before.size() || r.notice == 0;
    return s;
}

}  // namespace

ReminderStep reminder_answer(Reminder& r, const Alarm& dose, AlarmAnswer answer) {
    return answer_step(r, dose, answer, nullptr);
}

ReminderStep reminder_notice_action(Reminder& r, std::uint32_t id, const std::string& key) {
    // Any action on the missed notification, whatever its key, opens the log and forgets the doses
    // it told.
    if (id != 0 && id == r.missed_notice) {
        ReminderStep s;
        s.open_log = true;
        s.withdraw = id;
        r.missed_notice = 0;
        r.missed.clear();
        return s;
    }
    // A stale id, or 0, changes nothing and asks nothing of the screen side.
    if (id == 0 || id != r.notice) return {};
    NoticeAnswer a;
    const bool known = notice_answer_of(key, a);
    const bool pin = pin_set();
    if (known && pin) remind_log_event("answer=" + key + " waits for the PIN");
    // The window is brought up instead of answering: choose_first selects the notification's dose
    // only for the open key.
    if (!known || pin || r.ringing.empty()) {
        ReminderStep s;
        s.bring_up = true;
        s.choose_first = key == NOTICE_OPEN_KEY;
        return s;
    }
    // The answered notification goes, whether the desktop takes it away
    // itself or keeps it until told; what is left comes in a new one
    // rather than replacing one that may be going.
    r.notice = 0;
    // A copy is taken, because answer_step removes the dose from r.ringing.
    const Alarm dose = r.ringing.front();
    AnswerEnd end = AnswerEnd::GONE;
    ReminderStep s = answer_step(r, dose, answer_of(a), &end);
    s.withdraw = id;
    // The window comes up only to show a failure message; a written answer leaves it where it is.
    s.bring_up = !s.message.empty();
    // GONE means alarm_answer found nothing due for the dose, so nothing was written and only the
    // note is sent.
    if (end == AnswerEnd::GONE) {
        remind_log_event("answer=" + key + " records=" + std::to_string(dose.record) + " already settled");
        s.note = already_answered_note(dose.item);
    }
    return s;
}

std::string already_answered_note(const ItemRecord& item) {
    const std::string what = item.is_medication != 0 ? "dose" : "to-do";
    // Item names are converted from CP1252 to UTF-8 for the notification text.
    return "Already answered\n" + cp1252_to_utf8(item.name) + ": this " + what +
           " was answered elsewhere. Nothing was changed.";
}

void reminder_notice_closed(Reminder& r, std::uint32_t id) {
    if (id != 0 && id == r.notice) r.notice = 0;
    if (id != 0 && id == r.missed_notice) {
        r.missed_notice = 0;
        r.missed.clear();
    }
}

MissedNotice reminder_missed_words(const Reminder& r) {
    std::vector<NoticeDose> doses;
    // The scheduled moment, which the log shows, not one a wait moved it to.
    for (const Alarm& a : r.missed)
        doses.push_back(notice_dose(a.item, a.due_day != NO_DAY && a.due_time != NO_TIME ? a.due_day + a.due_time : a.due));
    return missed_notice(doses, pin_set(), now_variant());
}

bool reminder_waits_for_missed(const Reminder& r) { return r.missed_notice != 0 && r.ringing.empty(); }

std::string main_program_path() {
    // An empty DOSANOVA_PROGRAM counts as unset.
    if (const char* env = std::getenv("DOSANOVA_PROGRAM"); env && *env) return env;
    return executable_dir() + "/" + MAIN_PROGRAM;
}

ReminderStep reminder_window_closed(Reminder& r, bool all_answered) {
    r.window_shown = false;
    ReminderStep s;
    // A window left with doses unanswered returns an empty step here.
    if (!all_answered || !r.ringing.empty()) return s;
    // Answered: whatever came due meanwhile rings at once.
    AlarmTick t;
    // A failed tick opens nothing; the step stays empty.
    if (alarm_tick(t) != 1) return s;
    r.ringing = t.ringing;
    r.next_check = t.next_check;
    tell_missed(r, t.missed, s);
    // Missed doses are still told even when nothing rings again.
    if (r.ringing.empty()) return s;
    s.notify = true;
    s.ring = t.ring_now;
    s.schedule = true;
    s.open_window = true;
    return s;
}

int reminder_leave(const Reminder& r) {
    if (r.ringing.empty()) return 1;
    // With no check planned the start falls back to one repeat from now, ALARM_REPEAT_SECONDS
    // ahead.
    const Instant at = r.next_check > 0 ? r.next_check : now_instant() + ALARM_REPEAT_SECONDS;
    const bool ok = timed_start_request(reminder_program_path(), at) == 1;
    remind_log_event("unanswered records=" + record_list(r.ringing) +
                     (ok ? " again at " + format_instant(at) : " cannot request the next start"));
    return ok ? 1 : 0;
}

int reminder_hold_start(const Reminder& r) {
    // Nothing ringing, or no check planned, needs no start.
    if (r.ringing.empty() || r.next_check == 0) return 1;
    // A start already pending by then (this reminder's from an earlier
    // check, or a hand-off's) covers it: no request on every check.
    const std::string program = reminder_program_path();
    TimedStartState pending;
    // Example: a pending start of this program at 900 covers a next_check of 1000, but one at 1100
    // does not, so a new start is requested for 1000.
    if (timed_start_pending(pending) == 1 && pending.pending && pending.program == program &&
        pending.at <= r.next_check)
        return 1;
    if (timed_start_request(program, r.next_check) == 1) return 1;
    remind_log_event("records=" + record_list(r.ringing) + " cannot request the next start at " +
                     format_instant(r.next_check));
    return 0;
}

int reminder_end_asked(const Reminder& r, const std::string& signal_name) {
    remind_log_event("ended by " + signal_name);
    return reminder_leave(r);
}

int reminder_wait_ms(const Reminder& r) {
    // -1 tells the caller that no check is planned.
    if (r.next_check == 0) return -1;
    // Example: next_check 1000 and now 950 give 50000 ms; now 1010 gives 0; next_check 2000 gives
    // the 60000 cap.
    const Instant wait = std::clamp<Instant>(r.next_check - now_instant(), 0, LONGEST_WAIT_SECONDS);
    return static_cast<int>(wait * 1000);
}

AlarmNotice reminder_notice_words(const Reminder& r) {
    std::vector<NoticeDose> doses;
    // Unlike the missed words, the due moment here is a.due, which a wait may have moved.
    for (const Alarm& a : r.ringing) doses.push_back(notice_dose(a.item, a.due));
    return alarm_notice(doses, pin_set(), now_variant());
}

RingSound reminder_ring_sound(const std::vector<Alarm>& ringing, const std::function<bool()>& audio_output,
                              int max_ms) {
    RingSound out;
    Preferences p;
    prefs_load(p);  // a missing or unreadable file: the defaults
    const std::string head = "ring records=" + record_list(ringing) + " sound=";
    // The mute is checked first, so audio_output is not called while muted.
    if (alarm_sound_muted(p, now_variant())) {
        remind_log_event(head + "muted");
        out.muted = true;
        return out;
    }
    // An empty callback, or no output, gives neither play nor muted.
    if (!audio_output || !audio_output()) {
        remind_log_event(head + "none: no audio output");
        return out;
    }
    const std::string folder = sound_folder();
    const std::vector<std::string> list = alarm_sound_list(folder);
    const int index = alarm_sound_index(list, cp1252_to_utf8(p.alarm_sound));
    const std::string& name = list[static_cast<size_t>(index)];
    if (alarm_sound_samples(folder, index, name, max_ms, out.pcm) != 1) {
        remind_log_event(head + "none: " + name + " cannot be read");
        // Any samples left by a failed read are dropped, so pcm is empty whenever play is false.
        out.pcm = WavPcm{};
        return out;
    }
    remind_log_event(head + name);
    out.play = true;
    return out;
}

RingPace reminder_ring_pace(const std::vector<Alarm>& ringing) {
    // By the ring: the first, the second, the third and any later.
    constexpr RingPace PACES[] = {{2000, 0.8}, {1000, 0.9}, {500, 1.0}};
    // Starting at 1 makes an empty list, or doses with rings 0, take the first pace.
    int rings = 1;
    for (const Alarm& a : ringing) rings = std::max(rings, a.rings);
    // Example: rings 2 gives min(2,3)-1 = 1, so {1000, 0.9}; rings 5 gives index 2, so {500, 1.0}.
    return PACES[std::min<size_t>(static_cast<size_t>(rings), std::size(PACES)) - 1];
}

bool reminder_sound_goes_on(const Reminder& r) {
    // An empty list answers at once, without reading the preferences.
    if (r.ringing.empty()) return false;
    Preferences p;
    prefs_load(p);  // a missing or unreadable file: the defaults, not muted
    return !alarm_sound_muted(p, now_variant());
}

std::string answer_failure_message(AnswerEnd end, const ItemRecord& item) {
    const std::string what = item.is_medication != 0 ? "dose" : "to-do";
    switch (end) {
        case AnswerEnd::NOT_LOGGED:
            return "The " + what + " could not be written to the log. It is still due; please try again.";
        case AnswerEnd::LOGGED_NOT_SAVED:
            return "The " + what +
                   " was written to the log, but the list of medications and to-dos could not be saved. "
                   "Its alarm may ring again.";
        case AnswerEnd::FAILED:
            return "The answer could not be saved: the list of medications and to-dos could not be read or "
                   "written. The " + what + " is still due; please try again.";
        case AnswerEnd::SETTLED:
        case AnswerEnd::WAITING:
        case AnswerEnd::GONE: break;
    }
    // The non-failing ends, and any value outside the switch, give an empty message.
    return {};
}

std::string alarm_answer_key(AlarmAnswer answer) {
    switch (answer) {
        case AlarmAnswer::TAKEN: return "taken";
        case AlarmAnswer::NOT_TAKEN: return "not-taken";
        case AlarmAnswer::WAIT_15: return "wait-15";
        case AlarmAnswer::WAIT_30: return "wait-30";
    }
    // A value outside the four answers gives an empty key.
    return "";
}

}  // namespace dnv
