// The iCalendar export's text: lines, escapes, the events of each kind of
// item, the rules where RFC 5545 and ours differ, UIDs, and the file write.
// Whether the series fall on exactly our days is checked for many random
// items by a third-party reader (tests/tools/ical_days_test.py).
#include "schedule/ical_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "schedule/master_file.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using test::day;
using test::tod;

// The moment the exports are made at.
const VariantTime NOW = test::moment(2027, 6, 15, 12, 0);

// The content lines of a file: folds undone, split at CR LF.
std::vector<std::string> content_lines(const std::string& text) {
    // Undoes folding: a CR LF followed by one space joins two physical lines into one.
    std::string unfolded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\r\n ") == 0) {
            // Skips the CR and LF here; the loop's ++i then skips the space.
            i += 2;
            continue;
        }
        unfolded += text[i];
    }
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits at each CR LF. Any text after the last CR LF is dropped, which loses nothing when
    // every line ends in CR LF.
    for (size_t end; (end = unfolded.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(unfolded.substr(at, end - at));
    return lines;
}

// The lines of each VEVENT, without their BEGIN and END.
using Event = std::vector<std::string>;
// Lines of components nested in an event, such as its alarm, land in that event too, which is how
// TRIGGER and ACTION are read from it.
std::vector<Event> events_of(const std::string& text) {
    std::vector<Event> out;
    // False outside any event, so calendar-level lines are skipped.
    bool in = false;
    for (const std::string& line : content_lines(text)) {
        if (line == "BEGIN:VEVENT") {
            out.emplace_back();
            in = true;
        } else if (line == "END:VEVENT") {
            in = false;
        } else if (in) {
            out.back().push_back(line);
        }
    }
    return out;
}

// The values of one property of an event ("RDATE" -> every RDATE line's).
std::vector<std::string> values(const Event& event, const std::string& name) {
    std::vector<std::string> out;
    // A line matches only when it starts with the name followed at once by ':', so a longer name
    // sharing the prefix does not count.
    for (const std::string& line : event)
        if (line.rfind(name + ":", 0) == 0) out.push_back(line.substr(name.size() + 1));
    return out;
}
std::string value(const Event& event, const std::string& name) {
    const std::vector<std::string> v = values(event, name);
    // "(none)" stands for an absent property, so a test can expect, for example, no RRULE.
    return v.empty() ? "(none)" : v.front();
}

ItemRecord named(ItemRecord item, const std::string& name) {
    item.name = name;
    return item;
}

// Each test gets its own data folder, so the master file starts absent.
class IcalExportTest : public test::DataDirTest {
protected:
    // The export of these items, stored in this order.
    std::string export_of(const std::vector<ItemRecord>& items, int* series = nullptr) {
        // Records are appended in the order given; a positive result means the record was stored.
        for (const ItemRecord& item : items) EXPECT_GT(master_append(item), 0);
        std::string text;
        // series, when given, receives the number of events exported.
        EXPECT_EQ(ical_export_text(text, NOW, series), 1);
        return text;
    }
};

TEST(IcalTextTest, EscapesTextValues) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Aspirin 81mg", "Aspirin 81mg"},
        {"a\\b", "a\\\\b"},
        {"1; 2, 3", "1\\; 2\\, 3"},
        {"Take with food.\r\nNo milk.", "Take with food.\\nNo milk."},
        {"one\ntwo\rthree", "one\\ntwo\\nthree"},
        {"tab\tkept, bell\a and escape\x1b gone\x7f", "tab\tkept\\, bell and escape gone"},
        {"Caf\xc3\xa9 \xc2\xbd", "Caf\xc3\xa9 \xc2\xbd"},
    };
    // The escape doubles backslashes, escapes ';' and ',' and turns CR LF, a lone LF and a lone CR
    // each into one \n. It keeps tab, drops other control bytes and DEL, and leaves multi-octet
    // UTF-8 bytes as they are.
    for (const auto& c : cases) EXPECT_EQ(ical_escape_text(c.in), c.out) << c.in;
}

TEST(IcalTextTest, FoldsAt75OctetsNeverInsideAUtf8Character) {
    const std::string e_acute = "\xc3\xa9";
    const std::string euro = "\xe2\x82\xac";
    // Lines that hit the 75-octet limit exactly, go just over it, put a multi-octet character
    // across it, or need several folds.
    const std::vector<std::string> lines = {
        "SUMMARY:short",
        std::string(75, 'a'),
        std::string(76, 'b'),
        std::string(74, 'c') + e_acute + "d",           // the 2-octet character would straddle octet 75
        std::string(73, 'c') + euro + "d",              // so would the 3-octet one
        std::string(75, 'x') + std::string(74, 'y') + "z",
        "DESCRIPTION:" + [&] { std::string s; for (int i = 0; i < 60; ++i) s += euro; return s; }(),
    };
    for (const std::string& line : lines) {
        // ical_folded_line adds the closing CR LF itself and inserts any folds.
        const std::string folded = ical_folded_line(line);
        ASSERT_GE(folded.size(), 2u);
        EXPECT_EQ(folded.substr(folded.size() - 2), "\r\n");
        std::string unfolded;
        size_t at = 0;
        bool first = true;
        // Splits the folded text back into physical lines to check each one.
        for (size_t end; (end = folded.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string piece = folded.substr(at, end - at);
            // The 75 octets include the leading space of a continuation line.
            EXPECT_LE(piece.size(), 75u) << line;
            if (!first) {
                ASSERT_FALSE(piece.empty());
                EXPECT_EQ(piece[0], ' ');
            }
            // Each physical line begins at a character, never in one.
            const std::string body = first ? piece : piece.substr(1);
            ASSERT_FALSE(body.empty()) << line;
            // A UTF-8 continuation byte has the top bits 10, so no physical line may start with
            // one.
            EXPECT_NE(static_cast<unsigned char>(body[0]) & 0xC0, 0x80) << line;
            unfolded += body;
            first = false;
        }
        EXPECT_EQ(unfolded, line);
    }
    // Exactly 75 octets is not folded.
    EXPECT_EQ(ical_folded_line(std::string(75, 'a')), std::string(75, 'a') + "\r\n");
    // 74 octets plus a 2-octet character would make 76, so the whole character moves to the
    // continuation line, after its space.
    EXPECT_EQ(ical_folded_line(std::string(74, 'c') + e_acute),
              std::string(74, 'c') + "\r\n " + e_acute + "\r\n");
}

TEST_F(IcalExportTest, AMissingMasterFileIsAnEmptyCalendarAndAnUnreadableOneFails) {
    // On success the text is replaced, as the first line, BEGIN:VCALENDAR, shows.
    std::string text = "kept";
    int series = -1;
    ASSERT_EQ(ical_export_text(text, NOW, &series), 1);
    EXPECT_EQ(series, 0);
    const std::vector<std::string> lines = content_lines(text);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "BEGIN:VCALENDAR");
    EXPECT_EQ(lines.back(), "END:VCALENDAR");
    for (const char* line : {"VERSION:2.0", "PRODID:-//Dosanova//Dosanova//EN", "CALSCALE:GREGORIAN"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_TRUE(events_of(text).empty());

    ASSERT_TRUE(std::filesystem::create_directory(path(MASTER_FILE)));  // a folder in its place
    text = "kept";
    EXPECT_EQ(ical_export_text(text, NOW), 0);
    // On failure the text is left as it was, and no file is written.
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(ical_export_to(path(ICAL_EXPORT_FILE), NOW), 0);
    EXPECT_FALSE(file_exists(path(ICAL_EXPORT_FILE)));
}

TEST_F(IcalExportTest, EveryLineEndsInCrLfAndTextsAreUtf8AndEscaped) {
    ItemRecord item = named(test::fixed_item({REPEAT_DAILY, 1, 0, 0, day(2027, 1, 1)}, {tod(8, 0)}),
                            "Caf\xe9, \xbd tab; \x80 check");  // 8-bit: é, ½ and €
    item.dose_text = "\xbd";
    item.dose_unit = "Tablet";
    const std::string text = export_of({item});
    // Every LF must follow a CR and every CR precede an LF. At the last position, text[i + 1] is
    // the string's terminating null, which is not '\n'.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(text[i - 1], '\r') << "a bare LF at " << i;
        }
        if (text[i] == '\r') {
            EXPECT_EQ(text[i + 1], '\n') << "a bare CR at " << i;
        }
    }
    const std::vector<Event> events = events_of(text);
    ASSERT_EQ(events.size(), 1u);
    // The 8-bit name comes out as UTF-8, with ',' and ';' escaped.
    EXPECT_EQ(value(events[0], "SUMMARY"), "Caf\xc3\xa9\\, \xc2\xbd tab\\; \xe2\x82\xac check");
    // The description is "Take", then the dose text, then the unit.
    EXPECT_EQ(value(events[0], "DESCRIPTION"), "Take \xc2\xbd Tablet");
}

TEST_F(IcalExportTest, OneSeriesPerDailyTimeAndPerSlotOfAnHourlyRun) {
    const int start = day(2027, 3, 1);
    // Three daily times give three series, in stored order, not sorted.
    const ItemRecord thrice = named(
        test::fixed_item({REPEAT_DAILY, 1, 0, 0, start}, {tod(20, 0), tod(8, 0), tod(14, 30)}), "Thrice");
    // Every 4 hours from 8:00 over a 12-hour run gives 8:00, 12:00, 16:00 and 20:00, repeating
    // every 2 days.
    const ItemRecord to_midnight = named(test::hourly_item({REPEAT_DAILY, 2, 0, 0, start}, tod(8, 0), 4, 12.0),
                                         "Half day");
    // Every 4 hours from 20:00 around the clock: six slots, the last at 16:00 before the next
    // 20:00.
    const ItemRecord around = named(test::hourly_item({REPEAT_DAILY, 1, 0, 0, start}, tod(20, 0), 4, 24.0),
                                    "Around");
    int series = 0;
    const std::vector<Event> events = events_of(export_of({thrice, to_midnight, around}, &series));
    std::vector<std::string> starts;
    for (const Event& e : events) starts.push_back(value(e, "SUMMARY") + " " + value(e, "DTSTART"));
    const std::vector<std::string> expected = {
        "Thrice 20270301T200000",   "Thrice 20270301T080000",   "Thrice 20270301T143000",
        "Half day 20270301T080000", "Half day 20270301T120000", "Half day 20270301T160000",
        "Half day 20270301T200000",
        // The run goes on until the next day's first time; its slots after
        // midnight fall on that next day.
        "Around 20270301T200000",   "Around 20270302T000000",   "Around 20270302T040000",
        "Around 20270302T080000",   "Around 20270302T120000",   "Around 20270302T160000",
    };
    EXPECT_EQ(starts, expected);
    // 3 + 4 + 6 = 13 series.
    EXPECT_EQ(series, 13);
    // The rule ends on the default last day, at the series' own time of day.
    EXPECT_EQ(value(events[0], "RRULE"), "FREQ=DAILY;INTERVAL=1;UNTIL=20841231T200000");
    EXPECT_EQ(value(events[3], "RRULE"), "FREQ=DAILY;INTERVAL=2;UNTIL=20841231T080000");
    // events[8] is the first slot after midnight; its dates move one day later, its UNTIL
    // included.
    EXPECT_EQ(value(events[8], "RRULE"), "FREQ=DAILY;INTERVAL=1;UNTIL=20850101T000000");
    for (const Event& e : events) {
        // Floating local times: no zone, no UTC.
        EXPECT_EQ(value(e, "DTSTART").find('Z'), std::string::npos);
        for (const std::string& line : e) EXPECT_EQ(line.find("TZID"), std::string::npos) << line;
        // The alarm fires at the dose time itself and shows a message.
        EXPECT_EQ(value(e, "TRIGGER"), "PT0S");
        EXPECT_EQ(value(e, "ACTION"), "DISPLAY");
    }
}

// Only the weekly to-do "Walk" gets an event. As-needed medications in any of three forms, the
// to-do never set and the hourly to-do here give none.
TEST_F(IcalExportTest, AsNeededMedicationsAndUnsetToDosHaveNoEvents) {
    const int start = day(2027, 3, 1);
    ItemRecord prn_daily = named(test::fixed_item({REPEAT_DAILY, 1, 0, 0, start}, {tod(8, 0)}), "PRN daily");
    prn_daily.as_needed = 1;
    ItemRecord prn_hourly = named(test::hourly_item({REPEAT_DAILY, 1, 0, 0, start}, tod(8, 0), 4, 24.0), "PRN hourly");
    prn_hourly.as_needed = 1;
    prn_hourly.next_due_day = start;  // the next allowed dose: not a schedule
    prn_hourly.next_due_time = tod(12, 0);
    ItemRecord prn_list = named(test::with_rule({REPEAT_DAILY, 1, 0, 0, start}), "PRN list");
    prn_list.frequency = FREQ_AS_NEEDED;
    // A default record with only a name and no schedule.
    ItemRecord unset_todo = named(ItemRecord{}, "Never set");
    unset_todo.is_medication = 0;
    ItemRecord todo = named(test::fixed_item({REPEAT_WEEKLY, 1, test::MON, 0, start}, {tod(9, 0)}), "Walk");
    todo.is_medication = 0;
    todo.next_due_day = start;
    todo.next_due_time = tod(9, 0);
    todo.directions = "Around the park";
    ItemRecord hourly_todo = named(test::hourly_item({REPEAT_DAILY, 1, 0, 0, start}, tod(8, 0), 4, 12.0), "Hourly to-do");
    hourly_todo.is_medication = 0;
    hourly_todo.next_due_time = tod(8, 0);

    int series = -1;
    const std::vector<Event> events =
        events_of(export_of({prn_daily, prn_hourly, prn_list, unset_todo, todo, hourly_todo}, &series));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(series, 1);
    EXPECT_EQ(value(events[0], "SUMMARY"), "Walk");
    EXPECT_EQ(value(events[0], "DESCRIPTION"), "Around the park");
    // The weekly rule names its weekday.
    EXPECT_EQ(value(events[0], "RRULE"), "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;WKST=SU;UNTIL=20841231T090000");
    EXPECT_EQ(value(events[0], "UID").rfind("dnv-5-todo-0-", 0), 0u) << value(events[0], "UID");
}

// A to-do put off by its reminder exports the same text as before.
TEST_F(IcalExportTest, APostponedToDoKeepsItsRegularSeries) {
    ItemRecord todo = named(test::fixed_item({REPEAT_DAILY, 1, 0, 0, day(2027, 3, 1)}, {tod(9, 0)}), "Water plants");
    todo.is_medication = 0;
    todo.next_due_day = day(2027, 6, 15);
    todo.next_due_time = tod(9, 0);
    const std::string plain = export_of({todo});
    // Deleting record 1 empties the master file, so the second export holds only the changed copy.
    ASSERT_EQ(master_delete(1), 1);
    todo.due_offset = 0.25f;  // the reminder put it off by six hours
    // Same NOW and same record number, so the texts must match to the byte, DTSTAMP included.
    EXPECT_EQ(export_of({todo}), plain);
}

// Where RFC's calendar and ours part: the month table's 28-day February,
// a yearly 29 February, several weekdays in a month, and what no rule says.
TEST_F(IcalExportTest, RulesWhereOurCalendarDiffersFromRfcs) {
    // Where no RRULE matches our days, RDATE adds ours and EXDATE removes RFC's. Our February
    // always ends on the 28th, so in a leap year the 28th is added and the 29th removed, but only
    // when the series reaches February at all.
    const struct {
        const char* what;
        ItemRecord item;
        const char* rrule;
        std::vector<std::string> rdates;
        std::vector<std::string> exdates;
    } cases[] = {
        {"the 31st: the month's last day, our February's always the 28th",
         test::fixed_item({REPEAT_MONTHLY_DATE, 1, 0, 0, day(2027, 1, 31), day(2029, 1, 1)}, {tod(8, 0)}),
         "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=-1;UNTIL=20290101T080000",
         {"20280228T080000"},
         {"20280229T080000"}},
        {"the 30th every other month, leap February in step",
         test::fixed_item({REPEAT_MONTHLY_DATE, 2, 0, 0, day(2027, 12, 30), day(2028, 12, 31)}, {tod(8, 0)}),
         "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=28,29,30;BYSETPOS=-1;UNTIL=20281231T080000",
         {"20280228T080000"},
         {"20280229T080000"}},
        {"the 30th every other month, leap February out of step",
         test::fixed_item({REPEAT_MONTHLY_DATE, 2, 0, 0, day(2028, 1, 30), day(2028, 12, 31)}, {tod(8, 0)}),
         "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=28,29,30;BYSETPOS=-1;UNTIL=20281231T080000",
         {},
         {}},
        {"the 29th, ending on the leap year's 28 February",
         test::fixed_item({REPEAT_MONTHLY_DATE, 1, 0, 0, day(2027, 11, 29), day(2028, 2, 28)}, {tod(8, 0)}),
         "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29;BYSETPOS=-1;UNTIL=20280228T080000",
         {"20280228T080000"},
         {}},
        {"the 15th",
         test::fixed_item({REPEAT_MONTHLY_DATE, 3, 0, 0, day(2027, 1, 15)}, {tod(8, 0)}),
         "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15;UNTIL=20841231T080000",
         {},
         {}},
        {"yearly from 29 February: the 28th in other years",
         test::fixed_item({REPEAT_YEARLY, 1, 0, 0, day(2028, 2, 29)}, {tod(8, 0)}),
         "FREQ=YEARLY;INTERVAL=1;BYMONTH=2;BYMONTHDAY=-1;UNTIL=20841231T080000",
         {},
         {}},
        {"the last Friday",
         test::fixed_item({REPEAT_MONTHLY_WEEKDAY, 1, test::FRI, 5, day(2027, 1, 1)}, {tod(8, 0)}),
         "FREQ=MONTHLY;INTERVAL=1;BYDAY=-1FR;UNTIL=20841231T080000",
         {},
         {}},
        {"the first of Monday and Wednesday in the month's second week",
         test::fixed_item({REPEAT_MONTHLY_WEEKDAY, 1, test::MON | test::WED, 2, day(2027, 1, 1)}, {tod(8, 0)}),
         "FREQ=MONTHLY;INTERVAL=1;BYDAY=MO,WE;BYSETPOS=3;UNTIL=20841231T080000",
         {},
         {}},
        {"the last of Monday and Wednesday: listed day by day",
         test::fixed_item({REPEAT_MONTHLY_WEEKDAY, 1, test::MON | test::WED, 5, day(2027, 1, 1), day(2027, 4, 30)},
                          {tod(8, 0)}),
         "(none)",
         {"20270222T080000,20270329T080000,20270426T080000"},
         {}},
    };
    // Records pile up, one per case, so each export has record events and the case's own is the
    // last.
    int record = 0;
    for (const auto& c : cases) {
        ++record;
        ASSERT_GT(master_append(named(c.item, c.what)), 0);
        std::string text;
        ASSERT_EQ(ical_export_text(text, NOW), 1);
        const std::vector<Event> events = events_of(text);
        // Counting the events also checks that every earlier case still exports.
        ASSERT_EQ(events.size(), static_cast<size_t>(record)) << c.what;
        const Event& e = events.back();
        EXPECT_EQ(value(e, "RRULE"), c.rrule) << c.what;
        EXPECT_EQ(values(e, "RDATE"), c.rdates) << c.what;
        EXPECT_EQ(values(e, "EXDATE"), c.exdates) << c.what;
    }
}

// In around-the-clock runs, slots after midnight fall on the next day, so their rule names the
// following weekday, month day or month.
TEST_F(IcalExportTest, AroundTheClockTailsShiftTheRuleByADay) {
    const struct {
        const char* what;
        ItemRecord item;
        const char* dtstart;
        const char* rrule;
        size_t rdates;
    } cases[] = {
        // Saturday's tail is on Sunday, in the same week of the rule.
        {"weekly", test::hourly_item({REPEAT_WEEKLY, 2, test::MON | test::SAT, 0, day(2027, 1, 2)}, tod(22, 0), 12, 24.0),
         "20270103T100000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=MO;UNTIL=20850101T100000", 0},
        {"monthly on the 14th", test::hourly_item({REPEAT_MONTHLY_DATE, 1, 0, 0, day(2027, 1, 14)}, tod(22, 0), 12, 24.0),
         "20270115T100000", "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=15;UNTIL=20850101T100000", 0},
        {"yearly from 29 February: 1 March", test::hourly_item({REPEAT_YEARLY, 1, 0, 0, day(2028, 2, 29)}, tod(22, 0), 12, 24.0),
         "20280301T100000", "FREQ=YEARLY;INTERVAL=1;BYMONTH=3;BYMONTHDAY=1;UNTIL=20850101T100000", 0},
        {"yearly from 31 December", test::hourly_item({REPEAT_YEARLY, 1, 0, 0, day(2027, 12, 31)}, tod(22, 0), 12, 24.0),
         "20280101T100000", "FREQ=YEARLY;INTERVAL=1;BYMONTH=1;BYMONTHDAY=1;UNTIL=20850101T100000", 0},
        // What no rule says is listed: the day after each monthly 31st.
        {"monthly on the 31st", test::hourly_item({REPEAT_MONTHLY_DATE, 1, 0, 0, day(2027, 1, 31), day(2027, 6, 30)},
                                                  tod(22, 0), 12, 24.0),
         "20270201T100000", "(none)", 2},  // 1 March to 1 July: 5 more, in 2 lines
    };
    // Each item runs from 22:00 every 12 hours: slots at 22:00 and at 10:00 the next day.
    for (const auto& c : cases) {
        // Deleting record 1 removes the previous case's item, so each export holds one item.
        if (master_count() > 0) {
            ASSERT_EQ(master_delete(1), 1);
        }
        const std::vector<Event> events = events_of(export_of({named(c.item, c.what)}));
        ASSERT_EQ(events.size(), 2u) << c.what;  // 22:00, and 10:00 after midnight
        EXPECT_EQ(value(events[1], "DTSTART"), c.dtstart) << c.what;
        EXPECT_EQ(value(events[1], "RRULE"), c.rrule) << c.what;
        // No rule gives "the day after each 31st", so for the monthly 31st those days are listed
        // as RDATEs.
        EXPECT_EQ(values(events[1], "RDATE").size(), c.rdates) << c.what;
    }
}

// Rules that yield no day give no event and count no series.
TEST_F(IcalExportTest, RulesThatGiveNoDayGiveNoEvent) {
    const int start = day(2027, 1, 1);
    const ItemRecord none[] = {
        test::fixed_item({REPEAT_DAILY, 1, 0, 0, start, start - 1}, {tod(8, 0)}),  // ends before it starts
        test::fixed_item({REPEAT_DAILY, 256, 0, 0, start}, {tod(8, 0)}),           // every 0 in its low 8 bits
        test::fixed_item({REPEAT_WEEKLY, 1, 0, 0, start}, {tod(8, 0)}),            // no weekday
        test::fixed_item({REPEAT_MONTHLY_WEEKDAY, 1, test::TUE, 6, start}, {tod(8, 0)}),  // past the month's end
        test::fixed_item({9, 1, 0, 0, start}, {tod(8, 0)}),                       // no such rule
    };
    int series = -1;
    // The five items are exported together, and none of them gives a series.
    EXPECT_TRUE(events_of(export_of({std::begin(none), std::end(none)}, &series)).empty());
    EXPECT_EQ(series, 0);
}

TEST_F(IcalExportTest, UidsAreStableAcrossExportsAndDistinctWithinOne) {
    const int start = day(2027, 1, 1);
    // Record 1 has two equal times, and record 3 shares its name, yet every UID must differ.
    const std::vector<ItemRecord> items = {
        named(test::fixed_item({REPEAT_DAILY, 1, 0, 0, start}, {tod(8, 0), tod(8, 0)}), "Twice at eight"),
        named(test::hourly_item({REPEAT_DAILY, 1, 0, 0, start}, tod(20, 0), 2, 24.0), "Around"),
        named(test::fixed_item({REPEAT_DAILY, 1, 0, 0, start}, {tod(8, 0)}), "Twice at eight"),
    };
    const std::string first = export_of(items);
    std::string again;
    // 3.5 days later, DTSTAMP changes but the UIDs must not.
    ASSERT_EQ(ical_export_text(again, NOW + 3.5), 1);
    std::set<std::string> uids;
    const std::vector<Event> a = events_of(first), b = events_of(again);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(value(a[i], "UID"), value(b[i], "UID"));
        EXPECT_TRUE(uids.insert(value(a[i], "UID")).second) << "twice: " << value(a[i], "UID");
        EXPECT_NE(value(a[i], "DTSTAMP"), value(b[i], "DTSTAMP"));
        EXPECT_EQ(value(a[i], "DTSTAMP").back(), 'Z');  // an instant, in UTC
    }
    // Two daily times, twelve two-hour slots around the clock and one daily time.
    EXPECT_EQ(uids.size(), 2u + 12u + 1u);
    // Another name is another item: its UIDs change with it.
    ASSERT_EQ(master_update(3, [](ItemRecord& it) { it.name = "Once at eight"; return true; }), 1);
    std::string renamed;
    ASSERT_EQ(ical_export_text(renamed, NOW), 1);
    const std::vector<Event> c = events_of(renamed);
    // The first record is untouched, so its UID stays; the renamed one's changes.
    EXPECT_EQ(value(c.front(), "UID"), value(a.front(), "UID"));
    EXPECT_NE(value(c.back(), "UID"), value(a.back(), "UID"));
}

TEST_F(IcalExportTest, TheFileIsWrittenWholeOrNotAtAll) {
    ASSERT_GT(master_append(named(test::fixed_item({REPEAT_DAILY, 1, 0, 0, day(2027, 1, 1)}, {tod(8, 0)}), "A")), 0);
    std::string text;
    ASSERT_EQ(ical_export_text(text, NOW), 1);
    const std::string target = path(ICAL_EXPORT_FILE);
    int series = 0;
    // ical_export_to must write exactly the text ical_export_text returns.
    ASSERT_EQ(ical_export_to(target, NOW, &series), 1);
    EXPECT_EQ(series, 1);
    const Bytes written = test::read_bytes(target);
    EXPECT_EQ(std::string(written.begin(), written.end()), text);

    // A write that fails part way (a full disk) leaves the file as it was
    // and no scratch file beside it.
    ASSERT_GT(master_append(named(test::fixed_item({REPEAT_DAILY, 1, 0, 0, day(2027, 1, 1)}, {tod(9, 0)}), "B")), 0);
    // The folder listing before the write, to show that no scratch file is left afterwards.
    const std::vector<std::string> before = test::list_dir(dir());
    {
        // The limit holds only within this block. At half the earlier size, the longer export with
        // B cannot be written whole.
        test::FileSizeLimit limit(written.size() / 2);
        series = -1;
        EXPECT_EQ(ical_export_to(target, NOW, &series), 0);
        // series is not written when the export fails.
        EXPECT_EQ(series, -1);
    }
    // The target keeps the bytes of the first export.
    EXPECT_EQ(test::read_bytes(target), written);
    EXPECT_EQ(test::list_dir(dir()), before);

    // A folder that does not exist is not made.
    EXPECT_EQ(ical_export_to(dir() + "/no such folder/x.ics", NOW), 0);
    EXPECT_FALSE(std::filesystem::exists(dir() + "/no such folder"));
}

}  // namespace
}  // namespace dnv
