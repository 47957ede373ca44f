/*
 * Turns the log into what its screens show: the rows newest first, the count of entries that count
 * as yes, the compliance percentage and text, and one item's tally. Every read goes through
 * each_entry, which visits the log oldest first and reports only whether it could be read.
 * log_rows gathers everything into locals and writes the caller's outputs only after a successful
 * read, reversing them to newest first.
 */
#include "log/log_view.h"

#include "log/log_file.h"
#include "platform/time_format.h"

namespace dnv {
namespace {

// Visits every entry of one version of the log, oldest first. 1 when read
// or missing, 0 when it cannot be read.
template <typename Visit>
int each_entry(Visit visit) {
    // Only UNREADABLE gives 0; a log that was read or is missing gives 1.
    return log_scan(visit) != FileRead::UNREADABLE;
}

}  // namespace

int compliance_percent(int yes, int total) {
    // A zero or negative total returns 0 before the division, so there is never a divide by zero.
    if (total <= 0) return 0;
    float rate = static_cast<float>(yes) / static_cast<float>(total);
    rate = rate * 100.0f;
    return static_cast<int>(rate);
}

std::string compliance_rate(int yes, int total) {
    // Checked here as well, so an empty log shows no rate rather than "0%".
    if (total <= 0) return "";
    return std::to_string(compliance_percent(yes, total)) + "%";
}

bool counts_as_yes(char status) { return status == LOG_TAKEN || status == LOG_CORRECTED; }

std::string log_row_text(const LogEntry& entry) {
    // A negative taken_time means no taken time, so such a taken entry shows its due time.
    const bool taken = counts_as_yes(entry.status) && entry.taken_time >= 0.0;
    // The taken time goes through float before formatting, so it is shown at single precision.
    const double time = taken ? static_cast<double>(static_cast<float>(entry.taken_time))
                              : static_cast<double>(entry.dose_time);
    return format_picture(entry.dose_day, "MM/dd ") + format_picture(time, " h:mmt  ") + entry.name;
}

std::string log_status_word(char status) {
    switch (status) {
        case LOG_TAKEN: return "Yes";
        case LOG_DECLINED: return "No";
        case LOG_MISSED: return "Missed";
        default: return "Changed";
    }
}

int log_rows(std::vector<LogRow>& rows, int& yes, std::vector<LogEntry>* entries) {
    std::vector<LogRow> found;
    std::vector<LogEntry> read;
    int counted = 0;
    // The visitor gets each entry's record number and the entry itself; the record is kept in
    // LogRow.
    if (!each_entry([&](int n, const LogEntry& e) {
            found.push_back({n, log_row_text(e), e.status});
            if (entries) read.push_back(e);
            counted += counts_as_yes(e.status);
        }))
        return 0;
    // The entries were collected oldest first; the reverse copy puts the newest first.
    rows.assign(found.rbegin(), found.rend());
    if (entries) entries->assign(read.rbegin(), read.rend());
    yes = counted;
    return 1;
}

Tally item_tally(const std::string& name) {
    Tally t;
    each_entry([&](int, const LogEntry& e) {
        // Only an exact byte match on the name is counted.
        if (e.name != name) return;
        ++t.total;
        t.yes += counts_as_yes(e.status);
    });
    return t;
}

}  // namespace dnv
