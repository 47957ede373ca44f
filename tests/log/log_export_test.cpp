// The spreadsheet export and the purge of the log.
#include "log/log_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/time_format.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "log/log_fixture.h"
#include "support/test_support.h"
#include "log/log_file.h"

namespace dnv {
namespace {

const int T = 46082;  // 2026-03-01, the day the tests run on
// The minutes default to 0, so at(14) is 14:00.
double at(int h, int m = 0) { return (h * 60 + m) / 1440.0; }

// Each entry is recorded and taken at 14:05 and due at 14:00, so its exported line reads 14:05,
// 2:00 P and 2:05 P.
LogEntry entry(int day, const std::string& name, char status = LOG_TAKEN, char kind = LOG_DRUG) {
    LogEntry e;
    e.dose_day = day;
    e.recorded_time = at(14, 5);
    e.dose_time = static_cast<float>(at(14));
    e.taken_time = at(14, 5);
    e.name = name;
    e.status = status;
    e.kind = kind;
    return e;
}

class LogExportTest : public test::DataDirTest {
protected:
    void append(const std::vector<LogEntry>& entries) { test::append_log_entries(entries); }
    // Collects the dose days in record order, reading records 1 to count. A failed read is marked
    // as a test failure but does not stop the loop.
    std::vector<int> days() {
        std::vector<int> out;
        for (int n = 1; n <= log_entry_count(); ++n) {
            LogEntry e;
            EXPECT_EQ(log_read_entry(n, e), 1);
            out.push_back(e.dose_day);
        }
        return out;
    }
};

TEST(LogExport, FileNameAndLines) {
    // The file name carries the month without a leading zero, a two-digit day and a two-digit
    // year. The 0.99 fraction of the day does not move the date.
    EXPECT_EQ(log_export_name(day_from_civil(2005, 3, 7) + 0.99), "DNV-Log 3-07-05.xls");
    EXPECT_EQ(log_export_name(day_from_civil(2026, 12, 15)), "DNV-Log 12-15-26.xls");

    LogEntry declined = entry(day_from_civil(2005, 3, 7), "Caf\xe9 \xbd \x80", LOG_DECLINED, LOG_TODO);
    declined.taken_time = -1.0;
    declined.reason = "Nausea \xe9";
    declined.notes = "Later";
    // A taken time of -1.0 leaves its column empty, and 8-bit bytes in the texts pass through
    // unchanged in this tab-separated form.
    EXPECT_EQ(log_export_line(declined), "3/07/2005 14:05\tCaf\xe9 \xbd \x80\t2:00 P\t\tNo\tNausea \xe9\tLater\tToDo");
    EXPECT_EQ(log_export_line(entry(T, "A")), "3/01/2026 14:05\tA\t2:00 P\t2:05 P\tYes\t\t\tDrug");

    struct Letter {
        char status, kind;
        const char* status_text;
        const char* kind_text;
    } letters[] = {{'M', 'D', "Missed", "Drug"}, {'C', 'T', "Changed", "ToDo"}, {'?', 'X', "", ""}};
    for (const Letter& l : letters) {
        const std::string line = log_export_line(entry(T, "A", l.status, l.kind));
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
        // The searched run is status, empty reason, empty notes, then kind, so each letter's text
        // is checked in its own column.
        EXPECT_NE(line.find(std::string("\t") + l.status_text + "\t\t\t" + l.kind_text), std::string::npos) << line;
    }
}

TEST_F(LogExportTest, ExportsNewestFirstWithCrLfAndNothingForAnEmptyLog) {
    std::string name = "kept";
    // name is only written when the export succeeds, so here it keeps "kept".
    EXPECT_EQ(log_export(name, T), 0) << "no log";
    EXPECT_EQ(name, "kept");
    append({});
    // The listing taken after an empty append shows that the second failed export created no file.
    const auto files = test::list_dir(dir());
    EXPECT_EQ(log_export(name, T), 0) << "no entries";
    EXPECT_EQ(test::list_dir(dir()), files) << "nothing written";

    append({entry(T - 2, "One"), entry(T - 1, "Two"), entry(T, "Three")});
    // The lines follow the records in reverse order, with the last appended first, after one
    // header line. Each line ends in CR LF.
    ASSERT_EQ(log_export(name, T + 0.5), 1);
    EXPECT_EQ(name, "DNV-Log 3-01-26.xls");
    const Bytes bytes = test::read_bytes(path(name));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text,
              "Entry Time\tName\tDose Time\tTaken Time\tStatus\tReason\tNotes\tType\r\n"
              "3/01/2026 14:05\tThree\t2:00 P\t2:05 P\tYes\t\t\tDrug\r\n"
              "2/28/2026 14:05\tTwo\t2:00 P\t2:05 P\tYes\t\t\tDrug\r\n"
              "2/27/2026 14:05\tOne\t2:00 P\t2:05 P\tYes\t\t\tDrug\r\n");
}

// The export of a log of every kind of entry, byte for byte: 8-bit texts
// and texts past their limits, times at midnight, at noon and rounding up
// to the next midnight, times with a whole day or a sign, times and days
// without a calendar time, unknown letters, days changing back and forth,
// append marks, a record of no bytes (no line) and a record cut after its
// name (zero values for the rest).
TEST_F(LogExportTest, AVariedLogExportsByteForByte) {
    const int MARCH_7_2005 = day_from_civil(2005, 3, 7);
    const int YEAR_999 = day_from_civil(999, 1, 1);
    auto make = [](int day, double recorded, double dose, double taken, const std::string& name, char status,
                   char kind, const std::string& reason = "", const std::string& notes = "") {
        LogEntry e;
        e.dose_day = day;
        e.recorded_time = recorded;
        e.dose_time = static_cast<float>(dose);
        e.taken_time = taken;
        e.name = name;
        e.status = status;
        e.kind = kind;
        e.reason = reason;
        e.notes = notes;
        return e;
    };
    // Adds the 0x1A append mark to a record built by hand. The lines below show no trace of it.
    auto marked = [](Bytes record) {
        record.push_back(0x1A);
        return record;
    };
    const double nan = std::nan("");
    // Cut below to 30 bytes, just after its name, so the fields after it read as zero and its
    // status and kind columns come out empty.
    const Bytes short_one = record_bytes(LOG_FIELDS, make(T, at(9), at(9), at(9, 1), "Short", 'Y', 'D'));
    // One record per case in the comment above. Trace: recorded 1.25 shows 6:00 with the whole day
    // dropped, and dose -0.25 shows 6:00 A with the sign dropped. Recorded 86399.7 seconds rounds
    // up to 0:00 while the date stays on dose_day. A NaN recorded time drops the time part, day
    // 3000000 gives no date, and the empty record gives no line.
    const std::vector<Bytes> records = {
        marked(record_bytes(LOG_FIELDS, make(MARCH_7_2005, at(14, 5), at(14), at(14, 5), "Caf\xe9 \xbd", 'Y', 'D'))),
        record_bytes(LOG_FIELDS, make(T, 0.0, 0.0, 0.5, "", 'N', 'T', "Nausea", "Later")),
        marked(record_bytes(LOG_FIELDS, make(T - 1, 86399.7 / 86400, at(23, 59), -1.0, "Three", 'M', 'D'))),
        record_bytes(LOG_FIELDS, make(T, 1.25, -0.25, nan, "Four", 'C', 'T')),
        record_bytes(LOG_FIELDS, make(YEAR_999, nan, 0.75, 2958466.5, std::string(60, 'n'), '?', 'X', std::string(25, 'r'),
                             std::string(LOG_NOTES_MAX, 'x'))),
        Bytes{},
        Bytes(short_one.begin(), short_one.begin() + 30),
        marked(record_bytes(LOG_FIELDS, make(3000000, at(10), at(22), at(10), "Far", 'Y', 'D'))),
    };
    // The first eight records are written as one file, and the two below are appended by the
    // helper, so the file mixes both writers.
    test::write_bytes(path(LOG_FILE), record_file_bytes(records));
    append({make(T, at(12), at(12), at(12), "Noon", 'Y', 'D'),
            make(T - 1, at(23, 59), at(0, 1), at(23, 59), "Late", 'Y', 'D')});

    std::string name;
    ASSERT_EQ(log_export(name, T + 0.5), 1);
    const Bytes bytes = test::read_bytes(path(name));
    // The over-long name and reason are cut to LOG_NAME_MAX and LOG_REASON_MAX. Times the calendar
    // cannot show, such as NaN or 2958466.5, leave their columns empty.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "Entry Time\tName\tDose Time\tTaken Time\tStatus\tReason\tNotes\tType\r\n"
              "2/28/2026 23:59\tLate\t12:01 A\t11:59 P\tYes\t\t\tDrug\r\n"
              "3/01/2026 12:00\tNoon\t12:00 P\t12:00 P\tYes\t\t\tDrug\r\n"
              " 10:00\tFar\t10:00 P\t10:00 A\tYes\t\t\tDrug\r\n"
              "3/01/2026 9:00\tShort\t9:00 A\t9:01 A\t\t\t\t\r\n"
              "1/01/999\t" + std::string(LOG_NAME_MAX, 'n') + "\t6:00 P\t\t\t" + std::string(LOG_REASON_MAX, 'r') +
              "\t" + std::string(LOG_NOTES_MAX, 'x') + "\t\r\n"
              "3/01/2026 6:00\tFour\t6:00 A\t\tChanged\t\t\tToDo\r\n"
              "2/28/2026 0:00\tThree\t11:59 P\t\tMissed\t\t\tDrug\r\n"
              "3/01/2026 0:00\t\t12:00 A\t12:00 P\tNo\tNausea\tLater\tToDo\r\n"
              "3/07/2005 14:05\tCaf\xe9 \xbd\t2:00 P\t2:05 P\tYes\t\t\tDrug\r\n");
    std::string text;
    // log_export_text must give, as a string, exactly the bytes that log_export wrote.
    ASSERT_EQ(log_export_text(text), 1);
    EXPECT_EQ(text, std::string(bytes.begin(), bytes.end())) << "the text is what the file holds";
}

// The line as the platform's pictures write it: the date "M/dd/yyyy" and
// the time " H:mm" of format_picture, the times "h:mm t". The export makes
// the same texts without parsing a picture for every entry.
std::string line_by_pictures(const LogEntry& e) {
    // Rounds a double through float. The reference formats the recorded and taken times at that
    // precision, and the export must agree for every moment below.
    auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    const char* status = e.status == 'Y' ? "Yes" : e.status == 'N' ? "No" : e.status == 'M' ? "Missed"
                       : e.status == 'C' ? "Changed" : "";
    const char* kind = e.kind == 'T' ? "ToDo" : e.kind == 'D' ? "Drug" : "";
    // -1.0 survives the float round trip exactly, and it marks a missing taken time that gives an
    // empty column.
    const double taken = single(e.taken_time);
    return format_picture(e.dose_day, "M/dd/yyyy") + format_picture(single(e.recorded_time), " H:mm") + "\t" +
           e.name + "\t" + format_picture(static_cast<double>(e.dose_time), "h:mm t") + "\t" +
           (taken == -1.0 ? std::string() : format_picture(taken, "h:mm t")) + "\t" + status + "\t" + e.reason +
           "\t" + e.notes + "\t" + kind;
}

TEST(LogExport, LinesMatchThePlatformsPictures) {
    // The days are zero, negatives, each calendar bound and one past it, and the int limits.
    const int days[] = {0, -1, T, 1, FIRST_CALENDAR_DAY, FIRST_CALENDAR_DAY - 1, LAST_CALENDAR_DAY,
                        LAST_CALENDAR_DAY + 1, INT32_MIN, INT32_MAX};
    // Signed zeros, half-second and half-minute edges, whole days, signs, calendar bounds, huge
    // values, NaN, infinity and a subnormal (1e-310).
    const double moments[] = {0.0, -0.0, 0.5, 0.5 / 86400, 1.5 / 86400, 59.5 / 86400, 86399.4 / 86400,
                              86399.5 / 86400, 0.9999999999, 1.0, 1.5, 1.0 / 24, 13.0 / 24, -0.25, -1.0, -1.5,
                              -0.9999999, 23.0 / 24, LAST_CALENDAR_DAY + 0.9999999, LAST_CALENDAR_DAY + 1.0,
                              FIRST_CALENDAR_DAY - 0.5, FIRST_CALENDAR_DAY - 1.0, 1e300, -1e300,
                              std::nan(""), std::numeric_limits<double>::infinity(), 1e-310};
    for (int day : days) {
        for (double moment : moments) {
            LogEntry e = entry(day, "x");
            e.recorded_time = moment;
            // All three time columns get the same moment, so every picture is checked against each
            // value.
            e.dose_time = static_cast<float>(moment);
            e.taken_time = moment;
            EXPECT_EQ(log_export_line(e), line_by_pictures(e)) << "day " << day << ", moment " << moment;
        }
    }
}

// The CSV row of an entry: ISO dates, 24-hour times, UTF-8, quoting only
// where a field needs it, and texts that a spreadsheet would take for a
// formula kept as text.
TEST(LogExport, CsvRows) {
    struct Case {
        const char* what;
        LogEntry e;
        const char* row;
    };
    // Applies a change to a copy of the entry and returns the copy, so each case stays one
    // expression.
    auto with = [](LogEntry e, auto change) {
        change(e);
        return e;
    };
    const int MARCH_7_2005 = day_from_civil(2005, 3, 7);
    // Bytes above 0x7F become multi-byte UTF-8 sequences. A field holding a comma, a quote or a
    // line break is wrapped in quotes, with inner quotes doubled. A field starting with =, + or @
    // gets a leading apostrophe and is quoted.
    const Case cases[] = {
        {"plain", entry(T, "Aspirin"), "2026-03-01 14:05,Aspirin,14:00,14:05,Yes,,,Drug"},
        {"no taken time, a to-do declined with 8-bit texts",
         with(entry(MARCH_7_2005, "Caf\xe9 \xbd \x80", LOG_DECLINED, LOG_TODO),
              [](LogEntry& e) {
                  e.taken_time = -1.0;
                  e.reason = "Nausea";
                  e.notes = "Later";
              }),
         "2005-03-07 14:05,Caf\xc3\xa9 \xc2\xbd \xe2\x82\xac,14:00,,No,Nausea,Later,ToDo"},
        {"comma, quote and line break are quoted, quotes doubled",
         with(entry(T, "Iron, 65 mg", LOG_MISSED), [](LogEntry& e) { e.notes = "Said \"later\"\r\nthen slept"; }),
         "2026-03-01 14:05,\"Iron, 65 mg\",14:00,14:05,Missed,,\"Said \"\"later\"\"\r\nthen slept\",Drug"},
        {"formula starts kept as text",
         with(entry(T, "=HYPERLINK(\"x\")", LOG_CORRECTED), [](LogEntry& e) {
             e.reason = "+1";
             e.notes = "@me";
         }),
         "2026-03-01 14:05,\"'=HYPERLINK(\"\"x\"\")\",14:00,14:05,Changed,\"'+1\",\"'@me\",Drug"},
        {"midnight and an unknown letter",
         with(entry(T, "B", '?', 'X'), [](LogEntry& e) {
             e.recorded_time = 0.0;
             e.dose_time = 0.0f;
             e.taken_time = at(23, 59);
         }),
         "2026-03-01 00:00,B,00:00,23:59,,,,"},
        {"a year before 1000 keeps four digits", entry(day_from_civil(999, 1, 1), "Old"),
         "0999-01-01 14:05,Old,14:00,14:05,Yes,,,Drug"},
    };
    // c.what names the failing case in the message.
    for (const Case& c : cases) EXPECT_EQ(log_csv_line(c.e), c.row) << c.what;
}

TEST_F(LogExportTest, CsvFileHasAByteOrderMarkAHeaderAndRowsNewestFirst) {
    std::string text = "kept";
    // With no log the call returns 0 and the text passed in is left as it was.
    EXPECT_EQ(log_export_text(text, ExportFormat::CSV), 0) << "no log";
    EXPECT_EQ(text, "kept");
    append({entry(T - 1, "One"), entry(T, "Two")});
    ASSERT_EQ(log_export_to(path("log.csv"), ExportFormat::CSV), 1);
    const Bytes bytes = test::read_bytes(path("log.csv"));
    // The byte order mark comes before the header, and the rows are newest first like the tab
    // export, each ending in CR LF.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "\xEF\xBB\xBF"
              "Entry Time,Name,Dose Time,Taken Time,Status,Reason,Notes,Type\r\n"
              "2026-03-01 14:05,Two,14:00,14:05,Yes,,,Drug\r\n"
              "2026-02-28 14:05,One,14:00,14:05,Yes,,,Drug\r\n");
    ASSERT_EQ(log_export_text(text, ExportFormat::CSV), 1);
    EXPECT_EQ(text, std::string(bytes.begin(), bytes.end()));
}

TEST_F(LogExportTest, AnExportThatCannotBeWrittenIsNotReportedAsDone) {
    append({entry(T, "One")});
    const std::string name = log_export_name(T);
    // A directory already holding the file's name makes the write fail. The export returns 0,
    // leaves out alone and keeps the directory.
    ASSERT_TRUE(std::filesystem::create_directory(path(name)));  // a folder where the file goes
    std::string out = "kept";
    EXPECT_EQ(log_export(out, T), 0);
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(std::filesystem::is_directory(path(name)));
}

TEST_F(LogExportTest, PurgeKeepsTenDaysAndRemovesOlderInOneGo) {
    // With no log file the purge reports NO_LOG rather than DONE.
    EXPECT_EQ(log_purge_old(T), Purge::NO_LOG);
    append({entry(T - 30, "a"), entry(T - 11, "b"), entry(T - 10, "c"), entry(T, "d"), entry(T - 12, "e"),
            entry(T + 1, "f")});
    int removed = 0;
    // Late in the evening: the whole operation counts by that day.
    EXPECT_EQ(log_purge_old(T + 0.999, &removed), Purge::DONE);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(days(), (std::vector<int>{T - 10, T, T + 1}));
    // A second purge finds nothing older and reports 0 removed, yet still DONE.
    EXPECT_EQ(log_purge_old(T, &removed), Purge::DONE);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(days().size(), 3u);
}

TEST_F(LogExportTest, PurgeAllRemovesTheFileAndTheNextAppendMakesItAgain) {
    EXPECT_EQ(log_purge(true, T), Purge::NO_LOG);
    append({entry(T, "a"), entry(T, "b")});
    int removed = 0;
    // Purging everything deletes the file itself rather than leaving an empty log.
    EXPECT_EQ(log_purge(true, T, &removed), Purge::DONE);
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(file_exists(path(LOG_FILE)));
    // The next append creates the file again, holding just its one entry.
    EXPECT_EQ(log_append({entry(T, "x")}), 1);
    EXPECT_EQ(log_entry_count(), 1);
}

TEST_F(LogExportTest, APurgeThatCannotWriteChangesNothing) {
    append({entry(T - 30, "a"), entry(T, "b")});
    const Bytes before = test::read_bytes(path(LOG_FILE));
    test::FileSizeLimit limit(before.size() / 2);  // every write of the new file fails
    EXPECT_EQ(log_purge_old(T), Purge::FAILED);
    // On FAILED the old log is still there byte for byte.
    EXPECT_EQ(test::read_bytes(path(LOG_FILE)), before);
}

}  // namespace
}  // namespace dnv
