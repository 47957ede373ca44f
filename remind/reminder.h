// The reminder's controller: what dosanova-remind decides from its start to
// its end, on plain state. Nothing here shows, plays or waits; the screen
// side (remind/reminder_screen.h) carries each decision out with the alarm
// window, the desktop notification, the alarm sound and the kit's timers.
//
// The timed start runs the reminder at the due moment of the next alarm;
// the XDG autostart entry sets that start up again after a login.
//
// Every start is recorded (reminder_record_start): one line "YYYY-MM-DD
// HH:MM:SS record=N" (the record number the program left in "Access.pdb")
// in the reminder's log (remind/remind_log.h) and on standard output, or
// "YYYY-MM-DD HH:MM:SS error=no record number in Access.pdb" in the log and
// one line on standard error (exit status 1 then, once the alarms are seen
// to).
//
// One reminder runs per data folder (reminder_take_guard): a start while one
// runs asks that one to check at once, and ends.
//
// "Access.pdb" only says that something is due: the reminder then brings
// the alarms up to the clock (alarm_tick, which scans the master file).
// When nothing rings it ends at once, without a window. Otherwise it shows
// the alarm window for every ringing dose, plays the alarm sound over and
// over unless the alarm mute holds (reminder_ring_pace: more often and
// louder at each ring), and sends a desktop notification whose answers act
// on the first listed dose as the window's buttons do. The sound goes on
// until nothing rings any more, the mute is set, the next ring starts it
// afresh, or the reminder ends. While the window is
// open it checks again at the tick's next_check (a repeat, a give-up, a
// dose coming due), so repeats ring, missed doses leave and new ones join
// the list. It ends once every dose is answered, or when the window is
// closed or the PIN cancelled: the doses stay pending in "DNVAlarm.pdb",
// and the reminder asks the timed start to run it again at their next
// repeat (or give-up), so they ring on by their own count until answered
// or logged missed (reminder_leave). Without a display it does the same at
// once.
//
// The events, each of which changes the state and answers a ReminderStep:
//
//   reminder_begin          the first tick found doses ringing
//   reminder_window_shown   the window shows them (after the PIN, if any)
//   reminder_check          the check that was due at next_check, or one
//                           asked for by another process that changed the
//                           items (every hand-off asks: schedule_next_alarm)
//   reminder_check_now      a later start of the reminder asks for a check
//   reminder_answer         an answer to one listed dose (the window's buttons)
//   reminder_notice_action  an answer from the desktop notification
//   reminder_notice_closed  the notification went away
//   reminder_window_closed  the window closed: all answered, or left
//
// Doses a tick logged missed (first seen beyond the grace window, or
// unanswered at the give-up) are told in a notification of their own
// (remind/missed_notice.h, normal urgency), which gathers every dose missed
// while it is shown; a click on it opens the program on its log. While it
// is shown the reminder stays, with nothing ringing, checking as it does
// while ringing (a dose that comes due meanwhile opens the window), until
// it is clicked or goes away.
//
// Both ways of answering end in one function, answer_listed (the window
// used on its own answers through it too): it answers the dose with
// alarm_answer and drops it from the list unless it is still due. An answer
// that cannot be written is said: the window shows a message box in plain
// words, the reminder's log records "answer failed records=N ...", and a
// dose that could not be logged (or whose item could not be read or
// written) stays listed and goes on ringing at its repeats. With a PIN set,
// an answer from the notification only brings the window up, which asks for
// the PIN; the log says the answer waits for it. (With a PIN set the
// notification offers no answers, only "Open": an answer given where the
// PIN is not asked could not be applied.)
//
// A tick that cannot read the master file or write what it settled
// (alarm_tick answers 0) keeps the listed doses as they are, and the
// reminder tries again at its next check, at most LONGEST_WAIT_SECONDS
// later.
//
// The reminder's log names record numbers only, never what is taken.
// Every operation reads the program's clock (now_variant, now_instant).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/single_instance.h"
#include "platform/wav.h"
#include "remind/alarm_notice.h"
#include "remind/alarm_state.h"
#include "remind/missed_notice.h"

namespace dnv {

// The longest wait between two checks: the wall clock is read again at
// least this often, so a changed clock or a wake from suspend is noticed,
// and a check that failed is tried again.
constexpr Instant LONGEST_WAIT_SECONDS = 60;

// What the reminder holds between its events.
struct Reminder {
    std::vector<Alarm> ringing;  // the doses listed and ringing, due order
    std::uint32_t notice = 0;    // the desktop notification shown, 0 for none
    Instant next_check = 0;      // when to check again; 0: nothing ahead
    bool window_shown = false;   // the alarm window shows the list (after the PIN)
    std::vector<Alarm> missed;   // doses logged missed and told in the shown missed notification
    std::uint32_t missed_notice = 0;  // that notification, 0 for none
};

// What the screen side does after an event, in this order.
struct ReminderStep {
    bool refresh = false;      // the window's list becomes `ringing`
    std::string message;       // told in a message box over the window; "" for nothing
    bool bring_up = false;     // the window comes to the front
    bool notify = false;       // the notification is sent anew for `ringing` (closed when empty)
    bool ring = false;         // the alarm sound starts (afresh) for `ringing`
    bool schedule = false;     // the next check moves to next_check (none when 0)
    bool open_window = false;  // the alarm window opens (again): begin and window closed only
    std::uint32_t withdraw = 0;  // a notification to close (one that was answered), 0 for none
    std::string note;            // a short notification of its own ("" for none): summary, "\n", body
    bool choose_first = false;   // the window shows the first listed dose (the notification's)
    bool tell_missed = false;    // the missed notification is sent anew for `missed`
    bool open_log = false;       // the program is started on its log (main_program_path, "--log")
};

// What a start recorded.
struct ReminderStart {
    bool have_record = false;  // "Access.pdb" held a record number
    std::string line;          // the log line: "... record=N" or "... error=..."
    bool logged = false;       // the line went into the reminder's log
};

// Reads "Access.pdb" and records the start in the reminder's log.
ReminderStart reminder_record_start();

// Takes the reminder's single-instance guard for the data folder. True when
// this process is the reminder now (also when the guard could not be set
// up: the alarms are seen to rather than left); false when another reminder
// runs, which was asked to check at once (the log says whether it answered).
bool reminder_take_guard(SingleInstance& guard);

// The first tick found `first.ringing` (not empty): they are listed,
// notified, rung when the tick says so, and the window opens.
ReminderStep reminder_begin(Reminder& r, const AlarmTick& first);

// The window shows the list (the PIN, if any, was given).
ReminderStep reminder_window_shown(Reminder& r);

// The check planned for `due` (next_check as it was when planned). Before
// `due` (the waits are capped) it only plans again; otherwise a tick
// brings the list up to the clock: doses settled elsewhere leave, new ones
// join, repeats ring, and the notification is sent anew when the list
// changed or a dose rings.
ReminderStep reminder_check(Reminder& r, Instant due);

// A later start asked for a check: at once, and the window to the front.
ReminderStep reminder_check_now(Reminder& r);

// One answer to a listed dose: what to tell the person, and the end.
struct ListedAnswer {
    AnswerEnd end = AnswerEnd::GONE;
    std::string message;  // "" when the answer was written (or nothing was due)
};

// Answers `dose` with alarm_answer and drops it from `listed` unless it is
// still due (NOT_LOGGED, FAILED: it stays and rings on). The message tells
// what could not be written.
ListedAnswer answer_listed(std::vector<Alarm>& listed, const Alarm& dose, AlarmAnswer answer);

// The person answered `dose` (one of `ringing`, from the window or the
// notification): answer_listed, the window's list refreshed with what is
// left, the notification sent anew when the list changed or none is shown;
// a failure goes into the reminder's log.
ReminderStep reminder_answer(Reminder& r, const Alarm& dose, AlarmAnswer answer);

// The desktop answered notification `id` with action `key`. Any action of
// the missed notification opens the log and withdraws it. An answer to
// another notification is ignored. A known answer acts on the first listed
// dose as reminder_answer; one that fails brings the window up with its
// message. The answered notification is withdrawn (a desktop that keeps
// notifications until told would otherwise show buttons that do nothing)
// and what is left rings on in a new one. A dose that was settled
// elsewhere meanwhile is not answered again; a short note says so. The
// notification clicked itself ("default") brings the window up on its
// dose; an unknown key, or any answer while a PIN is set, only brings the
// window up (the log says an answer waits for the PIN).
ReminderStep reminder_notice_action(Reminder& r, std::uint32_t id, const std::string& key);

// The note for an answer to a dose already settled elsewhere: summary and
// body joined by "\n" (the body names the item).
std::string already_answered_note(const ItemRecord& item);

// Notification `id` went away (dismissed, expired, closed by the desktop).
// The missed notification gone, what it told is not told again.
void reminder_notice_closed(Reminder& r, std::uint32_t id);

// The words of the missed notification for `r.missed`.
MissedNotice reminder_missed_words(const Reminder& r);

// Whether the reminder stays for the missed notification: one is shown
// and nothing rings.
bool reminder_waits_for_missed(const Reminder& r);

// Full path of the program: DOSANOVA_PROGRAM when set (a harmless program
// for tests), else dosanova beside this executable.
std::string main_program_path();

// The window closed: with every dose answered, a tick brings in what came
// due meanwhile (open_window when something rings again); closed from the
// desktop or with the PIN cancelled, the reminder ends (reminder_leave).
ReminderStep reminder_window_closed(Reminder& r, bool all_answered);

// The reminder ends. Doses still listed ring again by their own count, so
// the timed start is asked to run the reminder again at their next repeat
// or give-up, and the log says so ("unanswered records=1,4 again at ...").
// 1 when nothing is left or the start was requested, 0 when it could not be.
int reminder_leave(const Reminder& r);

// Before a ring, the next start is made pending at next_check (the next
// repeat or give-up) unless one is pending by then already, so that doses
// still ringing ring again whatever ends this reminder before then: a kill,
// a crash, the display going away. A later start while this one runs only
// asks it to check (and this one then makes its next start pending again). 1 when nothing
// rings or the start is pending, 0 when it could not be requested (logged).
int reminder_hold_start(const Reminder& r);

// The reminder was asked to end (SIGTERM, SIGHUP: `signal_name`): the log
// says so, and the doses still ringing get their start as reminder_leave
// gives it. 1 as reminder_leave.
int reminder_end_asked(const Reminder& r, const std::string& signal_name);

// Milliseconds until the next check, capped at LONGEST_WAIT_SECONDS; -1
// when none is planned.
int reminder_wait_ms(const Reminder& r);

// The notification's words for what rings now: the first listed dose is
// the one its answers act on; with a PIN set they name nothing.
AlarmNotice reminder_notice_words(const Reminder& r);

// What a ring plays: the alarm sound of the preferences, unless the alarm
// mute holds. `audio_output` is asked only when the mute does not hold;
// the samples are read up to `max_ms`. The log gets the doses that rang and
// what was done ("ring records=1,4 sound=Alarm1.wav", "sound=muted",
// "sound=none: no audio output", "sound=none: NAME cannot be read").
struct RingSound {
    bool play = false;   // pcm holds the samples to play
    bool muted = false;  // the alarm mute holds: no sound is wanted
    WavPcm pcm;
};
RingSound reminder_ring_sound(const std::vector<Alarm>& ringing, const std::function<bool()>& audio_output,
                              int max_ms);

// How a ring's sound repeats: the pause between two plays and the volume
// (of the output's full level). Each ring of an unanswered dose sounds more
// often and louder than the one before: the first ring a play every two
// seconds at 0.8, the second every second at 0.9, the third and later
// every half second at full volume. The doses ringing together go by the
// one that has rung most (Alarm::rings).
struct RingPace {
    int pause_ms = 0;
    double volume = 1.0;
};
RingPace reminder_ring_pace(const std::vector<Alarm>& ringing);

// Asked before each repeat of the ring's sound: whether it goes on. Not
// when nothing rings any more, nor when the alarm mute holds now (the
// preferences are read again each time, so a mute set while the alarm
// sounds silences it at its next repeat).
bool reminder_sound_goes_on(const Reminder& r);

// The plain words that tell the person an answer was not (wholly) written,
// for a dose or a to-do; "" for an end that needs no telling.
std::string answer_failure_message(AnswerEnd end, const ItemRecord& item);

// The answer's key in the reminder's log ("taken", "not-taken", "wait-15",
// "wait-30"; the notification's keys for its answers).
std::string alarm_answer_key(AlarmAnswer answer);

}  // namespace dnv
