// Choosing the next alarm and handing it off: the choice, the hand-off file,
// the wake instant through daylight-saving changes, one run at a time, and
// what a run says when it cannot do its work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/timed_start.h"
#include "schedule/item.h"
#include "schedule/item_draft.h"
#include "schedule/next_alarm.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/test_support.h"
#include "schedule/master_file.h"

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

int day_of(const char* date) { return whole_day(test::moment_of(date)); }

class NextAlarmTest : public test::DataDirTest {
protected:
    void add(const ItemRecord& it) { ASSERT_GT(master_append(it), 0); }
    std::string access_hex() { return test::hex(test::read_bytes(path(ACCESS_FILE))); }
    AlarmChoice choose() {
        AlarmChoice c;
        EXPECT_EQ(choose_next_alarm(c), 1);
        return c;
    }
    TimedStartState pending() {
        TimedStartState state;
        EXPECT_EQ(timed_start_pending(state), 1);
        return state;
    }
    void fix_now(const char* text) {
        ClockMoment m;
        ASSERT_EQ(parse_clock_moment(text, m), 1) << text;
        set_fixed_now(m);
    }
};

TEST_F(NextAlarmTest, NothingDueWritesZeroAndCancels) {
    const AlarmChoice none = schedule_next_alarm();
    EXPECT_EQ(none.record, 0) << "no master file";
    EXPECT_EQ(none.outcome, HandOff::NOTHING_DUE);
    EXPECT_EQ(access_hex(), "30 00");

    // A start pending from before is cancelled when nothing is due any more.
    add(due_item("Soon", day_of("2030-01-01"), 0.5));
    ASSERT_EQ(schedule_next_alarm().outcome, HandOff::PENDING);
    ASSERT_TRUE(pending().pending);
    ItemDraft draft;
    ASSERT_EQ(draft_load(1, draft), 1);
    draft.item.next_due_day = NO_DAY;
    draft.item.next_due_time = NO_TIME;
    ASSERT_EQ(draft_save(draft), 1);
    EXPECT_EQ(access_hex(), "30 00");
    EXPECT_FALSE(pending().pending);
    EXPECT_EQ(schedule_next_alarm().moment, FAR_FUTURE_DAY);
}

TEST_F(NextAlarmTest, TheEarliestDueItemWins) {
    add(due_item("Late", DAY + 1, 0.25));
    add(due_item("Early", DAY, 0.75));
    add(due_item("Skipped", NO_DAY, 0.1));
    add(due_item("Damaged", DAY, std::nan("")));
    add(due_item("Far away", -1000000000, 0.5));
    const AlarmChoice c = schedule_next_alarm();
    EXPECT_EQ(c.record, 2);
    EXPECT_DOUBLE_EQ(c.moment, DAY + 0.75);
    EXPECT_EQ(access_hex(), "32 00");
    EXPECT_TRUE(c.access_written);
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
        EXPECT_EQ(choose().record, c.winner) << c.first << " vs " << c.second;
    }
}

TEST_F(NextAlarmTest, DueOffsetAddsToTheMoment) {
    add(due_item("Offset", DAY, 8.0 / 24, 0.5f));
    EXPECT_DOUBLE_EQ(choose().moment, DAY + 8.0 / 24 + 0.5);
}

TEST_F(NextAlarmTest, AnOverdueItemStartsAfterTheShortestLead) {
    // Lead times counted on the time line, in UTC so that the table is
    // plain arithmetic.
    test::ScopedTimeZone zone("UTC");
    const VariantTime now = DAY + 0.5;
    Instant now_at = 0;
    ASSERT_EQ(local_moment_to_epoch(now, now_at), 1);
    const double second = 1.0 / 86400;
    struct Case {
        const char* what;
        double due;
        Instant wake;
    } cases[] = {
        {"10 minutes ago", now - 600 * second, now_at + 15},
        {"now", now, now_at + 15},
        {"14 seconds ahead", now + 14 * second, now_at + 15},
        {"15 seconds ahead: its own moment", now + 15 * second, now_at + 15},
        {"an hour ahead", now + 3600 * second, now_at + 3600},
        {"a moment without a date: started soon", std::nan(""), now_at + 15},
    };
    for (const Case& c : cases) EXPECT_EQ(alarm_wake_instant(c.due, now_at), c.wake) << c.what;

    add(due_item("Overdue", DAY, 0.5 - 10.0 / 1440));
    const AlarmChoice handed = schedule_next_alarm();
    EXPECT_EQ(handed.record, 1);
    EXPECT_EQ(handed.wake, now_at + MIN_LEAD_SECONDS);
    // The fixed clock is long past on the wall clock: the reminder is
    // started at once, and the run says so.
    EXPECT_EQ(handed.outcome, HandOff::STARTED);
}

struct ZoneCase {
    const char* what;
    const char* zone;
    const char* now;  // the fixed clock, with an offset where it matters
    const char* due;  // the item's local due moment
    const char* wake; // the pending start as local time with its offset
};

TEST_F(NextAlarmTest, WakeInstantsThroughDaylightSavingChanges) {
    const ZoneCase cases[] = {
        {"due in the skipped hour: the end of the gap", "Europe/Berlin", "2027-03-27 12:00",
         "2027-03-28 02:30", "2027-03-28 03:00:00+02:00"},
        {"due in the repeated hour: its first pass", "Europe/Berlin", "2027-10-30 12:00",
         "2027-10-31 02:30", "2027-10-31 02:30:00+02:00"},
        {"overdue in the first pass: 15 seconds on, not an hour", "Europe/Berlin",
         "2027-10-31 02:30+02:00", "2027-10-31 02:30", "2027-10-31 02:30:15+02:00"},
        {"overdue in the second pass", "Europe/Berlin", "2027-10-31 02:30+01:00", "2027-10-31 02:20",
         "2027-10-31 02:30:15+01:00"},
        {"first pass over, second pass now: the dose is overdue", "Europe/Berlin", "2027-10-31 02:10+01:00",
         "2027-10-31 02:30", "2027-10-31 02:10:15+01:00"},
        {"overdue just before the gap", "Europe/Berlin", "2027-03-28 01:59:50", "2027-03-28 01:00",
         "2027-03-28 03:00:05+02:00"},
        {"New York: due in the skipped hour", "America/New_York", "2027-03-13 12:00", "2027-03-14 02:30",
         "2027-03-14 03:00:00-04:00"},
        {"New York: due in the repeated hour", "America/New_York", "2027-11-06 12:00", "2027-11-07 01:30",
         "2027-11-07 01:30:00-04:00"},
        {"New York: overdue in the first pass", "America/New_York", "2027-11-07 01:30-04:00",
         "2027-11-07 01:00", "2027-11-07 01:30:15-04:00"},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedTimeZone zone(c.zone);
        fix_now(c.now);
        VariantTime due = 0;
        ASSERT_EQ(parse_moment(c.due, due), 1);
        std::remove(path(MASTER_FILE).c_str());
        add(due_item("Dose", whole_day(due), due - whole_day(due)));
        const AlarmChoice handed = schedule_next_alarm();
        ASSERT_EQ(handed.outcome, HandOff::PENDING) << hand_off_text(handed);
        EXPECT_EQ(format_instant(handed.wake), c.wake);
        const TimedStartState state = pending();
        EXPECT_EQ(state.at, handed.wake);
        const Bytes record = test::read_bytes(path(TIMED_START_STATE_FILE));
        EXPECT_NE(std::string(record.begin(), record.end()).find(std::string("at=") + c.wake + "\n"),
                  std::string::npos);
    }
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
    ASSERT_EQ(record_file_write(*f, 2, empty), 2);
    record_file_close(f);
    EXPECT_EQ(choose().record, 1);
}

// ---- What a run does when it cannot do its work ----

class HandOffFailureTest : public NextAlarmTest {
protected:
    // A start pending for record 1 and "Access.pdb" naming it.
    void pending_for_first() {
        add(due_item("First", day_of("2030-01-01"), 0.5));
        ASSERT_EQ(schedule_next_alarm().outcome, HandOff::PENDING);
        before_access_ = test::read_bytes(path(ACCESS_FILE));
        before_ = pending();
        ASSERT_TRUE(before_.pending);
    }
    void expect_unchanged() {
        EXPECT_EQ(test::read_bytes(path(ACCESS_FILE)), before_access_);
        const TimedStartState now = pending();
        EXPECT_TRUE(now.pending);
        EXPECT_EQ(now.pid, before_.pid);
        EXPECT_EQ(now.at, before_.at);
    }
    Bytes before_access_;
    TimedStartState before_;
};

TEST_F(HandOffFailureTest, AnUnreadableMasterChangesNothing) {
    pending_for_first();
    // Another item is now due first, but nobody can read the file.
    add(due_item("Second", day_of("2029-01-01"), 0.5));
    ::chmod(dir().c_str(), 0777);
    ::chmod(path(MASTER_FILE).c_str(), 0);
    const int outcome = test::in_unprivileged_child([] { return static_cast<int>(schedule_next_alarm().outcome); });
    EXPECT_EQ(outcome, static_cast<int>(HandOff::UNREADABLE));
    ::chmod(path(MASTER_FILE).c_str(), 0644);
    expect_unchanged();
}

TEST_F(HandOffFailureTest, AFolderThatCannotBeWrittenChangesNothing) {
    pending_for_first();
    add(due_item("Second", day_of("2029-01-01"), 0.5));
    ::chmod(dir().c_str(), 0555);
    const int outcome = test::in_unprivileged_child([] { return static_cast<int>(schedule_next_alarm().outcome); });
    ::chmod(dir().c_str(), 0700);
    EXPECT_EQ(outcome, static_cast<int>(HandOff::READ_ONLY));
    expect_unchanged();
}

TEST_F(HandOffFailureTest, ARefusedRequestLeavesNothingPending) {
    pending_for_first();
    add(due_item("Second", day_of("2029-01-01"), 0.5));
    // The reminder program is gone: the start cannot be requested. The old
    // start, which would wake the reminder for record 1 while "Access.pdb"
    // names record 2, must not survive.
    ::setenv("DOSANOVA_REMINDER", path("missing-reminder").c_str(), 1);
    const AlarmChoice handed = schedule_next_alarm();
    ::setenv("DOSANOVA_REMINDER", "/bin/true", 1);
    EXPECT_EQ(handed.outcome, HandOff::NOT_SCHEDULED);
    EXPECT_EQ(handed.record, 2);
    EXPECT_EQ(access_hex(), "32 00");
    EXPECT_FALSE(pending().pending);
}

// ---- One run at a time ----

TEST_F(NextAlarmTest, RunsNeverOverlapAndAlwaysAgreeWithTheMaster) {
    // One process keeps changing which item is due first (saving and handing
    // off under one hold of the store lock, as every save does); another
    // keeps handing off on its own. Whenever this process looks under the
    // store lock, "Access.pdb" and the pending start must be those of the
    // master file as it stands. A run that read the master before a change
    // and wrote after it would leave them naming an older choice.
    const int base = day_of("2030-01-01");
    add(due_item("One", base, 0.5));
    add(due_item("Two", base + 1, 0.5));
    ASSERT_EQ(schedule_next_alarm().outcome, HandOff::PENDING);
    constexpr int ROUNDS = 40;

    const pid_t changer = ::fork();
    ASSERT_GE(changer, 0);
    if (changer == 0) {
        int failures = 0;
        for (int k = 0; k < ROUNDS; ++k) {
            const int record = 1 + k % 2;
            ItemDraft draft;
            failures += draft_load(record, draft) != 1;
            draft.item.next_due_day = base - 1 - k;
            draft.item.next_due_time = 0.25 + (k % 7) / 10.0;
            failures += draft_save(draft) != record;
        }
        ::_exit(failures == 0 ? 0 : 1);
    }
    const pid_t runner = ::fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
        int failures = 0;
        for (int k = 0; k < ROUNDS; ++k) failures += schedule_next_alarm().outcome != HandOff::PENDING;
        ::_exit(failures == 0 ? 0 : 1);
    }

    int checks = 0, disagreements = 0;
    std::vector<int> statuses;
    while (statuses.size() < 2) {
        {
            StoreLockGuard hold(path(MASTER_FILE));
            AlarmChoice c;
            int named = -1;
            TimedStartState state;
            if (choose_next_alarm(c) && access_file_read(path(ACCESS_FILE), named) && timed_start_pending(state)) {
                Instant due = 0;
                local_moment_to_epoch(c.moment, due);
                ++checks;
                if (named != c.record || !state.pending || state.at != due) ++disagreements;
            }
        }
        int status = 0;
        if (::waitpid(-1, &status, WNOHANG) > 0) statuses.push_back(status);
        sleep_ms(1);
    }
    for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(checks, 0);
    EXPECT_EQ(disagreements, 0) << "of " << checks << " looks";
}

}  // namespace
}  // namespace dnv
