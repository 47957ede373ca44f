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
#pragma once

#include <string>

#include "platform/variant_time.h"

namespace dnv {

constexpr const char* ACCESS_FILE = "Access.pdb";
// The reminder program, beside the main executable.
constexpr const char* REMINDER_PROGRAM = "dosanova-remind";
// Shortest lead between now and the scheduled start (about 15 seconds).
constexpr double MIN_LEAD = 0.0001734495;

struct AlarmChoice {
    int record = 0;              // 0: nothing is due
    VariantTime moment = 67572;  // FAR_FUTURE_DAY when nothing is due
    std::string name;
};

// The item due first as of `now`: the earliest due moment (due_offset +
// next_due_day + next_due_time) of all items with a next due day; among
// equal moments the name that sorts last (bytewise, unsigned), among equal
// names the lowest record number. An overdue choice is moved to now +
// MIN_LEAD. Reads the master file only.
AlarmChoice choose_next_alarm(VariantTime now);

// Chooses the next alarm as of the program's clock, writes "Access.pdb" and
// requests (or cancels) the reminder's timed start. Returns the choice.
AlarmChoice schedule_next_alarm();

// The bytes of "Access.pdb" for a record number.
std::string access_file_bytes(int record);
// Decodes "Access.pdb": 1 and the record number, or 0 when it is missing or
// not a run of UTF-16LE digits.
int access_file_read(const std::string& path, int& record);

// Full path of the reminder program: DOSANOVA_REMINDER when set (another
// reminder, or a harmless program for tests), else dosanova-remind beside
// the main executable.
std::string reminder_program_path();

}  // namespace dnv
