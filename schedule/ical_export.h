// The schedule as an iCalendar file (RFC 5545), for the calendar a person
// already uses.
//
// One VEVENT series for every daily time of a routine medication, for every
// slot of an hourly routine medication's daily run, and for every daily time
// of a to-do whose time was set; as-needed medications have none. Each
// series repeats on exactly the days our own occurrence rule
// (schedule/occurrence.h) and the day lists (views/day_list.h) give:
//
//   our rule                         what the series says
//   -------------------------------  ----------------------------------------
//   no repeat                        DTSTART alone
//   every N days                     FREQ=DAILY;INTERVAL=N
//   weekly on a weekday set          FREQ=WEEKLY;INTERVAL=N;BYDAY=..;WKST=SU
//   monthly on the 1st..28th         FREQ=MONTHLY;INTERVAL=N;BYMONTHDAY=d
//   monthly on the 29th..31st        the largest of 28..d that the month has
//                                    (BYSETPOS=-1), and in leap years our
//                                    28 February (RDATE) for RFC's 29th
//                                    (EXDATE): our month table gives
//                                    February 28 days in every year
//   the k-th (1..4) or last weekday  BYDAY=kXX / -1XX
//   several weekdays, k-th (1..4)    the first of the set's days in the
//                                    month's k-th week of seven days:
//                                    BYDAY=set;BYSETPOS=|set| x (k-1) + 1
//   yearly (29 February: the 28th    FREQ=YEARLY;INTERVAL=N;BYMONTH=m;
//   in other years)                  BYMONTHDAY=d (-1 for 29 February)
//   open-ended                       UNTIL the last day the day lists use,
//                                    31 December 2084
//
// An around-the-clock hourly run goes on past midnight: its slots after
// midnight fall on the day after each occurrence day, a series of days
// shifted by one (daily as it was; weekly on the next weekdays with weeks
// from Monday, WKST=MO; yearly on the next date). Whatever no rule says
// exactly (several weekdays with "last", a week k outside 1..5, a month's
// 28th or later shifted by a day, any monthly-by-weekday shift, a yearly
// 28 February shifted) is listed day by day: DTSTART and RDATE, each day
// found by is_occurrence_day itself. A series with no day at all is left
// out.
//
// Times are floating local clock times (no TZID, no "Z"), so a dose at 8:00
// stays at 8:00 across daylight-saving changes; DTSTAMP is `now` in UTC.
// Every event has a display alarm at its own time. UIDs are made of the
// record number, the kind, the time's index and a hash of the name, so a
// calendar that imports the file again updates its events instead of
// adding them twice.
//
// Text: names (8-bit Windows-1252 in the file) in UTF-8, backslash,
// semicolon, comma and line breaks escaped; lines end in CR LF and are
// folded at 75 octets, never inside a UTF-8 character.
#pragma once

#include <string>
#include <string_view>

#include "platform/variant_time.h"

namespace dnv {

struct ItemRecord;

// The export's file name; `dnv ical` without FILE writes it in the data
// folder.
constexpr const char* ICAL_EXPORT_FILE = "DNV-Schedule.ics";
inline std::string ical_export_name() { return ICAL_EXPORT_FILE; }

// The whole file text: 1, or 0 (text untouched) when the master file cannot
// be read. A missing master file is a calendar without events. `series`
// gets the number of VEVENTs.
[[nodiscard]] int ical_export_text(std::string& text, VariantTime now, int* series = nullptr);

// The same text written to `path`, whole or not at all (a scratch file
// beside it renamed over it): 1, or 0 when the master file cannot be read
// or the file cannot be written (then whatever was at `path` stays).
[[nodiscard]] int ical_export_to(const std::string& path, VariantTime now, int* series = nullptr);

// The VEVENTs of one item (record number `record`), appended to `out` as
// whole lines; the number of them. `stamp` is the DTSTAMP value.
int ical_item_events(const ItemRecord& item, int record, const std::string& stamp, std::string& out);

// A TEXT value escaped: backslash, semicolon and comma behind a backslash,
// a line break (CR LF, LF or CR) as "\n", other control characters but tab
// left out. UTF-8 in and out.
std::string ical_escape_text(std::string_view text);

// One content line, folded (a CR LF and a space before every 75 octets
// after the first line's, never inside a UTF-8 character), with its CR LF.
std::string ical_folded_line(std::string_view line);

}  // namespace dnv
