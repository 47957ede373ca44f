// The reminder's own log, "DNVRemind.log": one line for each thing the
// reminder did that a person or a test may want to look up afterwards
// (its starts, each ring and its sound, answers that wait for the PIN or
// could not be written, doses left unanswered). Lines name doses by their
// record numbers only, never by what is taken.
//
// This file is the log's one owner: every line goes through
// remind_log_append, which holds the store lock while it reads the log and
// replaces it atomically like every other data file, so two reminders (or a
// reminder and a test) never lose each other's lines.
#pragma once

#include <string>
#include <vector>

#include "remind/alarm_state.h"

namespace dnv {

constexpr const char* REMIND_LOG_FILE = "DNVRemind.log";

// Appends `line` and a line break (a last line without one gets it first).
// 1, or 0 when the log cannot be read or written.
[[nodiscard]] int remind_log_append(const std::string& line);

// Appends "YYYY-MM-DD HH:MM:SS what", stamped with the program's clock.
// 1 or 0 as remind_log_append; the reminder goes on either way.
int remind_log_event(const std::string& what);

// The record numbers of the doses, as the log names them: "1,4".
std::string record_list(const std::vector<Alarm>& alarms);

}  // namespace dnv
