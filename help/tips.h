// The help texts: each screen's tips, chosen by tip id.
//
// A tip id selects one, two or three help strings (numbered as the
// program's resource strings, 40067..40102); the Tips screen shows them one
// after the other in that order, with nothing added between them. An id not
// in the table has no text.
//
//   TIP ID   STRINGS                 OPENED FROM
//   11       40085 40086             Drug Entry
//   12       40087                   the take-now question (ask_box)
//   13       40088                   dose times
//   14       40089 40090             main menu "Help"; About screen
//   15       40091                   day schedule
//   16       40083 40092 40093       the medical symbol of the main screen
//   17       40094 40095             911 view
//   18       40096                   911 edit, list of categories
//   19..23   40097..40101            911 edit, categories 0..4
//   24..29   40067..40072            911 edit, categories 5..10
//   32       40075                   ToDo Entry
//   33       40076                   drug details
//   36       40080                   supply
//   37       40081                   Preferences
//   38       40082                   log list
//   39       40084                   log detail
//   40       40102                   repeat rule
//   41       40077                   medication notes
#pragma once

#include <string>
#include <vector>

namespace dnv {

constexpr int TIP_DRUG_ENTRY = 11;
constexpr int TIP_TAKE_NOW = 12;
constexpr int TIP_DOSE_TIMES = 13;
constexpr int TIP_MAIN_HELP = 14;
constexpr int TIP_DAY_SCHEDULE = 15;
constexpr int TIP_WELCOME = 16;
constexpr int TIP_EMERGENCY_VIEW = 17;
constexpr int TIP_EMERGENCY_EDIT = 18;
// 911 edit: category k (0..10) has the tip TIP_EMERGENCY_CATEGORY + k (19..29).
constexpr int TIP_EMERGENCY_CATEGORY = 19;
constexpr int TIP_TODO_ENTRY = 32;
constexpr int TIP_DRUG_DETAILS = 33;
constexpr int TIP_SUPPLY = 36;
constexpr int TIP_PREFERENCES = 37;
constexpr int TIP_LOG_LIST = 38;
constexpr int TIP_LOG_DETAIL = 39;
constexpr int TIP_REPEAT_RULE = 40;
constexpr int TIP_MED_NOTES = 41;

// The tip of 911 category k (0..10).
constexpr int tip_for_emergency_category(int k) { return TIP_EMERGENCY_CATEGORY + k; }

// The text of a tip id (UTF-8; its parts joined in order with nothing
// added between them), or "" for an id that has no text.
std::string tip_text(int tip_id);

// The string numbers a tip id shows, in order; empty for an id not in the
// table.
std::vector<int> tip_strings(int tip_id);

// One help string by its number (40067..40102; line breaks "\r\n"), or ""
// for a number that is no help string.
std::string help_string(int string_id);

// Every tip id of the table, ascending.
std::vector<int> tip_ids();

}  // namespace dnv
