// Reading the report's content: one pass over the master file, one over the
// log, and the emergency information's categories.
#include "report/report_content.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "emergency/emergency_info.h"
#include "log/log_entry.h"
#include "log/log_file.h"
#include "log/log_view.h"
#include "meds/drug_details.h"
#include "meds/repeat_text.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "schedule/item.h"
#include "schedule/item_words.h"
#include "schedule/master_file.h"
#include "views/item_list.h"

namespace dnv {
namespace {

// Stores the reason only when the caller passed somewhere to put it; each failure path of
// report_content goes through here before returning 0.
void say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// A "With:" or "For:" value that says something: not blank, and not the "?"
// an entry leaves when nothing was chosen.
std::string choice_text(const std::string& stored) {
    // Trimmed first, so a stored "  ? " also counts as nothing chosen and gives ""; any other
    // value is converted from CP-1252 to UTF-8.
    const std::string value = trimmed_text(stored);
    return value == "?" ? "" : cp1252_to_utf8(value);
}

std::string day_text(int day) { return format_picture(day, "M/d/yyyy"); }
std::string clock_text(double time_of_day) { return format_picture(time_of_day, "h:mm tt"); }

// Lines joined by " / " (stored with CR LF between them).
std::string one_line(const std::string& text) {
    // Splits on LF, drops a CR left at a line's end, trims, and skips blank lines: "Eat
    // first\r\n\r\n  then walk" gives "Eat first / then walk".
    std::string out;
    for (size_t at = 0;;) {
        const size_t eol = text.find('\n', at);
        std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trimmed_text(line);
        if (!line.empty()) out += (out.empty() ? "" : " / ") + line;
        if (eol == std::string::npos) return out;
        at = eol + 1;
    }
}

// "8:00 AM, 8:00 PM" (earliest first); "Every 4 hours from 8:00 AM";
// "As needed".
std::string times_text(const ItemRecord& item) {
    if (item.frequency == FREQ_AS_NEEDED) return "As needed";
    if (item.frequency == FREQ_HOURLY) {
        // For an hourly item the second dose time holds the interval in hours; a value that is not
        // a positive whole number is shown as "?".
        const double hours = item.dose_times[1];
        const std::string every = std::isfinite(hours) && hours > 0 && hours == std::floor(hours)
                                      ? std::to_string(static_cast<int>(hours))
                                      : "?";
        if (item.as_needed) return "Every " + every + " hours as needed";
        return "Every " + every + " hours from " + clock_text(item.dose_times[0]);
    }
    // Only the first `frequency` dose times are used, sorted so the text lists the earliest first
    // whatever order they were stored in.
    if (!item_has_fixed_times(item)) return "";
    std::vector<double> times(item.dose_times.begin(), item.dose_times.begin() + item.frequency);
    std::sort(times.begin(), times.end());
    std::string out;
    for (double t : times) out += (out.empty() ? "" : ", ") + clock_text(t);
    if (item.as_needed) out += " (as needed)";
    return out;
}

std::string repeat_text(const ItemRecord& item) {
    std::string text = describe_repeat(item.repeat_type, item.repeat_every, item.repeat_weekdays,
                                       item.repeat_week_of_month, item.start_day)
                           .text;
    // The end date is added only when there is a repeat sentence, the item does repeat, and the
    // end is a positive day inside the calendar.
    if (!text.empty() && item.repeat_type != REPEAT_NONE && item.repeat_end > 0 && day_in_calendar(item.repeat_end))
        text += ", until " + day_text(item.repeat_end);
    return text;
}

ReportMedication medication_of(const ItemRecord& item) {
    ReportMedication m;
    m.name = shown_text(item.name);
    m.dose = dose_sentence(item);
    m.times = times_text(item);
    m.repeat = repeat_text(item);
    m.take_with = choice_text(item.take_with);
    m.purpose = choice_text(item.purpose);
    m.rx_number = shown_text(item.rx_number);
    const std::string doctor = shown_text(item.doctor);
    const std::string phone = shown_text(item.doctor_phone);
    // Both present gives "name (phone)"; only one gives that one alone; neither gives "".
    m.doctor = doctor.empty() ? phone : (phone.empty() ? doctor : doctor + " (" + phone + ")");
    m.pharmacy_phone = shown_text(item.pharmacy_phone);
    m.pill_count = pill_count_text(item.pill_count);
    m.days_supply = days_supply_text(item);
    m.refill_label = item.otc_or_no_log ? "Use by" : "Refill by";
    m.refill_date = refill_date_of(item.refill_by).label;
    return m;
}

}  // namespace

std::string report_rate_text(int taken, int logged) { return logged > 0 ? compliance_rate(taken, logged) : "-"; }

std::string report_person_name() {
    EmergencyCategory patient;
    // Only category 0 is read, and nothing is returned unless it is marked not private.
    if (!emergency_read(0, patient) || patient.private_flag != PRIVATE_NO) return {};
    // Returns the first line that still has text after the CR is dropped and it is trimmed,
    // converted to UTF-8; an empty or all-blank text gives "".
    for (size_t at = 0; at <= patient.text.size();) {
        const size_t eol = patient.text.find('\n', at);
        std::string line = patient.text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trimmed_text(line);
        if (!line.empty()) return cp1252_to_utf8(line);
        if (eol == std::string::npos) break;
        at = eol + 1;
    }
    return {};
}

int report_content(const ReportOptions& options, VariantTime now, ReportContent& out, std::string* why) {
    const int from = options.from_day, to = options.to_day;
    // Checked in this order, so a period outside the calendar is reported as that even when it is
    // also reversed.
    if (!day_in_calendar(from) || !day_in_calendar(to)) {
        say(why, "the period lies outside the calendar");
        return 0;
    }
    if (from > to) {
        say(why, "the period ends before it starts");
        return 0;
    }
    // The length counts both ends: from == to is one day, and the longest allowed is
    // REPORT_MAX_DAYS (36525) days.
    if (to - from + 1 > REPORT_MAX_DAYS) {
        say(why, "the period is longer than a century");
        return 0;
    }

    ReportContent c;
    c.from_day = from;
    c.to_day = to;
    const int length = to - from + 1;
    c.period = day_text(from) + " to " + day_text(to) + " (" + std::to_string(length) +
               (length == 1 ? " day)" : " days)");
    c.made = format_picture(now, "M/d/yyyy h:mm tt");
    c.person = report_person_name();

    // The medications as the medication list sorts them.
    std::vector<DayEntry> rows;
    // The rows come in the medication list's sort order, which the report keeps.
    if (!fill_item_rows(KIND_MEDICATION, rows)) {
        say(why, "cannot read " + master_path());
        return 0;
    }
    std::vector<std::string> stored_names;  // 8-bit, as the log holds them
    for (const DayEntry& row : rows) {
        ItemRecord item;
        // A record that cannot be read is skipped in both vectors together, so medications[k] and
        // stored_names[k] stay paired for the adherence pass below.
        if (!master_read(row.record, item)) continue;
        c.medications.push_back(medication_of(item));
        stored_names.push_back(item.name);
    }

    // The period's medication entries: tallies and rows, newest first.
    std::map<std::string, ReportAdherence> by_name;
    // One slot per day of the period, so an entry's slot is its dose day minus `from`.
    c.days.resize(static_cast<size_t>(length));
    for (int k = 0; k < length; ++k) c.days[static_cast<size_t>(k)].day = from + k;
    std::vector<ReportLogRow> oldest_first;
    const FileRead read = log_scan([&](int, const LogEntry& e) {
        // Only medication entries whose dose day falls in the period are counted; every other
        // entry is passed over.
        if (e.kind != LOG_DRUG || e.dose_day < from || e.dose_day > to) return;
        // Each counted entry adds to three tallies at once (its name, its day and the total), so
        // the per-name and per-day sums both equal the total.
        const int yes = counts_as_yes(e.status) ? 1 : 0;
        ReportAdherence& a = by_name[e.name];
        a.taken += yes;
        ++a.logged;
        ReportDay& d = c.days[static_cast<size_t>(e.dose_day - from)];
        d.taken += yes;
        ++d.logged;
        c.total.taken += yes;
        ++c.total.logged;
        ReportLogRow row;
        row.date = format_picture(e.dose_day, "M/d/yy");
        row.dose_time = clock_text(e.dose_time);
        // A negative taken time means none was recorded, and its cell stays empty.
        row.taken_time = e.taken_time >= 0 ? clock_text(e.taken_time) : "";
        row.name = shown_text(e.name);
        row.status = log_status_word(e.status);
        row.reason = shown_text(e.reason);
        row.notes = cp1252_to_utf8(one_line(e.notes));
        oldest_first.push_back(std::move(row));
    });
    // Only an unreadable log fails the report; any other result keeps whatever entries the scan
    // delivered.
    if (read == FileRead::UNREADABLE) {
        say(why, "cannot read " + log_path());
        return 0;
    }
    // The rows are moved in reverse of the order the scan delivered them.
    c.log.assign(std::make_move_iterator(oldest_first.rbegin()), std::make_move_iterator(oldest_first.rend()));

    // Each medication of the list, then the names logged that the list no
    // longer holds (byte order, as the list sorts).
    for (size_t k = 0; k < c.medications.size(); ++k) {
        ReportAdherence a;
        // A listed medication with no entries in the period keeps zero tallies, and its name is
        // taken from the list, not from the log.
        if (auto found = by_name.find(stored_names[k]); found != by_name.end()) a = found->second;
        a.name = c.medications[k].name;
        c.adherence.push_back(a);
    }
    // The map keeps its keys in byte order, so logged names missing from the list follow the list
    // in that order, marked not listed.
    for (auto& [name, tally] : by_name) {
        if (std::find(stored_names.begin(), stored_names.end(), name) != stored_names.end()) continue;
        ReportAdherence a = tally;
        a.name = shown_text(name);
        a.listed = false;
        c.adherence.push_back(a);
    }
    c.total.name = "All medications";

    c.emergency_asked = options.include_emergency;
    if (options.include_emergency) {
        const std::string text = cp1252_to_utf8(emergency_view_text(false));
        // Split on CR LF; a last line with no CR LF after it is still kept, and a text ending in
        // CR LF adds no empty line: "A\r\nB\r\n" gives "A" and "B".
        for (size_t at = 0; at < text.size();) {
            const size_t eol = text.find("\r\n", at);
            c.emergency.push_back(text.substr(at, eol == std::string::npos ? std::string::npos : eol - at));
            if (eol == std::string::npos) break;
            at = eol + 2;
        }
    }
    // `out` is replaced only here, so on any failure above it keeps what the caller passed in.
    out = std::move(c);
    return 1;
}

}  // namespace dnv
