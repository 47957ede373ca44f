// What the log screens show: the rows of the "Drug Log" newest first, the
// compliance rate and an item's tally. How a correction settles is
// log/dose_settle.h.
#pragma once

#include <string>
#include <vector>

#include "log/log_entry.h"

namespace dnv {

// The rate as a whole percentage: yes / total x 100 in single precision,
// divided first, then multiplied, then cut toward zero (53 of 100 gives 52,
// as 0.53f x 100 is 52.999996). 0 for a total of 0.
int compliance_percent(int yes, int total);
// The rate as shown: "87%"; "" for a total of 0 (an empty log shows no rate).
std::string compliance_rate(int yes, int total);

// Whether an entry counts as done for the rate: taken (Y) or corrected (C).
bool counts_as_yes(char status);

// One row of the log list, newest first.
struct LogRow {
    int record = 0;       // the entry's record number in the log
    std::string text;     // "MM/dd " + " h:mmt  " + name, 8-bit
    char status = 0;      // the second column
};

// The first column of an entry's row: the day of the dose, the time it was
// taken (Y, C) or due (N, M and anything else; also a taken entry without a
// taken time), and the name.
std::string log_row_text(const LogEntry& entry);

// The status word of the details screen: "Yes", "No", "Missed", and
// "Changed" for any other letter.
std::string log_status_word(char status);

// The whole log, read once, newest first, and the number of entries that
// count as yes; the entries themselves, in the same order, into `entries`
// when given. 1 when read (a missing log is empty), 0 when it cannot be
// read (nothing touched).
int log_rows(std::vector<LogRow>& rows, int& yes, std::vector<LogEntry>* entries = nullptr);

// The rate of one item: the entries whose name is byte for byte `name`,
// and how many of them count as yes.
struct Tally {
    int yes = 0;
    int total = 0;
};
Tally item_tally(const std::string& name);

}  // namespace dnv
