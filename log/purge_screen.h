// The log purge: the command of the log screen's menu and the purge screen
// (dialog 139), a box at the bottom of the screen that removes the entries
// more than ten days old, or the whole log.
//
// Layout (a 140 x 66 dialog-unit box from 101 units down; controls in
// dialog units, painted parts in client pixels):
//
//   title strip 0,0,240,20 "Log"
//   question icon (the fourth cell of picture 151, 33 x 34) at 5,30
//   label 1100 "Remove log entries?" (bold)             38,26 99x12
//   [ >10 days old 1097 ] [ All 1098 ] [ Cancel 1099 ]  row at 51 units
//
// While a purge runs the buttons and the icon are gone and the label reads
// "Purging log, please wait...".
#pragma once

namespace dnv {

constexpr int PURGE_DIALOG = 139;

// Controls.
constexpr int PURGE_OLD = 1097;     // ">10 days old"
constexpr int PURGE_ALL = 1098;     // "All"
constexpr int PURGE_CANCEL = 1099;  // "Cancel"
constexpr int PURGE_LABEL = 1100;

// The purge command: a log that is missing or has no entries gets the
// message "No entries found" (caption "Dosanova") and 0; otherwise the purge
// screen opens and its end code is returned.
int purge_log_command();

// Shows the purge screen: PURGE_OLD or PURGE_ALL once that purge has run,
// PURGE_CANCEL when nothing was done.
int purge_screen();

}  // namespace dnv
