// The reminder's rules: which doses ring, how often, when an unanswered one
// is logged missed, and what each answer writes.
//
// The master file is the truth. "Access.pdb" only says that something is
// due; the reminder never alarms the record it names without looking: every
// tick scans the master file once and rings every item whose due moment
// (next_due_day + next_due_time + due_offset) has come. An item deleted or
// renumbered since the hand-off is therefore never alarmed by mistake, two
// items due at the same moment both ring, and a machine that wakes from
// suspend with several doses overdue gets them all in one list.
//
// An alarm's life:
//
//   due ──(overdue by more than ALARM_GRACE_SECONDS when first seen)──> M
//    │
//    └─> rings at once, then again every ALARM_REPEAT_SECONDS; still
//        unanswered ALARM_GIVE_UP_SECONDS after its first ring ──> M
//
//   answered TAKEN ──> Y        answered NOT_TAKEN ──> N
//   answered WAIT_15 / WAIT_30: no entry yet; the delay goes into the
//   item's due_offset and the dose rings afresh when the delay is over.
//
// The grace window is one hour: a dose first seen more than 60 minutes
// after its due moment (the machine was off or suspended, the reminder did
// not run) is logged missed at once instead of being rung hours late. A dose
// that rang keeps ringing by its own count, also across restarts.
//
// Settling a dose (Y, N or M) follows the rule every writer of a settled
// dose follows (log/dose_settle.h: settle_dose): one log entry with the
// item's record number and the dose's scheduled day and time (the
// schedule's, also after waits), pills only for a dose taken, the next due
// moment moved on from a minute past the scheduled one. The entry is
// written first, then the item, and the next alarm is handed over
// (schedule_next_alarm); a log that cannot be written settles nothing, and
// the answer says so. A settled dose never rings again, whoever settled
// it: an answer first re-reads the item under the store lock, and when it
// is gone or no longer due at that scheduled moment the dose was settled
// elsewhere and nothing is written.
//
// The alarms that rang and are not yet settled are kept in "DNVAlarm.pdb"
// (remind/alarm_file.h), so a restart, a new login or a reboot shows them
// again with their ring count.
//
// Time: due moments and ring moments are local moments (what the files
// hold); the waits between rings, the grace window and the give-up are
// counted on the time line (instants, platform/clock.h), so a clock or
// time-zone change neither cuts nor stretches them. Every operation reads
// the program's clock (now_variant, now_instant).
//
// Every operation holds the store lock from its read of the master file to
// its last write, so the program and other reminder windows never interleave
// with it.
#pragma once

#include <string>
#include <vector>

#include "log/log_entry.h"
#include "platform/clock.h"
#include "remind/alarm_file.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"

namespace dnv {

// A dose first seen more than this long after its due moment is logged
// missed at once rather than rung: one hour.
constexpr Instant ALARM_GRACE_SECONDS = 60 * 60;
// An unanswered alarm rings again this often...
constexpr Instant ALARM_REPEAT_SECONDS = 10 * 60;
// ...and is logged missed this long after it first rang (after three rings).
constexpr Instant ALARM_GIVE_UP_SECONDS = 30 * 60;

// One dose that rings: the item as last read and its ring state.
struct Alarm {
    int record = 0;            // the item's record number at the last scan
    ItemRecord item;           // the item as last read (what to show)
    int due_day = NO_DAY;      // the dose's scheduled day and time
    double due_time = NO_TIME;
    VariantTime due = NO_TIME; // the moment it rings for (with due_offset)
    VariantTime first_rang = NO_TIME;
    int rings = 0;             // rings so far (0: not rung yet)
};

// Every item whose due moment has come, as of the program's clock, in the
// order of their due moments (equal moments: lower record number first);
// first_rang and rings are left empty. One scan of the master file, nothing
// written. 1, or 0 (list empty) when the master file exists but cannot be
// read; a missing master file holds nothing due.
[[nodiscard]] int alarms_due(std::vector<Alarm>& out);

// What a tick found and did.
struct AlarmTick {
    std::vector<Alarm> ringing;  // every alarm shown and not yet settled, due order
    bool ring_now = false;       // one of them (new or repeated) should sound now
    std::vector<Alarm> missed;   // doses this tick logged missed (M), in order
    Instant next_check = 0;      // when to tick again: the next repeat, give-up or
                                 // due moment; 0 when nothing is ahead
    bool handed_off = false;     // the next alarm was handed over (hand_off)
    AlarmChoice hand_off;
    std::string log_set_aside;   // the name a damaged log was kept under when
                                 // a new one was started for the doses missed
};

// Brings the alarms up to the program's clock, under the store lock: reads
// the master file once and the pending alarms; drops pending alarms whose
// dose was settled, deleted or postponed elsewhere; logs missed (M) every
// dose overdue beyond the grace window that never rang, and every alarm
// unanswered ALARM_GIVE_UP_SECONDS after its first ring; rings the new ones
// (first_rang now, rings 1) and the ones whose next repeat has come; keeps
// the rest in "DNVAlarm.pdb". When a dose was settled, or nothing rings any
// more, hands the next alarm over. A dose whose moment has come that the
// log holds already (a settle cut short between the log and the item) is
// completed as the log says: it neither rings nor is logged again. 1, or 0 when the master file cannot be
// read (nothing changed; `out` empty) or a write failed (`out` still says
// what rings).
[[nodiscard]] int alarm_tick(AlarmTick& out);

// The person's answers to one alarm.
enum class AlarmAnswer {
    TAKEN,      // Y
    NOT_TAKEN,  // N
    WAIT_15,    // ring again in 15 minutes
    WAIT_30,    // ring again in 30 minutes
};

// How an answer ended.
enum class AnswerEnd {
    SETTLED,  // logged (or, for a to-do not to be logged, just settled); the item moved on
    WAITING,  // postponed: the item's due_offset now points at the new moment
    GONE,     // the item is gone or no longer due at that moment: settled
              // elsewhere, nothing written (the alarm is dropped)
    NOT_LOGGED,        // the log could not be written: nothing settled, the dose still rings
    LOGGED_NOT_SAVED,  // logged, but the item could not be written: it may ring again
    FAILED,   // the master file could not be read or written: nothing settled
};

// Minutes of the two waits.
constexpr int WAIT_SHORT_MINUTES = 15;
constexpr int WAIT_LONG_MINUTES = 30;

// Answers one alarm (as given by alarm_tick or alarms_due) as of the
// program's clock, under the store lock: re-reads the item (at the alarm's
// record number, else wherever an item of that name with that scheduled
// moment now lies), settles or postpones the dose, saves the item, drops
// the alarm from "DNVAlarm.pdb" and hands the next alarm over. A wait sets
// due_offset so that the dose rings again that many minutes from now. The
// log entry written goes to `written` when given (SETTLED with an entry).
//
// A dose the log holds already (a settle cut short between the log and the
// item) is not logged again: the item is completed as the log says, SETTLED
// when the logged answer is this one (`written` gets that entry), GONE
// otherwise. Before anything is logged the master file must be writable
// (FAILED). A damaged log is set aside and a new one started
// (log/log_file.h: log_append); its name goes to `log_set_aside` and a line
// into the reminder's own log says so, as alarm_tick does.
[[nodiscard]] AnswerEnd alarm_answer(const Alarm& alarm, AlarmAnswer answer, LogEntry* written = nullptr,
                                     std::string* log_set_aside = nullptr);

}  // namespace dnv
