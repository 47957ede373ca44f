// The doctor's report: the medication list, how well each medication was
// kept to over a period of whole days, a chart of the daily rate, the
// period's log entries and, when asked, the emergency information that is
// not private, as one PDF on the locale's paper (Letter where the locale's
// territory uses it, A4 elsewhere). `dnv report` and the program's
// "Report..." both write it here.
#pragma once

#include <string>

#include "platform/variant_time.h"
#include "report/report_content.h"

namespace dnv {

// The last `choice_days` days ending on now's day (7, 30 or 90 as the
// program offers; at least one day).
ReportOptions report_period_days(int choice_days, VariantTime now);

// Writes the report of the period, made at `now`, to `path`, whole or not at
// all. 1 when written (a report with nothing in it too); 0 with `why` a
// one-line reason for the person: the period is not one, a data file
// cannot be read, the PDF writer cannot be loaded, the file cannot be
// written.
[[nodiscard]] int report_write(const std::string& path, const ReportOptions& options, VariantTime now,
                               std::string* why = nullptr);

// The same, telling the number of pages written.
[[nodiscard]] int report_write_counted(const std::string& path, const ReportOptions& options, VariantTime now,
                                       int& pages, std::string* why = nullptr);

}  // namespace dnv
