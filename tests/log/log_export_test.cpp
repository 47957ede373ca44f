// The spreadsheet export and the purge of the log.
#include "log/log_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "log/log_fixture.h"
#include "support/test_support.h"
#include "log/log_file.h"

namespace dnv {
namespace {

const int T = 46082;  // 2026-03-01, the day the tests run on
double at(int h, int m = 0) { return (h * 60 + m) / 1440.0; }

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
    EXPECT_EQ(log_export_name(day_from_civil(2005, 3, 7) + 0.99), "DNV-Log 3-07-05.xls");
    EXPECT_EQ(log_export_name(day_from_civil(2026, 12, 15)), "DNV-Log 12-15-26.xls");

    LogEntry declined = entry(day_from_civil(2005, 3, 7), "Caf\xe9 \xbd \x80", LOG_DECLINED, LOG_TODO);
    declined.taken_time = -1.0;
    declined.reason = "Nausea \xe9";
    declined.notes = "Later";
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
        EXPECT_NE(line.find(std::string("\t") + l.status_text + "\t\t\t" + l.kind_text), std::string::npos) << line;
    }
}

TEST_F(LogExportTest, ExportsNewestFirstWithCrLfAndNothingForAnEmptyLog) {
    std::string name = "kept";
    EXPECT_EQ(log_export(name, T), 0) << "no log";
    EXPECT_EQ(name, "kept");
    append({});
    const auto files = test::list_dir(dir());
    EXPECT_EQ(log_export(name, T), 0) << "no entries";
    EXPECT_EQ(test::list_dir(dir()), files) << "nothing written";

    append({entry(T - 2, "One"), entry(T - 1, "Two"), entry(T, "Three")});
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

TEST_F(LogExportTest, AnExportThatCannotBeWrittenIsNotReportedAsDone) {
    append({entry(T, "One")});
    const std::string name = log_export_name(T);
    ASSERT_TRUE(std::filesystem::create_directory(path(name)));  // a folder where the file goes
    std::string out = "kept";
    EXPECT_EQ(log_export(out, T), 0);
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(std::filesystem::is_directory(path(name)));
}

TEST_F(LogExportTest, PurgeKeepsTenDaysAndRemovesOlderInOneGo) {
    EXPECT_EQ(log_purge_old(T), Purge::NO_LOG);
    append({entry(T - 30, "a"), entry(T - 11, "b"), entry(T - 10, "c"), entry(T, "d"), entry(T - 12, "e"),
            entry(T + 1, "f")});
    int removed = 0;
    // Late in the evening: the whole operation counts by that day.
    EXPECT_EQ(log_purge_old(T + 0.999, &removed), Purge::DONE);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(days(), (std::vector<int>{T - 10, T, T + 1}));
    EXPECT_EQ(log_purge_old(T, &removed), Purge::DONE);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(days().size(), 3u);
}

TEST_F(LogExportTest, PurgeAllRemovesTheFileAndTheNextAppendMakesItAgain) {
    EXPECT_EQ(log_purge(true, T), Purge::NO_LOG);
    append({entry(T, "a"), entry(T, "b")});
    int removed = 0;
    EXPECT_EQ(log_purge(true, T, &removed), Purge::DONE);
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(file_exists(path(LOG_FILE)));
    EXPECT_EQ(log_append({entry(T, "x")}), 1);
    EXPECT_EQ(log_entry_count(), 1);
}

TEST_F(LogExportTest, APurgeThatCannotWriteChangesNothing) {
    append({entry(T - 30, "a"), entry(T, "b")});
    const Bytes before = test::read_bytes(path(LOG_FILE));
    test::FileSizeLimit limit(before.size() / 2);  // every write of the new file fails
    EXPECT_EQ(log_purge_old(T), Purge::FAILED);
    EXPECT_EQ(test::read_bytes(path(LOG_FILE)), before);
}

}  // namespace
}  // namespace dnv
