// Trimming the log and writing it out as a spreadsheet.
//
// The export is tab-separated 8-bit text with CR LF line ends, named
// "DNV-Log M-dd-yy.xls" after the day it is made:
//
//   LINE   CONTENT
//   1      Entry Time, Name, Dose Time, Taken Time, Status, Reason, Notes, Type
//   2..    one line per entry, newest first:
//            dose day "M/dd/yyyy" + recorded time " H:mm" (3/07/2005 14:05)
//            the name as stored
//            the dose time "h:mm t" (2:05 P)
//            the taken time "h:mm t", empty when none
//            "Yes", "No", "Missed", "Changed" (empty for another letter)
//            the reason, the notes as stored
//            "Drug" or "ToDo" (empty for another letter)
//
// No quoting: the texts go out byte for byte as the log holds them.
//
// The same log also goes out as CSV (RFC 4180), for a spreadsheet to open
// without an import step: UTF-8 with a byte-order mark, CR LF line ends, a
// header row "Entry Time,Name,Dose Time,Taken Time,Status,Reason,Notes,Type"
// and one row per entry, newest first, with ISO 8601 dates and 24-hour
// times ("2005-03-07 14:05", "14:05"). A field holding a comma, a quote or
// a line break is quoted; a text beginning with =, +, -, @, a tab or a
// carriage return is quoted with a ' in front, so it never runs as a
// spreadsheet formula.
// Every operation takes the moment it works by, read once by its caller, so
// one that runs across midnight treats every entry by the same day.
#pragma once

#include <string>

#include "log/log_entry.h"
#include "log/log_file.h"
#include "platform/variant_time.h"

namespace dnv {

// Entries whose dose day lies more than this many days before today go in a
// purge of old entries; the entry of exactly ten days ago stays.
constexpr int PURGE_KEEP_DAYS = 10;

// The two forms of the export: the spreadsheet text above, or CSV.
enum class ExportFormat { SPREADSHEET, CSV };

// The file name of an export made on the day of `now`: "DNV-Log 3-07-05.xls",
// or "DNV-Log 3-07-05.csv" for CSV.
std::string log_export_name(VariantTime now, ExportFormat format = ExportFormat::SPREADSHEET);

// The export line of one entry, without its line end.
std::string log_export_line(const LogEntry& entry);
// The CSV row of one entry, without its line end.
std::string log_csv_line(const LogEntry& entry);

// The whole export text (header and every entry, newest first, each line
// ended by CR LF): 1, or 0 when the log is missing, cannot be read or has no
// entries (text untouched).
[[nodiscard]] int log_export_text(std::string& text, ExportFormat format = ExportFormat::SPREADSHEET);

// Writes the export to the data folder under log_export_name(now),
// replacing a file of that name: 1 with its name, or 0 when there is
// nothing to export or the file could not be written (then no file of
// that name is left half-written, and nothing may be sent).
[[nodiscard]] int log_export(std::string& name, VariantTime now, ExportFormat format = ExportFormat::SPREADSHEET);

// The export in `format` written to `path`, replacing a file of that name
// whole or not at all: 1, or 0 as log_export.
[[nodiscard]] int log_export_to(const std::string& path, ExportFormat format = ExportFormat::SPREADSHEET);

// Removes every entry whose dose day is before today - PURGE_KEEP_DAYS, in
// one rebuild of the file under the store lock; `removed` gets their number.
[[nodiscard]] Purge log_purge_old(VariantTime now, int* removed = nullptr);

// Deletes the whole log file; the next entry appended creates it again.
[[nodiscard]] Purge log_purge_all();

// The purge screen's two choices: the whole log, or the old entries as of
// `now`.
[[nodiscard]] Purge log_purge(bool whole, VariantTime now, int* removed = nullptr);

}  // namespace dnv
