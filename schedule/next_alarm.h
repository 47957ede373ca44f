// Choosing the next alarm and handing it to the reminder.
//
// After every change to the set of items the program picks the item due
// first, writes its record number to "Access.pdb" and asks the timed start
// to run the reminder at the due moment, or cancels the pending start when
// nothing is due. The reminder reads "Access.pdb" and the data files; it
// gives nothing back.
//
// "Access.pdb" (not a record file despite its name): the record number as
// decimal digits in UTF-16LE, two bytes a digit, no terminator, no
// byte-order mark; "0" when nothing is due. Record 12 is 31 00 32 00.
//
// One run at a time: a run holds the store lock of the data folder from its
// read of the master file to the end of its request, so "Access.pdb", the
// pending start and the master file always agree. A writer that changes the
// master under the lock and hands off before releasing it (item_save) is
// never overtaken by an older run.
//
// The wake instant: the due moment is a local time, made an instant by the
// clock's rules (a time in the hour the clocks skip starts at the end of the
// gap; a time in the hour they repeat starts at its first pass). A due
// moment less than MIN_LEAD ahead, or past, starts MIN_LEAD_SECONDS after
// the current instant, counted on the time line.
#pragma once

#include <string>

#include "platform/clock.h"
#include "schedule/item.h"

namespace dnv {

constexpr const char* ACCESS_FILE = "Access.pdb";
// The reminder program, beside the main executable.
constexpr const char* REMINDER_PROGRAM = "dosanova-remind";
// Shortest lead between now and the scheduled start (about 15 seconds).
constexpr double MIN_LEAD = 0.0001734495;
// The lead given to an overdue item, on the time line.
constexpr Instant MIN_LEAD_SECONDS = 15;

// How a hand-off ended. After every run either the new start is pending (or
// has already begun), or nothing is pending.
enum class HandOff {
    NOTHING_DUE,    // nothing due: "0" handed off, any pending start cancelled
    PENDING,        // the reminder starts at `wake`
    STARTED,        // `wake` had already passed: the reminder started at once
    NOT_SCHEDULED,  // the start could not be requested; nothing is pending
    NOT_CANCELLED,  // an earlier start could not be stopped (its waiter lives on)
    UNREADABLE,     // the master file exists but cannot be read: nothing changed
    READ_ONLY,      // the data folder cannot be written: nothing changed
};

struct AlarmChoice {
    int record = 0;                         // 0: nothing is due
    VariantTime moment = FAR_FUTURE_DAY;    // the chosen item's due moment, local
    std::string name;
    Instant wake = 0;                       // when the reminder starts (record != 0)
    HandOff outcome = HandOff::NOTHING_DUE; // set by schedule_next_alarm
    bool access_written = false;            // "Access.pdb" holds this choice
};

// The item due first: the earliest due moment (due_offset + next_due_day +
// next_due_time) of all items with a next due day; among equal moments the
// name that sorts last (bytewise, unsigned), among equal names the lowest
// record number. Items whose due moment has no calendar date are skipped.
// Reads the master file only. 1, or 0 when it exists but cannot be read
// (choice left with nothing due).
int choose_next_alarm(AlarmChoice& choice);

// The instant to start the reminder for a local due moment, as of the
// instant now: its own instant, or now + MIN_LEAD_SECONDS when that is no
// more than MIN_LEAD ahead.
Instant alarm_wake_instant(VariantTime due, Instant now);

// One reminder per data folder: a later start asks the running one to
// check at once and ends ("DNVRemindMutex.lock", "DNVRemindMutex.sock").
constexpr const char* REMINDER_INSTANCE_NAME = "DNVRemindMutex";

// Chooses the next alarm as of the program's clock, writes "Access.pdb" and
// requests (or cancels) the reminder's timed start, all under the store
// lock. Then, as every change to the items ends here, a reminder running on
// the data folder is told to look at them again (without waiting for it):
// a dose settled by the program, `dnv` or the receiver leaves its alarm
// window and notification at once. Returns the choice with its outcome.
AlarmChoice schedule_next_alarm();

// A line for people saying how a hand-off ended ("the reminder starts at
// 2027-03-28 03:00:00+02:00", ...).
std::string hand_off_text(const AlarmChoice& choice);

// The bytes of "Access.pdb" for a record number.
std::string access_file_bytes(int record);
// Decodes "Access.pdb": 1 and the record number, or 0 when it is missing or
// not a run of UTF-16LE digits.
int access_file_read(const std::string& path, int& record);
// The same, from the file's bytes.
int access_bytes_decode(const Bytes& bytes, int& record);

// Full path of the reminder program: DOSANOVA_REMINDER when set (another
// reminder, or a harmless program for tests), else dosanova-remind beside
// the main executable.
std::string reminder_program_path();

}  // namespace dnv
