// The to-do entry's rules without the screen: the state a to-do is shown
// with, "Do Now" with a scripted person answering its prompts, and saving.
#include "todo/todo_entry.h"

#include <gtest/gtest.h>

#include <deque>

#include "log/log_entry.h"
#include "platform/clock.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

namespace dnv {
namespace {

using test::due_text;
using test::tod;

const int D = 46082;  // Sunday 2026-03-01, the day of the fixed clock

// A person who answers the prompts from a list, and what they were shown.
struct Person {
    std::deque<int> answers;
    std::vector<TakePrompt> seen;
    TakeAsk ask() {
        return [this](const TakePrompt& p) {
            seen.push_back(p);
            if (answers.empty()) return 0;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
    }
};

// A daily to-do with the given times, due at day + time (NO_DAY: none).
ItemRecord todo(std::initializer_list<double> times, int due_day, double due_time) {
    ItemRecord it = test::fixed_item({REPEAT_DAILY, 1, 0, 0, D - 30, 0}, times);
    it.name = "Check blood sugar";
    it.is_medication = 0;
    it.next_due_day = due_day;
    it.next_due_time = due_day == NO_DAY ? NO_TIME : due_time;
    return it;
}

// "Do Now" on `item` as the draft of a to-do not stored yet (only the log
// is written), the draft's item copied back into `item`.
DoNowResult do_now_on(ItemRecord& item, TodoEntryState& st, const std::string& text, double now, const TakeAsk& ask) {
    ItemDraft draft = draft_new(false);
    draft.item = item;
    const DoNowResult r = do_now(draft, st, text, now, ask);
    item = draft.item;
    return r;
}

class TodoEntryTest : public test::DataDirTest {
protected:
    // "Do Now" on `item` shown as stored record 1, at `now`.
    DoNowResult complete(ItemRecord& item, double now, std::deque<int> answers = {1}) {
        st = task_state_of(item, 1);
        person = Person{answers, {}};
        return do_now_on(item, st, "Check blood sugar", now, person.ask());
    }
    std::string seen(size_t k) const {
        const TakePrompt& p = person.seen.at(k);
        return p.caption + ": " + p.message + " [" + std::to_string(p.icon) + " " + p.first + "/" + p.second + "]";
    }
    static ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }

    TodoEntryState st;
    Person person;
};

TEST_F(TodoEntryTest, ATodoIsShownWithItsChoicesAndNextDueMoment) {
    struct Case {
        const char* what;
        ItemRecord item;
        int record;
        bool log_events;
        int frequency;
        const char* time;
        const char* day;
    };
    ItemRecord unlogged = todo({tod(8, 0), tod(14, 30), tod(20, 0)}, D, tod(14, 30));
    unlogged.otc_or_no_log = 1;
    ItemRecord fresh;
    fresh.is_medication = 0;
    const Case cases[] = {
        {"new", fresh, -1, true, 1, "Not set", "End"},
        {"stored, not logged", unlogged, 1, false, 3, "2:30 PM", "03/01/26"},
        {"stored without a time", todo({tod(8, 0)}, NO_DAY, 0), 1, true, 1, "Not set", "End"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path(MASTER_FILE).c_str());
        ItemDraft draft = draft_new(false);
        if (c.record != -1) {
            ASSERT_EQ(master_append(c.item), 1);
            ASSERT_EQ(draft_load(c.record, draft), 1);
        }
        const TodoEntryState s = task_state_of(draft.item, draft.record);
        EXPECT_EQ(draft.item, c.item);
        EXPECT_EQ(s.log_events, c.log_events);
        EXPECT_EQ(s.task_frequency, c.frequency);
        EXPECT_EQ(s.task_times_frequency, c.frequency);
        EXPECT_EQ(s.task_time_label, c.time);
        EXPECT_EQ(s.task_day_label, c.day);
    }
}

TEST_F(TodoEntryTest, DoNowIsAllowedFromAnHourBeforeTheDueTime) {
    struct Case {
        const char* what;
        double now;
        DoNowEnd end;
        const char* shown;
    } cases[] = {
        {"61 minutes early", D + tod(11, 59), DoNowEnd::TOO_EARLY,
         "ToDo: It is too early to complete this task. More than 1 hour is not allowed. [2 OK/]"},
        {"59 minutes early", D + tod(12, 1), DoNowEnd::DONE,
         "ToDo: Are you sure you want to complete this task early? [3 Yes/No]"},
        {"overdue", D + tod(14, 0), DoNowEnd::DONE,
         "ToDo: Are you sure you want to complete this task early? [3 Yes/No]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord item = todo({tod(13, 0)}, D, tod(13, 0));
        EXPECT_EQ(complete(item, c.now).end, c.end);
        ASSERT_EQ(person.seen.size(), 1u);
        EXPECT_EQ(seen(0), c.shown);
        EXPECT_FALSE(person.seen[0].tips);
        EXPECT_EQ(due_text(item), c.end == DoNowEnd::DONE ? "2026-03-02 13:00:00" : "2026-03-01 13:00:00");
    }
}

TEST_F(TodoEntryTest, DoNowNeedsATaskTimeForTheChosenFrequency) {
    const char* refusal = "ToDo: The task time must be set. [0 OK/]";
    // No time was ever set.
    ItemRecord unset = todo({tod(8, 0)}, NO_DAY, 0);
    EXPECT_EQ(complete(unset, D + tod(12, 0)).end, DoNowEnd::NO_TIME_SET);
    ASSERT_EQ(person.seen.size(), 1u);
    EXPECT_EQ(seen(0), refusal);

    // The frequency list changed since the time was set: the due day goes.
    ItemRecord item = todo({tod(13, 0)}, D, tod(13, 0));
    st = task_state_of(item, 1);
    st.task_frequency = 2;
    person = Person{{1}, {}};
    EXPECT_EQ(do_now_on(item, st, "Check blood sugar", D + tod(12, 30), person.ask()).end, DoNowEnd::NO_TIME_SET);
    ASSERT_EQ(person.seen.size(), 1u);
    EXPECT_EQ(seen(0), refusal);
    EXPECT_EQ(item.next_due_day, NO_DAY);
    EXPECT_EQ(st.task_times_frequency, 2);
    EXPECT_EQ(log_entry_count(), 0);
}

TEST_F(TodoEntryTest, AnsweringNoChangesNothing) {
    ItemRecord item = todo({tod(13, 0)}, D, tod(13, 0));
    const ItemRecord before = item;
    EXPECT_EQ(complete(item, D + tod(12, 30), {0}).end, DoNowEnd::DECLINED);
    EXPECT_EQ(item, before);
    EXPECT_EQ(st.task_time_label, "1:00 PM");
    EXPECT_EQ(log_entry_count(), 0);
}

TEST_F(TodoEntryTest, ACompletedTaskIsLoggedUnlessLogEventsIsUnticked) {
    for (bool log_events : {true, false}) {
        SCOPED_TRACE(log_events ? "ticked" : "unticked");
        std::remove(path(LOG_FILE).c_str());
        ItemRecord item = todo({tod(13, 0)}, D, tod(13, 0));
        st = task_state_of(item, 1);
        st.log_events = log_events;
        person = Person{{1}, {}};
        // The task text as the box shows it now, not as it was loaded.
        const DoNowResult r = do_now_on(item, st, "Check blood sugar \xC3\xA9t\xC3\xA9", D + tod(12, 30), person.ask());
        ASSERT_EQ(r.end, DoNowEnd::DONE);
        EXPECT_EQ(item.otc_or_no_log, log_events ? 0 : 1);
        EXPECT_EQ(item.name, "Check blood sugar \xE9t\xE9");
        // Either way the next due moment moves on.
        EXPECT_EQ(due_text(item), "2026-03-02 13:00:00");
        EXPECT_EQ(st.task_time_label, "1:00 PM");
        EXPECT_EQ(st.task_day_label, "03/02/26");
        if (!log_events) {
            EXPECT_FALSE(r.logged);
            EXPECT_EQ(log_entry_count(), 0);
            continue;
        }
        EXPECT_TRUE(r.logged);
        ASSERT_EQ(log_entry_count(), 1);
        LogEntry e;
        ASSERT_EQ(log_read_entry(1, e), 1);
        EXPECT_EQ(e, r.entry);
        EXPECT_EQ(e.kind, 'T');
        EXPECT_EQ(e.status, 'Y');
        EXPECT_EQ(e.name, "Check blood sugar \xE9t\xE9");
        EXPECT_EQ(e.dose_day, D);
        EXPECT_EQ(e.dose_time, static_cast<float>(tod(13, 0)));
        EXPECT_NEAR(e.taken_time, tod(12, 30), 1e-9);
        EXPECT_EQ(e.item_index, 0);
    }
}

TEST_F(TodoEntryTest, TheNextDueMomentFollowsTheOneCompleted) {
    struct Case {
        const char* what;
        double due_time;
        double now;
        const char* next;
        const char* time_label;
        const char* day_label;
    } cases[] = {
        // Sought from 08:01, not from now: 12:00, already past.
        {"08:00 completed at 14:00", tod(8, 0), D + tod(14, 0), "2026-03-01 12:00:00", "12:00 PM", "03/01/26"},
        {"12:00 completed at 11:30", tod(12, 0), D + tod(11, 30), "2026-03-02 08:00:00", "8:00 AM", "03/02/26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord item = todo({tod(8, 0), tod(12, 0)}, D, c.due_time);
        ASSERT_EQ(complete(item, c.now).end, DoNowEnd::DONE);
        EXPECT_EQ(due_text(item), c.next);
        EXPECT_EQ(st.task_time_label, c.time_label);
        EXPECT_EQ(st.task_day_label, c.day_label);
    }
    // A series that has ended leaves nothing due.
    ItemRecord last = todo({tod(8, 0)}, D, tod(8, 0));
    last.repeat_type = REPEAT_NONE;
    last.start_day = last.last_day = D;
    ASSERT_EQ(complete(last, D + tod(8, 30)).end, DoNowEnd::DONE);
    EXPECT_EQ(last.next_due_day, NO_DAY);
    EXPECT_EQ(st.task_day_label, "End");
}

TEST_F(TodoEntryTest, TheTimeBoxDropsTheDueDayOnlyForAChangedFrequency) {
    ItemRecord item = todo({tod(13, 0)}, D, tod(13, 0));
    st = task_state_of(item, 1);
    prepare_task_times(item, st);
    EXPECT_EQ(item.next_due_day, D) << "same frequency";
    st.task_frequency = 3;
    prepare_task_times(item, st);
    EXPECT_EQ(item.next_due_day, NO_DAY);
    EXPECT_EQ(st.task_times_frequency, 3);
}

TEST_F(TodoEntryTest, SavingWritesATodoAndTheDraftGoesOnWithIt) {
    // A medication due sooner than the to-do takes the alarm.
    ItemRecord med = todo({tod(12, 30)}, D, tod(12, 30));
    med.name = "Aspirin 81mg";
    med.is_medication = 1;
    ASSERT_EQ(master_append(med), 1);

    // A new to-do, given its time (as the dose-time screen leaves it).
    ItemDraft draft = draft_new(false);
    draft.item.frequency = 2;
    draft.item.dose_times = {tod(13, 0), tod(20, 0), 0, 0, 0, 0};
    draft.item.next_due_day = D;
    draft.item.next_due_time = tod(13, 0);
    TodoEntryState s = task_state_of(draft.item, -1);
    s.task_frequency = 2;
    s.log_events = false;
    AlarmChoice choice;
    const std::string notes(120, 'n');
    EXPECT_EQ(save_task(draft, s, "Check blood sugar", "Fasting\r\n" + notes, &choice), 2);
    EXPECT_EQ(draft.record, 2);
    const ItemRecord saved = stored(2);
    EXPECT_EQ(saved.name, "Check blood sugar");
    EXPECT_EQ(saved.is_medication, 0);
    EXPECT_EQ(saved.otc_or_no_log, 1);
    EXPECT_EQ(saved.frequency, 2);
    EXPECT_EQ(saved.directions, "Fasting\r\n" + notes.substr(0, 90));
    EXPECT_EQ(due_text(saved), "2026-03-01 13:00:00");
    // The hand-off scanned both items and chose the medication; the draft
    // goes on with the to-do as saved.
    EXPECT_EQ(choice.record, 1);
    EXPECT_TRUE(choice.access_written);
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "31 00");
    EXPECT_EQ(draft.item, saved);

    // Saved again: written over its record, not appended. A notes text cut
    // inside its last line break loses the break whole.
    s.log_events = true;
    EXPECT_EQ(save_task(draft, s, "Check blood sugar twice", std::string(98, 'n') + "\r\nmore"), 2);
    EXPECT_EQ(master_count(), 2);
    EXPECT_EQ(stored(2).name, "Check blood sugar twice");
    EXPECT_EQ(stored(2).otc_or_no_log, 0);
    EXPECT_EQ(stored(2).directions, std::string(98, 'n'));
    EXPECT_EQ(stored(1), med);
}

// A frequency changed and saved without setting the task time again keeps
// no due moment of the old times: no alarm at a moment of the old schedule.
TEST_F(TodoEntryTest, SavingAChangedFrequencyWithoutNewTimesDropsTheDueMoment) {
    ItemRecord stored_todo = todo({tod(8, 0), tod(20, 0)}, D, tod(20, 0));
    stored_todo.frequency = 2;
    ASSERT_EQ(master_append(stored_todo), 1);
    ItemDraft draft;
    ASSERT_EQ(draft_load(1, draft), 1);
    TodoEntryState s = task_state_of(draft.item, 1);
    ASSERT_EQ(save_task(draft, s, "Check blood sugar", ""), 1);
    EXPECT_EQ(due_text(stored(1)), "2026-03-01 20:00:00") << "an unchanged frequency keeps its due moment";

    s.task_frequency = 3;
    AlarmChoice choice;
    ASSERT_EQ(save_task(draft, s, "Check blood sugar", "", &choice), 1);
    EXPECT_EQ(stored(1).frequency, 3);
    EXPECT_EQ(stored(1).next_due_day, NO_DAY);
    EXPECT_EQ(choice.record, 0) << "nothing left to remind of";
}

}  // namespace
}  // namespace dnv
