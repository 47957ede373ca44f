// Choosing the next alarm and the hand-off file.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/timed_start.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/test_support.h"

namespace dnv {
namespace {

const int DAY = 46082;  // 2026-03-01; the fixture's clock reads noon of it

ItemRecord due_item(const std::string& name, int day, double time, float offset = 0.0f) {
    ItemRecord it;
    it.name = name;
    it.next_due_day = day;
    it.next_due_time = time;
    it.due_offset = offset;
    return it;
}

class NextAlarmTest : public test::DataDirTest {
protected:
    void add(const ItemRecord& it) { ASSERT_GT(item_write(it, -1), 0); }
    std::string access_hex() { return test::hex(test::read_bytes(path(ACCESS_FILE))); }
};

TEST_F(NextAlarmTest, NothingDueWritesZeroAndCancels) {
    EXPECT_EQ(schedule_next_alarm().record, 0) << "no master file";
    EXPECT_EQ(access_hex(), "30 00");
    add(due_item("Never", NO_DAY, NO_TIME));
    const AlarmChoice c = schedule_next_alarm();
    EXPECT_EQ(c.record, 0);
    EXPECT_EQ(c.moment, FAR_FUTURE_DAY);
    EXPECT_EQ(access_hex(), "30 00");
    TimedStartState state;
    timed_start_pending(state);
    EXPECT_FALSE(state.pending);
}

TEST_F(NextAlarmTest, TheEarliestDueItemWins) {
    add(due_item("Late", DAY + 1, 0.25));
    add(due_item("Early", DAY, 0.75));
    add(due_item("Skipped", NO_DAY, 0.1));
    const AlarmChoice c = schedule_next_alarm();
    EXPECT_EQ(c.record, 2);
    EXPECT_DOUBLE_EQ(c.moment, DAY + 0.75);
    EXPECT_EQ(access_hex(), "32 00");
}

struct TieCase {
    const char* first;
    const char* second;
    int winner;
};

TEST_F(NextAlarmTest, TiesGoToTheNameThatSortsLast) {
    const TieCase cases[] = {
        {"Aspirin", "Zinc", 2},
        {"Zinc", "Aspirin", 1},
        {"Zinc", "aspirin", 2},  // upper case sorts before lower case
        {"Same", "Same", 1},     // equal names: the lower record number
        {"Ab", "Abc", 2},
        {"\xE9t\xE9", "zoo", 1},  // bytes compare unsigned: 0xE9 sorts after 'z'
    };
    for (const TieCase& c : cases) {
        std::remove(path(MASTER_FILE).c_str());
        add(due_item(c.first, DAY, 0.9));
        add(due_item(c.second, DAY, 0.9));
        EXPECT_EQ(choose_next_alarm(DAY + 0.5).record, c.winner) << c.first << " vs " << c.second;
    }
}

TEST_F(NextAlarmTest, AnOverdueItemStartsAfterTheShortestLead) {
    const VariantTime now = now_variant();
    add(due_item("Overdue", DAY, 0.5 - 10.0 / 1440));
    const AlarmChoice c = choose_next_alarm(now);
    EXPECT_EQ(c.record, 1);
    EXPECT_DOUBLE_EQ(c.moment, now + MIN_LEAD);
}

TEST_F(NextAlarmTest, DueOffsetAddsToTheMoment) {
    add(due_item("Offset", DAY, 8.0 / 24, 0.5f));
    EXPECT_DOUBLE_EQ(choose_next_alarm(DAY).moment, DAY + 8.0 / 24 + 0.5);
}

TEST_F(NextAlarmTest, AccessFileHoldsUtf16Digits) {
    EXPECT_EQ(access_file_bytes(12), std::string("1\0" "2\0", 4));
    EXPECT_EQ(access_file_bytes(0), std::string("0\0", 2));
    for (int k = 0; k < 11; ++k) add(due_item("Later", DAY + 5, 0.5));
    add(due_item("Soonest", DAY + 1, 0.5));
    EXPECT_EQ(schedule_next_alarm().record, 12);
    EXPECT_EQ(access_hex(), "31 00 32 00");
    int record = 0;
    EXPECT_EQ(access_file_read(path(ACCESS_FILE), record), 1);
    EXPECT_EQ(record, 12);
}

TEST_F(NextAlarmTest, AccessFileReaderRefusesGarbage) {
    int record = 7;
    for (const Bytes& bad : {Bytes{}, Bytes{'1'}, Bytes{'1', 0, 'x', 0}, Bytes{'1', 1}}) {
        test::write_bytes(path(ACCESS_FILE), bad);
        EXPECT_EQ(access_file_read(path(ACCESS_FILE), record), 0) << test::hex(bad);
    }
    EXPECT_EQ(record, 7);
}

TEST_F(NextAlarmTest, AnUnreadableRecordIsSkipped) {
    add(due_item("First", DAY + 2, 0.5));
    add(due_item("Second", DAY + 1, 0.5));
    // Empty record 2 in place: it reads as missing.
    auto f = record_file_open(path(MASTER_FILE), OPEN_READ_WRITE);
    RecordBuilder empty;
    record_file_write(*f, 2, empty);
    record_file_close(f);
    EXPECT_EQ(choose_next_alarm(DAY).record, 1);
}

}  // namespace
}  // namespace dnv
