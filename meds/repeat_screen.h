// "Change Repeat" (dialog 113): on which days an item occurs. Five kind
// buttons (none, every N days, weeks, months or years), the N field, an end
// date, the weekdays of a weekly rule and the day-or-date choice of a
// monthly one, with the rule described in a sentence beneath.
#pragma once

#include "schedule/item.h"

namespace dnv {

constexpr int REPEAT_DIALOG = 113;
constexpr int REPEAT_OK = 1015;
constexpr int REPEAT_CANCEL = 1016;
constexpr int REPEAT_DESCRIPTION = 1017;  // bold: the rule in words
constexpr int REPEAT_HINT = 1019;         // shown for no repeat, over the N field and the end date
constexpr int REPEAT_EVERY_LABEL = 1020;  // "Every:"
constexpr int REPEAT_COVER = 1021;        // empty: covers "Repeat on:" and the options where they do not apply
constexpr int REPEAT_ON_LABEL = 1023;     // "Repeat on:" (weekly) or "Repeat by:" (monthly)
constexpr int REPEAT_EVERY_BOX = 1024;    // N: two digits
constexpr int REPEAT_KEYBOARD = 1025;     // picture 115: raises and lowers the input panel
constexpr int REPEAT_END_LIST = 1026;     // list box, shown on demand: "No End Date", "Choose Date..."
// Painted parts as controls (kit::area), tapped by Enter or Space.
constexpr int REPEAT_KIND_AREA = 1300;  // .. 1304: "None", "Day", "Week", "Month", "Year"
constexpr int REPEAT_END_AREA = 1305;   // "End date": shows the end list
constexpr int REPEAT_TIPS_AREA = 1306;
constexpr int REPEAT_DAY_AREA = 1307;         // .. 1313: the weekdays, Sunday first, weekly rules only
constexpr int REPEAT_BY_WEEKDAY_AREA = 1314;  // monthly rules: "By weekday"
constexpr int REPEAT_BY_DATE_AREA = 1315;     // monthly rules: "By date"

// Edits the repeat rule of `item` (its start day must be set: the
// weekday and dates of the rule follow it). "OK" stores the rule:
// repeat_type, repeat_every, repeat_weekdays, repeat_week_of_month,
// repeat_end and last_day (both the end date's day, 0 for none); "Cancel"
// leaves the item as it was. Returns 1 when the rule was changed ("OK"
// with a repeating kind, or after a kind button was tapped), else 0.
int edit_repeat(ItemRecord& item);

}  // namespace dnv
