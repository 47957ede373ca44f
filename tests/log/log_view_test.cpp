// The log list's rows and rates.
#include "log/log_view.h"

#include <gtest/gtest.h>

#include "schedule/item.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "log/log_fixture.h"
#include "support/test_support.h"

namespace dnv {
namespace {

const int D = 46082;  // 2026-03-01

// Converts a clock time to a fraction of a day, so at(8, 5) is 485 / 1440, about 0.337.
double at(int h, int m = 0) { return (h * 60 + m) / 1440.0; }

LogEntry entry(const std::string& name, char status, int item_index = 0) {
    LogEntry e;
    e.dose_day = D;
    e.dose_time = static_cast<float>(at(8));
    e.recorded_time = at(8, 5);
    // Only a taken entry gets a taken time here; a corrected one keeps -1 unless the test sets it.
    e.taken_time = status == LOG_TAKEN ? at(7, 40) : -1.0;
    e.name = name;
    e.status = status;
    e.item_index = item_index;
    return e;
}

class LogViewTest : public test::DataDirTest {
protected:
    void append(const std::vector<LogEntry>& entries) { test::append_log_entries(entries); }
};

// The expected texts require truncation: 2/3 shows 66%, and 53/100 shows 52% because 0.53 in
// single precision lies just below it; 0 of 0 shows an empty text.
TEST(ComplianceRate, SinglePrecisionRounding) {
    struct Case {
        int yes, total;
        const char* shown;
    } cases[] = {{53, 100, "52%"}, {87, 100, "87%"}, {2, 3, "66%"}, {1, 1, "100%"},
                 {0, 5, "0%"}, {0, 0, ""}};
    for (const Case& c : cases) EXPECT_EQ(compliance_rate(c.yes, c.total), c.shown) << c.yes << "/" << c.total;
}

TEST(LogRowText, TakenEntriesShowTheTakenTimeOthersTheDoseTime) {
    LogEntry taken = entry("Aspirin", LOG_TAKEN);
    LogEntry missed = entry("Aspirin", LOG_MISSED);
    LogEntry corrected = entry("Caf\xe9", LOG_CORRECTED);
    corrected.taken_time = at(9, 15);
    // With no taken time, even a taken entry falls back to its dose time of 8:00.
    LogEntry taken_without_time = entry("Aspirin", LOG_TAKEN);
    taken_without_time.taken_time = -1.0;
    EXPECT_EQ(log_row_text(taken), "03/01  7:40A  Aspirin");
    EXPECT_EQ(log_row_text(missed), "03/01  8:00A  Aspirin");
    EXPECT_EQ(log_row_text(corrected), "03/01  9:15A  Caf\xe9");
    EXPECT_EQ(log_row_text(taken_without_time), "03/01  8:00A  Aspirin");
}

TEST_F(LogViewTest, RowsAreNewestFirstWithTheOverallTally) {
    // The rows and tally start stale, so the check shows log_rows clears the rows and resets yes
    // to zero.
    std::vector<LogRow> rows{{9, "stale", 'Y'}};
    int yes = -1;
    EXPECT_EQ(log_rows(rows, yes), 1) << "a missing log is an empty one";
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(yes, 0);

    append({entry("A", LOG_TAKEN), entry("B", LOG_MISSED), entry("C", LOG_CORRECTED), entry("A", LOG_DECLINED)});
    ASSERT_EQ(log_rows(rows, yes), 1);
    ASSERT_EQ(rows.size(), 4u);
    // The rows are newest first, so row 0 holds the last appended record, number 4.
    EXPECT_EQ(rows[0].record, 4);
    EXPECT_EQ(rows[0].status, 'N');
    EXPECT_EQ(rows[3].record, 1);
    EXPECT_EQ(rows[3].text, "03/01  7:40A  A");
    // Only the taken and corrected entries count, giving 2 of the 4.
    EXPECT_EQ(yes, 2);

    const Tally a = item_tally("A");
    EXPECT_EQ(a.total, 2);
    EXPECT_EQ(a.yes, 1);
    EXPECT_EQ(item_tally("a").total, 0) << "names compare byte for byte";
}

}  // namespace
}  // namespace dnv
