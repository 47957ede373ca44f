#include "schedule/ical_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "schedule/item.h"
#include "schedule/item_words.h"
#include "schedule/master_file.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

constexpr std::string_view CRLF = "\r\n";
constexpr size_t FOLD_OCTETS = 75;
constexpr long long SECONDS_PER_DAY = 86400;
// Day number of 1970-01-01, the epoch of instants.
constexpr long long EPOCH_DAY = 25569;
// Dates a DTSTART, RDATE or EXDATE line carries at most: a long list is cut
// into lines that need no folding.
constexpr int DATES_PER_LINE = 4;

constexpr const char* WEEKDAY_CODES[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// FNV-1a of the stored name: a short stable tag of the item in its UIDs.
std::uint32_t name_hash(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// "YYYYMMDDTHHMMSS" of a day number and a time of day in seconds.
std::string date_time_text(int day, int seconds) {
    const CivilDate d = civil_from_day(day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", d.year, d.month, d.day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return buf;
}

// DTSTAMP: the instant of the local moment `now`, in UTC.
std::string stamp_text(VariantTime now) {
    Instant t = 0;
    if (!local_moment_to_epoch(now, t)) t = 0;
    long long day = t / SECONDS_PER_DAY;
    long long rest = t % SECONDS_PER_DAY;
    if (rest < 0) {
        rest += SECONDS_PER_DAY;
        --day;
    }
    return date_time_text(static_cast<int>(day + EPOCH_DAY), static_cast<int>(rest)) + "Z";
}

// A time of day as whole seconds of the day, as the day lists show it
// (rounded; a time a hair before midnight stays on its day). -1 for a value
// that is no time of day.
int seconds_of(double t) {
    if (!(t >= 0.0 && t < 1.0)) return -1;
    const long long s = std::llround(t * static_cast<double>(SECONDS_PER_DAY));
    return static_cast<int>(s >= SECONDS_PER_DAY ? SECONDS_PER_DAY - 1 : s);
}

// The days of one series: the first, and either a rule (RRULE without its
// UNTIL, with the days it gives that ours has not, and ours that it does
// not give) or, with an empty rule, the further days listed.
struct DaySeries {
    int first = NO_DAY;
    int until = NO_DAY;  // the last day an occurrence may fall on
    std::string rule;
    std::vector<int> rdates;
    std::vector<int> exdates;
};

int end_day(const ItemRecord& item) { return item.last_day == 0 ? FAR_FUTURE_DAY : item.last_day; }

// Every occurrence day of the item from start_day to its end, shifted by
// `shift` days, found one by one: the rule's own answer for what no RRULE
// says.
void list_days(const ItemRecord& item, int shift, DaySeries& out) {
    out.rule.clear();
    out.rdates.clear();
    out.exdates.clear();
    out.first = NO_DAY;
    const int end = end_day(item);
    const int from = std::max(item.start_day, FIRST_CALENDAR_DAY);
    const int to = std::min(end, LAST_CALENDAR_DAY - 1);
    for (int day = from; day <= to; ++day) {
        if (!is_occurrence_day(item, day)) continue;
        if (out.first == NO_DAY)
            out.first = day + shift;
        else
            out.rdates.push_back(day + shift);
    }
    out.until = end + shift;
}

std::string weekday_list(unsigned weekdays, int shift) {
    std::string out;
    for (int i = 0; i < 7; ++i) {
        if (!(weekdays & (1u << i))) continue;
        if (!out.empty()) out += ',';
        out += WEEKDAY_CODES[(i + shift) % 7];
    }
    return out;
}

int weekday_count(unsigned weekdays) {
    int n = 0;
    for (int i = 0; i < 7; ++i) n += (weekdays >> i) & 1u;
    return n;
}

// The days of the item's occurrences (shift 0), or of the after-midnight
// part of its around-the-clock runs (shift 1): false when there are none.
bool day_series(const ItemRecord& item, int shift, DaySeries& out) {
    out = DaySeries{};
    const int s = item.start_day;
    const int end = end_day(item);
    const int n = item.repeat_every & 0xFF;
    const unsigned w = item.repeat_weekdays & 0x7Fu;
    int k = item.repeat_week_of_month & 0xFF;
    if (k < 2) k = 1;

    // Rules that give nothing at all.
    if (!day_in_calendar(s) || end < s) return false;
    if (item.repeat_type < REPEAT_NONE || item.repeat_type > REPEAT_YEARLY) return false;
    if (item.repeat_type != REPEAT_NONE && n == 0) return false;
    if ((item.repeat_type == REPEAT_WEEKLY || item.repeat_type == REPEAT_MONTHLY_WEEKDAY) && w == 0) return false;
    if (item.repeat_type == REPEAT_MONTHLY_WEEKDAY && k > 5) return false;  // past every month's end

    const double first = next_occurrence_day(item, s, ON_OR_AFTER);
    if (first == NO_TIME) return false;
    const int d0 = whole_day(first);
    const bool listed = !is_occurrence_day(item, d0);
    const CivilDate sd = civil_from_day(s);
    const std::string every = ";INTERVAL=" + std::to_string(n);
    out.first = d0 + shift;
    out.until = end + shift;

    switch (listed ? -1 : item.repeat_type) {
        case REPEAT_NONE:
            return true;
        case REPEAT_DAILY:
            out.rule = "FREQ=DAILY" + every;
            return true;
        case REPEAT_WEEKLY:
            // Our weeks run Sunday to Saturday; shifted by a day they run
            // Monday to Sunday.
            out.rule = "FREQ=WEEKLY" + every + ";BYDAY=" + weekday_list(w, shift) + (shift ? ";WKST=MO" : ";WKST=SU");
            return true;
        case REPEAT_MONTHLY_DATE:
            if (sd.day <= 28 - shift) {
                out.rule = "FREQ=MONTHLY" + every + ";BYMONTHDAY=" + std::to_string(sd.day + shift);
                return true;
            }
            if (shift) break;
            if (sd.day == 31) {
                out.rule = "FREQ=MONTHLY" + every + ";BYMONTHDAY=-1";
            } else {
                out.rule = "FREQ=MONTHLY" + every + ";BYMONTHDAY=28,29" + (sd.day == 30 ? ",30" : "") + ";BYSETPOS=-1";
            }
            // RFC's February of a leap year has a 29th; ours ends on the 28th.
            for (int year = sd.year; year <= civil_from_day(end).year; ++year) {
                if (!is_leap_year(year)) continue;
                const int feb28 = day_from_civil(year, 2, 28);
                const int m = months_between(s, feb28);
                if (m <= 0 || m % n != 0) continue;
                if (feb28 <= end) out.rdates.push_back(feb28);
                if (feb28 + 1 <= end) out.exdates.push_back(feb28 + 1);
            }
            return true;
        case REPEAT_MONTHLY_WEEKDAY: {
            if (shift) break;
            const int count = weekday_count(w);
            if (count == 1) {
                out.rule = "FREQ=MONTHLY" + every + ";BYDAY=" + (k == 5 ? "-1" : std::to_string(k)) + weekday_list(w, 0);
                return true;
            }
            if (k == 5) break;
            // Each selected weekday comes once in each of the month's first
            // four weeks of seven days: the first selected day of week k
            // is the (count x (k - 1) + 1)-th selected day of the month.
            out.rule = "FREQ=MONTHLY" + every + ";BYDAY=" + weekday_list(w, 0) +
                       ";BYSETPOS=" + std::to_string(count * (k - 1) + 1);
            return true;
        }
        case REPEAT_YEARLY: {
            if (sd.month == 2 && sd.day == 29) {
                // The 28th in other years: February's last day.
                out.rule = "FREQ=YEARLY" + every + (shift ? ";BYMONTH=3;BYMONTHDAY=1" : ";BYMONTH=2;BYMONTHDAY=-1");
                return true;
            }
            if (shift && sd.month == 2 && sd.day == 28) break;  // 1 March or 29 February
            const CivilDate on = civil_from_day(d0 + shift);
            out.rule = "FREQ=YEARLY" + every + ";BYMONTH=" + std::to_string(on.month) +
                       ";BYMONTHDAY=" + std::to_string(on.day);
            return true;
        }
        default:
            break;
    }
    list_days(item, shift, out);
    return out.first != NO_DAY;
}

void put_line(std::string& out, std::string_view line) { out += ical_folded_line(line); }

// Lines "NAME:v1,v2,..." of dates at one time of day, a few to a line.
void put_dates(std::string& out, const char* name, const std::vector<int>& days, int seconds) {
    for (size_t i = 0; i < days.size(); i += DATES_PER_LINE) {
        std::string line = name;
        line += ':';
        for (size_t j = i; j < days.size() && j < i + DATES_PER_LINE; ++j) {
            if (j > i) line += ',';
            line += date_time_text(days[j], seconds);
        }
        put_line(out, line);
    }
}

struct EventText {
    std::string uid_base;  // "dnv-<record>-<kind>"
    std::string uid_tag;   // the name's hash
    std::string stamp;
    std::string summary;      // escaped
    std::string description;  // escaped; may be empty
    std::string alarm;        // escaped
};

void put_event(std::string& out, const EventText& e, int index, const DaySeries& days, int seconds) {
    put_line(out, "BEGIN:VEVENT");
    put_line(out, "UID:" + e.uid_base + "-" + std::to_string(index) + "-" + e.uid_tag + "@dosanova");
    put_line(out, "DTSTAMP:" + e.stamp);
    put_line(out, "DTSTART:" + date_time_text(days.first, seconds));
    if (!days.rule.empty()) put_line(out, "RRULE:" + days.rule + ";UNTIL=" + date_time_text(days.until, seconds));
    put_dates(out, "RDATE", days.rdates, seconds);
    put_dates(out, "EXDATE", days.exdates, seconds);
    put_line(out, "SUMMARY:" + e.summary);
    if (!e.description.empty()) put_line(out, "DESCRIPTION:" + e.description);
    put_line(out, "TRANSP:TRANSPARENT");
    put_line(out, "BEGIN:VALARM");
    put_line(out, "ACTION:DISPLAY");
    put_line(out, "DESCRIPTION:" + e.alarm);
    put_line(out, "TRIGGER:PT0S");
    put_line(out, "END:VALARM");
    put_line(out, "END:VEVENT");
}

}  // namespace

std::string ical_escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ';': out += "\\;"; break;
            case ',': out += "\\,"; break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "\\n";
                break;
            case '\n': out += "\\n"; break;
            default:
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) break;
                out += c;
        }
    }
    return out;
}

std::string ical_folded_line(std::string_view line) {
    std::string out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    size_t at = 0;
    size_t room = FOLD_OCTETS;
    while (line.size() - at > room) {
        size_t cut = at + room;
        // Never inside a UTF-8 character: back up to its first byte.
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        if (cut == at) cut = at + room;  // not UTF-8 at all: cut anyway
        out.append(line.substr(at, cut - at));
        out += CRLF;
        out += ' ';
        at = cut;
        room = FOLD_OCTETS - 1;
    }
    out.append(line.substr(at));
    out += CRLF;
    return out;
}

int ical_item_events(const ItemRecord& item, int record, const std::string& stamp, std::string& out) {
    const bool medication = item.is_medication == 1;
    const bool todo = item.is_medication == 0;
    const bool fixed = item_has_fixed_times(item);
    const bool hourly = item.frequency == FREQ_HOURLY;
    const double span = item.dose_times[2];
    // What the day lists list: a routine medication's daily times or
    // hourly run, and a to-do's daily times once they were set.
    if (medication) {
        if (item.as_needed != 0) return 0;
        if (!fixed && !(hourly && (span == HOURLY_SPAN_TO_MIDNIGHT || span == HOURLY_SPAN_AROUND_CLOCK))) return 0;
    } else if (todo) {
        if (!fixed || item.next_due_time == NO_TIME) return 0;
    } else {
        return 0;
    }

    DaySeries days;
    if (!day_series(item, 0, days)) return 0;

    EventText e;
    e.uid_base = "dnv-" + std::to_string(record) + (medication ? "-med" : "-todo");
    char tag[12];
    std::snprintf(tag, sizeof tag, "%08x", name_hash(item.name));
    e.uid_tag = tag;
    e.stamp = stamp;
    const std::string name = cp1252_to_utf8(trimmed_text(item.name));
    e.summary = ical_escape_text(name);
    const std::string words = medication ? dose_sentence(item) : cp1252_to_utf8(trimmed_text(item.directions));
    e.description = ical_escape_text(words);
    e.alarm = ical_escape_text(words.empty() ? name : name + ": " + words);

    int count = 0;
    if (fixed) {
        for (int k = 0; k < item.frequency; ++k) {
            const int seconds = seconds_of(item.dose_times[static_cast<size_t>(k)]);
            if (seconds < 0) continue;
            put_event(out, e, k, days, seconds);
            ++count;
        }
        return count;
    }
    HourlyRun run;
    if (!hourly_run(item, run)) return 0;
    DaySeries carried;
    bool carries = false;
    for (int k = 0; k < run.count; ++k) {
        const double t = run.slots[static_cast<size_t>(k)];
        if (t < 1.0) {
            const int seconds = seconds_of(t);
            if (seconds < 0) continue;
            put_event(out, e, k, days, seconds);
            ++count;
        } else if (span == HOURLY_SPAN_AROUND_CLOCK) {
            // After midnight: the day after each occurrence day.
            if (!carries && !day_series(item, 1, carried)) break;
            carries = true;
            const int seconds = seconds_of(t - 1.0);
            if (seconds < 0) continue;
            put_event(out, e, k, carried, seconds);
            ++count;
        }
    }
    return count;
}

int ical_export_text(std::string& text, VariantTime now, int* series) {
    std::string out;
    put_line(out, "BEGIN:VCALENDAR");
    put_line(out, "VERSION:2.0");
    put_line(out, "PRODID:-//Dosanova//Dosanova//EN");
    put_line(out, "CALSCALE:GREGORIAN");
    put_line(out, "METHOD:PUBLISH");
    put_line(out, "X-WR-CALNAME:Dosanova");
    const std::string stamp = stamp_text(now);
    int count = 0;
    const FileRead read =
        master_scan([&](int record, const ItemRecord& item) { count += ical_item_events(item, record, stamp, out); });
    if (read == FileRead::UNREADABLE) return 0;
    put_line(out, "END:VCALENDAR");
    text = std::move(out);
    if (series) *series = count;
    return 1;
}

int ical_export_to(const std::string& path, VariantTime now, int* series) {
    std::string text;
    int count = 0;
    if (!ical_export_text(text, now, &count)) return 0;
    const Bytes bytes(text.begin(), text.end());
    if (!replace_file_atomically(path, bytes)) return 0;
    if (series) *series = count;
    return 1;
}

}  // namespace dnv
