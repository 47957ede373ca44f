// The dose-time screen (dialog 104): when an item is due each day. Up to
// six daily times, or an hourly item's first time, its interval ("Every:")
// and whether the series stops at midnight ("12") or runs around the clock
// ("24"); the start date; and the way to the repeat editor. It has no
// cancel: "Done" stores what it shows.
#pragma once

#include <string>

#include "schedule/item.h"

namespace dnv {

constexpr int DOSE_TIME_DIALOG = 104;
constexpr int DOSE_TIME_TIME_LABEL = 1055;     // bold "Time", over the time boxes
constexpr int DOSE_TIME_EVERY_LABEL = 1018;    // bold "Every:", hourly items only
constexpr int DOSE_TIME_INTERVAL_LIST = 1019;  // drop-down list of the hourly intervals, hourly items only
constexpr int DOSE_TIME_HOURS_LABEL = 1020;    // "Hours", hourly items only
constexpr int DOSE_TIME_START_LABEL = 1021;    // bold "Start Date", over the start date box
constexpr int DOSE_TIME_REPEAT_LABEL = 1022;   // bold "Repeat", over the repeat box
constexpr int DOSE_TIME_12 = 1023;             // never shown: the painted 12/24 pair takes their place
constexpr int DOSE_TIME_24 = 1024;
constexpr int DOSE_TIME_DONE = 1030;
// The painted boxes as controls (kit::area), shown with their boxes: Enter
// or Space act as a tap on them.
constexpr int DOSE_TIME_BOX_AREA = 1040;     // .. 1045: time box i, "First Time: 8:00 AM"
constexpr int DOSE_TIME_START_AREA = 1046;   // "Start Date: 03/01/26"
constexpr int DOSE_TIME_REPEAT_AREA = 1047;  // "Repeat: Daily"
constexpr int DOSE_TIME_SPAN_AREA = 1048;    // the 12/24 toggle, hourly items (Left: 12, Right: 24)
constexpr int DOSE_TIME_TIPS_AREA = 1049;

// Opens the screen over the entry screen for `item` (the entry screen's
// draft) with n times
// (1..6 a day, or FREQ_HOURLY), the as-needed flag chosen there and the
// title, and returns once "Done" is tapped.
//
// Opening with a frequency other than the item's sets its frequency to n
// at once and offers default times spread over the person's day (as also
// when the item has no next due time). Picking a start date sets
// start_day at once, as does opening the repeat editor, which edits the
// repeat rule. "Done", when anything was changed (a time or start date
// picked, the interval or the 12/24 choice, the repeat rule, the defaults
// taken, the as-needed flag), stores the times, start day, interval and
// span, as_needed and last_day (apply_dose_times) and computes the next
// due dose from now; otherwise the item keeps its next due dose. Nothing
// is written to the master file.
void set_dose_times(ItemRecord& item, int n, int as_needed, const std::string& title);

}  // namespace dnv
