// The rule for a settled dose, and the one call that writes one.
//
// A dose (or a to-do's task) is settled when it is taken or done (Y),
// declined (N), left unanswered (M), or its entry is corrected to taken
// (C). Whoever settles it (the reminder's answers and give-up, "Take Now",
// "Do Now", a correction in the log, `dnv take`), the same rule holds:
//
//   - one log entry: the item's name, kind (D for a medication, T for a
//     to-do) and record number; the dose's scheduled day and time; the
//     recorded time now's; the taken time now's for Y, -1.0 (none) for N
//     and M. A to-do marked not to be logged (otc_or_no_log 1) gets no
//     entry; everything else about it is settled the same;
//   - the supply: only a dose of a medication taken uses pills. Y (and a
//     correction to C) lowers the pill count by the dose amount, never
//     below 0; N and M keep them, so a later correction of the entry takes
//     the dose once; a to-do has no supply;
//   - the item moves on to its next dose, by its own rules (the reminder:
//     from a minute past the scheduled moment; "Take Now": see
//     meds/take_now.h).
//
// The write is one call under the store lock: the log entry first, then
// the item. A master file whose writers would refuse it is found before
// anything is logged, and a log that cannot be written changes nothing
// (the dose is not settled, and the caller says so). A damaged log is set
// aside and a new one started (log/log_file.h: log_append); the caller
// tells the person.
//
// A scheduled dose is logged once. A settle cut short between its entry
// and its item (a crash, a kill, a disk that filled up) leaves the item
// still due at the logged moment; the next settle of that dose finds the
// entry (log_doses_logged) and completes the item's update instead of
// logging it again: with the logged answer, whatever the new one is. An
// as-needed dose taken now is no scheduled dose; each is logged.
#pragma once

#include <string>
#include <vector>

#include "log/log_entry.h"
#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {

struct AlarmChoice;
struct ItemDraft;

// Whether the item is timed by the doses taken rather than by a schedule.
bool item_as_needed(const ItemRecord& item);

// Whether events of the item go into the log: all but a to-do marked not
// to be logged.
bool dose_is_logged(const ItemRecord& item);

// The log entry of an event of `item` (record number `record`, 0 for an
// item not stored yet) with status Y, N, M or C, for the dose scheduled at
// `dose_day` + `dose_time`, recorded at the local moment `now`.
LogEntry dose_entry(const ItemRecord& item, int record, char status, int dose_day, double dose_time,
                    VariantTime now);

// The supply after an event: for a medication, Y and C lower the pill
// count by the dose amount, never below 0; other statuses and to-dos leave
// it.
void dose_use_supply(ItemRecord& item, char status);

// The reminder's settling of the item's scheduled dose with status Y, N or
// M at `now`: `entry` as above for the scheduled moment (next due day and
// time), the supply, and the item moved on (compute_next_due from a minute
// past the scheduled moment, due_offset 0; an as-needed item's one-off
// alarm cleared, and a dose taken restarts an hourly interval from now).
// Returns false (no entry) for a to-do not to be logged.
bool settle_dose(ItemRecord& item, int record, char status, VariantTime now, LogEntry& entry);

// Completes a settle that was cut short: `item` (record `record`) is still
// due at the dose the log holds an entry for with `status`; it is settled
// as settle_dose does, without a new entry.
void complete_logged_dose(ItemRecord& item, int record, char status, VariantTime now);

// How a committed dose ended.
enum class DoseCommit {
    DONE,               // logged (or not to be logged) and the item written
    SETTLED_ELSEWHERE,  // the dose was settled or the item deleted meanwhile: nothing logged
    LOG_FAILED,         // the log could not be written: nothing written
    ITEM_UNWRITABLE,    // the master file's writers would refuse it (a damaged
                        // record list): nothing written
    SAVE_FAILED,        // logged, but the item could not be written
};

// What a committed dose wrote into the log.
struct DoseLogged {
    int record = 0;              // the entry's record number in the log; 0: none
    bool already = false;        // the entry was there already (a settle cut
                                 // short): only the item was written
    std::string log_set_aside;   // the name a damaged log was kept under; empty: none
};

// Writes a dose that the rules settled on an open draft: `before` is the
// draft's item before the rules ran, the draft's item is as they left it,
// `entries` what they logged (none or one). Under one hold of the store
// lock it finds the item where it now lies (schedule/item_draft.h), checks
// that the dose the rules settled is still the one pending there (same next
// due day and time, and for an as-needed item the same dose counters),
// appends the entries, then saves the draft as draft_save does (so the item
// written is the one the rules worked on), with the pill count lowered by
// what the rules took off from the stored count (or from the count the
// person typed, when they changed it), and hands the next alarm off. An item
// not stored yet (record -1) only gets its entries written; the draft keeps
// its changes for its save. SETTLED_ELSEWHERE undoes the rules' changes in
// the draft and bases it on what is stored now.
//
// Before anything is logged the master file must be writable
// (ITEM_UNWRITABLE). A scheduled dose the log holds already is not logged
// again: with the same status the item is written as the rules left it
// (DONE, `logged->already`); with another (the reminder's answer was cut
// short) the item is completed as the log says and the take is
// SETTLED_ELSEWHERE.
[[nodiscard]] DoseCommit dose_commit(ItemDraft& draft, const ItemRecord& before, const std::vector<LogEntry>& entries,
                                     AlarmChoice* hand_off = nullptr, DoseLogged* logged = nullptr);

// How a correction in the log ended.
enum class LogCorrection {
    WRITTEN,  // the entry was written (and a dose corrected to taken came off the supply)
    CHANGED,  // the entry is no longer what was read (the log was replaced or purged): nothing written
    FAILED,   // the log could not be written: nothing written
};

// Settles the status of an entry closed with "Done": a declined or missed
// entry given a taken time becomes corrected (C); every other entry keeps
// its status. True when it became corrected, so that the dose comes off the
// medication's supply once.
bool settle_log_status(LogEntry& entry);

// Writes entry n of the log as edited from `original` (what was read):
// under one hold of the store lock, when record n still holds `original`,
// settles its status (a declined or missed entry given a taken time becomes
// C), writes it, and for an entry that became C takes the dose off the
// supply of its item (record item_index, when that is still a medication
// of the entry's name). `edited` gets the status written.
[[nodiscard]] LogCorrection log_correct(int n, const LogEntry& original, LogEntry& edited);

}  // namespace dnv
