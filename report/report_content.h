// What the doctor's report holds, read from the data files for a period of
// whole days: the header lines, every medication with its schedule and
// supply, each medication's adherence and the total, the rate of each day,
// the period's log entries newest first, and (only when asked) the
// emergency information that is not private. Plain UTF-8 texts; the pages
// are report/report_layout.h's.
//
// Everything counts the log's medication entries (kind D) whose dose day
// lies in the period, and a dose counts as done as the log's compliance
// rate counts it (log/log_view.h: taken or corrected).
#pragma once

#include <string>
#include <vector>

#include "platform/variant_time.h"

namespace dnv {

constexpr const char* REPORT_TITLE = "Medication report";

// The longest period a report covers, in days (a century).
constexpr int REPORT_MAX_DAYS = 36525;

// The whole days [from_day, to_day] the report covers, and whether the
// emergency information that is not private is added.
struct ReportOptions {
    int from_day = 0;
    int to_day = 0;
    bool include_emergency = false;
};

// One medication of the list, its texts as the program shows them; a text
// with nothing to say is "".
struct ReportMedication {
    std::string name;
    std::string dose;            // "Take 1 Pill"
    std::string times;           // "8:00 AM, 8:00 PM", "Every 4 hours from 8:00 AM", "As needed"
    std::string repeat;          // the repeat editor's sentence, with its end date
    std::string take_with;
    std::string purpose;
    std::string rx_number;
    std::string doctor;          // the doctor and the phone: "Dr. Ames (555-0100)"
    std::string pharmacy_phone;
    std::string pill_count;
    std::string days_supply;     // "" when the supply screen's box stays empty
    std::string refill_label;    // "Refill by" (prescription) or "Use by" (over the counter)
    std::string refill_date;     // "M/d/yy" or "Not set"
};

// Doses taken (or corrected) of doses logged.
struct ReportAdherence {
    std::string name;
    int taken = 0;
    int logged = 0;
    bool listed = true;  // false: a name the log holds that is no longer in the list
};

// One day of the period.
struct ReportDay {
    int day = 0;
    int taken = 0;
    int logged = 0;  // 0: nothing logged that day (no rate, not 0%)
};

// One log entry as its row shows it.
struct ReportLogRow {
    std::string date;        // the dose's day, "M/d/yy"
    std::string dose_time;   // "h:mm tt"
    std::string taken_time;  // "h:mm tt"; "" when none was recorded
    std::string name;
    std::string status;      // the log's status word: "Yes", "No", "Missed", "Changed"
    std::string reason;
    std::string notes;       // lines joined by " / "
};

struct ReportContent {
    std::string title = REPORT_TITLE;
    std::string person;  // the name from the emergency information; "" when none may be shown
    std::string period;  // "3/1/2026 to 3/30/2026 (30 days)"
    std::string made;    // "3/30/2026 9:15 AM"
    int from_day = 0;
    int to_day = 0;
    std::vector<ReportMedication> medications;  // as the medication list sorts them
    std::vector<ReportAdherence> adherence;     // the list's order, then other names logged
    ReportAdherence total;
    std::vector<ReportDay> days;                // every day of the period, in order
    std::vector<ReportLogRow> log;              // newest first
    bool emergency_asked = false;
    std::vector<std::string> emergency;         // the 911 view's lines; empty: none
};

// The rate as the report shows it: the log's rate ("87%"), or "-" when
// nothing was logged.
std::string report_rate_text(int taken, int logged);

// The person's name: the first line with something on it of the "PATIENT
// INFORMATION" category, when that category is not private; "" otherwise.
std::string report_person_name();

// Reads the master file, the log and the emergency information. 1, or 0
// with `why` a person's one-line reason: the period is not one (it ends
// before it starts, lies outside the calendar, is longer than a century) or
// a data file cannot be read. Nothing to report is no failure.
[[nodiscard]] int report_content(const ReportOptions& options, VariantTime now, ReportContent& out,
                                 std::string* why = nullptr);

}  // namespace dnv
