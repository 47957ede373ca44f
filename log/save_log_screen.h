// "Save Log As...": the log's export written to a file the person chooses
// in the desktop's save dialog, as the spreadsheet text or as CSV
// (log/log_export.h).
//
//   empty or missing log     "No entries found" (caption "Dosanova")
//   cancelled dialog         nothing
//   written                  "Log saved as" and the path (caption "Save Log As")
//   not written              "The log could not be saved as" and the path;
//                            no file of that name is left half-written
#pragma once

namespace dnv {

constexpr const char* SAVE_LOG_TITLE = "Save Log As";
constexpr const char* SAVE_LOG_SPREADSHEET_TYPE = "Spreadsheet text";
constexpr const char* SAVE_LOG_CSV_TYPE = "CSV";
constexpr const char* SAVE_LOG_DONE_TEXT = "Log saved as\n";
constexpr const char* SAVE_LOG_FAILED_TEXT = "The log could not be saved as\n";

// Runs the command; 1 when a file was written, else 0.
int save_log_as();

}  // namespace dnv
