// The "Drug Log" screen (dialog 109, full screen): every log entry, newest
// first, with the overall compliance rate. Tapping an entry opens its
// details (log/log_details_screen.h); the menu symbol's one command leads
// to the purge (log/purge_screen.h).
//
// Layout (controls in dialog units, painted parts in client pixels):
//
//   strip 0,0,100,20 dark blue, "Drug Log" in white   "Compliance" 64,2  rate 1033
//   menu symbol (picture 147) at 2,2                  tips symbol (picture 123) at 220,0
//   list 1031 (0,23 138x121): two columns, 195 and 25 pixels: "MM/dd  h:mmt  name", status letter
//   [ Done 1030 ] (53,152 33x12)
//
// Taps on the painted parts (inclusive bounds):
//
//   AREA            LEFT  TOP  RIGHT  BOTTOM
//   menu symbol        3    3     17      17   pop-up menu "Purge..." at 3,48
//   tips symbol      221    1    239      19   the log list's tips
#pragma once

namespace dnv {

namespace kit {
struct Screen;
}

constexpr int LOG_DIALOG = 109;

// Controls.
constexpr int LOG_DONE = 1030;
constexpr int LOG_LIST = 1031;  // each row's value is the entry's record number
constexpr int LOG_RATE = 1033;  // the overall compliance rate, "" for an empty log
constexpr int LOG_MENU_AREA = 1034;  // the painted menu symbol as a control: "Log menu"
constexpr int LOG_TIPS_AREA = 1035;  // the tips symbol: "Tips"

// The pop-up menu's command.
constexpr int CMD_PURGE_LOG = 40037;

// Refills the list and the overall rate from the log as it is on disk: the
// rows newest first, the rate over every entry (Y and C count as done).
// A missing, empty or unreadable log leaves both empty.
void fill_log_list(kit::Screen& s);

// Shows the screen until "Done"; returns LOG_DONE.
int open_log_screen();

}  // namespace dnv
