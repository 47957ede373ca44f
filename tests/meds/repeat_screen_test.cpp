// "Change Repeat" driven as a person would: what it opens with, the kind
// buttons and their edges, the weekday boxes, the monthly day-or-date
// choice, the N field and the keyboard, the end date, "OK" and "Cancel".
#include "meds/repeat_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/input_panel.h"
#include "meds/times_screen_fixture.h"
#include "prompts/pick_date_screen.h"

namespace dnv {
namespace {

using namespace dnv::test;
using Steps = std::function<void(kit::Script&)>;

// The painted parts a person taps and looks at (client pixels; the editor
// is full screen, so device pixels too).
constexpr int KIND_Y = 40;
// The five kind buttons lie in one row at y 40. By the edges tested below, None spans x 7–52, Day
// 53–97, Week 98–142, Month 143–187 and Year 188–230, all for y 30–50.
constexpr kit::Point NONE_BUTTON{30, KIND_Y}, DAY_BUTTON{75, KIND_Y}, WEEK_BUTTON{120, KIND_Y},
    MONTH_BUTTON{165, KIND_Y}, YEAR_BUTTON{210, KIND_Y};
// The monthly choice: by the tested edges, "Day" answers x 90–160 and "Date" answers x 161–230.
constexpr kit::Point BY_DAY{125, 150}, BY_DATE{195, 150};
// A tap here opens the end list, whose row 0 is no end and row 1 chooses a date.
constexpr kit::Point END_BOX{150, 112};
// Where the end date or "No End Date" is painted; shows_end compares this area.
constexpr kit::Rect END_LABEL{110, 102, 220, 122};
// The frame holding the weekday boxes or the monthly choice. It is blank for kinds that have
// neither.
constexpr kit::Rect OPTIONS{89, 139, 231, 161};
// Blank while the keyboard is up, since the buttons are hidden then.
constexpr kit::Rect OK_AREA{7, 266, 60, 285};  // "OK", 4,152 30x11 dialog units
// d runs 0 for Sunday to 6 for Saturday, 20 pixels apart. For example, weekday_box(3), Wednesday,
// is 160,150. The tested edges put Sunday at 90–110 and Monday from 111.
kit::Point weekday_box(int d) { return {100 + 20 * d, 150}; }
// Where each kind button is filled when chosen: None, Day, Week, Month, Year.
constexpr kit::Point BUTTON_FILL[5] = {{9, 32}, {55, 32}, {100, 32}, {145, 32}, {190, 32}};

// Returns the script so further steps can chain on it.
kit::Script& tap(kit::Script& s, kit::Point p) { return s.tap(p.x, p.y); }

// Which kind button is filled dark blue (0..4), -1 for none, -2 for several.
int chosen_button(const kit::Image& shot) {
    // -1 until a fill is found. The first blue fill sets its index, and any second one turns it to
    // -2.
    int chosen = -1;
    for (int i = 0; i < 5; ++i)
        if (shot.at(BUTTON_FILL[i]) == kit::TITLE_BLUE) chosen = chosen == -1 ? i : -2;
    return chosen;
}

::testing::AssertionResult shows_end(const kit::Image& shot, const std::string& text) {
    // Passes when the shot's end area paints the same as the text drawn left-aligned on one line
    // into that area.
    return paints_as(
        shot, END_LABEL,
        [&](kit::Canvas& c) {
            kit::draw_text(c, text, END_LABEL, kit::TEXT_LEFT | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE);
        },
        "the end \"" + text + "\"");
}

// Builds an item's rule directly and runs the editor on it through a queued script.
class RepeatScreenTest : public TimesScreenTest {
protected:
    // An item with a rule, started on `start`.
    void set_rule(int kind, int every, unsigned days, int week, int start, int end = 0) {
        // The end goes into both repeat_end and last_day, which the editor is expected to keep
        // equal.
        item.repeat_type = kind;
        item.repeat_every = every;
        // Weekday bits run from bit 0 for Sunday to bit 6 for Saturday, so all seven make 127.
        item.repeat_weekdays = static_cast<std::uint8_t>(days);
        item.repeat_week_of_month = week;
        item.start_day = start;
        item.repeat_end = end;
        item.last_day = end;
    }
    // Opens the editor, does `steps`, records the sentence as "text" and
    // the screen as "shot", then taps `close` (OK or Cancel).
    int edit(const Steps& steps, int close = REPEAT_OK) {
        // The script is queued before edit_repeat opens the dialog. The description is read and
        // the shot taken after the steps and before the close, so they show the final state.
        kit::Script& s = driver.on(REPEAT_DIALOG);
        steps(s);
        s.read(REPEAT_DESCRIPTION, "text").grab("shot").press(close);
        // 1 when a change is reported, 0 otherwise; the tests below pin down when each comes.
        return edit_repeat(item);
    }
};

// Each stored rule opens with its field, sentence, filled button, end label and options frame, and
// Cancel leaves the item as it was.
TEST_F(RepeatScreenTest, OpensOnTheItemsRuleAndCancelKeepsIt) {
    // The stored rule, then what the opened editor should show for it.
    struct Case {
        const char* what;
        int kind, every;
        unsigned days;
        int week;
        int start, end;
        const char* field;
        const char* text;
        int button;          // filled kind button
        const char* end_label;  // nullptr: covered by the hint
        bool options;        // the options frame shows
    };
    // Two edge rows: an every of 0 shows "0" in the field but reads as every day, and the unknown
    // kind 9 opens as none.
    const Case cases[] = {
        {"none", REPEAT_NONE, 1, 0, 0, day(2026, 3, 1), 0, "1", "No Repeat", 0, nullptr, false},
        {"daily with an end", REPEAT_DAILY, 3, 0, 0, day(2026, 3, 1), day(2026, 12, 31), "3", "Every 3rd day", 1,
         "Thu 12/31/26", false},
        {"weekly", REPEAT_WEEKLY, 2, MON | THU, 0, day(2026, 3, 2), 0, "2", "Every other week on Mon and Thu", 2,
         "No End Date", true},
        {"weekly without days: the start weekday", REPEAT_WEEKLY, 1, 0, 0, day(2026, 3, 4), 0, "1",
         "Every week on Wednesday", 2, "No End Date", true},
        {"monthly by date", REPEAT_MONTHLY_DATE, 1, 0, 0, day(2026, 1, 15), 0, "1", "The 15th of every month", 3,
         "No End Date", true},
        {"monthly by weekday", REPEAT_MONTHLY_WEEKDAY, 1, FRI, 5, day(2005, 4, 29), 0, "1",
         "The last Friday of every month", 3, "No End Date", true},
        {"yearly", REPEAT_YEARLY, 2, 0, 0, day(2005, 3, 15), 0, "2", "March 15th every other year", 4, "No End Date",
         false},
        {"every 0 reads as 1", REPEAT_DAILY, 0, 0, 0, day(2026, 3, 1), 0, "0", "Every day", 1, "No End Date", false},
        {"a kind it does not know edits as none", 9, 1, 0, 0, day(2026, 3, 1), 0, "1", "No Repeat", 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_rule(c.kind, c.every, c.days, c.week, c.start, c.end);
        // Kept to check that Cancel writes nothing back.
        const ItemRecord before = item;
        // The step reads the field as the screen opens, before anything is touched.
        EXPECT_EQ(edit([](kit::Script& s) { s.read(REPEAT_EVERY_BOX, "field"); }, REPEAT_CANCEL), 0);
        // The whole record is compared, not just the kind.
        EXPECT_EQ(item, before);
        EXPECT_EQ(driver.value("field"), c.field);
        EXPECT_EQ(driver.value("text"), c.text);
        const kit::Image shot = driver.image("shot");
        EXPECT_EQ(chosen_button(shot), c.button);
        // With no rule, the hint covers the end area, so even "No End Date" must not be painted
        // there.
        if (c.end_label)
            EXPECT_TRUE(shows_end(shot, c.end_label));
        else
            EXPECT_FALSE(shows_end(shot, "No End Date")) << "the hint covers the end date";
        // The frame is blank exactly when the case expects no options.
        EXPECT_EQ(blank(shot, OPTIONS), !c.options);
    }
}

// Taps just inside and just outside each kind button's edges.
TEST_F(RepeatScreenTest, KindButtonsAndTheirEdges) {
    struct Case {
        kit::Point at;
        int kind;     // stored by OK
        int changed;  // edit_repeat's answer
        const char* text;
        int button;
    };
    // Beside, above and below the row, nothing is chosen, so OK reports 0 and None stays filled.
    const Case cases[] = {
        {NONE_BUTTON, REPEAT_NONE, 1, "No Repeat", 0},
        {{7, 30}, REPEAT_NONE, 1, "No Repeat", 0},
        {{52, 50}, REPEAT_NONE, 1, "No Repeat", 0},
        {{53, 40}, REPEAT_DAILY, 1, "Every other day", 1},
        {{97, 40}, REPEAT_DAILY, 1, "Every other day", 1},
        {{98, 40}, REPEAT_WEEKLY, 1, "Every other week on Tuesday", 2},
        {{142, 40}, REPEAT_WEEKLY, 1, "Every other week on Tuesday", 2},
        {{143, 40}, REPEAT_MONTHLY_DATE, 1, "The 15th of every other month", 3},
        {{187, 40}, REPEAT_MONTHLY_DATE, 1, "The 15th of every other month", 3},
        {{188, 40}, REPEAT_YEARLY, 1, "March 15th every other year", 4},
        {{230, 50}, REPEAT_YEARLY, 1, "March 15th every other year", 4},
        // Beside and above and below the row: nothing.
        {{6, 40}, REPEAT_NONE, 0, "No Repeat", 0},
        {{231, 40}, REPEAT_NONE, 0, "No Repeat", 0},
        {{120, 29}, REPEAT_NONE, 0, "No Repeat", 0},
        {{120, 51}, REPEAT_NONE, 0, "No Repeat", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at);
        // A fresh record each pass, so no state carries between taps.
        item = ItemRecord{};
        // 2005-03-15 is a Tuesday, and every 2 makes each kind read "every other".
        set_rule(REPEAT_NONE, 2, 0, 0, day(2005, 3, 15));  // a Tuesday
        // Tapping any button, None included, makes OK report 1. A tap that misses the row reports
        // 0.
        EXPECT_EQ(edit([&](kit::Script& s) { tap(s, c.at); }), c.changed);
        EXPECT_EQ(driver.value("text"), c.text);
        EXPECT_EQ(chosen_button(driver.image("shot")), c.button);
        EXPECT_EQ(item.repeat_type, c.kind);
        EXPECT_EQ(item.repeat_every, 2);
        // Even for None, the empty weekday set is stored as the start weekday.
        EXPECT_EQ(item.repeat_weekdays, TUE) << "the start weekday";
    }
}

// With no repeat and nothing tapped, OK reports 0 yet still stores the editor's state.
TEST_F(RepeatScreenTest, OkReportsAChangeForARepeatingKindOrAKindTapped) {
    // No repeat, no kind tapped: the editor's state is stored (the start
    // weekday it took for the empty weekday set), no change reported.
    set_rule(REPEAT_NONE, 3, 0, 0, day(2026, 3, 4), day(2026, 5, 1));  // a Wednesday
    // Stored as it was apart from the weekday set, which the editor filled from the start day:
    // 2026-03-04 is a Wednesday.
    EXPECT_EQ(edit([](kit::Script&) {}), 0);
    EXPECT_EQ(item.repeat_type, REPEAT_NONE);
    EXPECT_EQ(item.repeat_every, 3);
    EXPECT_EQ(item.repeat_weekdays, WED);
    EXPECT_EQ(item.repeat_end, day(2026, 5, 1));
    EXPECT_EQ(item.last_day, day(2026, 5, 1));

    // A repeating rule stored as it was still reports a change.
    set_rule(REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1));
    // A repeating kind reports 1 even when nothing was touched.
    EXPECT_EQ(edit([](kit::Script&) {}), 1);
    EXPECT_EQ(item.repeat_type, REPEAT_DAILY);
}

// Every kind of edit is made (a weekday box, every set to 5, an end date, the Year kind), and
// Cancel still writes none of them.
TEST_F(RepeatScreenTest, CancelAfterChangesLeavesTheItem) {
    set_rule(REPEAT_WEEKLY, 1, MON, 0, day(2026, 3, 2), day(2026, 6, 30));
    const ItemRecord before = item;
    // The date picker is queued before the editor, because row 1 of the end list opens it from
    // inside edit_repeat.
    driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, {2026, 4, 1});
    EXPECT_EQ(edit(
                  [](kit::Script& s) {
                      tap(s, weekday_box(4));
                      // Pressing the keyboard picture lowers the panel, so the next taps reach the
                      // screen.
                      s.select_text(REPEAT_EVERY_BOX, 0).type("5").press(REPEAT_KEYBOARD);
                      tap(s, END_BOX).pick(REPEAT_END_LIST, 1);
                      tap(s, YEAR_BUTTON);
                  },
                  REPEAT_CANCEL),
              0);
    // The sentence follows the edits while the editor is open, even though Cancel then discards
    // them.
    EXPECT_EQ(driver.value("text"), "March 2nd every 5th year");
    EXPECT_EQ(item, before);
}

// Weekday boxes toggle, and clearing the last one checks the start weekday instead.
TEST_F(RepeatScreenTest, WeekdayBoxesToggleAndNoneLeftTakesTheStartWeekday) {
    struct Case {
        const char* what;
        std::vector<kit::Point> taps;
        const char* text;
        unsigned days;
    };
    // Named boxes for the taps; the other days use weekday_box directly.
    const kit::Point SUN_BOX = weekday_box(0), MON_BOX = weekday_box(1), WED_BOX = weekday_box(3),
                     THU_BOX = weekday_box(4);
    const Case cases[] = {
        {"as stored", {}, "Every week on Wednesday", WED},
        {"Wednesday off: the start weekday, Monday", {WED_BOX}, "Every week on Monday", MON},
        {"Wednesday off and on", {WED_BOX, WED_BOX}, "Every week on Mon and Wed", MON | WED},
        {"Monday and Thursday on", {MON_BOX, THU_BOX}, "Every week on Mon, Wed and Thu", MON | WED | THU},
        {"the row's ends", {{90, 140}, {230, 160}}, "Every week on Sun, Wed and Sat", SUN | WED | SAT},
        {"Sunday's right edge, Monday's left", {{110, 150}, {111, 150}}, "Every week on Sun, Mon and Wed",
         SUN | MON | WED},
        {"beside and above and below the row", {{89, 150}, {231, 150}, {160, 139}, {160, 161}},
         "Every week on Wednesday", WED},
        {"all seven", {SUN_BOX, MON_BOX, weekday_box(2), THU_BOX, weekday_box(5), weekday_box(6)},
         "Every week on Sun, Mon, Tue, Wed, Thu, Fri and Sat", 127},
    };
    // Every pass stores Wednesday alone on a Monday start, so each case's taps act on the same
    // state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts 2026-03-02, a Monday, so emptying the set yields Monday.
        set_rule(REPEAT_WEEKLY, 1, WED, 0, day(2026, 3, 2));  // a Monday
        EXPECT_EQ(edit([&](kit::Script& s) {
                      for (kit::Point p : c.taps) tap(s, p);
                  }),
                  1);
        EXPECT_EQ(driver.value("text"), c.text);
        EXPECT_EQ(item.repeat_weekdays, c.days);
        const kit::Image shot = driver.image("shot");
        // Each box's fill is read at 92 + 20·d, 142: blue exactly where that day's bit is set;
        // e.g. d = 3 reads x 152.
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(shot.at(92 + 20 * d, 142), ((c.days >> d) & 1u) ? kit::TITLE_BLUE : kit::WHITE) << "box " << d;
    }
}

// The monthly sentence, weekday and week are taken from the start day, and the stored MON|THU,
// week 1 survive until "Day" is chosen.
TEST_F(RepeatScreenTest, MonthlyByDayOrDateFollowsTheStartDate) {
    struct Case {
        const char* what;
        int start;
        std::vector<kit::Point> taps;
        const char* text;
        int kind;
        unsigned days;
        int week;
    };
    // 2005-04-29 is the fifth and so the last Friday, and 2005-04-12 is the second Tuesday.
    const int fri_29 = day(2005, 4, 29), tue_12 = day(2005, 4, 12);
    const Case cases[] = {
        {"Month: by date", fri_29, {MONTH_BUTTON}, "The 29th of every month", REPEAT_MONTHLY_DATE, MON | THU, 1},
        {"then Day: the fifth Friday is the last", fri_29, {MONTH_BUTTON, BY_DAY}, "The last Friday of every month",
         REPEAT_MONTHLY_WEEKDAY, FRI, 5},
        {"the second Tuesday", tue_12, {MONTH_BUTTON, BY_DAY}, "The 2nd Tuesday of every month",
         REPEAT_MONTHLY_WEEKDAY, TUE, 2},
        {"Day then Date", tue_12, {MONTH_BUTTON, BY_DAY, BY_DATE}, "The 12th of every month", REPEAT_MONTHLY_DATE, TUE,
         2},
        {"the edges: 90 and 160 Day, 161 and 230 Date", tue_12, {MONTH_BUTTON, {90, 140}, {160, 160}},
         "The 2nd Tuesday of every month", REPEAT_MONTHLY_WEEKDAY, TUE, 2},
        {"161 is Date", tue_12, {MONTH_BUTTON, BY_DAY, {161, 150}}, "The 12th of every month", REPEAT_MONTHLY_DATE,
         TUE, 2},
        {"beside the boxes: nothing", tue_12, {MONTH_BUTTON, {89, 150}, {231, 150}}, "The 12th of every month",
         REPEAT_MONTHLY_DATE, MON | THU, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored weekdays and week act as markers: by date leaves them alone, and by day
        // replaces them.
        set_rule(REPEAT_NONE, 1, MON | THU, 1, c.start);
        EXPECT_EQ(edit([&](kit::Script& s) {
                      for (kit::Point p : c.taps) tap(s, p);
                  }),
                  1);
        EXPECT_EQ(driver.value("text"), c.text);
        EXPECT_EQ(item.repeat_type, c.kind);
        EXPECT_EQ(item.repeat_weekdays, c.days);
        EXPECT_EQ(item.repeat_week_of_month, c.week);
        const kit::Image shot = driver.image("shot");
        // The Day box fill at x 92 and the Date box fill at x 162 each match the stored kind.
        EXPECT_EQ(shot.at(92, 142), c.kind == REPEAT_MONTHLY_WEEKDAY ? kit::TITLE_BLUE : kit::WHITE);
        EXPECT_EQ(shot.at(162, 142), c.kind == REPEAT_MONTHLY_DATE ? kit::TITLE_BLUE : kit::WHITE);
    }
}

// The every field keeps at most two digits, skips a letter, and reads 0 or empty as 1.
TEST_F(RepeatScreenTest, TheEveryFieldTakesTwoDigitsAndZeroOrNothingAsOne) {
    struct Case {
        const char* typed;
        const char* text;
        int every;
    };
    // Trace of two rows: "123" stops at "12", and "a5" keeps only "5". Ordinals follow English:
    // 11th, 12th, 13th, but 21st and 22nd, and 2 reads "every other".
    const Case cases[] = {
        {"2", "Every other day", 2},   {"3", "Every 3rd day", 3},    {"11", "Every 11th day", 11},
        {"12", "Every 12th day", 12},  {"13", "Every 13th day", 13}, {"21", "Every 21st day", 21},
        {"22", "Every 22nd day", 22},  {"0", "Every day", 1},        {"00", "Every day", 1},
        {"", "Every day", 1},          {"123", "Every 12th day", 12}, {"a5", "Every 5th day", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        set_rule(REPEAT_DAILY, 4, 0, 0, day(2026, 3, 1));
        EXPECT_EQ(edit([&](kit::Script& s) {
                      // Empties the stored 4 before typing, so an empty case leaves the field
                      // blank.
                      s.select_text(REPEAT_EVERY_BOX, 0).key("Backspace");
                      if (*c.typed) s.type(REPEAT_EVERY_BOX, c.typed);
                      s.read(REPEAT_EVERY_BOX, "field").press(REPEAT_KEYBOARD);
                  }),
                  1);
        EXPECT_EQ(driver.value("text"), c.text);
        EXPECT_EQ(item.repeat_every, c.every);
    }
    // The field is read before OK in each case, so this checks the last case, "a5": the letter
    // never entered the box.
    EXPECT_EQ(driver.value("field"), "5");
}

// The keyboard comes with the every field and hides OK and Cancel while up; how it goes down
// decides what is left raised.
TEST_F(RepeatScreenTest, TheKeyboardComesWithTheEveryFieldAndHidesOkAndCancel) {
    set_rule(REPEAT_DAILY, 1, 0, 0, day(2026, 3, 1));
    // Tapping the field raises the keyboard and hides the buttons; the
    // keyboard picture lowers it and gives "OK" the focus, so the space
    // bar taps "OK".
    driver.on(REPEAT_DIALOG)
        .grab("opened")
        .press(REPEAT_EVERY_BOX)
        .grab("typing")
        .select_text(REPEAT_EVERY_BOX, 1)
        .type(REPEAT_EVERY_BOX, "3")
        .press(REPEAT_KEYBOARD)
        .grab("lowered")
        .key("Space");
    // The stored 1 with 3 typed after it gives 13. The space bar then reaches OK, since lowering
    // the keyboard focused it.
    EXPECT_EQ(edit_repeat(item), 1);
    EXPECT_EQ(item.repeat_every, 13);
    EXPECT_FALSE(kit::input_panel_up());
    EXPECT_FALSE(blank(driver.image("opened"), OK_AREA));
    EXPECT_TRUE(blank(driver.image("typing"), OK_AREA));
    EXPECT_FALSE(blank(driver.image("lowered"), OK_AREA));

    // The picture alone raises it too; the screen left that way leaves it up.
    driver.on(REPEAT_DIALOG).press(REPEAT_KEYBOARD).grab("raised").end(0);
    EXPECT_EQ(edit_repeat(item), 0);
    EXPECT_TRUE(kit::input_panel_up());
    leaves_input_panel_up("the screen was ended with the keyboard raised");
    EXPECT_TRUE(blank(driver.image("raised"), OK_AREA));
}

// Tests the end list's choices and how the end label and stored end follow them.
TEST_F(RepeatScreenTest, EndDate) {
    // NO_END takes list row 0. The other two take row 1 and then answer or cancel the date picker.
    enum Pick { NO_END, CHOOSE_AND_CANCEL, CHOOSE };
    struct Case {
        const char* what;
        int stored_end;
        std::vector<Pick> picks;
        kit::Date chosen;  // for CHOOSE
        const char* label;
        int end;
    };
    const int june_30 = day(2026, 6, 30);
    // The start is 2026-03-10. The start day itself is a valid end, the day before becomes no end,
    // and a cancelled choice restores the stored end even after "No End Date" was picked.
    const Case cases[] = {
        {"OK at once keeps the end", june_30, {}, {}, "Tue 6/30/26", june_30},
        {"no end date", june_30, {NO_END}, {}, "No End Date", 0},
        {"a day after the start", 0, {CHOOSE}, {2026, 4, 15}, "Wed 4/15/26", day(2026, 4, 15)},
        {"the start day itself", june_30, {CHOOSE}, {2026, 3, 10}, "Tue 3/10/26", day(2026, 3, 10)},
        {"a day before the start is no end", june_30, {CHOOSE}, {2026, 3, 9}, "No End Date", 0},
        {"cancelled: the stored end", june_30, {CHOOSE_AND_CANCEL}, {}, "Tue 6/30/26", june_30},
        {"cancelled without a stored end", 0, {CHOOSE_AND_CANCEL}, {}, "No End Date", 0},
        {"no end date, then a cancelled choice: the stored end again", june_30, {NO_END, CHOOSE_AND_CANCEL}, {},
         "Tue 6/30/26", june_30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_rule(REPEAT_DAILY, 1, 0, 0, day(2026, 3, 10), c.stored_end);
        EXPECT_EQ(edit([&](kit::Script& s) {
                      for (Pick p : c.picks) {
                          // Each pick opens the list at END_BOX and takes its row. For the date
                          // choices, the picker's script is queued inside the step, before its row
                          // is taken.
                          tap(s, END_BOX).pick(REPEAT_END_LIST, p == NO_END ? 0 : 1);
                          if (p == CHOOSE) driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, c.chosen);
                          if (p == CHOOSE_AND_CANCEL) driver.on(PICK_DATE_DIALOG).press(PICK_DATE_CANCEL);
                      }
                  }),
                  1);
        // The label is checked in the final shot, so the end list must be gone by then.
        EXPECT_TRUE(shows_end(driver.image("shot"), c.label)) << "and the list is gone";
        EXPECT_EQ(item.repeat_end, c.end);
        // last_day is stored equal to repeat_end in every case.
        EXPECT_EQ(item.last_day, c.end);
    }
}

TEST_F(RepeatScreenTest, EndListGoesAtTheNextTapAndNeverComesForNoRepeat) {
    // Where "Choose Date..." lies while the list is shown: tapping there
    // with the list gone opens nothing (an unexpected date picker would
    // fail the test).
    const kit::Point choose_row{150, 130};
    // A daily rule, so the end list opens.
    set_rule(REPEAT_DAILY, 1, 0, 0, day(2026, 3, 10), day(2026, 6, 30));
    EXPECT_EQ(edit([&](kit::Script& s) {
                  tap(s, END_BOX).grab("list");
                  // Any tap elsewhere closes the list without choosing.
                  tap(s, {50, 240});
                  // With the list gone, this row opens no date picker, and none is queued to
                  // answer one.
                  tap(s, choose_row);
              }),
              1);
    // The list covers the end label while it is shown.
    EXPECT_FALSE(shows_end(driver.image("list"), "Tue 6/30/26")) << "the list lies over the end date";
    EXPECT_TRUE(shows_end(driver.image("shot"), "Tue 6/30/26"));
    EXPECT_EQ(item.repeat_end, day(2026, 6, 30));

    // With no repeat, END_BOX opens no list, so the later tap chooses nothing.
    set_rule(REPEAT_NONE, 1, 0, 0, day(2026, 3, 10), 0);
    EXPECT_EQ(edit([&](kit::Script& s) {
                  tap(s, END_BOX);
                  tap(s, choose_row);
              }),
              0);
    // Only the two editors opened in this test appear, with no date picker between them.
    EXPECT_EQ(dialogs(), (std::vector<int>{REPEAT_DIALOG, REPEAT_DIALOG}));
}

// The symbol at 230,10 opens the tips dialog for the repeat rule.
TEST_F(RepeatScreenTest, TipsSymbolOpensTheRepeatTips) {
    set_rule(REPEAT_DAILY, 1, 0, 0, day(2026, 3, 10));
    // The tips dialog is queued first, since the tap inside the editor opens it.
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tips").press(TIPS_DONE);
    edit([](kit::Script& s) { s.tap(230, 10); }, REPEAT_CANCEL);
    EXPECT_EQ(dialogs(), (std::vector<int>{REPEAT_DIALOG, TIPS_DIALOG}));
    // The tips shown are exactly the repeat-rule text, which must not be empty.
    EXPECT_EQ(driver.value("tips"), tip_text(TIP_REPEAT_RULE));
    EXPECT_FALSE(driver.value("tips").empty());
}

}  // namespace
}  // namespace dnv
