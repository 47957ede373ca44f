// The time and date pickers and the two text prompts, driven as a person
// would.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/driver.h"
#include "kit/kit_fixture.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "meds/pickers.h"
#include "platform/clock.h"
#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {
namespace {

// Dialog and control numbers the driver scripts are keyed on: a dialog's number goes to driver.on,
// and its buttons' and boxes' numbers go to press, type and key.
constexpr int PICK_TIME = 117;
constexpr int TIME_OK = 1031;
constexpr int TIME_CANCEL = 1032;
constexpr int PICK_DATE = 116;
constexpr int CALENDAR = 1027;
constexpr int DATE_CANCEL = 1028;
constexpr int DATE_TODAY = 1029;
constexpr int TEXT_PROMPT = 126;
constexpr int TEXT_BOX = 1053;
constexpr int TEXT_DONE = 1054;
constexpr int NOTES_PROMPT = 138;
constexpr int NOTES_BOX = 1095;
constexpr int NOTES_DONE = 1096;

// Taps on pick_time's painted parts (client pixels).
void hour(kit::Script& s) { s.tap(30, 57); }
// All five field taps share the row at y 57: hour at x 30, the two minute digits at 75 and 105,
// and AM and PM at 175 and 205.
void tens(kit::Script& s) { s.tap(75, 57); }
void units(kit::Script& s) { s.tap(105, 57); }
void am(kit::Script& s) { s.tap(175, 57); }
void pm(kit::Script& s) { s.tap(205, 57); }
// Both arrows sit at x 140, just above and below the field row at y 57, so a tap at 140,57 falls
// between them and steps nothing, as one case below checks.
void up(kit::Script& s) { s.tap(140, 50); }
void down(kit::Script& s) { s.tap(140, 63); }

// A clock time as a fraction of a day, the unit pick_time answers in; e.g. hm(15, 5) = 905 / 1440
// ≈ 0.6284722, the value the exact test below expects.
double hm(int h, int m) { return (h * 60 + m) / 1440.0; }

// Every test runs with the clock pinned at 2026-03-01 09:30, so the date picker's opening day and
// its Today answer are fixed.
class PickersTest : public kit::fixture::DriverTest {
protected:
    void SetUp() override {
        VariantTime now = 0;
        // If the moment does not parse, the ASSERT ends SetUp before any clock is pinned.
        ASSERT_TRUE(parse_moment("2026-03-01 09:30", now));
        set_fixed_now(now);
        // Today's whole day number, with no time of day: the value pick_date gives for its Today
        // button and shows when it is given 0.
        today = whole_day(now);
        // Cleared so that each test sees only the mark its own picker sets.
        times_changed = false;
    }
    void TearDown() override {
        // Unpins the clock before the base teardown, so later tests outside this fixture see the
        // real time.
        set_fixed_now(std::nullopt);
        kit::fixture::DriverTest::TearDown();
    }
    // Set in SetUp from the pinned moment.
    int today = 0;
};

// ---- pick_time ----

TEST_F(PickersTest, PickTimeStepsAndAnswers) {
    using Step = std::function<void(kit::Script&)>;
    // One scripted use of the picker: the taps before OK, and the time expected back.
    struct Case {
        const char* what;
        double start;  // days
        std::vector<Step> steps;
        double answer;
    };
    // Starts are whole days plus a time. Every answer is a bare fraction, which checks that
    // pick_time drops the date part.
    const double day = day_from_civil(2026, 3, 1);
    const Case cases[] = {
        {"00:00 is 12:00 AM and answers 0", day, {}, 0.0},
        {"00:00 shows hour 12 AM: up gives 1 AM", day, {up}, hm(1, 0)},
        {"13:05 is 1:05 PM: hour up twice gives 3:05 PM", day + hm(13, 5), {hour, up, up}, hm(15, 5)},
        {"12 PM down is 11 PM, no change of half", day + hm(12, 0), {down}, hm(23, 0)},
        {"11 AM up is 12 AM, no change of half", day + hm(11, 30), {up}, hm(0, 30)},
        {"1 PM down is 12 PM", day + hm(13, 30), {down}, hm(12, 30)},
        {"units 9 up is 0, tens unchanged", day + hm(8, 59), {units, up}, hm(8, 50)},
        {"units 0 down is 9", day + hm(8, 50), {units, down}, hm(8, 59)},
        {"tens 5 up is 0, hour unchanged", day + hm(8, 59), {tens, up}, hm(8, 9)},
        {"tens 0 down is 5", day + hm(8, 5), {tens, down}, hm(8, 55)},
        {"PM chosen", day + hm(8, 0), {pm}, hm(20, 0)},
        {"AM chosen", day + hm(20, 0), {am}, hm(8, 0)},
        {"taps between fields or above the row select nothing", day + hm(8, 59),
         {units, [](kit::Script& s) { s.tap(52, 57).tap(30, 45).tap(75, 69); }, up}, hm(8, 50)},
        {"between the arrows nothing steps", day + hm(8, 0), {[](kit::Script& s) { s.tap(140, 57); }}, hm(8, 0)},
        {"seconds are dropped", day + hm(13, 5) + 40.0 / 86400, {}, hm(13, 5)},
        {"a time without a date", hm(18, 45), {hour, up}, hm(19, 45)},
    };
    // Each pass queues a script for the PICK_TIME dialog and then calls pick_time, which opens the
    // dialog that script drives. The script must be queued first.
    for (const Case& c : cases) {
        kit::Script& script = driver.on(PICK_TIME);
        for (const Step& s : c.steps) s(script);
        script.press(TIME_OK);
        // Every answer must lie in [0, 1). Even a start that carries a date comes back as a time
        // of day alone.
        const double got = pick_time("First Time", c.start);
        EXPECT_NEAR(got, c.answer, 1e-9) << c.what;
        EXPECT_GE(got, 0.0) << c.what;
        EXPECT_LT(got, 1.0) << c.what;
    }
}

// 13:05 opens as 1:05 PM. The tap at 30,57 picks the hour, and two up taps give 3 PM. That is
// 15:05, 905 / 1440 = 0.6284722222.
TEST_F(PickersTest, PickTimeFifteenFiveIsExact) {
    driver.on(PICK_TIME).tap(30, 57).tap(140, 50).tap(140, 50).press(TIME_OK);
    EXPECT_NEAR(pick_time("Time Drug Taken", day_from_civil(2026, 3, 1) + hm(13, 5)), 0.6284722222, 1e-9);
}

// PM, an hour step and a units step are all made, yet Cancel still answers NO_TIME.
TEST_F(PickersTest, PickTimeCancelAnswersNoTimeWhateverChanged) {
    driver.on(PICK_TIME).tap(205, 57).tap(140, 50).tap(105, 57).tap(140, 63).press(TIME_CANCEL);
    EXPECT_EQ(pick_time("Start of Day", hm(8, 0)), NO_TIME);
    // Cancel with nothing touched answers NO_TIME as well, even for midnight.
    driver.on(PICK_TIME).press(TIME_CANCEL);
    EXPECT_EQ(pick_time("End of Day", hm(0, 0)), NO_TIME);
}

// How the up arrow (picture 118) shows in a shot of pick_time: 1 as drawn,
// -1 inverted, 0 neither.
int up_arrow_look(const kit::Image& img) {
    // The arrow picture is compared pixel by pixel with the shot, at 132,43 inside the picker's
    // box.
    const kit::Image arrow = kit::picture_image(118);
    const kit::Rect box = kit::du(0, 102, 140, 66);
    int plain = 0, inverted = 0;
    for (int y = 0; y < arrow.height; ++y)
        for (int x = 0; x < arrow.width; ++x) {
            const kit::Color a = arrow.at(x, y);
            const kit::Color c = img.at(box.left + 132 + x, box.top + 43 + y);
            // Each pixel may count toward plain or toward inverted, and the two tallies are kept
            // apart.
            plain += c == a;
            const kit::Color flipped{static_cast<std::uint8_t>(255 - a.red), static_cast<std::uint8_t>(255 - a.green),
                                     static_cast<std::uint8_t>(255 - a.blue)};
            inverted += c == flipped;
        }
    const int all = arrow.width * arrow.height;
    // Only a full match on every pixel counts. A partly matching arrow gives 0.
    return plain == all ? 1 : inverted == all ? -1 : 0;
}

// Tracks the pressed mark through a pen-down, a move away and a pen-up, across two pickers in a
// row.
TEST_F(PickersTest, PickTimePressedArrowOutlivesThePicker) {
    // The pen goes down on the up arrow and is lifted away from it: the
    // arrow stays marked and nothing steps, in this picker and the next.
    driver.on(PICK_TIME).grab("before").pen_down(140, 50).grab("held").pen_move(200, 100).pen_up(200, 100).press(
        TIME_OK);
    // The pen was lifted off the arrow, so 8:00 comes back unchanged.
    EXPECT_NEAR(pick_time("First Time", hm(8, 0)), hm(8, 0), 1e-9);
    EXPECT_EQ(up_arrow_look(driver.image("before")), 1);
    EXPECT_EQ(up_arrow_look(driver.image("held")), -1);

    // The next picker opens with it marked; a full tap on an arrow steps
    // and clears the mark.
    driver.on(PICK_TIME).grab("next").tap(140, 63).grab("cleared").press(TIME_OK);
    // The down tap steps 8 AM to 7 AM even though the up arrow opened marked.
    EXPECT_NEAR(pick_time("Second Time", hm(8, 0)), hm(7, 0), 1e-9);
    EXPECT_EQ(up_arrow_look(driver.image("next")), -1);
    EXPECT_EQ(up_arrow_look(driver.image("cleared")), 1);
}

// A dark blue fill marks the chosen field and the chosen half. Picking the units moves the field
// mark but leaves PM marked.
TEST_F(PickersTest, PickTimeShowsTheChosenFieldAndHalf) {
    // 1:05 PM: the hour cell and "PM" are dark blue, the others white.
    driver.on(PICK_TIME).grab("opened").tap(105, 57).grab("units").press(TIME_CANCEL);
    pick_time("First Time", hm(13, 5));
    const kit::Rect box = kit::du(0, 102, 140, 66);
    // Reads a pixel of a named shot at a spot given relative to the picker's box.
    auto at = [&](const char* shot, int x, int y) { return driver.image(shot).at(box.left + x, box.top + y); };
    EXPECT_EQ(at("opened", 16, 48), kit::TITLE_BLUE);   // hour
    EXPECT_EQ(at("opened", 61, 48), kit::WHITE);        // tens
    EXPECT_EQ(at("opened", 91, 48), kit::WHITE);        // units
    EXPECT_EQ(at("opened", 161, 48), kit::WHITE);       // AM
    EXPECT_EQ(at("opened", 191, 48), kit::TITLE_BLUE);  // PM
    EXPECT_EQ(at("units", 16, 48), kit::WHITE);
    EXPECT_EQ(at("units", 91, 48), kit::TITLE_BLUE);
    EXPECT_EQ(at("units", 191, 48), kit::TITLE_BLUE);
    EXPECT_EQ(at("opened", 100, 2), kit::TITLE_BLUE);   // title bar
}

// ---- pick_date ----

TEST_F(PickersTest, PickDateZeroOpensOnTodayAndCancelKeepsTheDate) {
    // A date of 0 opens the calendar on today, and Cancel then answers the 0 that was passed in.
    driver.on(PICK_DATE).grab("zero").press(DATE_CANCEL);
    EXPECT_EQ(pick_date("Select date", 0), 0.0);
    driver.on(PICK_DATE).grab("today").press(DATE_CANCEL);
    EXPECT_EQ(pick_date("Select date", today), today);
    driver.on(PICK_DATE).grab("tomorrow").press(DATE_CANCEL);
    EXPECT_EQ(pick_date("Select date", today + 1), today + 1);
    // A date with a time of day comes back unchanged.
    driver.on(PICK_DATE).grab("later").press(DATE_CANCEL);
    // Cancel hands back the given value whole, time of day included.
    EXPECT_EQ(pick_date("Select date", today + 0.75), today + 0.75);
    // None of the four cancels sets times_changed.
    EXPECT_FALSE(times_changed);

    const kit::Image zero = driver.image("zero"), on_today = driver.image("today");
    const kit::Image tomorrow = driver.image("tomorrow"), later = driver.image("later");
    // Whole shots are compared. 0 and today paint alike, tomorrow differs, and a time of day does
    // not move the shown day.
    EXPECT_EQ(zero.pixels, on_today.pixels);  // the calendar shows today
    EXPECT_NE(zero.pixels, tomorrow.pixels);
    EXPECT_EQ(later.pixels, on_today.pixels);
}

TEST_F(PickersTest, PickDateChoosingADayAnswersItAndMarksTimesChanged) {
    // Picking a day answers that whole day and sets times_changed.
    driver.on(PICK_DATE).pick_date(CALENDAR, {2026, 4, 15});
    EXPECT_EQ(pick_date("Ending on", today), day_from_civil(2026, 4, 15));
    EXPECT_TRUE(times_changed);

    times_changed = false;
    // Choosing the day already shown still counts as a change.
    driver.on(PICK_DATE).pick_date(CALENDAR, {2026, 3, 1});  // the day already shown
    EXPECT_EQ(pick_date("Select Start Date", 0), today);
    EXPECT_TRUE(times_changed);
}

TEST_F(PickersTest, PickDateTodayAnswersTodayAndMarksTimesChanged) {
    driver.on(PICK_DATE).press(DATE_TODAY);
    // Today drops both the given day and its time: today + 40.5 answers today.
    EXPECT_EQ(pick_date("Select Start Date", today + 40.5), today);
    EXPECT_TRUE(times_changed);
}

// ---- text_prompt ----

TEST_F(PickersTest, TextPromptTypingReplacesTheWholeText) {
    std::string name = "Aspirin 81mg";
    // Typing into the box replaces the stored text rather than adding to it.
    driver.on(TEXT_PROMPT).type(TEXT_BOX, "Ibuprofen 200mg").press(TEXT_DONE);
    // The title is passed through as written, with its doubled ampersand.
    text_prompt("Drug Name && Strength", name, 45);
    EXPECT_EQ(name, "Ibuprofen 200mg");
    // Done lowers the input panel.
    EXPECT_FALSE(kit::input_panel_up());
}

TEST_F(PickersTest, TextPromptAnswers) {
    using Step = std::function<void(kit::Script&)>;
    struct Case {
        const char* what;
        std::string text;
        int limit;
        Step steps;
        std::string answer;
    };
    // 55 characters typed under a limit of 60 come back as 49, so 49 caps the text whatever limit
    // is passed.
    const std::string long_text(55, 'x');
    const Case cases[] = {
        {"Done at once keeps the text", "Aspirin 81mg", 45, [](kit::Script&) {}, "Aspirin 81mg"},
        {"an emptied box answers empty", "Aspirin 81mg", 45, [](kit::Script& s) { s.key(TEXT_BOX, "Backspace"); },
         ""},
        {"typing stops at the limit", "", 5, [](kit::Script& s) { s.type(TEXT_BOX, "abcdefgh"); }, "abcde"},
        {"pick-list items: 20", "Old", 20,
         [](kit::Script& s) { s.type(TEXT_BOX, "Twice a day with food and water"); }, "Twice a day with foo"},
        {"at most 49 kept", "", 60, [&](kit::Script& s) { s.type(TEXT_BOX, long_text); }, std::string(49, 'x')},
        {"the caret after the selection adds", "Aspirin", 45,
         [](kit::Script& s) { s.key(TEXT_BOX, "End").type(TEXT_BOX, " 81mg"); }, "Aspirin 81mg"},
        {"UTF-8 kept whole", "", 45, [](kit::Script& s) { s.type(TEXT_BOX, "Caf\u00e9 \u00bd tab"); },
         "Caf\u00e9 \u00bd tab"},
    };
    // Each pass starts from the case's own copy of the text, queues the steps and Done, then lets
    // text_prompt write its answer back into that copy.
    for (const Case& c : cases) {
        std::string text = c.text;
        kit::Script& script = driver.on(TEXT_PROMPT);
        c.steps(script);
        script.press(TEXT_DONE);
        // The same title for every case. Only the limit and the steps differ.
        text_prompt("Enter New Item", text, c.limit);
        EXPECT_EQ(text, c.answer) << c.what;
    }
}

TEST_F(PickersTest, TextPromptClosedAnyWayAnswersTheBox) {
    // There is no cancel: the box's content is the answer however it closed.
    std::string text = "Aspirin";
    // The screen is ended by closing it, not by Done, and the typed box content is still written
    // back.
    driver.on(TEXT_PROMPT).type(TEXT_BOX, "Tylenol").end(kit::END_CLOSED);
    text_prompt("Rename Item", text, 20);
    EXPECT_EQ(text, "Tylenol");
    EXPECT_FALSE(kit::input_panel_up());
}

// ---- notes_prompt ----

TEST_F(PickersTest, NotesPromptAnswers) {
    using Step = std::function<void(kit::Script&)>;
    // Notes take no limit argument. The cap is fixed inside notes_prompt.
    struct Case {
        const char* what;
        std::string text;
        Step steps;
        std::string answer;
    };
    const Case cases[] = {
        {"typing replaces, Enter breaks the line", "Take with food.",
         [](kit::Script& s) { s.type(NOTES_BOX, "Line one\nLine two"); }, "Line one\r\nLine two"},
        {"Done at once keeps the notes", "Take with food.\r\nNo milk.", [](kit::Script&) {},
         "Take with food.\r\nNo milk."},
        {"an emptied box answers empty", "Take with food.", [](kit::Script& s) { s.key(NOTES_BOX, "Backspace"); },
         ""},
        {"100 typed, 99 kept", "", [](kit::Script& s) { s.type(NOTES_BOX, std::string(120, 'a')); },
         std::string(99, 'a')},
        {"a line break counts two", "",
         [](kit::Script& s) { s.type(NOTES_BOX, std::string(97, 'a') + "\nbc"); }, std::string(97, 'a') + "\r\n"},
        {"a line break cut in half is dropped", "",
         [](kit::Script& s) { s.type(NOTES_BOX, std::string(98, 'a') + "\nb"); }, std::string(98, 'a')},
    };
    // Each pass queues the steps and Done, then lets notes_prompt overwrite a copy of the case's
    // text.
    for (const Case& c : cases) {
        std::string text = c.text;
        kit::Script& script = driver.on(NOTES_PROMPT);
        c.steps(script);
        script.press(NOTES_DONE);
        // A typed newline comes back as CR LF, and the 99-character cap counts both. For example,
        // 97 a's plus CR LF make 99, so "bc" is cut. 98 a's plus CR LF would make 100, so the
        // whole break is dropped rather than half of it.
        notes_prompt("ToDo Notes", text);
        EXPECT_EQ(text, c.answer) << c.what;
    }
    // No case leaves the input panel up.
    EXPECT_FALSE(kit::input_panel_up());
}

}  // namespace
}  // namespace dnv
