// The pickers and prompts every screen uses to ask for one value: a time of
// day, a date, one line of text, a short multi-line note. Each shows its
// caller's title in the dark title bar and runs modally over the screen
// that is open. Texts are UTF-8, as on every screen.
#pragma once

#include <string>

#include "platform/variant_time.h"

namespace dnv {

// Set whenever pick_date returns a chosen date (a day or "Today"), whoever
// called it; the dose-time screen reads and clears it.
extern bool times_changed;

// Shows the time of day of `time` on the hour and minute wheel. Returns the
// chosen time of day (hours * 60 + minutes over 1440, no date part), or
// NO_TIME (-1.0) for "Cancel".
double pick_time(const std::string& title, VariantTime time);

// Shows the month calendar on `date` (0: today). Returns the chosen date, or
// `date` unchanged for "Cancel".
VariantTime pick_date(const std::string& title, VariantTime date);

// Edits `text` in place on one line, at most `limit` characters typed and 49
// kept. There is no cancel: "Done" returns the box's content, even empty.
void text_prompt(const std::string& title, std::string& text, int limit);

// Edits `text` in place on several lines, at most 100 characters typed and
// 99 kept; "Done" returns.
void notes_prompt(const std::string& title, std::string& text);

// Adds the pickers to the screenshot tour.
void register_pickers_tour();

}  // namespace dnv
