// The reminder's rules on real files: what rings, the answers and what they
// write, the repeats and the give-up, the grace window, suspends, restarts,
// and doses deleted, renumbered or settled by the program meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "log/dose_settle.h"
#include "log/log_entry.h"
#include "log/log_fixture.h"
#include "platform/clock.h"
#include "remind/alarm_file.h"
#include "remind/alarm_state.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "schedule/occurrence.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"
#include "meds/take_now.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

namespace dnv {
namespace {

using test::tod;

const int MAR1 = 46082;  // 2026-03-01; the fixture's clock reads noon of it
// MAR2 is the day after MAR1.
const int MAR2 = MAR1 + 1;

// A medication taken daily at these times, next due at `due_day` `due_time`.
ItemRecord daily(const std::string& name, std::initializer_list<double> times, int due_day, double due_time) {
    // A pill count of 30 and a dose of 1 make a taken dose show up as 30 turning into 29, while a
    // declined or missed one keeps 30.
    ItemRecord it = test::fixed_item({REPEAT_DAILY, 1, 0, 0, MAR1 - 30}, times);
    it.name = name;
    it.next_due_day = due_day;
    it.next_due_time = due_time;
    it.pill_count = 30.0f;
    it.dose_amount = 1.0f;
    return it;
}

// Each helper reads or writes the data files directly, so a tick sees only what earlier ticks and
// answers left on disk.
class AlarmStateTest : public test::DataDirTest {
protected:
    int add(const ItemRecord& it) {
        const int n = master_append(it);
        EXPECT_GT(n, 0);
        return n;
    }
    // Sets the fixed clock by formatting the day and parsing it back with the time. hhmm may carry
    // seconds, as in "12:29:59".
    static void at(const std::string& hhmm, int day = MAR1) {
        set_fixed_now(test::moment_of(format_day(day) + " " + hhmm));
    }
    // next_check is an epoch Instant, so expected moments go through the same local-to-epoch
    // conversion; a failed conversion is flagged and yields 0.
    static Instant instant(const std::string& hhmm, int day = MAR1) {
        Instant t = 0;
        EXPECT_EQ(local_moment_to_epoch(test::moment_of(format_day(day) + " " + hhmm), t), 1);
        return t;
    }
    static AlarmTick tick() {
        AlarmTick t;
        EXPECT_EQ(alarm_tick(t), 1);
        return t;
    }
    static ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
    static std::vector<LogEntry> log() { return test::read_log_entries(); }
    // Returns the alarms kept in the alarm file, with their ring counts, so a test can check what
    // a restarted reminder would pick up.
    static std::vector<PendingAlarm> pending() {
        std::vector<PendingAlarm> p;
        EXPECT_EQ(alarm_file_load(p), 1);
        return p;
    }
    // Gives the item's next due moment as "YYYY-MM-DD HH:MM:SS", or "none" when it has no next due
    // moment, as the expectations below read.
    static std::string due_of(const ItemRecord& it) { return test::due_text(it); }
    static std::string names(const std::vector<Alarm>& alarms) {
        std::string out;
        for (const Alarm& a : alarms) out += (out.empty() ? "" : ",") + a.item.name;
        return out;
    }
    // The access file holds the record number that the reminder last handed off to, meaning the
    // next item to come due.
    int access() {
        int record = -1;
        EXPECT_EQ(access_file_read(path(ACCESS_FILE), record), 1);
        return record;
    }
    // Only the master, log and alarm files are cleared; the access file stays between cases.
    void clear_files() {
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE}) std::remove(path(f).c_str());
    }
};

// --- What is due ---------------------------------------------------------

TEST_F(AlarmStateTest, EveryItemWhoseMomentHasComeIsDueInMomentOrder) {
    // Records in order: 1 Later 12:01, 2 Zinc 11:00, 3 Aspirin 11:00, 4 Waited 9:00, 5 No time, 6
    // Noon 12:00.
    add(daily("Later", {tod(12, 1)}, MAR1, tod(12, 1)));
    add(daily("Zinc", {tod(11, 0)}, MAR1, tod(11, 0)));
    add(daily("Aspirin", {tod(11, 0)}, MAR1, tod(11, 0)));
    add(daily("Waited", {tod(9, 0)}, MAR1, tod(9, 0)));  // postponed to 12:05
    ItemRecord waited = stored(4);
    // 9:00 plus an offset of 3:05 puts Waited's moment at 12:05. The offset is set on the stored
    // copy and written back over record 4.
    waited.due_offset = static_cast<float>(tod(3, 5));
    ASSERT_EQ(master_replace({{4, waited}}), 1);
    // An item with NO_DAY and NO_TIME has no moment and is never due.
    ItemRecord none = daily("No time", {tod(8, 0)}, NO_DAY, NO_TIME);
    add(none);
    add(daily("Noon", {tod(12, 0)}, MAR1, tod(12, 0)));

    std::vector<Alarm> due;
    ASSERT_EQ(alarms_due(due), 1);
    EXPECT_EQ(names(due), "Zinc,Aspirin,Noon") << "equal moments: the lower record first; a moment equal to now is due";
    EXPECT_EQ(due[0].record, 2);
    // due is the day number plus the time as a fraction of a day.
    EXPECT_DOUBLE_EQ(due[0].due, MAR1 + tod(11, 0));

    at("12:05");
    ASSERT_EQ(alarms_due(due), 1);
    // At 12:05, Later (12:01) and Waited (12:05) join the list after the three noon items, in
    // order of their moments.
    EXPECT_EQ(names(due), "Zinc,Aspirin,Noon,Later,Waited");
    EXPECT_EQ(due[4].due_time, tod(9, 0)) << "the scheduled time stays; the wait is in the moment";
}

TEST_F(AlarmStateTest, NothingDueRingsNothingAndHandsOffAnew) {
    // "Access.pdb" names a record that no longer exists: the scan finds
    // nothing due, and the hand-off points at the real next item.
    add(daily("Evening", {tod(20, 0)}, MAR1, tod(20, 0)));
    test::write_bytes(path(ACCESS_FILE), test::from_hex("37 00"));
    const AlarmTick t = tick();
    EXPECT_TRUE(t.ringing.empty());
    EXPECT_FALSE(t.ring_now);
    // Nothing rang, yet the tick still hands off to the one item; next_check is that item's 20:00
    // moment.
    EXPECT_TRUE(t.handed_off);
    EXPECT_EQ(t.hand_off.record, 1);
    EXPECT_EQ(access(), 1);
    EXPECT_EQ(t.next_check, instant("20:00"));
    EXPECT_EQ(log_entry_count(), 0);
    EXPECT_FALSE(file_exists(path(ALARM_FILE)));
}

// --- The answers ---------------------------------------------------------

struct SettleCase {
    // taken_time_set: only Taken records when the dose was taken, and Not taken leaves -1.
    AlarmAnswer answer;
    char status;
    bool taken_time_set;
};

TEST_F(AlarmStateTest, TakenAndNotTakenLogTheDoseAndMoveTheItemOn) {
    const SettleCase cases[] = {
        {AlarmAnswer::TAKEN, LOG_TAKEN, true},
        {AlarmAnswer::NOT_TAKEN, LOG_DECLINED, false},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.status);
        clear_files();
        at("12:00");
        // With Other as record 1, the dose under test is record 2. Its 20:00 comes before Other's
        // 21:00, which decides the hand-off checked below.
        add(daily("Other", {tod(21, 0)}, MAR1, tod(21, 0)));
        add(daily("Aspirin 81mg", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
        AlarmTick t = tick();
        ASSERT_EQ(t.ringing.size(), 1u);
        EXPECT_TRUE(t.ring_now);
        EXPECT_EQ(t.ringing[0].record, 2);
        EXPECT_EQ(pending().size(), 1u) << "kept until answered";

        // Answering four minutes late keeps recorded_time (12:04) apart from dose_time (12:00).
        at("12:04");
        LogEntry e;
        // When given a pointer, alarm_answer fills in the entry it wrote; the next checks compare
        // that entry with the log.
        EXPECT_EQ(alarm_answer(t.ringing[0], c.answer, &e), AnswerEnd::SETTLED);
        const std::vector<LogEntry> entries = log();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], e);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.kind, LOG_DRUG);
        EXPECT_EQ(e.name, "Aspirin 81mg");
        EXPECT_EQ(e.item_index, 2);
        EXPECT_EQ(e.dose_day, MAR1);
        EXPECT_EQ(e.dose_time, static_cast<float>(tod(12, 0)));
        // Recorded and taken times are fractions of the dose's day, here tod(12, 4).
        EXPECT_NEAR(e.recorded_time, tod(12, 4), 1e-9);
        if (c.taken_time_set)
            EXPECT_NEAR(e.taken_time, tod(12, 4), 1e-9);
        else
            EXPECT_EQ(e.taken_time, -1.0);

        const ItemRecord it = stored(2);
        // Settling moves the item to its next listed time on the same day and clears any wait.
        EXPECT_EQ(due_of(it), "2026-03-01 20:00:00");
        EXPECT_EQ(it.due_offset, 0.0f);
        EXPECT_EQ(it.pill_count, c.taken_time_set ? 29.0f : 30.0f) << "only a dose taken uses pills";
        EXPECT_TRUE(pending().empty());
        EXPECT_EQ(access(), 2) << "handed off: Aspirin at 20:00 comes before Other at 21:00";

        // A settled dose never rings again.
        EXPECT_TRUE(tick().ringing.empty());
        EXPECT_EQ(log_entry_count(), 1);
    }
}

struct WaitCase {
    AlarmAnswer answer;
    const char* rings_again;
    const char* just_before;
};

TEST_F(AlarmStateTest, AWaitRingsAgainLaterAndTheEntryKeepsTheScheduledMoment) {
    const WaitCase cases[] = {
        {AlarmAnswer::WAIT_15, "12:17", "12:16"},
        {AlarmAnswer::WAIT_30, "12:32", "12:31"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.rings_again);
        clear_files();
        // The wait counts from the answer, not from the due moment: 12:02 plus 15 minutes is
        // 12:17, stored as 12:00 plus an offset of 0:17 (0:32 for the 30-minute wait).
        at("12:00");
        add(daily("Aspirin", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
        const AlarmTick first = tick();
        ASSERT_EQ(first.ringing.size(), 1u);

        at("12:02");
        EXPECT_EQ(alarm_answer(first.ringing[0], c.answer), AnswerEnd::WAITING);
        EXPECT_EQ(log_entry_count(), 0) << "no entry for a wait";
        EXPECT_TRUE(pending().empty());
        ItemRecord it = stored(1);
        EXPECT_EQ(due_of(it), "2026-03-01 12:00:00") << "the schedule stays";
        EXPECT_EQ(format_moment(it.next_due_day + it.next_due_time + it.due_offset), format_day(MAR1) + " " +
                                                                                           c.rings_again + ":00");

        // A minute before the waited moment nothing rings, and the next check is set exactly for
        // it.
        at(c.just_before);
        AlarmTick quiet = tick();
        EXPECT_TRUE(quiet.ringing.empty());
        EXPECT_EQ(quiet.next_check, instant(c.rings_again));

        at(c.rings_again);
        const AlarmTick again = tick();
        ASSERT_EQ(again.ringing.size(), 1u);
        EXPECT_TRUE(again.ring_now);
        EXPECT_EQ(again.ringing[0].rings, 1) << "a fresh alarm";

        LogEntry e;
        EXPECT_EQ(alarm_answer(again.ringing[0], AlarmAnswer::TAKEN, &e), AnswerEnd::SETTLED);
        EXPECT_EQ(e.dose_day, MAR1);
        EXPECT_EQ(e.dose_time, static_cast<float>(tod(12, 0))) << "the scheduled moment, not the waited one";
        // taken_time is the moment of the second ring, less the day, not the scheduled 12:00.
        EXPECT_NEAR(e.taken_time, test::moment_of(format_day(MAR1) + " " + c.rings_again) - MAR1, 1e-9);
        it = stored(1);
        EXPECT_EQ(due_of(it), "2026-03-01 20:00:00");
        // Settling clears the wait's offset along with moving the item on.
        EXPECT_EQ(it.due_offset, 0.0f);
    }
}

// --- Unanswered ----------------------------------------------------------

struct TickCase {
    // rings counts the rings so far; -1 marks the tick at which the alarm is given up and logged
    // missed.
    const char* now;
    int rings;        // -1: logged missed
    bool ring_now;
    const char* next_check;
};

TEST_F(AlarmStateTest, AnUnansweredAlarmRingsEveryTenMinutesThenIsMissed) {
    // Other is next due tomorrow, so after the miss the hand-off goes to Aspirin's 20:00 dose.
    add(daily("Other", {tod(6, 0)}, MAR2, tod(6, 0)));
    add(daily("Aspirin", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
    // The alarm rings at 12:00, 12:10 and 12:20 only; between rings ring_now is false and the
    // count holds. It is given up exactly 30 minutes after the first ring, so 12:29:59 still rings
    // and 12:30 misses.
    const TickCase ticks[] = {
        {"12:00", 1, true, "12:10"},  {"12:05", 1, false, "12:10"}, {"12:10", 2, true, "12:20"},
        {"12:19", 2, false, "12:20"}, {"12:20", 3, true, "12:30"},  {"12:29:59", 3, false, "12:30"},
        {"12:30", -1, false, "20:00"},
    };
    for (const TickCase& c : ticks) {
        SCOPED_TRACE(c.now);
        at(c.now);
        // Each tick reads what the last one left in the files, as a
        // restarted reminder does.
        const AlarmTick t = tick();
        EXPECT_EQ(t.ring_now, c.ring_now);
        EXPECT_EQ(t.next_check, instant(c.next_check));
        if (c.rings > 0) {
            ASSERT_EQ(t.ringing.size(), 1u);
            EXPECT_EQ(t.ringing[0].rings, c.rings);
            // first_rang stays at the first ring across repeats; that first ring is what the
            // 30-minute give-up is counted from.
            EXPECT_EQ(format_moment(t.ringing[0].first_rang), "2026-03-01 12:00:00");
            const std::vector<PendingAlarm> p = pending();
            ASSERT_EQ(p.size(), 1u);
            EXPECT_EQ(p[0].rings, c.rings);
            EXPECT_EQ(log_entry_count(), 0);
            continue;
        }
        EXPECT_TRUE(t.ringing.empty());
        ASSERT_EQ(t.missed.size(), 1u);
        EXPECT_EQ(t.missed[0].item.name, "Aspirin");
        const std::vector<LogEntry> entries = log();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].status, LOG_MISSED);
        EXPECT_EQ(entries[0].item_index, 2);
        EXPECT_EQ(entries[0].dose_time, static_cast<float>(tod(12, 0)));
        EXPECT_EQ(entries[0].taken_time, -1.0);
        EXPECT_NEAR(entries[0].recorded_time, tod(12, 30), 1e-9);
        EXPECT_EQ(stored(2).pill_count, 30.0f) << "a missed dose keeps its pills";
        EXPECT_EQ(due_of(stored(2)), "2026-03-01 20:00:00");
        EXPECT_FALSE(file_exists(path(ALARM_FILE)));
        EXPECT_TRUE(t.handed_off);
        // The give-up hands off as well, to record 2's next dose.
        EXPECT_EQ(access(), 2);
    }
}

TEST_F(AlarmStateTest, AnAlarmShownBeforeARestartRingsOnByItsOwnCount) {
    add(daily("Aspirin", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
    at("12:00");
    // Two ticks at 12:00 and 12:10 leave the alarm in the file with a count of 2.
    tick();
    at("12:10");
    tick();
    const std::vector<PendingAlarm> kept = pending();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].item_index, 1);
    EXPECT_EQ(kept[0].name, "Aspirin");
    EXPECT_EQ(kept[0].due_day, MAR1);
    EXPECT_EQ(kept[0].due_time, tod(12, 0));
    EXPECT_EQ(format_moment(kept[0].due_moment), "2026-03-01 12:00:00");
    EXPECT_EQ(format_moment(kept[0].first_rang), "2026-03-01 12:00:00");
    EXPECT_EQ(kept[0].rings, 2);

    // The reminder is started anew (a reboot, a new login) at 12:14: the
    // alarm shows again, not as a new one; it is not rung twice for 12:10.
    at("12:14");
    AlarmTick t = tick();
    ASSERT_EQ(t.ringing.size(), 1u);
    EXPECT_EQ(t.ringing[0].rings, 2);
    // ring_now is false because 12:14 falls between the 12:10 ring and the next one, and the count
    // of 2 is taken from the alarm file.
    EXPECT_FALSE(t.ring_now);
    // Back after more than half an hour: the dose is missed, not rung.
    at("12:45");
    // 12:45 is more than 30 minutes after the 12:00 first ring, so the kept alarm is given up
    // rather than shown.
    t = tick();
    EXPECT_TRUE(t.ringing.empty());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].status, LOG_MISSED);
}

// --- Overdue doses -------------------------------------------------------

struct GraceCase {
    const char* first_seen;
    bool missed;
};

TEST_F(AlarmStateTest, ADoseOverdueBeyondTheGraceWindowIsMissedAtOnce) {
    // Due at 12:00, a dose first seen up to 13:00 inclusive still rings; from 13:00:01 on, it is
    // logged missed with no ring.
    const GraceCase cases[] = {
        {"12:59", false},
        {"13:00", false},  // exactly the window: still rung
        {"13:00:01", true},
        {"15:30", true},
    };
    for (const GraceCase& c : cases) {
        SCOPED_TRACE(c.first_seen);
        clear_files();
        add(daily("Aspirin", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
        at(c.first_seen);
        const AlarmTick t = tick();
        if (!c.missed) {
            ASSERT_EQ(t.ringing.size(), 1u);
            EXPECT_TRUE(t.ring_now);
            EXPECT_EQ(log_entry_count(), 0);
            continue;
        }
        EXPECT_TRUE(t.ringing.empty());
        EXPECT_FALSE(t.ring_now);
        EXPECT_EQ(t.missed.size(), 1u);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].status, LOG_MISSED);
        EXPECT_EQ(log()[0].dose_time, static_cast<float>(tod(12, 0)));
        EXPECT_EQ(due_of(stored(1)), "2026-03-01 20:00:00");
        // After the miss, the next check is the item's next dose at 20:00.
        EXPECT_EQ(t.next_check, instant("20:00"));
    }
}

TEST_F(AlarmStateTest, TwoItemsDueTogetherBothRingAndAreAnsweredEachOnItsOwn) {
    add(daily("Aspirin", {tod(12, 0)}, MAR1, tod(12, 0)));
    add(daily("Zinc", {tod(12, 0)}, MAR1, tod(12, 0)));
    at("12:00");
    AlarmTick t = tick();
    EXPECT_EQ(names(t.ringing), "Aspirin,Zinc");
    at("12:03");
    // Only Zinc, ringing[1], is answered; Aspirin's alarm is left in the file.
    EXPECT_EQ(alarm_answer(t.ringing[1], AlarmAnswer::TAKEN), AnswerEnd::SETTLED);
    at("12:10");
    t = tick();
    EXPECT_EQ(names(t.ringing), "Aspirin");
    EXPECT_EQ(t.ringing[0].rings, 2) << "the other alarm keeps its count";
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].name, "Zinc");
    EXPECT_EQ(log()[0].item_index, 2);
}

TEST_F(AlarmStateTest, WakingFromASuspendListsWhatCameDueAndLogsWhatWasMissed) {
    add(daily("Aspirin", {tod(8, 0), tod(20, 0)}, MAR1, tod(8, 0)));
    add(daily("Vitamin D", {tod(9, 0)}, MAR1, tod(9, 0)));
    add(daily("Zinc", {tod(8, 10)}, MAR2, tod(8, 10)));
    // Aspirin rings at 8:00, and its alarm is left unanswered across the suspend.
    at("08:00");
    ASSERT_EQ(names(tick().ringing), "Aspirin");

    // The lid closes at 08:01 and opens the next morning at 08:30.
    at("08:30", MAR2);
    // At 08:30 on MAR2, Aspirin's MAR1 alarm is past its give-up, and its 20:00 dose and Vitamin
    // D's 9:00 dose are past the grace window. Aspirin's MAR2 8:00 and Zinc's 8:10 are within it.
    const AlarmTick t = tick();
    EXPECT_EQ(names(t.ringing), "Aspirin,Zinc") << "one list for everything that came due meanwhile";
    EXPECT_TRUE(t.ring_now);
    // Aspirin now rings for MAR2 8:00, as a new alarm with one ring.
    EXPECT_EQ(t.ringing[0].due, MAR2 + tod(8, 0));
    EXPECT_EQ(t.ringing[0].rings, 1);

    // Missed: the alarm that rang (given up), then every dose beyond the
    // grace window, each with its own scheduled moment.
    const std::vector<LogEntry> entries = log();
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        const char* name;
        int day;
        double time;
        int index;
    } expected[] = {{"Aspirin", MAR1, tod(8, 0), 1}, {"Aspirin", MAR1, tod(20, 0), 1}, {"Vitamin D", MAR1, tod(9, 0), 2}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].status, LOG_MISSED);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].dose_day, expected[i].day);
        EXPECT_EQ(entries[i].dose_time, static_cast<float>(expected[i].time));
        EXPECT_EQ(entries[i].item_index, expected[i].index);
    }
    EXPECT_EQ(t.missed.size(), 3u);
    // Vitamin D moved on past its missed dose to MAR2 9:00, which is not yet due at 08:30.
    EXPECT_EQ(due_of(stored(2)), "2026-03-02 09:00:00");
    EXPECT_EQ(stored(1).pill_count, 30.0f) << "missed doses keep their pills";
    // 08:40 is ten minutes after the first ring of the new alarms.
    EXPECT_EQ(t.next_check, instant("08:40", MAR2));
}

// --- Changes made meanwhile ----------------------------------------------

TEST_F(AlarmStateTest, ARenumberedItemKeepsItsAlarmAndADeletedOneIsNeverAlarmed) {
    // Records: 1 First, 2 Aspirin, 3 Zinc.
    add(daily("First", {tod(20, 0)}, MAR1, tod(20, 0)));
    add(daily("Aspirin", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
    add(daily("Zinc", {tod(12, 0)}, MAR1, tod(12, 0)));
    at("12:00");
    AlarmTick t = tick();
    ASSERT_EQ(names(t.ringing), "Aspirin,Zinc");
    // This copy was taken while Zinc was record 3.
    const Alarm zinc_as_shown = t.ringing[1];

    // The program deletes "First": Aspirin becomes record 1, Zinc record 2.
    ASSERT_EQ(master_delete(1), 1);
    at("12:10");
    t = tick();
    ASSERT_EQ(names(t.ringing), "Aspirin,Zinc");
    EXPECT_EQ(t.ringing[0].record, 1);
    // Though Aspirin's record number changed from 2 to 1, the tick treats it as the same alarm and
    // continues its count.
    EXPECT_EQ(t.ringing[0].rings, 2) << "the same alarm, not a new one";

    // An answer given to the alarm as shown before the renumbering finds
    // the item where it now is.
    LogEntry e;
    // The answer lands on Zinc's new record 2, although the copy still dates from when Zinc was
    // record 3.
    EXPECT_EQ(alarm_answer(zinc_as_shown, AlarmAnswer::TAKEN, &e), AnswerEnd::SETTLED);
    EXPECT_EQ(e.item_index, 2);
    EXPECT_EQ(e.name, "Zinc");
    EXPECT_EQ(stored(2).next_due_day, MAR2);

    // Deleting Aspirin ends its alarm: nothing rings, nothing is logged.
    ASSERT_EQ(master_delete(1), 1);
    at("12:20");
    t = tick();
    EXPECT_TRUE(t.ringing.empty());
    EXPECT_TRUE(t.missed.empty());
    EXPECT_FALSE(file_exists(path(ALARM_FILE)));
    EXPECT_EQ(log_entry_count(), 1);
    EXPECT_TRUE(t.handed_off);
    EXPECT_EQ(access(), 1) << "Zinc, tomorrow";
}

TEST_F(AlarmStateTest, ADoseSettledByTheProgramMeanwhileNeverRingsAgain) {
    add(daily("Aspirin", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
    at("12:00");
    const AlarmTick t = tick();
    ASSERT_EQ(t.ringing.size(), 1u);

    // "Take Now" in the program: logged, moved on, saved.
    at("12:03");
    // Loads record 1 into a draft, as the program's edit screen would, and takes it now; the
    // prompt lambda answers 1 to every question.
    ItemDraft draft;
    ASSERT_EQ(draft_load(1, draft), 1);
    DrugEntryState st = drug_state_of(draft.item, 1);
    const TakeAsk yes = [](const TakePrompt&) { return 1; };
    ASSERT_EQ(take_now(draft, st, "Aspirin", now_variant(), yes).end, TakeEnd::TAKEN);

    // The reminder's window still shows the alarm; its answer does nothing.
    EXPECT_EQ(alarm_answer(t.ringing[0], AlarmAnswer::NOT_TAKEN), AnswerEnd::GONE);
    at("12:10");
    const AlarmTick later = tick();
    EXPECT_TRUE(later.ringing.empty());
    EXPECT_FALSE(later.ring_now);
    // 12:31 is past the 30-minute give-up, yet no miss is logged, because the alarm no longer
    // exists.
    at("12:31");
    EXPECT_TRUE(tick().missed.empty());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].status, LOG_TAKEN);
    // Only the take in the program used a pill.
    EXPECT_EQ(stored(1).pill_count, 29.0f);
}

// A take cut short in another process between the log and the master file:
// the 12:00 dose is in the log as taken, the item still due at 12:00. The
// reminder completes the item as the log says and neither rings nor logs
// that dose again, whether it comes to it by a tick or by an answer.
TEST_F(AlarmStateTest, ADoseTheLogHoldsAlreadyIsCompletedNeverRungOrLoggedAgain) {
    struct Case {
        const char* what;
        const char* when;  // the tick's moment, or the answer's after a tick at 12:00
        bool answered;
        AlarmAnswer answer;
        AnswerEnd end;
    } cases[] = {
        {"a tick when it comes due", "12:00", false, AlarmAnswer::TAKEN, AnswerEnd::SETTLED},
        {"a tick beyond the grace window", "13:30", false, AlarmAnswer::TAKEN, AnswerEnd::SETTLED},
        {"the same answer", "12:04", true, AlarmAnswer::TAKEN, AnswerEnd::SETTLED},
        {"another answer", "12:04", true, AlarmAnswer::NOT_TAKEN, AnswerEnd::GONE},
        {"a wait", "12:04", true, AlarmAnswer::WAIT_15, AnswerEnd::GONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_files();
        add(daily("Other", {tod(21, 0)}, MAR1, tod(21, 0)));
        add(daily("Aspirin 81mg", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
        // The entry is built from record 2 as it stands; the SETTLED cases below expect the
        // reminder's written entry to equal it.
        const LogEntry taken = dose_entry(stored(2), 2, LOG_TAKEN, MAR1, tod(12, 0), MAR1 + tod(11, 30));
        at("12:00");
        std::vector<Alarm> ringing;
        // Only the answered cases tick at 12:00, before the entry is appended, so their alarm
        // exists before the log holds the dose.
        if (c.answered) ringing = tick().ringing;
        test::append_log_entries({taken});

        at(c.when);
        if (c.answered) {
            ASSERT_EQ(ringing.size(), 1u);
            LogEntry written;
            // Taken matches the log and is reported SETTLED, with the log's own entry. Not taken
            // or a wait reports GONE.
            EXPECT_EQ(alarm_answer(ringing[0], c.answer, &written), c.end);
            if (c.end == AnswerEnd::SETTLED) {
                EXPECT_EQ(written, taken) << "the entry the log holds";
            }
        } else {
            const AlarmTick t = tick();
            EXPECT_TRUE(t.ringing.empty());
            EXPECT_TRUE(t.missed.empty());
        }
        EXPECT_EQ(log(), std::vector<LogEntry>{taken}) << "logged once";
        const ItemRecord it = stored(2);
        EXPECT_EQ(due_of(it), "2026-03-01 20:00:00");
        EXPECT_EQ(it.pill_count, 29.0f) << "taken, as the log says";
        EXPECT_TRUE(pending().empty());
        EXPECT_EQ(access(), 2);
        EXPECT_TRUE(tick().ringing.empty());
    }
}

TEST_F(AlarmStateTest, AMasterFileItsWritersWouldRefuseGetsNothingLogged) {
    add(daily("Aspirin", {tod(12, 0)}, MAR1, tod(12, 0)));
    add(daily("Zinc", {tod(22, 0)}, MAR1, tod(22, 0)));
    add(daily("Iron", {tod(22, 0)}, MAR1, tod(22, 0)));
    at("12:00");
    const AlarmTick t = tick();
    ASSERT_EQ(t.ringing.size(), 1u);
    // The last item's list entry points past the end: Aspirin still reads.
    Bytes master = test::read_bytes(path(MASTER_FILE));
    // Overwrites a stored big-endian offset with one past the file's end. The numbers 78 and 8 × 2
    // locate that offset.
    store_be32(master.data() + 78 + 8 * 2, static_cast<std::uint32_t>(master.size() + 1));
    test::write_bytes(path(MASTER_FILE), master);
    at("12:04");
    // The answer fails outright, and it writes neither a log entry nor the master file.
    EXPECT_EQ(alarm_answer(t.ringing[0], AlarmAnswer::TAKEN), AnswerEnd::FAILED);
    at("13:30");  // given up on: it would be logged missed
    AlarmTick later;
    // With 13:30 past the grace window, the tick would log a miss; instead it returns 0 and writes
    // nothing.
    EXPECT_EQ(alarm_tick(later), 0);
    EXPECT_EQ(log_entry_count(), 0) << "nothing logged that could not be settled";
    // Not even an empty log file is created.
    EXPECT_FALSE(file_exists(path(LOG_FILE)));
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master);
}

TEST_F(AlarmStateTest, ADamagedLogIsSetAsideForANewOneAndTheReminderSaysSo) {
    add(daily("Aspirin", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0)));
    add(daily("Zinc", {tod(10, 0)}, MAR1, tod(10, 0)));
    // An empty log file counts as damaged.
    test::write_bytes(path(LOG_FILE), {});
    at("12:00");
    const AlarmTick t = tick();  // Zinc's 10:00 dose is missed at once
    ASSERT_EQ(t.missed.size(), 1u);
    // The damaged log is renamed with the clock's moment in the name, and a new log holds only the
    // miss.
    EXPECT_EQ(t.log_set_aside, "DNV-Log.pdb.damaged-20260301-120000");
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].status, LOG_MISSED);

    // Another unreadable log, of 40 '0' bytes, this time met by an answer rather than a tick.
    test::write_bytes(path(LOG_FILE), Bytes(40, '0'));
    at("12:04");
    ASSERT_EQ(t.ringing.size(), 1u);
    std::string set_aside;
    // The fourth argument receives the name the damaged log was moved to, if it was moved.
    EXPECT_EQ(alarm_answer(t.ringing[0], AlarmAnswer::TAKEN, nullptr, &set_aside), AnswerEnd::SETTLED);
    EXPECT_EQ(set_aside, "DNV-Log.pdb.damaged-20260301-120400");
    // The set-aside file keeps the damaged bytes as they were.
    EXPECT_EQ(test::read_bytes(path(set_aside)), Bytes(40, '0'));
    // The new log holds only the taken entry; the earlier miss went with the set-aside file.
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].status, LOG_TAKEN);
    Bytes said;
    // DNVRemind.log is a text log of the reminder, and both set-asides are reported there.
    ASSERT_EQ(read_whole_file(path("DNVRemind.log"), said), 1);
    const std::string lines(said.begin(), said.end());
    EXPECT_NE(lines.find("the log was damaged: it is kept as DNV-Log.pdb.damaged-20260301-120000"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("kept as DNV-Log.pdb.damaged-20260301-120400 and a new log was started"), std::string::npos)
        << lines;
}

// --- What an entry carries -----------------------------------------------

struct EntryCase {
    const char* what;
    bool medication;
    // no_log sets otc_or_no_log, and as_needed sets the item's as-needed flag.
    int no_log;
    int as_needed;
    float pills;
    float dose;
    bool logged;
    float pills_after;
    const char* due_after;
};

TEST_F(AlarmStateTest, SettlingLowersThePillCountAndHonoursTheToDoMark) {
    // 10 pills less a dose of 2 leaves 8, and 0.5 less 1 is held at 0. The no-log mark stops the
    // entry only for a to-do, and an as-needed item has no next due moment after its alarm.
    const EntryCase cases[] = {
        {"two pills a dose", true, 0, 0, 10.0f, 2.0f, true, 8.0f, "2026-03-01 20:00:00"},
        {"never below zero", true, 0, 0, 0.5f, 1.0f, true, 0.0f, "2026-03-01 20:00:00"},
        {"over the counter still logs", true, 1, 0, 3.0f, 1.0f, true, 2.0f, "2026-03-01 20:00:00"},
        {"to-do", false, 0, 0, 0.0f, 1.0f, true, 0.0f, "2026-03-01 20:00:00"},
        {"to-do not logged", false, 1, 0, 0.0f, 1.0f, false, 0.0f, "2026-03-01 20:00:00"},
        {"as-needed alarm rings once", true, 0, 1, 5.0f, 1.0f, true, 4.0f, "none"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        clear_files();
        at("12:00");
        // Before is record 1, so the item under test is record 2.
        add(daily("Before", {tod(22, 0)}, MAR1, tod(22, 0)));
        ItemRecord it = daily("Item", {tod(12, 0), tod(20, 0)}, MAR1, tod(12, 0));
        it.is_medication = c.medication ? 1 : 0;
        it.otc_or_no_log = c.no_log;
        it.as_needed = c.as_needed;
        it.pill_count = c.pills;
        it.dose_amount = c.dose;
        add(it);
        const AlarmTick t = tick();
        ASSERT_EQ(names(t.ringing), "Item");
        LogEntry e;
        // A marker name shows whether alarm_answer wrote into e: the no-log to-do must leave it
        // untouched.
        e.name = "untouched";
        EXPECT_EQ(alarm_answer(t.ringing[0], AlarmAnswer::TAKEN, &e), AnswerEnd::SETTLED);
        const ItemRecord after = stored(2);
        EXPECT_EQ(after.pill_count, c.pills_after);
        EXPECT_EQ(due_of(after), c.due_after);
        EXPECT_TRUE(pending().empty());
        if (!c.logged) {
            EXPECT_EQ(log_entry_count(), 0);
            EXPECT_EQ(e.name, "untouched");
            continue;
        }
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].kind, c.medication ? LOG_DRUG : LOG_TODO);
        EXPECT_EQ(log()[0].item_index, 2);
        EXPECT_EQ(log()[0].dose_day, MAR1);
    }
}

TEST_F(AlarmStateTest, AnUnreadableMasterChangesNothing) {
    add(daily("Aspirin", {tod(12, 0)}, MAR1, tod(12, 0)));
    at("12:00");
    const AlarmTick t = tick();
    ASSERT_EQ(t.ringing.size(), 1u);
    const Alarm shown = t.ringing[0];
    // The alarm file is kept byte for byte, to show that neither the failed tick nor the failed
    // answer rewrites it.
    const Bytes alarms_before = test::read_bytes(path(ALARM_FILE));
    ::chmod(dir().c_str(), 0777);
    ::chmod(path(MASTER_FILE).c_str(), 0);
    // The child drops privileges, since a privileged process can read the file regardless of its
    // mode 0. It returns 1 if the tick misbehaves, 2 if the answer does, and 0 otherwise.
    const int result = test::in_unprivileged_child([&] {
        AlarmTick broken;
        if (alarm_tick(broken) != 0 || !broken.ringing.empty()) return 1;
        return alarm_answer(shown, AlarmAnswer::TAKEN) == AnswerEnd::FAILED ? 0 : 2;
    });
    ::chmod(path(MASTER_FILE).c_str(), 0644);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(test::read_bytes(path(ALARM_FILE)), alarms_before);
    EXPECT_EQ(log_entry_count(), 0);
    // The item's due time is still 12:00: nothing was settled.
    EXPECT_EQ(stored(1).next_due_time, tod(12, 0));
}

}  // namespace
}  // namespace dnv
