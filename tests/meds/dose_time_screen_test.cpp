// The dose-time screen driven as a person would: the times it opens with,
// the time and date pickers, the repeat editor, the hourly interval and the
// 12/24 pair, the as-needed screen, the tap areas, and what "Done" stores
// and recomputes.
#include "meds/dose_time_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "meds/repeat_screen.h"
#include "meds/times_screen_fixture.h"
#include "prompts/pick_date_screen.h"
#include "prompts/pick_time_screen.h"
#include "schedule/item.h"

namespace dnv {
namespace {

using namespace dnv::test;
using Steps = std::function<void(kit::Script&)>;

// The screen sits 25 pixels down the device: taps are client pixels, shots
// device pixels.
constexpr int TOP = 25;

// Taps (client pixels).
kit::Point time_box_tap(int i) { return {57, 62 + 35 * i}; }
// Tap points in client pixels, the centres of the start and repeat boxes, then the "12" and "24"
// halves of the pair, then a point inside the tips area (x 221–239, y 1–19).
constexpr kit::Point START_TAP{192, 62};
constexpr kit::Point REPEAT_TAP{192, 142};
constexpr kit::Point TWELVE_TAP{170, 215};
constexpr kit::Point TWENTY_FOUR_TAP{210, 215};
constexpr kit::Point TIPS_TAP{230, 10};

// What is shown (device pixels).
kit::Rect time_box(int i) { return {15, TOP + 50 + 35 * i, 100, TOP + 75 + 35 * i}; }
// The text area sits 5 pixels inside time box i. For i = 1 the box is {15, 110, 100, 135} and the
// text area is {20, 115, 95, 130}.
kit::Rect time_text_rect(int i) { return {20, TOP + 55 + 35 * i, 95, TOP + 70 + 35 * i}; }
constexpr kit::Rect START_BOX{155, TOP + 50, 230, TOP + 75};
constexpr kit::Rect START_TEXT{160, TOP + 55, 225, TOP + 70};
constexpr kit::Rect REPEAT_BOX{155, TOP + 130, 230, TOP + 155};
constexpr kit::Rect REPEAT_TEXT{160, TOP + 135, 225, TOP + 150};
// The 12/24 pair. Only an hourly routine item shows it.
constexpr kit::Rect PAIR{155, TOP + 205, 229, TOP + 225};
// One pixel inside each half of the pair. The chosen half reads title blue and the other white.
constexpr kit::Point TWELVE_FILL{157, TOP + 207};
constexpr kit::Point TWENTY_FOUR_FILL{227, TOP + 207};
// The band of column headings, blank on the as-needed screen.
constexpr kit::Rect HEADINGS{0, TOP + 21, 240, TOP + 49};  // "Time", "Start Date"
// Given in device pixels, where the time picker's title bar is drawn.
constexpr kit::Rect PICK_TIME_TITLE{0, 179, 240, 199};    // the picker's box starts 102 units down

// Taps a point and returns the script so that taps can be chained.
kit::Script& tap(kit::Script& s, kit::Point p) { return s.tap(p.x, p.y); }

// Turns the time picker from h:m to the wanted time, as a person does:
// the hour (chosen when it opens) up, the minute tens and units up, the
// half, then "OK".
Steps wheel(int from_h, int from_m, int to_h, int to_m) {
    // Each tap at (140, 50) steps the selected wheel up one. The modular counts let a wheel wrap.
    // For example, wheel(22, 0, 8, 0) taps the hour (8 − 10 + 12) % 12 = 10 times, then 175 for
    // AM. wheel(8, 0, 20, 0) taps no hour step, then 205 for PM.
    return [=](kit::Script& s) {
        // Maps a 24-hour hour to the 12-hour wheel, with 0 and 12 both shown as 12.
        const auto twelve = [](int h) { return h % 12 == 0 ? 12 : h % 12; };
        for (int i = (twelve(to_h) - twelve(from_h) + 12) % 12; i > 0; --i) s.tap(140, 50);
        s.tap(75, 57);
        for (int i = (to_m / 10 - from_m / 10 + 6) % 6; i > 0; --i) s.tap(140, 50);
        s.tap(105, 57);
        for (int i = (to_m % 10 - from_m % 10 + 10) % 10; i > 0; --i) s.tap(140, 50);
        s.tap(to_h < 12 ? 175 : 205, 57);
        s.press(PICK_TIME_OK);
    };
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// A next due dose (19 March 2026, 3:00) that no recomputation at the
// test's now gives.
constexpr int SENTINEL_DAY = 46100;
// 0.125 of a day is 3:00. A next due dose still equal to this pair shows that the screen did not
// recompute it.
constexpr double SENTINEL_TIME = 0.125;

class DoseTimeScreenTest : public TimesScreenTest {
protected:
    // Opens the screen for n times and flag p, does `steps`, records the
    // screen as "shot" and taps "Done".
    void run(int n, int p, const Steps& steps = {}) {
        // The screen's script is registered before set_dose_times opens it. The steps run first,
        // then the screen is grabbed as "shot", then "Done" is pressed.
        kit::Script& s = driver.on(DOSE_TIME_DIALOG);
        if (steps) steps(s);
        s.grab("shot").press(DOSE_TIME_DONE);
        set_dose_times(item, n, p, "Set Dose Time");
    }
    // Stores the times in the order given, with frequency set to their count, starting 1 February
    // 2026, repeating daily. The sentinel next due dose is set only when next_due is true.
    void stored_fixed(std::initializer_list<double> times, bool next_due) {
        item.frequency = static_cast<int>(times.size());
        size_t i = 0;
        for (double t : times) item.dose_times[i++] = t;
        item.start_day = day(2026, 2, 1);
        item.repeat_type = REPEAT_DAILY;
        if (next_due) {
            item.next_due_day = SENTINEL_DAY;
            item.next_due_time = SENTINEL_TIME;
        }
    }
    // Slot 0 holds the first time and slot 1 the interval in hours. For a routine item, slot 2
    // holds the 12/24 span; the as-needed tests store a day number there instead.
    void stored_hourly(double first, double hours, double span, bool next_due) {
        item.frequency = FREQ_HOURLY;
        item.dose_times = {first, hours, span, 0, 0, 0};
        item.start_day = day(2026, 2, 1);
        item.repeat_type = REPEAT_DAILY;
        if (next_due) {
            item.next_due_day = SENTINEL_DAY;
            item.next_due_time = SENTINEL_TIME;
        }
    }
    // True only while both next-due fields still hold the sentinel.
    bool sentinel_kept() {
        return item.next_due_day == SENTINEL_DAY && item.next_due_time == SENTINEL_TIME;
    }
};

TEST_F(DoseTimeScreenTest, ANewItemOpensWithTimesSpreadOverTheDay) {
    using V = std::vector<const char*>;
    struct Case {
        int n;
        V shown;
        std::vector<double> stored;
        const char* next_due;  // at 12:00 on 1 March 2026
    };
    // The defaults run from 8:00 to 22:00 in equal steps of 14 / (n − 1) hours. For n = 4 the step
    // is 4 h 40, giving 12:40 and 17:20. The next due time is the first one after noon, so it is
    // 12:40; with n = 1, 8:00 has already passed.
    const Case cases[] = {
        {1, {"8:00 A"}, {tod(8, 0)}, "none"},  // no repeat: today's only time has passed
        {2, {"8:00 A", "10:00 P"}, {tod(8, 0), tod(22, 0)}, "2026-03-01 22:00:00"},
        {3, {"8:00 A", "3:00 P", "10:00 P"}, {tod(8, 0), tod(15, 0), tod(22, 0)}, "2026-03-01 15:00:00"},
        {4, {"8:00 A", "12:40 P", "5:20 P", "10:00 P"}, {tod(8, 0), tod(12, 40), tod(17, 20), tod(22, 0)},
         "2026-03-01 12:40:00"},
        {5, {"8:00 A", "11:30 A", "3:00 P", "6:30 P", "10:00 P"},
         {tod(8, 0), tod(11, 30), tod(15, 0), tod(18, 30), tod(22, 0)}, "2026-03-01 15:00:00"},
        {6, {"8:00 A", "10:48 A", "1:36 P", "4:24 P", "7:12 P", "10:00 P"},
         {tod(8, 0), tod(10, 48), tod(13, 36), tod(16, 24), tod(19, 12), tod(22, 0)}, "2026-03-01 13:36:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Each case starts from an empty item, which is what makes it "new".
        item = ItemRecord{};
        run(c.n, 0);
        const kit::Image shot = driver.image("shot");
        // Rows at or beyond n must be blank.
        for (int i = 0; i < 6; ++i) {
            if (i < c.n)
                EXPECT_TRUE(shows_box(shot, time_box(i), time_text_rect(i), c.shown[static_cast<size_t>(i)])) << i;
            else
                EXPECT_TRUE(blank(shot, time_box(i))) << i;
        }
        EXPECT_TRUE(shows_box(shot, START_BOX, START_TEXT, "03/01/26"));
        EXPECT_TRUE(shows_box(shot, REPEAT_BOX, REPEAT_TEXT, "None"));
        EXPECT_TRUE(blank(shot, PAIR));
        // The reference stops at x 218, short of the tips area that starts at x 221.
        EXPECT_TRUE(paints_as(
            shot, {0, TOP, 218, TOP + 20},
            [](kit::Canvas& canvas) { kit::draw_title_bar(canvas, "Set Dose Time", {0, TOP, 240, TOP + 20}); }, "the title"));

        EXPECT_EQ(item.frequency, c.n);
        // Times are compared through time_text rather than as doubles.
        for (size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(time_text(item.dose_times[i]), time_text(c.stored[i])) << i;
        EXPECT_EQ(item.start_day, day(2026, 3, 1));
        // With no repeat, the last day is the start day.
        EXPECT_EQ(item.last_day, day(2026, 3, 1));
        EXPECT_EQ(due_text(item), c.next_due);
    }
    EXPECT_FALSE(exists(path(MASTER_FILE))) << "the entry screen's save writes the item";
}

TEST_F(DoseTimeScreenTest, StoredTimesShowInTheirOrderAndDoneAtOnceChangesNothing) {
    stored_fixed({tod(20, 0), tod(8, 0)}, true);
    const ItemRecord before = item;
    // "Done" without any change leaves the whole item equal, sentinel included. The shot shows the
    // times in stored order, 8:00 P before 8:00 A.
    run(2, 0);
    EXPECT_EQ(item, before) << "nothing stored, the next due dose not recomputed";
    const kit::Image shot = driver.image("shot");
    EXPECT_TRUE(shows_box(shot, time_box(0), time_text_rect(0), "8:00 P"));
    EXPECT_TRUE(shows_box(shot, time_box(1), time_text_rect(1), "8:00 A"));
    EXPECT_TRUE(shows_box(shot, START_BOX, START_TEXT, "02/01/26"));
    EXPECT_TRUE(shows_box(shot, REPEAT_BOX, REPEAT_TEXT, "Daily"));
}

TEST_F(DoseTimeScreenTest, WithoutANextDueTimeTheDefaultsAreStored) {
    stored_fixed({tod(20, 0), tod(8, 0)}, false);
    // With no next due time, "Done" stores the defaults for two times (8:00 and 22:00) but keeps
    // the stored start day. Under the daily rule, the next due time is 22:00 today.
    run(2, 0);
    EXPECT_EQ(time_text(item.dose_times[0]), "08:00:00");
    EXPECT_EQ(time_text(item.dose_times[1]), "22:00:00");
    EXPECT_EQ(item.start_day, day(2026, 2, 1));
    EXPECT_EQ(due_text(item), "2026-03-01 22:00:00");
}

TEST_F(DoseTimeScreenTest, AnotherFrequencyTakesEffectAtOnceAndOffersTheDefaults) {
    // Left without "Done": the frequency has changed already, nothing else.
    stored_fixed({tod(20, 0), tod(8, 0)}, true);
    ItemRecord before = item;
    // end(0) leaves the screen without "Done". Only the frequency changes, while the shot already
    // shows four default times and today as the start.
    driver.on(DOSE_TIME_DIALOG).grab("shot").end(0);
    set_dose_times(item, 4, 0, "Set Dose Time");
    before.frequency = 4;
    EXPECT_EQ(item, before);
    const kit::Image shot = driver.image("shot");
    EXPECT_TRUE(shows_box(shot, time_box(0), time_text_rect(0), "8:00 A"));
    EXPECT_TRUE(shows_box(shot, time_box(3), time_text_rect(3), "10:00 P"));
    EXPECT_TRUE(shows_box(shot, START_BOX, START_TEXT, "03/01/26")) << "the start is now";

    // With "Done": four defaults from today.
    stored_fixed({tod(20, 0), tod(8, 0)}, true);
    run(4, 0);
    EXPECT_EQ(item.frequency, 4);
    EXPECT_EQ(time_text(item.dose_times[1]), "12:40:00");
    EXPECT_EQ(time_text(item.dose_times[3]), "22:00:00");
    EXPECT_EQ(item.start_day, day(2026, 3, 1));
    EXPECT_EQ(due_text(item), "2026-03-01 12:40:00");
}

// Weekly on Mondays, with today a Sunday. The times are swapped to 20:00 and 8:00 in that order.
// The next due dose is the earliest time on Monday 2 March, 8:00, not the first one stored.
TEST_F(DoseTimeScreenTest, TimesKeepTheOrderGivenAndTheNextDueFollowsTheRule) {
    // Weekly on Mondays; today, Sunday, is no occurrence day.
    stored_fixed({tod(8, 0), tod(22, 0)}, true);
    item.repeat_type = REPEAT_WEEKLY;
    item.repeat_weekdays = MON;
    item.start_day = day(2026, 2, 23);
    // Two picker scripts. The first time box opened takes "first" and the second takes "second",
    // as the titles checked below show.
    kit::Script& first = driver.on(PICK_TIME_DIALOG).grab("first");
    wheel(8, 0, 20, 0)(first);
    kit::Script& second = driver.on(PICK_TIME_DIALOG).grab("second");
    wheel(22, 0, 8, 0)(second);
    run(2, 0, [](kit::Script& s) {
        tap(s, time_box_tap(0));
        tap(s, time_box_tap(1));
    });
    EXPECT_EQ(time_text(item.dose_times[0]), "20:00:00");
    EXPECT_EQ(time_text(item.dose_times[1]), "08:00:00");
    EXPECT_EQ(due_text(item), "2026-03-02 08:00:00");
    const kit::Image shot = driver.image("shot");
    EXPECT_TRUE(shows_box(shot, time_box(0), time_text_rect(0), "8:00 P"));
    EXPECT_TRUE(shows_box(shot, time_box(1), time_text_rect(1), "8:00 A"));
    // Each picker opened with its own title.
    const auto titled = [](const char* title) {
        return [title](kit::Canvas& c) { kit::draw_title_bar(c, title, PICK_TIME_TITLE); };
    };
    EXPECT_TRUE(paints_as(driver.image("first"), PICK_TIME_TITLE, titled("First Time"), "First Time"));
    EXPECT_TRUE(paints_as(driver.image("second"), PICK_TIME_TITLE, titled("Second Time"), "Second Time"));
}

TEST_F(DoseTimeScreenTest, HourlyRoutineItem) {
    // An hourly item first due 8:00, every 3 hours over a 12-hour span. The picker turns 8:00 into
    // 6:00 with ten hour steps and AM.
    stored_hourly(tod(8, 0), 3.0, 12.0, true);
    kit::Script& picker = driver.on(PICK_TIME_DIALOG);
    wheel(8, 0, 6, 0)(picker);
    run(FREQ_HOURLY, 0, [](kit::Script& s) {
        // The list shows the stored 3 before 4 is picked. "opened" catches the screen before the
        // pair is changed to 24.
        s.read(DOSE_TIME_INTERVAL_LIST, "every").grab("opened").pick(DOSE_TIME_INTERVAL_LIST, "4");
        tap(s, TWENTY_FOUR_TAP);
        tap(s, time_box_tap(0));
    });
    EXPECT_EQ(driver.value("every"), "3");
    const kit::Image opened = driver.image("opened"), shot = driver.image("shot");
    EXPECT_TRUE(shows_box(opened, time_box(0), time_text_rect(0), "8:00 A"));
    // An hourly item has a single time box. The rectangle between the first box and "Every:" stays
    // blank.
    EXPECT_TRUE(blank(opened, {15, TOP + 85, 100, TOP + 101})) << "no second box (above \"Every:\")";
    EXPECT_EQ(opened.at(TWELVE_FILL), kit::TITLE_BLUE);
    EXPECT_EQ(opened.at(TWENTY_FOUR_FILL), kit::WHITE);
    EXPECT_TRUE(shows_box(shot, time_box(0), time_text_rect(0), "6:00 A"));
    EXPECT_EQ(shot.at(TWELVE_FILL), kit::WHITE);
    EXPECT_EQ(shot.at(TWENTY_FOUR_FILL), kit::TITLE_BLUE);

    EXPECT_EQ(time_text(item.dose_times[0]), "06:00:00");
    EXPECT_EQ(item.dose_times[1], 4.0);
    // The interval and the span are stored as plain numbers in slots 1 and 2.
    EXPECT_EQ(item.dose_times[2], 24.0);
    // 6:00, 10:00, 14:00 ... from noon.
    EXPECT_EQ(due_text(item), "2026-03-01 14:00:00");
}

TEST_F(DoseTimeScreenTest, WhatMarksTheScreenChanged) {
    // An hourly routine item with a next due dose: "Done" recomputes it
    // only after a change.
    struct Case {
        const char* what;
        Steps steps;
        Steps answer;  // the screen opened by the steps, if any
        int answered;  // its dialog
        bool recomputed;
    };
    // Returns a step that presses one button. It is also used for OK and Today, not only for
    // cancel buttons.
    const auto cancel = [](int id) { return [id](kit::Script& s) { s.press(id); }; };
    // Any answer counts as a change, even one that repeats the current value: picking the same
    // time, choosing 4 again, or tapping "12" again. Cancelled pickers and the tips do not count.
    const Case cases[] = {
        {"nothing", {}, {}, 0, false},
        {"a time picked, the same", [](kit::Script& s) { tap(s, time_box_tap(0)); }, cancel(PICK_TIME_OK),
         PICK_TIME_DIALOG, true},
        {"a time picker cancelled", [](kit::Script& s) { tap(s, time_box_tap(0)); },
         [](kit::Script& s) { s.tap(140, 50).press(PICK_TIME_CANCEL); }, PICK_TIME_DIALOG, false},
        {"the interval chosen again", [](kit::Script& s) { s.pick(DOSE_TIME_INTERVAL_LIST, "4"); }, {}, 0, true},
        {"\"12\" tapped again", [](kit::Script& s) { tap(s, TWELVE_TAP); }, {}, 0, true},
        {"a start date picked", [](kit::Script& s) { tap(s, START_TAP); },
         [](kit::Script& s) { s.pick_date(PICK_DATE_CALENDAR, {2026, 3, 5}); }, PICK_DATE_DIALOG, true},
        {"\"Today\" in the date picker", [](kit::Script& s) { tap(s, START_TAP); }, cancel(PICK_DATE_TODAY),
         PICK_DATE_DIALOG, true},
        {"the date picker cancelled", [](kit::Script& s) { tap(s, START_TAP); }, cancel(PICK_DATE_CANCEL),
         PICK_DATE_DIALOG, false},
        {"the repeat rule OK", [](kit::Script& s) { tap(s, REPEAT_TAP); }, cancel(REPEAT_OK), REPEAT_DIALOG, true},
        {"the repeat editor cancelled after a change", [](kit::Script& s) { tap(s, REPEAT_TAP); },
         [](kit::Script& s) { s.tap(120, 40).press(REPEAT_CANCEL); }, REPEAT_DIALOG, false},
        {"the tips", [](kit::Script& s) { tap(s, TIPS_TAP); }, cancel(TIPS_DONE), TIPS_DIALOG, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item = ItemRecord{};
        stored_hourly(tod(8, 0), 4.0, 12.0, true);
        // The opened screen's script has to be registered before run, because the screen opens
        // during the steps.
        if (c.answered) {
            kit::Script& answer = driver.on(c.answered);
            c.answer(answer);
        }
        run(FREQ_HOURLY, 0, c.steps);
        // A recomputation shows as the sentinel being overwritten.
        EXPECT_EQ(!sentinel_kept(), c.recomputed);
    }
}

TEST_F(DoseTimeScreenTest, TheTwelveOrTwentyFourChoiceOutlivesTheScreen) {
    // Each opening for an hourly routine item takes the choice from the
    // item; an item turning routine shows (and stores) the one last made.
    struct Case {
        double routine_span;  // of the routine item opened first
        kit::Point fill;      // then filled for the as-needed item opened routine
        double stored;
    };
    // The third case repeats 24 after 12, so the routine item shows the choice made last, not the
    // first one.
    const Case cases[] = {
        {24.0, TWENTY_FOUR_FILL, 24.0},
        {12.0, TWELVE_FILL, 12.0},
        {24.0, TWENTY_FOUR_FILL, 24.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine_span);
        item = ItemRecord{};
        stored_hourly(tod(8, 0), 4.0, c.routine_span, true);
        run(FREQ_HOURLY, 0);

        item = ItemRecord{};
        // The as-needed item stores a day number in slot 2 and has no next due dose. Opened with p
        // = 0, it turns routine.
        stored_hourly(tod(10, 0), 4.0, static_cast<double>(day(2026, 2, 27)), false);
        item.as_needed = 1;
        run(FREQ_HOURLY, 0);
        EXPECT_EQ(driver.image("shot").at(c.fill), kit::TITLE_BLUE);
        EXPECT_EQ(item.as_needed, 0);
        // The span stored is the last 12/24 choice, and the time becomes 8:00.
        EXPECT_EQ(item.dose_times[2], c.stored);
        EXPECT_EQ(time_text(item.dose_times[0]), "08:00:00") << "the start of the day";
    }
}

TEST_F(DoseTimeScreenTest, AnHourlyAsNeededItemShowsOnlyTheInterval) {
    // Slot 2 holds the day of the last dose. The start day is set later, on 20 February.
    stored_hourly(tod(10, 0), 2.0, static_cast<double>(day(2026, 2, 27)), false);  // last dose 27 Feb, 10:00
    item.as_needed = 1;
    item.start_day = day(2026, 2, 20);
    // Where the time, start date, repeat and 12/24 would be: nothing opens
    // (an unexpected screen fails the test).
    run(FREQ_HOURLY, 1, [](kit::Script& s) {
        // Taps where the hidden time, start, repeat and pair controls would be. Only the interval
        // list answers, set to 6.
        for (kit::Point p : {time_box_tap(0), START_TAP, REPEAT_TAP, TWELVE_TAP, TWENTY_FOUR_TAP}) tap(s, p);
        s.pick(DOSE_TIME_INTERVAL_LIST, "6");
    });
    EXPECT_EQ(dialogs(), std::vector<int>{DOSE_TIME_DIALOG});
    const kit::Image shot = driver.image("shot");
    for (kit::Rect r : {HEADINGS, time_box(0), START_BOX, REPEAT_BOX, PAIR}) EXPECT_TRUE(blank(shot, r)) << r;
    EXPECT_EQ(item.as_needed, 1);
    EXPECT_EQ(item.dose_times[1], 6.0);
    // "Done" replaces the last-dose day with the start day, keeps the 10:00 time, and leaves no
    // next due dose.
    EXPECT_EQ(item.dose_times[2], static_cast<double>(day(2026, 2, 20))) << "counted from the start day";
    EXPECT_EQ(time_text(item.dose_times[0]), "10:00:00");
    EXPECT_EQ(due_text(item), "none");

    // A routine hourly item opened as-needed becomes one.
    item = ItemRecord{};
    // A routine item opened with p = 1 becomes as-needed. Slot 2 takes its start day, 1 February,
    // and the time becomes 8:00.
    stored_hourly(tod(6, 0), 4.0, 24.0, true);
    run(FREQ_HOURLY, 1);
    EXPECT_EQ(item.as_needed, 1);
    EXPECT_EQ(item.dose_times[2], static_cast<double>(day(2026, 2, 1)));
    EXPECT_EQ(time_text(item.dose_times[0]), "08:00:00") << "its last dose: the start of the day";
    EXPECT_EQ(due_text(item), "none");
}

TEST_F(DoseTimeScreenTest, StartDate) {
    struct Case {
        const char* what;
        int stored_start;  // 0: none yet
        Steps answer;
        const char* label;
        int start_day;
        const char* next_due;  // "kept": the stored next due dose
    };
    // Picking a day recomputes the next due time as the earliest time on or after that day. A
    // future 5 March gives 8:00 that day; a past 10 February gives 20:00 today, because 8:00 has
    // passed by noon. A cancel keeps the sentinel, setting today only when no start was stored.
    const Case cases[] = {
        {"a day picked", day(2026, 2, 1), [](kit::Script& s) { s.pick_date(PICK_DATE_CALENDAR, {2026, 3, 5}); },
         "3/05/26", day(2026, 3, 5), "2026-03-05 08:00:00"},
        {"cancelled: the stored start", day(2026, 2, 1), [](kit::Script& s) { s.press(PICK_DATE_CANCEL); },
         "2/01/26", day(2026, 2, 1), "kept"},
        {"cancelled without a start: today, set", 0, [](kit::Script& s) { s.press(PICK_DATE_CANCEL); }, "3/01/26",
         day(2026, 3, 1), "kept"},
        {"a day in the past", day(2026, 2, 1), [](kit::Script& s) { s.pick_date(PICK_DATE_CALENDAR, {2026, 2, 10}); },
         "2/10/26", day(2026, 2, 10), "2026-03-01 20:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item = ItemRecord{};
        stored_fixed({tod(20, 0), tod(8, 0)}, true);
        // A start day of 0 stands for none stored.
        item.start_day = c.stored_start;
        kit::Script& picker = driver.on(PICK_DATE_DIALOG);
        c.answer(picker);
        run(2, 0, [](kit::Script& s) { tap(s, START_TAP); });
        EXPECT_TRUE(shows_box(driver.image("shot"), START_BOX, START_TEXT, c.label));
        EXPECT_EQ(item.start_day, c.start_day);
        if (std::string(c.next_due) == "kept")
            EXPECT_TRUE(sentinel_kept());
        else
            EXPECT_EQ(due_text(item), c.next_due);
    }

    // The start day is set as soon as it is picked, before "Done".
    item = ItemRecord{};
    stored_fixed({tod(20, 0), tod(8, 0)}, true);
    driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, {2026, 4, 1});
    // The screen is left by end(0), without "Done". The picked day is already stored, while the
    // next due dose is not recomputed.
    tap(driver.on(DOSE_TIME_DIALOG), START_TAP).end(0);
    set_dose_times(item, 2, 0, "Set Dose Time");
    EXPECT_EQ(item.start_day, day(2026, 4, 1));
    EXPECT_TRUE(sentinel_kept());
}

TEST_F(DoseTimeScreenTest, TheRepeatBoxOpensTheEditorOnTheStartShown) {
    // A new item: the start shown is today, Sunday 1 March, and the editor
    // opens with it as the start day.
    driver.on(REPEAT_DIALOG).tap(120, 40).read(REPEAT_DESCRIPTION, "rule").press(REPEAT_OK);
    run(1, 0, [](kit::Script& s) { tap(s, REPEAT_TAP); });
    EXPECT_EQ(driver.value("rule"), "Every week on Sunday");
    EXPECT_TRUE(shows_box(driver.image("shot"), REPEAT_BOX, REPEAT_TEXT, "Weekly"));
    EXPECT_EQ(item.repeat_type, REPEAT_WEEKLY);
    EXPECT_EQ(item.repeat_weekdays, SUN);
    EXPECT_EQ(item.start_day, day(2026, 3, 1));
    EXPECT_EQ(item.last_day, 0) << "no end";
    // Today's 8:00 has passed by noon, so the next due dose falls on the following Sunday, 8
    // March.
    EXPECT_EQ(due_text(item), "2026-03-08 08:00:00");

    // Cancelled: the label and the item's rule stay.
    item = ItemRecord{};
    stored_fixed({tod(20, 0), tod(8, 0)}, true);
    // A tap in the editor and then "Cancel": the stored daily rule and its label stay, and the
    // sentinel is kept.
    driver.on(REPEAT_DIALOG).tap(210, 40).press(REPEAT_CANCEL);
    run(2, 0, [](kit::Script& s) { tap(s, REPEAT_TAP); });
    EXPECT_TRUE(shows_box(driver.image("shot"), REPEAT_BOX, REPEAT_TEXT, "Daily"));
    EXPECT_EQ(item.repeat_type, REPEAT_DAILY);
    EXPECT_TRUE(sentinel_kept());

    // A monthly rule by weekday reads "Monthly".
    item = ItemRecord{};
    stored_fixed({tod(20, 0), tod(8, 0)}, true);
    // Two taps set a monthly rule by weekday, which the box labels "Monthly".
    driver.on(REPEAT_DIALOG).tap(165, 40).tap(125, 150).press(REPEAT_OK);
    run(2, 0, [](kit::Script& s) { tap(s, REPEAT_TAP); });
    EXPECT_EQ(item.repeat_type, REPEAT_MONTHLY_WEEKDAY);
    EXPECT_TRUE(shows_box(driver.image("shot"), REPEAT_BOX, REPEAT_TEXT, "Monthly"));
}

TEST_F(DoseTimeScreenTest, TapAreas) {
    struct Case {
        int n;
        kit::Point at;
        int opens;          // 0: nothing
        const char* title;  // the time picker's
    };
    // Time box i answers at x 16–99 and y 51 + 35i to 74 + 35i; its edges at 15, 100, 50 + 35i and
    // 75 + 35i do not. The sixth box ends at 249. With n = 3, the fourth box's area opens nothing.
    // The start box covers y 51–74 and the repeat box y 131–154, both at x 156–229.
    const Case cases[] = {
        {6, {16, 51}, PICK_TIME_DIALOG, "First Time"},
        {6, {99, 74}, PICK_TIME_DIALOG, "First Time"},
        {6, {15, 62}, 0, nullptr},
        {6, {100, 62}, 0, nullptr},
        {6, {57, 50}, 0, nullptr},
        {6, {57, 75}, 0, nullptr},
        {6, {57, 86}, PICK_TIME_DIALOG, "Second Time"},
        {6, {57, 144}, PICK_TIME_DIALOG, "Third Time"},
        {6, {57, 156}, PICK_TIME_DIALOG, "Fourth Time"},
        {6, {57, 214}, PICK_TIME_DIALOG, "Fifth Time"},
        {6, {57, 249}, PICK_TIME_DIALOG, "Sixth Time"},
        {6, {57, 250}, 0, nullptr},
        {3, {57, 144}, PICK_TIME_DIALOG, "Third Time"},
        {3, {57, 156}, 0, nullptr},  // no fourth box
        {1, {57, 86}, 0, nullptr},
        {6, {156, 51}, PICK_DATE_DIALOG, nullptr},
        {6, {229, 74}, PICK_DATE_DIALOG, nullptr},
        {6, {155, 62}, 0, nullptr},
        {6, {230, 62}, 0, nullptr},
        {6, {156, 131}, REPEAT_DIALOG, nullptr},
        {6, {229, 154}, REPEAT_DIALOG, nullptr},
        {6, {192, 130}, 0, nullptr},
        {6, {192, 155}, 0, nullptr},
        {6, {221, 1}, TIPS_DIALOG, nullptr},
        {6, {239, 19}, TIPS_DIALOG, nullptr},
        {6, {220, 10}, 0, nullptr},
        {6, {230, 20}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << "x/day at " << c.at);
        item = ItemRecord{};
        stored_fixed({tod(6, 0), tod(9, 0), tod(12, 0), tod(15, 0), tod(18, 0), tod(21, 0)}, true);
        // Six times are stored, but the frequency is then set to n, so only n boxes show.
        item.frequency = c.n;
        // Clears scripts left over from earlier cases, so any opening without a script of this
        // case fails the test.
        driver.clear_scripts();
        // dialogs(before) then lists only this case's openings.
        const size_t before = driver.openings().size();
        switch (c.opens) {
        case PICK_TIME_DIALOG: driver.on(PICK_TIME_DIALOG).grab("picker").press(PICK_TIME_CANCEL); break;
        case PICK_DATE_DIALOG: driver.on(PICK_DATE_DIALOG).press(PICK_DATE_CANCEL); break;
        case REPEAT_DIALOG: driver.on(REPEAT_DIALOG).press(REPEAT_CANCEL); break;
        case TIPS_DIALOG: driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tips").press(TIPS_DONE); break;
        default: break;
        }
        run(c.n, 0, [&](kit::Script& s) { tap(s, c.at); });
        const std::vector<int> expected =
            c.opens ? std::vector<int>{DOSE_TIME_DIALOG, c.opens} : std::vector<int>{DOSE_TIME_DIALOG};
        EXPECT_EQ(dialogs(before), expected);
        if (c.title) {
            EXPECT_TRUE(paints_as(
                driver.image("picker"), PICK_TIME_TITLE,
                [&](kit::Canvas& canvas) { kit::draw_title_bar(canvas, c.title, PICK_TIME_TITLE); }, c.title));
        }
        if (c.opens == TIPS_DIALOG) {
            EXPECT_EQ(driver.value("tips"), tip_text(TIP_DOSE_TIMES));
        }
        // Every case cancels or opens nothing, so none of them recomputes the next due dose.
        EXPECT_TRUE(sentinel_kept()) << "nothing changed";
    }
}

TEST_F(DoseTimeScreenTest, TheTwelveAndTwentyFourAreasAnswerOnlyAnHourlyRoutineItem) {
    struct Case {
        kit::Point at;
        double span;
    };
    // The "12" half answers at x 155–192 and the "24" half at x 193–229, over y 205–225.
    const Case cases[] = {{{155, 205}, 12.0}, {{192, 225}, 12.0}, {{193, 205}, 24.0}, {{229, 225}, 24.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at);
        item = ItemRecord{};
        // The item starts with the other span, so each tap is a visible change and recomputes the
        // next due dose.
        stored_hourly(tod(8, 0), 4.0, c.span == 12.0 ? 24.0 : 12.0, true);
        run(FREQ_HOURLY, 0, [&](kit::Script& s) { tap(s, c.at); });
        EXPECT_EQ(item.dose_times[2], c.span);
        EXPECT_EQ(item.dose_times[1], 4.0) << "the interval shown is the item's";
        EXPECT_FALSE(sentinel_kept());
    }
    // A daily item has no pair: the same taps change nothing.
    item = ItemRecord{};
    stored_fixed({tod(8, 0), tod(20, 0), tod(22, 0)}, true);
    // Both pair taps on a three-times-daily item do nothing, and the sentinel is kept.
    run(3, 0, [](kit::Script& s) { tap(tap(s, TWELVE_TAP), TWENTY_FOUR_TAP); });
    EXPECT_TRUE(sentinel_kept());
}

}  // namespace
}  // namespace dnv
