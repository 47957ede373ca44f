// "Report..." of the main menu: the doctor's report (report/report.h) for
// a period the person picks, saved where they choose and, if they like,
// opened in the desktop's viewer.
//
// Layout (device pixels), full screen under the title "Report":
//
//   "Period:"  [ Last 7 days | Last 30 days | Last 90 days | Between two dates ]
//   "From:"    [ 11/16/2026 ]   (the date picker; with "Between two dates" only)
//   "To:"      [ 12/16/2026 ]
//   [x] "Include emergency information"
//       "Private categories are never included."
//   what the report holds, in a few lines
//   [ Save... ]                      [ Cancel ]
//
// "Save..." (Enter) asks for the file in the desktop's save dialog, writes
// the report and asks "Open it now?"; a period whose first day comes after
// its last is refused with a message. "Cancel" (Escape) closes. A
// cancelled save dialog leaves the screen open.
#pragma once

namespace dnv {

constexpr int REPORT_DIALOG = 163;
constexpr int REPORT_PERIOD = 1301;     // the drop-down list of periods
constexpr int REPORT_FROM = 1302;       // the first day: a button that opens the date picker
constexpr int REPORT_TO = 1303;         // the last day
constexpr int REPORT_EMERGENCY = 1304;  // the check box
constexpr int REPORT_SAVE = 1305;
constexpr int REPORT_CANCEL = 1306;
constexpr int REPORT_NOTE = 1307;  // "Private categories are never included."
constexpr int REPORT_ABOUT = 1308;  // what the report holds

constexpr const char* REPORT_SCREEN_TITLE = "Report";
constexpr const char* REPORT_SAVE_TITLE = "Save Report";
constexpr const char* REPORT_PERIODS[] = {"Last 7 days", "Last 30 days", "Last 90 days", "Between two dates"};
constexpr int REPORT_PERIOD_DAYS[] = {7, 30, 90};
constexpr int REPORT_DEFAULT_PERIOD = 1;  // the last 30 days
constexpr const char* REPORT_ABOUT_TEXT =
    "A PDF for your doctor or pharmacist: your medications, how well you kept to each, a chart of every "
    "day's rate and the log entries of the period.";
constexpr const char* REPORT_BAD_PERIOD = "The first day must not come after the last.";
constexpr const char* REPORT_SAVED_TEXT = "Report saved as\n";
constexpr const char* REPORT_FAILED_TEXT = "The report could not be saved as\n";
constexpr const char* REPORT_NO_VIEWER = "No program could be found to open the report.";

// Runs the screen; returns REPORT_SAVE once a report was written, else
// REPORT_CANCEL.
int report_screen();

}  // namespace dnv
