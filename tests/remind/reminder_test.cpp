// The reminder's controller on real files, without screens: what a start,
// a check, an answer from the window or the notification, and the end
// decide; answers that cannot be written (a folder where the log goes, an
// unreadable master file, a full disk) are said and keep the dose ringing;
// a check that cannot be written keeps the list and tries again; the
// reminder's own log.
#include "remind/reminder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/log_entry.h"
#include "log/log_file.h"
#include "log/log_fixture.h"
#include "platform/data_dir.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "remind/remind_log.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using test::tod;

const int MAR1 = 46082;  // 2026-03-01; the fixture's clock reads noon of it

ItemRecord daily(const std::string& name, double time, int day = MAR1) {
    ItemRecord it = test::fixed_item({REPEAT_DAILY, 1, 0, 0, MAR1 - 30}, {time});
    it.name = name;
    it.next_due_day = day;
    it.next_due_time = time;
    it.pill_count = 30.0f;
    it.dose_amount = 1.0f;
    return it;
}

std::string text_of(const std::string& path) {
    const Bytes b = file_exists(path) ? test::read_bytes(path) : Bytes{};
    return std::string(b.begin(), b.end());
}

std::string records(const std::vector<Alarm>& alarms) { return record_list(alarms); }

class ReminderTest : public test::DataDirTest {
protected:
    int add(const ItemRecord& it) {
        const int n = master_append(it);
        EXPECT_GT(n, 0);
        return n;
    }
    static void at(const std::string& hhmm) { set_fixed_now(test::moment_of("2026-03-01 " + hhmm)); }
    static Instant instant(const std::string& hhmm) {
        Instant t = 0;
        EXPECT_EQ(local_moment_to_epoch(test::moment_of("2026-03-01 " + hhmm), t), 1);
        return t;
    }
    // The reminder as it starts: the first tick's doses listed.
    static Reminder begun(ReminderStep* step = nullptr) {
        AlarmTick t;
        EXPECT_EQ(alarm_tick(t), 1);
        Reminder r;
        const ReminderStep s = reminder_begin(r, t);
        if (step) *step = s;
        return r;
    }
    static ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
    std::string remind_log() const { return text_of(path(REMIND_LOG_FILE)); }
    bool logged(const std::string& words) const { return remind_log().find(words) != std::string::npos; }
    // The data file `name` replaced by a folder, as when it cannot be
    // written or read (also for root); the file's bytes come back after.
    struct FolderInPlace {
        FolderInPlace(const std::string& path) : path_(path), had_(file_exists(path)) {
            if (had_) bytes_ = test::read_bytes(path);
            std::remove(path.c_str());
            std::filesystem::create_directory(path);
        }
        ~FolderInPlace() {
            std::filesystem::remove_all(path_);
            if (had_) test::write_bytes(path_, bytes_);
        }
        std::string path_;
        bool had_;
        Bytes bytes_;
    };
};

TEST_F(ReminderTest, TheLogAddsOneLineAnEventAndSaysWhenItCannot) {
    EXPECT_EQ(remind_log_append("first"), 1);
    test::write_bytes(path(REMIND_LOG_FILE), Bytes{'f', 'i', 'r', 's', 't'});  // a last line cut short
    EXPECT_EQ(remind_log_append("second"), 1);
    EXPECT_EQ(remind_log_event("ring records=1"), 1);
    EXPECT_EQ(remind_log(), "first\nsecond\n2026-03-01 12:00:00 ring records=1\n");

    std::remove(path(REMIND_LOG_FILE).c_str());
    FolderInPlace broken(path(REMIND_LOG_FILE));
    EXPECT_EQ(remind_log_append("lost"), 0);
}

TEST_F(ReminderTest, AStartIsRecordedWithTheHandedOverRecord) {
    const std::string access = access_file_bytes(12);
    test::write_bytes(path(ACCESS_FILE), Bytes(access.begin(), access.end()));
    ReminderStart s = reminder_record_start();
    EXPECT_TRUE(s.have_record);
    EXPECT_EQ(s.line, "2026-03-01 12:00:00 record=12");
    EXPECT_TRUE(s.logged);

    std::remove(path(ACCESS_FILE).c_str());
    s = reminder_record_start();
    EXPECT_FALSE(s.have_record);
    EXPECT_EQ(s.line, "2026-03-01 12:00:00 error=no record number in Access.pdb");
    EXPECT_EQ(remind_log(), "2026-03-01 12:00:00 record=12\n" + s.line + "\n");
}

TEST_F(ReminderTest, TheFirstTickOpensTheWindowRingsNotifiesAndPlansTheRepeat) {
    add(daily("Aspirin", tod(11, 55)));
    add(daily("Zinc", tod(12, 30)));
    ReminderStep step;
    const Reminder r = begun(&step);
    EXPECT_EQ(records(r.ringing), "1");
    EXPECT_TRUE(step.open_window);
    EXPECT_TRUE(step.notify);
    EXPECT_TRUE(step.ring);
    EXPECT_TRUE(step.schedule);
    EXPECT_TRUE(step.message.empty());
    EXPECT_EQ(r.next_check, instant("12:10")) << "the repeat comes before Zinc's moment";
    EXPECT_EQ(reminder_wait_ms(r), LONGEST_WAIT_SECONDS * 1000) << "the wait is capped";

    Reminder none;
    EXPECT_EQ(reminder_wait_ms(none), -1);
    none.next_check = instant("11:00");
    EXPECT_EQ(reminder_wait_ms(none), 0) << "a check already due";
}

// Each check brings the list up to the clock; the notification is sent
// again only when the list changed or a dose rings.
TEST_F(ReminderTest, ChecksFollowTheClockAndTheFiles) {
    add(daily("Aspirin", tod(12, 0)));
    add(daily("Zinc", tod(12, 5)));
    Reminder r = begun();
    r.notice = 7;
    ASSERT_EQ(records(r.ringing), "1");

    struct Case {
        const char* what;
        const char* now;
        bool asked_now;  // a later start asks for a check at once
        std::function<void()> meanwhile;
        const char* listed;
        bool refresh, notify, ring;
    };
    const Case cases[] = {
        {"woken before the planned moment", "12:03", false, [] {}, "1", false, false, false},
        {"a dose comes due", "12:05", false, [] {}, "1,2", true, true, true},
        {"asked again, nothing new", "12:07", true, [] {}, "1,2", true, false, false},
        {"Aspirin taken in the program",
         "12:08",
         true,
         [] {
             ItemRecord it = stored(1);
             it.next_due_day = MAR1 + 1;
             ASSERT_EQ(master_replace({{1, it}}), 1);
         },
         "2", true, true, false},
        {"Zinc's repeat", "12:15", false, [] {}, "2", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.meanwhile();
        const Instant planned = r.next_check;
        at(c.now);
        const ReminderStep s = c.asked_now ? reminder_check_now(r) : reminder_check(r, planned);
        EXPECT_EQ(records(r.ringing), c.listed);
        EXPECT_EQ(s.refresh, c.refresh);
        EXPECT_EQ(s.notify, c.notify);
        EXPECT_EQ(s.ring, c.ring);
        EXPECT_TRUE(s.schedule);
        EXPECT_FALSE(s.open_window);
        EXPECT_FALSE(s.bring_up) << "no window shown yet";
        EXPECT_GT(r.next_check, instant(c.now));
    }
    EXPECT_EQ(r.notice, 7u) << "the controller never forgets a notification it did not see go";
}

// At the give-up a tick logs the dose missed. A tick that cannot read the
// items, or cannot write what it settled, fails: the dose stays listed as
// it was (not dropped unlogged) and the reminder tries again within a
// minute.
TEST_F(ReminderTest, ACheckThatFailsKeepsTheListAndTriesAgain) {
    struct Case {
        const char* what;
        const char* broken;        // the file replaced by a folder at 12:30
        const char* listed_after;  // after the check of 12:31
        int entries_after;         // in the dose log after it
    };
    const Case cases[] = {
        {"the items cannot be read", MASTER_FILE, "", 1},
        // Its pending alarm stays with its count: the next check logs it
        // missed instead of ringing it afresh.
        {"the missed dose cannot be logged", LOG_FILE, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, REMIND_LOG_FILE}) std::remove(path(f).c_str());
        at("12:00");
        add(daily("Aspirin", tod(12, 0)));
        Reminder r = begun();
        at("12:30");
        {
            FolderInPlace broken(path(c.broken));
            const ReminderStep s = reminder_check(r, r.next_check);
            EXPECT_EQ(records(r.ringing), "1") << "kept as it was";
            EXPECT_FALSE(s.refresh);
            EXPECT_FALSE(s.notify);
            EXPECT_FALSE(s.ring);
            EXPECT_TRUE(s.schedule);
            EXPECT_EQ(r.next_check, instant("12:30") + LONGEST_WAIT_SECONDS);
            EXPECT_TRUE(logged("2026-03-01 12:30:00 check failed records=1; again at 2026-03-01 12:31:00"))
                << remind_log();
        }
        at("12:31");
        const ReminderStep s = reminder_check(r, r.next_check);
        EXPECT_TRUE(s.refresh);
        EXPECT_EQ(records(r.ringing), c.listed_after);
        EXPECT_EQ(test::read_log_entries().size(), static_cast<size_t>(c.entries_after));
        if (c.entries_after == 1) {
            EXPECT_EQ(test::read_log_entries()[0].status, 'M');
        }
    }
}

// Every end of an answer: the dose leaves the list unless it is still due,
// what was not written is said in plain words and recorded in the log by
// record number, and the notification is sent anew when the list changed.
TEST_F(ReminderTest, AnAnswerIsSaidWhenItCannotBeWrittenAndTheDoseRingsOn) {
    struct Case {
        const char* what;
        AlarmAnswer answer;
        std::function<void(std::vector<std::function<void()>>&)> break_files;  // undone after
        AnswerEnd end;
        bool listed;           // the dose still listed afterwards
        const char* message;   // "" for none
        const char* log_line;  // in the reminder's log; "" for none
        int entries;           // in the dose log
        int next_day;          // the item's next due day afterwards
    };
    const std::string not_logged = "The dose could not be written to the log. It is still due; please try again.";
    const std::string not_saved =
        "The dose was written to the log, but the list of medications and to-dos could not be saved. Its alarm may "
        "ring again.";
    const std::string failed =
        "The answer could not be saved: the list of medications and to-dos could not be read or written. The dose is "
        "still due; please try again.";
    const auto nothing = [](std::vector<std::function<void()>>&) {};
    const Case cases[] = {
        {"taken", AlarmAnswer::TAKEN, nothing, AnswerEnd::SETTLED, false, "", "", 1, MAR1 + 1},
        {"a wait", AlarmAnswer::WAIT_15, nothing, AnswerEnd::WAITING, false, "", "", 0, MAR1},
        {"settled in the program meanwhile", AlarmAnswer::TAKEN,
         [](std::vector<std::function<void()>>&) {
             ItemRecord it = stored(1);
             it.next_due_day = MAR1 + 1;
             ASSERT_EQ(master_replace({{1, it}}), 1);
         },
         AnswerEnd::GONE, false, "", "", 0, MAR1 + 1},
        {"the log cannot be written", AlarmAnswer::TAKEN,
         [this](std::vector<std::function<void()>>& undo) {
             auto* f = new FolderInPlace(path(LOG_FILE));
             undo.push_back([f] { delete f; });
         },
         AnswerEnd::NOT_LOGGED, true, not_logged.c_str(),
         "answer failed records=1 answer=taken: the log cannot be written; it rings on", 0, MAR1},
        {"the items cannot be written after the log", AlarmAnswer::NOT_TAKEN,
         [](std::vector<std::function<void()>>& undo) {
             // The new log (one entry) fits; a new copy of the master
             // file does not: a disk that fills up in between.
             auto* limit = new test::FileSizeLimit(static_cast<unsigned long>(file_size(data_path(MASTER_FILE)) / 2));
             undo.push_back([limit] { delete limit; });
         },
         AnswerEnd::LOGGED_NOT_SAVED, false, not_saved.c_str(),
         "answer failed records=1 answer=not-taken: logged, the item cannot be written; it may ring again", 1, MAR1},
        {"the items cannot be read", AlarmAnswer::WAIT_30,
         [this](std::vector<std::function<void()>>& undo) {
             auto* f = new FolderInPlace(path(MASTER_FILE));
             undo.push_back([f] { delete f; });
         },
         AnswerEnd::FAILED, true, failed.c_str(),
         "answer failed records=1 answer=wait-30: the items cannot be read or written; it rings on", 0, MAR1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, REMIND_LOG_FILE}) std::remove(path(f).c_str());
        add(daily("Aspirin", tod(12, 0)));
        for (int i = 0; i < 8; ++i) add(daily("Later " + std::to_string(i), tod(20, 0)));  // a master file larger than a log entry
        Reminder r = begun();
        r.notice = 7;
        ASSERT_EQ(records(r.ringing), "1");
        const Bytes item_before = test::read_bytes(path(MASTER_FILE));

        std::vector<std::function<void()>> undo;
        c.break_files(undo);
        const ReminderStep s = reminder_answer(r, r.ringing[0], c.answer);
        for (auto& u : undo) u();

        EXPECT_EQ(records(r.ringing), c.listed ? "1" : "");
        EXPECT_EQ(s.message, c.message);
        EXPECT_TRUE(s.refresh);
        EXPECT_EQ(s.notify, !c.listed) << "a notification still right stays";
        EXPECT_EQ(test::read_log_entries().size(), static_cast<size_t>(c.entries));
        EXPECT_EQ(stored(1).next_due_day, c.next_day);
        if (c.listed || c.end == AnswerEnd::LOGGED_NOT_SAVED) {
            EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), item_before) << "nothing of the item written";
        }
        if (*c.log_line) {
            EXPECT_TRUE(logged(std::string("2026-03-01 12:00:00 ") + c.log_line)) << remind_log();
        } else {
            EXPECT_EQ(remind_log(), "");
        }
        EXPECT_EQ(remind_log().find("Aspirin"), std::string::npos) << "record numbers only";

        // The window answers by the same rule.
        std::vector<Alarm> listed = begun().ringing;
        if (!c.listed) continue;
        ASSERT_EQ(records(listed), "1") << "still due, it rings on";
        std::vector<std::function<void()>> again;
        c.break_files(again);
        const ListedAnswer a = answer_listed(listed, listed[0], c.answer);
        for (auto& u : again) u();
        EXPECT_EQ(a.end, c.end);
        EXPECT_EQ(a.message, c.message);
        EXPECT_EQ(records(listed), "1");
    }
}

TEST_F(ReminderTest, AToDoThatCannotBeLoggedIsCalledAToDo) {
    ItemRecord walk = daily("Walk", tod(12, 0));
    walk.is_medication = 0;
    EXPECT_EQ(answer_failure_message(AnswerEnd::NOT_LOGGED, walk),
              "The to-do could not be written to the log. It is still due; please try again.");
    for (AnswerEnd end : {AnswerEnd::SETTLED, AnswerEnd::WAITING, AnswerEnd::GONE})
        EXPECT_EQ(answer_failure_message(end, walk), "");
}

// The notification's answers act on the first listed dose; with a PIN they
// wait for it, and one that fails brings the window up with its message.
TEST_F(ReminderTest, ANotificationAnswerActsOnTheFirstDoseUnlessThePinIsAsked) {
    struct Case {
        const char* what;
        std::uint32_t id;
        const char* key;
        bool pin;
        bool log_broken;
        const char* listed;
        bool bring_up;
        bool notify;
        bool message;
        int entries;
        const char* log_line;
        int waited;  // minutes the first dose was put off by
    };
    const Case cases[] = {
        {"another notification", 9, "taken", false, false, "1,2", false, false, false, 0, "", 0},
        {"the notification itself clicked", 7, "default", false, false, "1,2", true, false, false, 0, "", 0},
        {"taken", 7, "taken", false, false, "2", false, true, false, 1, "", 0},
        {"not taken", 7, "not-taken", false, false, "2", false, true, false, 1, "", 0},
        {"wait 15 min", 7, "wait-15", false, false, "2", false, true, false, 0, "", 15},
        {"wait 30 min", 7, "wait-30", false, false, "2", false, true, false, 0, "", 30},
        {"taken with a PIN set", 7, "taken", true, false, "1,2", true, false, false, 0, "answer=taken waits for the PIN",
         0},
        {"taken, the log broken", 7, "taken", false, true, "1,2", true, true, true, 0,
         "answer failed records=1 answer=taken", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, REMIND_LOG_FILE, PREFS_FILE})
            std::remove(path(f).c_str());
        if (c.pin) {
            Preferences p;
            p.pin = "1234";
            ASSERT_EQ(prefs_save(p), 1);
        }
        add(daily("Aspirin", tod(11, 55)));
        add(daily("Zinc", tod(12, 0)));
        Reminder r = begun();
        r.notice = 7;
        ReminderStep s;
        {
            std::unique_ptr<FolderInPlace> broken;
            if (c.log_broken) broken = std::make_unique<FolderInPlace>(path(LOG_FILE));
            s = reminder_notice_action(r, c.id, c.key);
        }
        EXPECT_EQ(records(r.ringing), c.listed);
        EXPECT_EQ(s.bring_up, c.bring_up);
        EXPECT_EQ(s.notify, c.notify);
        EXPECT_EQ(!s.message.empty(), c.message) << s.message;
        // A dose answered from the notification: it is withdrawn (a desktop
        // may keep it until told), and what is left comes in a new one.
        const bool answered = c.id == 7 && !c.pin && std::string(c.key) != "default";
        EXPECT_EQ(s.withdraw, answered ? 7u : 0u);
        EXPECT_EQ(r.notice, answered ? 0u : 7u);
        EXPECT_TRUE(s.note.empty()) << s.note;
        EXPECT_EQ(test::read_log_entries().size(), static_cast<size_t>(c.entries));
        if (*c.log_line) {
            EXPECT_TRUE(logged(c.log_line)) << remind_log();
        }
        if (c.entries == 1) {
            EXPECT_EQ(test::read_log_entries()[0].name, "Aspirin");
        }
        ItemRecord first;
        ASSERT_EQ(master_read(1, first), 1);
        // Put off from 11:55 to the clock's 12:00 and the wait.
        EXPECT_FLOAT_EQ(first.due_offset, c.waited ? static_cast<float>(tod(0, 5 + c.waited)) : 0.0f);
    }
}

// The dose the notification answers was settled elsewhere (a writer that
// asked the reminder nothing): nothing is logged again, the notification
// is withdrawn, and a note says why nothing happened.
TEST_F(ReminderTest, ANotificationAnswerToADoseSettledElsewhereLogsNothingAndSaysSo) {
    add(daily("Aspirin", tod(11, 55)));
    add(daily("Zinc", tod(12, 0)));
    Reminder r = begun();
    r.notice = 7;
    ASSERT_EQ(master_update(1, [](ItemRecord& it) {
                  it.next_due_day += 1;
                  return true;
              }),
              1);

    const ReminderStep s = reminder_notice_action(r, 7, "taken");
    EXPECT_EQ(test::read_log_entries().size(), 0u);
    EXPECT_EQ(records(r.ringing), "2");
    EXPECT_EQ(s.withdraw, 7u);
    EXPECT_TRUE(s.notify) << "Zinc rings on in a new notification";
    EXPECT_TRUE(s.message.empty()) << s.message;
    EXPECT_EQ(s.note, "Already answered\nAspirin: this dose was answered elsewhere. Nothing was changed.");
    EXPECT_TRUE(logged("answer=taken records=1 already settled")) << remind_log();
}

TEST_F(ReminderTest, AClosedNotificationIsForgottenAndAnotherIsIgnored) {
    Reminder r;
    r.notice = 7;
    reminder_notice_closed(r, 9);
    EXPECT_EQ(r.notice, 7u);
    reminder_notice_closed(r, 7);
    EXPECT_EQ(r.notice, 0u);
    EXPECT_FALSE(reminder_notice_action(r, 0, "taken").bring_up) << "no notification shown, none answered";
}

// The window shows (after the PIN) and closes: answered, whatever came due
// meanwhile opens it again; closed, the reminder ends and asks for the next
// start of what is left.
TEST_F(ReminderTest, TheWindowsEndDecidesWhetherTheReminderGoesOn) {
    add(daily("Aspirin", tod(12, 0)));
    Reminder r = begun();
    ReminderStep s = reminder_window_shown(r);
    EXPECT_TRUE(r.window_shown);
    EXPECT_TRUE(s.refresh);
    EXPECT_TRUE(s.bring_up);
    EXPECT_TRUE(reminder_check_now(r).bring_up) << "a later start brings the shown window up";

    s = reminder_answer(r, r.ringing[0], AlarmAnswer::TAKEN);
    EXPECT_TRUE(r.ringing.empty());
    add(daily("Zinc", tod(12, 0)));  // came due while the window was open
    s = reminder_window_closed(r, true);
    EXPECT_FALSE(r.window_shown);
    EXPECT_TRUE(s.open_window);
    EXPECT_TRUE(s.notify);
    EXPECT_TRUE(s.ring);
    EXPECT_EQ(records(r.ringing), "2");
    EXPECT_EQ(reminder_leave(Reminder{}), 1) << "nothing left, nothing asked";
    EXPECT_EQ(remind_log(), "");

    s = reminder_window_closed(r, false);
    EXPECT_FALSE(s.open_window);
    EXPECT_EQ(records(r.ringing), "2") << "left pending";
    EXPECT_EQ(reminder_leave(r), 1);
    EXPECT_TRUE(logged("unanswered records=2 again at 2026-03-01 12:10:00")) << remind_log();
}

// Doses logged missed are told: at the start (first seen beyond the grace
// window), at a check (the give-up while the window shows others) and when
// the window closes; each adds to what the shown notification tells. While
// it shows and nothing rings the reminder stays; a click on it opens the
// log and withdraws it, and it gone, the reminder may end.
TEST_F(ReminderTest, MissedDosesAreToldInOneNotificationThatOpensTheLog) {
    add(daily("Iron", tod(10, 30)));     // more than an hour late at noon
    add(daily("Aspirin", tod(12, 0)));   // rings, given up at 12:30
    add(daily("Zinc", tod(12, 25)));     // rings from 12:25
    ReminderStep s;
    Reminder r = begun(&s);
    EXPECT_TRUE(s.tell_missed);
    EXPECT_EQ(records(r.missed), "1");
    EXPECT_TRUE(logged("missed records=1 told")) << remind_log();
    r.missed_notice = 5;
    EXPECT_FALSE(reminder_waits_for_missed(r)) << "Aspirin rings: the window, not the notification, keeps it";

    at("12:25");
    s = reminder_check(r, r.next_check);
    EXPECT_FALSE(s.tell_missed) << "nothing new was missed";
    EXPECT_EQ(records(r.ringing), "2,3");
    at("12:30");
    s = reminder_check(r, r.next_check);
    EXPECT_TRUE(s.tell_missed);
    EXPECT_EQ(records(r.missed), "1,2") << "the notification tells both";
    EXPECT_EQ(records(r.ringing), "3");
    const MissedNotice words = reminder_missed_words(r);
    EXPECT_EQ(words.summary, "2 doses missed");
    EXPECT_NE(words.body.find("Iron, due 10:30 AM"), std::string::npos) << words.body;
    EXPECT_NE(words.body.find("Aspirin, due 12:00 PM"), std::string::npos) << words.body;

    s = reminder_answer(r, r.ringing[0], AlarmAnswer::TAKEN);
    EXPECT_TRUE(r.ringing.empty());
    EXPECT_TRUE(reminder_waits_for_missed(r)) << "nothing rings and the notification shows";

    s = reminder_notice_action(r, 9, MISSED_OPEN_KEY);
    EXPECT_FALSE(s.open_log) << "another notification's click";
    s = reminder_notice_action(r, 5, MISSED_OPEN_KEY);
    EXPECT_TRUE(s.open_log);
    EXPECT_EQ(s.withdraw, 5u);
    EXPECT_FALSE(s.bring_up) << "no alarm window for it";
    EXPECT_EQ(r.missed_notice, 0u);
    EXPECT_TRUE(r.missed.empty()) << "once seen, not told again";
    EXPECT_FALSE(reminder_waits_for_missed(r));

    // Dismissed instead: the reminder stops waiting just the same.
    r.missed = {Alarm{}};
    r.missed_notice = 6;
    reminder_notice_closed(r, 7);
    EXPECT_TRUE(reminder_waits_for_missed(r));
    reminder_notice_closed(r, 6);
    EXPECT_FALSE(reminder_waits_for_missed(r));
    EXPECT_TRUE(r.missed.empty());
}

TEST_F(ReminderTest, ARingPlaysTheChosenSoundUnlessMutedAndSaysWhat) {
    add(daily("Aspirin", tod(12, 0)));
    const Reminder r = begun();
    struct Case {
        const char* what;
        double mute_until;
        bool audio;
        bool asked;  // the audio output was asked about
        bool play;
        const char* line;
    };
    const Case cases[] = {
        {"muted", MUTE_ON, true, false, false, "ring records=1 sound=muted"},
        {"no audio output", MUTE_OFF, false, true, false, "ring records=1 sound=none: no audio output"},
        {"played", MUTE_OFF, true, true, true, "ring records=1 sound="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path(REMIND_LOG_FILE).c_str());
        Preferences p;
        p.mute_until = c.mute_until;
        ASSERT_EQ(prefs_save(p), 1);
        bool asked = false;
        const RingSound sound = reminder_ring_sound(r.ringing, [&] {
            asked = true;
            return c.audio;
        }, 1000);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(sound.play, c.play);
        EXPECT_EQ(sound.pcm.frames.empty(), !c.play);
        EXPECT_EQ(remind_log().rfind(std::string("2026-03-01 12:00:00 ") + c.line, 0), 0u) << remind_log();
    }
}

// Each ring of an unanswered dose sounds more often and louder than the
// one before; doses ringing together go by the one that has rung most.
TEST_F(ReminderTest, LaterRingsSoundMoreOftenAndLouder) {
    struct Case {
        const char* what;
        std::vector<int> rings;  // of the doses ringing together
        int pause_ms;
        double volume;
    };
    const Case cases[] = {
        {"the first ring", {1}, 2000, 0.8},
        {"the second", {2}, 1000, 0.9},
        {"the third", {3}, 500, 1.0},
        {"beyond the third (rung on across a wait)", {6}, 500, 1.0},
        {"a new dose beside one at its second ring", {1, 2}, 1000, 0.9},
        {"not rung yet: as the first", {0}, 2000, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Alarm> ringing(c.rings.size());
        for (size_t i = 0; i < ringing.size(); ++i) ringing[i].rings = c.rings[i];
        const RingPace pace = reminder_ring_pace(ringing);
        EXPECT_EQ(pace.pause_ms, c.pause_ms);
        EXPECT_DOUBLE_EQ(pace.volume, c.volume);
    }

    // The count the ticks keep: the repeat at 12:10 is the second ring.
    add(daily("Aspirin", tod(12, 0)));
    Reminder r = begun();
    EXPECT_EQ(reminder_ring_pace(r.ringing).pause_ms, 2000);
    at("12:10");
    ASSERT_TRUE(reminder_check(r, r.next_check).ring);
    EXPECT_EQ(reminder_ring_pace(r.ringing).pause_ms, 1000);
    at("12:20");
    ASSERT_TRUE(reminder_check(r, r.next_check).ring);
    EXPECT_EQ(reminder_ring_pace(r.ringing).pause_ms, 500);
}

// Before each repeat the sound asks whether it goes on: the preferences
// are read then, so a mute set while it sounds silences it.
TEST_F(ReminderTest, TheSoundGoesOnWhileSomethingRingsAndTheMuteDoesNotHold) {
    add(daily("Aspirin", tod(12, 0)));
    const Reminder ringing = begun();
    ASSERT_FALSE(ringing.ringing.empty());
    struct Case {
        const char* what;
        bool nothing_rings;
        bool no_preferences;  // the file missing: the defaults
        double mute_until;
        bool goes_on;
    };
    const Case cases[] = {
        {"mute off", false, false, MUTE_OFF, true},
        {"mute on", false, false, MUTE_ON, false},
        {"a timed mute until 13:00", false, false, MAR1 + tod(13, 0), false},
        {"a timed mute that ended at 11:00", false, false, MAR1 + tod(11, 0), true},
        {"no preferences file", false, true, MUTE_OFF, true},
        {"nothing rings any more", true, false, MUTE_OFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path(PREFS_FILE).c_str());
        if (!c.no_preferences) {
            Preferences p;
            p.mute_until = c.mute_until;
            ASSERT_EQ(prefs_save(p), 1);
        }
        EXPECT_EQ(reminder_sound_goes_on(c.nothing_rings ? Reminder{} : ringing), c.goes_on);
    }
}

}  // namespace
}  // namespace dnv
