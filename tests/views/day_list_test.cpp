// The day's medication rows: which doses are listed, in what order, with
// which green dots and texts.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/occurrence.h"
#include "support/test_support.h"
#include "views/day_list.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

// A fixed day number the tests count from; med() starts items a week earlier, so MON lies inside a
// daily run.
const int MON = day_from_civil(2026, 3, 2);

// Turns a clock time into the day fraction the records store: at(13, 30) = 810 / 1440 = 0.5625.
double at(int hour, int minute = 0) { return (hour * 60 + minute) / 1440.0; }

// A daily item begun seven days before MON; its default fields make it a routine medication, as
// the rows its copies give below show.
ItemRecord med(const std::string& name) {
    ItemRecord it;
    it.name = name;
    it.start_day = MON - 7;
    it.repeat_type = REPEAT_DAILY;
    return it;
}

// An hourly series reuses dose_times: slot 0 holds the first time as a day fraction, slot 1 the
// interval in hours, and slot 2 the span, where 12 stops at midnight and 24 runs round the clock.
ItemRecord hourly(const std::string& name, double first, double hours, double span) {
    ItemRecord it = med(name);
    it.frequency = FREQ_HOURLY;
    it.dose_times = {first, hours, span, 0, 0, 0};
    return it;
}

// Row texts of one item on one day, sorted, with "*" marking a dot.
std::vector<std::string> texts(const ItemRecord& item, int day) {
    std::vector<DayEntry> rows;
    day_rows_of_item(item, 1, day, rows);
    // Sorting by time frees the expected lists from the order rows are emitted in; a stable sort
    // keeps rows with equal times as emitted.
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.time_of_day < b.time_of_day; });
    std::vector<std::string> out;
    // The star goes before the padded text, so a dotted row reads "* 8:00P" but "*12:30A".
    for (const DayEntry& r : rows) out.push_back((r.dot ? "*" : "") + day_row_text(r));
    return out;
}

// Both doses list on each day, but only the one matching next_due_day and next_due_time is dotted,
// so the next day has no dot.
TEST(DayRows, TwiceDailyDotsOnlyTheNextDose) {
    ItemRecord it = med("Aspirin");
    it.frequency = 2;
    it.dose_times = {at(20), at(8), 0, 0, 0, 0};  // stored unsorted: the list sorts by time
    it.next_due_day = MON;
    it.next_due_time = at(20);
    EXPECT_EQ(texts(it, MON), (std::vector<std::string>{" 8:00A Aspirin", "* 8:00P Aspirin"}));
    EXPECT_EQ(texts(it, MON + 1), (std::vector<std::string>{" 8:00A Aspirin", " 8:00P Aspirin"}));
}

TEST(DayRows, ItemsThatAreNotDueOrNotRoutineMedicationsGiveNoRow) {
    ItemRecord weekly = med("Weekly");
    weekly.repeat_type = REPEAT_WEEKLY;
    weekly.repeat_weekdays = 1 << 3;  // Wednesdays
    ItemRecord todo = med("Walk");
    todo.is_medication = 0;
    ItemRecord prn = med("Prn");
    prn.as_needed = 1;
    prn.frequency = 3;
    prn.next_due_day = MON;
    ItemRecord as_needed = med("As needed");
    as_needed.frequency = FREQ_AS_NEEDED;
    ItemRecord odd = med("Odd");
    odd.frequency = 9;
    for (const ItemRecord* it : {&weekly, &todo, &prn, &as_needed, &odd})
        EXPECT_TRUE(texts(*it, MON).empty()) << it->name;
    // The same weekly item does list two days later, so its empty MON list comes from the weekday
    // rule.
    EXPECT_EQ(texts(weekly, MON + 2).size(), 1u);
}

TEST(DayRows, HourlyAsNeededShowsItsNextAllowedDoseOnThatDayOnly) {
    ItemRecord it = hourly("Ibuprofen", at(9, 30), 4, MON);
    it.as_needed = 1;
    it.next_due_day = MON;
    it.next_due_time = at(13, 30);
    // Only the next allowed dose shows, dotted, and only on next_due_day.
    EXPECT_EQ(texts(it, MON), (std::vector<std::string>{"* 1:30P Ibuprofen"}));
    EXPECT_TRUE(texts(it, MON + 1).empty());
}

TEST(DayRows, HourlyToMidnightStopsAtMidnight) {
    ItemRecord it = hourly("Drops", at(22), 1, 12.0);
    EXPECT_EQ(texts(it, MON), (std::vector<std::string>{"10:00P Drops", "11:00P Drops"}));
}

TEST(DayRows, AroundTheClockCarriesYesterdaysChainPastMidnight) {
    ItemRecord it = hourly("Drip", at(22), 1, 24.0);
    it.start_day = MON;
    it.next_due_day = MON + 1;
    it.next_due_time = at(3);
    const auto first = texts(it, MON);
    EXPECT_EQ(first, (std::vector<std::string>{"10:00P Drip", "11:00P Drip"}));
    const auto second = texts(it, MON + 1);
    // MON+1 carries the chain on from midnight: 0:00A to 9:00P is 22 rows, and the day's own
    // 10:00P and 11:00P make 24. MON had nothing carried in, because the series starts that day.
    ASSERT_EQ(second.size(), 24u);
    EXPECT_EQ(second[0], "12:00A Drip");
    EXPECT_EQ(second[3], "* 3:00A Drip");
    EXPECT_EQ(second[21], " 9:00P Drip");
    EXPECT_EQ(second[22], "10:00P Drip");
    EXPECT_EQ(std::count_if(second.begin(), second.end(), [](auto& t) { return t[0] == '*'; }), 1);
}

TEST(DayRows, ADamagedHourlyRecordGivesNoRows) {
    // A first time far outside the day once made the list grow without end
    // (-1e17) or to tens of thousands of rows (-2000).
    const double nan = std::nan("");
    // Each case damages either the first time, which must fall within one day, or the interval,
    // and each case is tried with both spans.
    struct Case {
        const char* what;
        double first;
        double hours;
    } cases[] = {{"first -1e17", -1e17, 4}, {"first -2000", -2000, 4}, {"first NaN", nan, 4},
                 {"first 2.5", 2.5, 4},     {"interval 0", at(8), 0},   {"interval 5", at(8), 5},
                 {"interval 1e-9", at(8), 1e-9}};
    for (const Case& c : cases) {
        for (double span : {12.0, 24.0}) {
            SCOPED_TRACE(testing::Message() << c.what << ", span " << span);
            const ItemRecord it = hourly("Damaged", c.first, c.hours, span);
            EXPECT_TRUE(texts(it, MON).empty());
        }
    }
    // A valid series beside it keeps its rows.
    EXPECT_EQ(texts(hourly("Drops", at(22), 1, 12.0), MON).size(), 2u);
}

TEST(DayRows, RowTextsLineUpOneAndTwoDigitHours) {
    // One-digit hours get a leading space, so " 9:30A" is as wide as "10:30A" and the names line
    // up.
    EXPECT_EQ(day_row_text({static_cast<float>(at(10, 30)), "Name", 1, 0}), "10:30A Name");
    EXPECT_EQ(day_row_text({static_cast<float>(at(9, 30)), "Name", 1, 0}), " 9:30A Name");
}

// To-do rows of one item on one day, sorted, "*" marking a dot.
std::vector<std::string> task_texts(const ItemRecord& item, int day) {
    std::vector<DayEntry> rows;
    day_task_rows_of_item(item, 1, day, rows);
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.time_of_day < b.time_of_day; });
    std::vector<std::string> out;
    for (const DayEntry& r : rows) out.push_back((r.dot ? "*" : "") + day_row_text(r));
    return out;
}

// A to-do at 8:00A, 2:00P and 9:00P, next due at 2:00P on MON, postponed by offset_minutes stored
// as a day fraction: 15 gives 15 / 1440 ≈ 0.0104.
ItemRecord three_times_todo(float offset_minutes) {
    ItemRecord it = med("Sugar");
    it.is_medication = 0;
    it.frequency = 3;
    it.dose_times = {at(8), at(14), at(21), 0, 0, 0};
    it.next_due_day = MON;
    it.next_due_time = at(14);
    it.due_offset = static_cast<float>(offset_minutes / 1440.0);
    return it;
}

// A nonzero offset adds a row at the due time plus the offset, and that row takes the dot while
// the due slot stays undotted; other days have no dot.
TEST(DayTaskRows, PostponedMomentTakesTheDotOnTheDayItFallsOn) {
    struct Case {
        const char* what;
        ItemRecord item;
        int day;
        std::vector<std::string> rows;
    } cases[] = {
        {"not postponed", three_times_todo(0), MON, {" 8:00A Sugar", "* 2:00P Sugar", " 9:00P Sugar"}},
        {"postponed 15 minutes",
         three_times_todo(15),
         MON,
         {" 8:00A Sugar", " 2:00P Sugar", "* 2:15P Sugar", " 9:00P Sugar"}},
        {"a later day has no dot", three_times_todo(0), MON + 1, {" 8:00A Sugar", " 2:00P Sugar", " 9:00P Sugar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(task_texts(c.item, c.day), c.rows);
    }
}

TEST(DayTaskRows, PostponedPastMidnightShowsOnTheNextDaysPage) {
    ItemRecord it = three_times_todo(0);
    it.next_due_time = at(21);
    it.due_offset = static_cast<float>(at(3, 30));  // 9:00P + 3:30 = 0:30A tomorrow
    EXPECT_EQ(task_texts(it, MON), (std::vector<std::string>{" 8:00A Sugar", " 2:00P Sugar", " 9:00P Sugar"}));
    // The postponed moment passes midnight, so MON has no dot and MON+1 gets the extra dotted row
    // first, ahead of its own three.
    EXPECT_EQ(task_texts(it, MON + 1),
              (std::vector<std::string>{"*12:30A Sugar", " 8:00A Sugar", " 2:00P Sugar", " 9:00P Sugar"}));

    // Not due on that day at all: only the postponed row.
    it.repeat_type = REPEAT_NONE;
    // With no repeat and MON as its last day, MON+1 has no slots of its own, yet the postponed row
    // still shows.
    it.last_day = MON;
    EXPECT_EQ(task_texts(it, MON + 1), (std::vector<std::string>{"*12:30A Sugar"}));
}

// The same record with only is_medication flipped: each row builder drops the other kind.
TEST(DayTaskRows, MedicationsNeverShowAmongToDosNorToDosAmongMedications) {
    ItemRecord todo = three_times_todo(15);
    ItemRecord pill = todo;
    pill.is_medication = 1;
    pill.due_offset = 0;
    EXPECT_TRUE(task_texts(pill, MON).empty());
    EXPECT_TRUE(texts(todo, MON).empty());
    EXPECT_EQ(texts(pill, MON).size(), 3u);
}

class DayListFileTest : public test::DataDirTest {};

TEST_F(DayListFileTest, FillsFromTheMasterFileInTimeOrder) {
    // A stale row shows whether the list was touched: with no master file the call returns 0 and
    // leaves the row in place.
    std::vector<DayEntry> rows{{0.1f, "stale", 9, 0}};
    EXPECT_EQ(fill_day_med_rows(MON, rows), 0) << "no master file";
    EXPECT_EQ(rows.size(), 1u) << "the list keeps what it had";

    ItemRecord noon = med("Noon");
    noon.dose_times[0] = at(12);
    ItemRecord early = med("Early");
    early.dose_times[0] = at(6);
    EXPECT_GT(master_append(noon), 0);
    EXPECT_GT(master_append(early), 0);
    // With the file present the list is replaced rather than added to, and sorted by time: Early,
    // which is record 2 because it was appended second, comes first.
    ASSERT_EQ(fill_day_med_rows(MON, rows), 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Early");
    EXPECT_EQ(rows[0].record, 2);
    EXPECT_EQ(rows[1].record, 1);
}

}  // namespace
}  // namespace dnv
