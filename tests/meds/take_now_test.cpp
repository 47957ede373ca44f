// Taking a dose now: every rule, refusal and question, and where the next
// due dose moves, with a scripted person answering the prompts.
#include "meds/take_now.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "platform/text.h"
#include "platform/time_format.h"
#include "support/test_support.h"
#include "log/dose_settle.h"
#include "log/log_file.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

const int D = 46082;  // Sunday 2026-03-01

// Converts a time of day to a fraction of a day, the form that item times use. For example, at(10,
// 30) = 630 / 1440 = 0.4375.
double at(int h, int m = 0) { return (h * 60 + m) / 1440.0; }

// A person who answers the prompts from a list, and what they were shown.
struct Person {
    // The answers are used from the front, one for each prompt. Once the list is used up, every
    // later prompt is answered 0, which declines a dose question.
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

// Keeps the first 16 characters of the formatted moment ("YYYY-MM-DD HH:MM"), so no seconds
// appear. A missing next due dose reads "none".
std::string due_text(const ItemRecord& item) {
    if (item.next_due_day == NO_DAY) return "none";
    return format_moment(item.next_due_day + item.next_due_time).substr(0, 16);
}

// frequency is set to the number of times given, and the times fill dose_times in order. The start
// day lies 30 days before D so every test moment falls after it. The count of 60 pills lets each
// check see exactly one pill taken.
ItemRecord daily(std::initializer_list<double> times, int next_day, double next_time) {
    ItemRecord it;
    it.name = "Aspirin 81mg";
    it.frequency = static_cast<int>(times.size());
    size_t i = 0;
    for (double t : times) it.dose_times[i++] = t;
    it.start_day = D - 30;
    it.repeat_type = REPEAT_DAILY;
    it.next_due_day = next_day;
    it.next_due_time = next_time;
    it.pill_count = 60;
    return it;
}

// The daily helper is called with no times, and the first three slots are then rewritten with the
// hourly first time, interval in hours and span in hours.
ItemRecord hourly(double first, double hours, double span, int next_day, double next_time) {
    ItemRecord it = daily({}, next_day, next_time);
    it.frequency = FREQ_HOURLY;
    it.dose_times = {first, hours, span, 0, 0, 0};
    return it;
}

// Take-now on `item` as the draft of a medication not stored yet (only the
// log is written), the draft's item copied back into `item`.
TakeResult take_now_on(ItemRecord& item, DrugEntryState& st, const std::string& name, double now, const TakeAsk& ask) {
    // A new draft, with item copied in and back out. This lets take_now change the item in place
    // while only the log is written on disk.
    ItemDraft draft = draft_new();
    draft.item = item;
    const TakeResult r = take_now(draft, st, name, now, ask);
    item = draft.item;
    return r;
}

class TakeNowTest : public test::DataDirTest {
protected:
    // The drug state is rebuilt from the item on every call, so an earlier take leaves nothing
    // behind in st. The default three yes answers cover the longest chain of prompts used here.
    TakeResult take(ItemRecord& item, double now, std::deque<int> answers = {1, 1, 1}) {
        st = drug_state_of(item, 1);
        person = Person{answers, {}};
        return take_now_on(item, st, cp1252_to_utf8(item.name), now, person.ask());
    }
    // Each prompt is shown as "caption: message", which lets one string compare check both parts.
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const TakePrompt& p : person.seen) out.push_back(p.caption + ": " + p.message);
        return out;
    }
    DrugEntryState st;
    Person person;
};

// With the dose due at 10:00, 08:59 is 61 minutes early and is refused. 09:00 is exactly one hour
// early and is asked about. An overdue dose at 10:30 gets the same early question.
TEST_F(TakeNowTest, ARoutineDoseMayBeTakenUpToAnHourEarly) {
    struct Case {
        const char* what;
        double now;
        const char* shown;
        TakeEnd end;
    } cases[] = {
        {"08:59: too early", D + at(8, 59), "DaZovi: It is too early to take this dose. More than 1 hour is not allowed.",
         TakeEnd::REFUSED},
        {"09:00: asked", D + at(9, 0), "DaZovi: Are you sure you want to take this dose early?", TakeEnd::TAKEN},
        {"10:30, overdue: asked", D + at(10, 30), "DaZovi: Are you sure you want to take this dose early?",
         TakeEnd::TAKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new item for each case, so no earlier take has moved its due time.
        ItemRecord item = daily({at(10)}, D, at(10));
        const TakeResult r = take(item, c.now);
        EXPECT_EQ(r.end, c.end);
        ASSERT_EQ(person.seen.size(), 1u);
        EXPECT_EQ(captions()[0], c.shown);
        EXPECT_EQ(person.seen[0].icon, c.end == TakeEnd::TAKEN ? PROMPT_QUESTION : PROMPT_WARNING);
        if (c.end == TakeEnd::TAKEN) {
            EXPECT_EQ(person.seen[0].first, "Yes");
            EXPECT_EQ(person.seen[0].second, "No");
            EXPECT_TRUE(person.seen[0].tips);
        }
    }
}

// The log entry records the due moment, not the moment the dose was taken. The next dose is then
// sought from one minute after whichever of the two is later. For example, a dose overdue since
// 08:00 and taken at 09:30 is sought from 09:31, which finds 20:00 the same day.
TEST_F(TakeNowTest, AnEarlyDoseIsLoggedAndTheNextOneFollows) {
    struct Case {
        const char* what;
        double now;
        int due_day;
        double due_time;
        const char* next;
    } cases[] = {
        {"20:00 taken at 19:30: tomorrow 08:00", D + at(19, 30), D, at(20), "2026-03-02 08:00"},
        {"overdue since 08:00, taken 09:30: sought from 09:31", D + at(9, 30), D, at(8), "2026-03-01 20:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord item = daily({at(8), at(20)}, c.due_day, c.due_time);
        const int before = log_entry_count();
        const TakeResult r = take(item, c.now);
        ASSERT_EQ(r.end, TakeEnd::TAKEN);
        EXPECT_EQ(log_entry_count(), before + 1);
        EXPECT_EQ(r.entry.dose_day, c.due_day);
        // The entry holds its time as a float, so the expected time is narrowed to float before
        // the compare.
        EXPECT_EQ(r.entry.dose_time, static_cast<float>(c.due_time));
        EXPECT_EQ(r.entry.status, 'Y');
        EXPECT_EQ(item.pill_count, 59.0f);
        EXPECT_EQ(due_text(item), c.next);
        EXPECT_EQ(st.next_day_label, format_picture(item.next_due_day, "MM'/'dd'/'yy"));
        EXPECT_EQ(st.next_time_label, format_picture(item.next_due_time, "h:mm tt"));
    }
}

TEST_F(TakeNowTest, DecliningTakesNothing) {
    ItemRecord item = daily({at(8), at(20)}, D, at(20));
    // The whole record is compared after declining: no field may change, not the pill count nor
    // the due time.
    const ItemRecord before = item;
    EXPECT_EQ(take(item, D + at(19, 30), {0}).end, TakeEnd::DECLINED);
    EXPECT_EQ(item, before);
    EXPECT_EQ(log_entry_count(), 0);
}

// Each refusal shows one message with a single button, and nothing is logged by any of them.
TEST_F(TakeNowTest, RoutineRefusals) {
    struct Case {
        const char* what;
        ItemRecord item;
        int frequency_choice;  // 0: the item's own
        const char* shown;
        int icon;
    } cases[] = {
        {"no next due dose", daily({at(8)}, NO_DAY, NO_TIME), 0,
         "DaZovi: The drug time must be set before taking this dose.", PROMPT_ERROR},
        {"hourly every hour", hourly(at(8), 1, 12.0, D, at(12)), 0,
         "DaZovi: Hourly drugs taken one hour apart cannot be taken early.", PROMPT_INFORMATION},
        {"hourly, two hours ahead", hourly(at(8), 4, 12.0, D, at(12)), 0,
         "DaZovi: It is too early to take this dose. More than 1 hour is not allowed.", PROMPT_WARNING},
        {"frequency changed on the screen: the times are cleared first", daily({at(8), at(20)}, D, at(20)), 3,
         "DaZovi: The drug time must be set before taking this dose.", PROMPT_ERROR},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        st = drug_state_of(c.item, 1);
        // A nonzero choice stands for a frequency picked on the screen but not yet applied.
        // Choosing 3 against the item's 2 clears the times, so the dose then has no time.
        if (c.frequency_choice) st.frequency_choice = c.frequency_choice;
        person = Person{{1}, {}};
        EXPECT_EQ(take_now_on(c.item, st, "Aspirin 81mg", D + at(10), person.ask()).end, TakeEnd::REFUSED);
        ASSERT_EQ(person.seen.size(), 1u);
        EXPECT_EQ(captions()[0], c.shown);
        EXPECT_EQ(person.seen[0].icon, c.icon);
        EXPECT_EQ(person.seen[0].second, "") << "a refusal has one button";
    }
    EXPECT_EQ(log_entry_count(), 0);
}

TEST_F(TakeNowTest, HourlyEarlyDosesKeepTheSeriesRhythm) {
    // Every 4 hours from 08:00, due at 12:00, taken at 11:15: sought from
    // 12:01, the next is 16:00.
    ItemRecord four = hourly(at(8), 4, 12.0, D, at(12));
    ASSERT_EQ(take(four, D + at(11, 15)).end, TakeEnd::TAKEN);
    EXPECT_EQ(due_text(four), "2026-03-01 16:00");
    // Around the clock every 12 hours: the 20:00 dose taken early leads to
    // 08:00 tomorrow.
    ItemRecord twelve = hourly(at(8), 12, 24.0, D, at(20));
    ASSERT_EQ(take(twelve, D + at(19, 30)).end, TakeEnd::TAKEN);
    EXPECT_EQ(due_text(twelve), "2026-03-02 08:00");
}

// For an as-needed item with a daily frequency, frequency is the number of doses allowed a day.
// dose_times[0] holds the day being counted and dose_times[1] holds the count so far on that day.
TEST_F(TakeNowTest, AnAsNeededDailyLimitCountsPerDay) {
    ItemRecord prn = daily({}, NO_DAY, NO_TIME);
    prn.name = "Tylenol";
    prn.directions = "With water";
    prn.frequency = 2;
    prn.as_needed = 1;
    prn.dose_times = {0, 0, 0, 0, 0, 0};
    // Two doses today, the third refused; 23:59 is still today.
    EXPECT_EQ(take(prn, D + at(8)).end, TakeEnd::TAKEN);
    EXPECT_EQ(captions()[0], "Take PRN Dose Now?: Tylenol\r\nWith water");
    EXPECT_EQ(person.seen[0].first, "Take Now");
    EXPECT_EQ(take(prn, D + at(13)).end, TakeEnd::TAKEN);
    EXPECT_EQ(take(prn, D + at(23, 59)).end, TakeEnd::REFUSED);
    EXPECT_EQ(captions()[0], "PRN: No more doses allowed today.");
    EXPECT_EQ(st.next_day_label, "End");
    EXPECT_EQ(st.next_time_label, "Not set");
    // Past midnight the count starts again.
    EXPECT_EQ(take(prn, D + 1 + at(0, 1)).end, TakeEnd::TAKEN);
    // The first dose after midnight resets the counted day to D + 1 and the count to 1.
    EXPECT_EQ(prn.dose_times[0], D + 1.0);
    EXPECT_EQ(prn.dose_times[1], 1.0);
    EXPECT_EQ(log_entry_count(), 3);
    // A count day after today (the clock set back) stops without a word.
    EXPECT_EQ(take(prn, D + at(9)).end, TakeEnd::SILENT);
    EXPECT_TRUE(person.seen.empty());
}

TEST_F(TakeNowTest, AnHourlyAsNeededDoseWaitsForItsInterval) {
    // For an hourly as-needed item, the third slot holds the day of the last dose rather than a
    // span, and the first slot holds that dose's time. So the next dose is allowed from 10:00 + 4
    // h = 14:00.
    ItemRecord prn = hourly(at(10), 4, D, NO_DAY, NO_TIME);  // last dose today 10:00
    prn.name = "Ibuprofen";
    prn.as_needed = 1;
    EXPECT_EQ(take(prn, D + at(13, 59)).end, TakeEnd::REFUSED);
    EXPECT_EQ(captions(), std::vector<std::string>{"Hourly PRN: It is too early to take this Dose"});

    // The second answer accepts the alarm, so the next due time becomes 14:01 + 4 h = 18:01.
    EXPECT_EQ(take(prn, D + at(14, 1), {1, 1}).end, TakeEnd::TAKEN);
    ASSERT_EQ(person.seen.size(), 2u);
    EXPECT_EQ(captions()[1], "Hourly PRN: Set an alarm for the next allowed dose of Ibuprofen?");
    EXPECT_EQ(due_text(prn), "2026-03-01 18:01");
    EXPECT_EQ(st.next_time_label, "6:01 PM");

    // Taken again later without the alarm: no next due dose.
    EXPECT_EQ(take(prn, D + at(18, 30), {1, 0}).end, TakeEnd::TAKEN);
    EXPECT_EQ(due_text(prn), "none");
    EXPECT_EQ(st.next_day_label, "End");
}

TEST_F(TakeNowTest, DecliningAnHourlyAsNeededDoseClearsItsAlarm) {
    ItemRecord prn = hourly(at(6), 4, D, D, at(10));
    prn.as_needed = 1;
    EXPECT_EQ(take(prn, D + at(12), {0}).end, TakeEnd::DECLINED);
    EXPECT_EQ(due_text(prn), "none");
    EXPECT_EQ(log_entry_count(), 0);
}

// There is no daily limit. Four doses taken from 3 pills leave the count at 0 rather than below
// it.
TEST_F(TakeNowTest, AsNeededItemsHaveNoLimit) {
    ItemRecord any = daily({}, NO_DAY, NO_TIME);
    any.name = "Antacid";
    any.frequency = FREQ_AS_NEEDED;
    any.pill_count = 3;
    // Each take is one minute after the last, so no two doses share a moment.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(take(any, D + at(9, k)).end, TakeEnd::TAKEN);
    EXPECT_EQ(log_entry_count(), 4);
    EXPECT_EQ(any.pill_count, 0.0f);
    EXPECT_EQ(captions()[0], "Take PRN Dose Now?: Antacid\r\n") << "no directions: an empty second line";
}

// What the person is told when the files stand in the way of a dose taken
// on a stored medication: the drug entry's "Take Now" shows these, and
// `dnv take` prints them.
TEST_F(TakeNowTest, ADamagedLogOrMasterFileOrADoseLoggedAlreadyIsToldInWords) {
    // told leaves out the first prompt, the "Are you sure" for a dose taken half an hour early. So
    // the list holds only what follows it.
    struct Case {
        const char* what;
        void (*prepare)(const std::string& dir);
        TakeEnd end;
        std::vector<std::string> told;  // after "Are you sure..."
        int entries;
        float pills;
    } cases[] = {
        {"a damaged log",
         [](const std::string& dir) { test::write_bytes(dir + "/" + LOG_FILE, {}); },
         TakeEnd::TAKEN,
         {"DaZovi: The log was damaged. It is kept as DNV-Log.pdb.damaged-20260301-120000 and a new log was "
          "started with this entry."},
         1,
         59},
        {"a damaged master file",
         [](const std::string& dir) {
             // Records 2 and 3 are added so that the damaged header below lies beside records that
             // still exist.
             ASSERT_EQ(master_append(ItemRecord{}), 2);
             ASSERT_EQ(master_append(ItemRecord{}), 3);
             Bytes master = test::read_bytes(dir + "/" + MASTER_FILE);
             // Writes a value one past the file's length into the header, so the master file reads
             // as damaged. The take then logs nothing and keeps the pill count and due time
             // unchanged.
             store_be32(master.data() + 78 + 8 * 2, static_cast<std::uint32_t>(master.size() + 1));
             test::write_bytes(dir + "/" + MASTER_FILE, master);
         },
         TakeEnd::NOT_LOGGED,
         {std::string("DaZovi: ") + TAKE_ITEMS_DAMAGED},
         0,
         60},
        {"the dose in the log already",
         [](const std::string&) {
             ItemRecord item;
             ASSERT_EQ(master_read(1, item), 1);
             // A taken entry for the same 10:00 dose is already in the log. The take still counts,
             // but the log keeps its single entry.
             ASSERT_EQ(log_append({dose_entry(item, 1, LOG_TAKEN, D, at(10), D + at(9))}), 1);
         },
         TakeEnd::TAKEN,
         {std::string("DaZovi: ") + TAKE_ALREADY_LOGGED},
         1,
         59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the data folder so each case starts from only the item stored as record 1.
        for (const std::string& name : test::list_dir(dir())) std::remove(path(name).c_str());
        ASSERT_EQ(master_append(daily({at(10)}, D, at(10))), 1);
        c.prepare(dir());
        ItemDraft draft;
        ASSERT_EQ(draft_load(1, draft), 1);
        st = drug_state_of(draft.item, 1);
        person = Person{{1, 1}, {}};
        const TakeResult r = take_now(draft, st, "Aspirin 81mg", D + at(9, 30), person.ask());
        EXPECT_EQ(r.end, c.end);
        std::vector<std::string> told = captions();
        ASSERT_FALSE(told.empty());
        told.erase(told.begin());
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(log_entry_count(), c.entries);
        ItemRecord stored;
        ASSERT_EQ(master_read(1, stored), 1);
        EXPECT_EQ(stored.pill_count, c.pills);
        // Only a dose that is taken moves the stored due time to the next day's 10:00. The other
        // outcomes leave it at today's.
        EXPECT_EQ(due_text(stored), c.end == TakeEnd::TAKEN ? "2026-03-02 10:00" : "2026-03-01 10:00");
    }
}

}  // namespace
}  // namespace dnv
