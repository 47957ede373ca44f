// The supply, details and notes screens of a medication, driven as a
// person: what they show of the item, what they take back into it, the
// over-the-counter look, the refill date through the calendar, the doctors'
// pick lists and the input panel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/canvas.h"
#include "kit/input_panel.h"
#include "kit/kit_fixture.h"
#include "meds/times_screen_fixture.h"
#include "platform/clock.h"
#include "prompts/pick_date_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "testkit/driver.h"
#include "meds/details_screen.h"
#include "meds/notes_screen.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"
#include "meds/supply_screen.h"

namespace dnv {
namespace {

using test::blank;

// The supply screen is a box from device row 70 down; client y + 70.
constexpr int SUPPLY_TOP = 70;
// Its "Rx #:" row: label, box and the dashed line under it (device pixels).
constexpr kit::Rect SUPPLY_RX_ROW{5, SUPPLY_TOP + 66, 239, SUPPLY_TOP + 91};

// Details: taps on the painted parts, and the rows of the Rx # and the
// refills with their lines (client = device pixels).
constexpr kit::Point DOCTOR_ARROW_TAP{228, 84};
// Taps at x 228 land on the pick-list arrows at the right end of the doctor row and of the
// doctor-phone row, 27 pixels lower; EMPTY_TAP is a point on no control, used to put an open list
// away.
constexpr kit::Point PHONE_ARROW_TAP{228, 111};
// The tap point lies inside DATE_BOX (x 170 to 230, y 155 to 180), so it is the same box whose
// painted label the calendar test compares before and after the picker.
constexpr kit::Point DATE_BOX_TAP{200, 167};
constexpr kit::Point EMPTY_TAP{150, 300};
constexpr kit::Rect DATE_BOX{170, 155, 230, 180};
// These rows are checked for being blank when the item is over the counter; the refills row stops
// at x 112, so only its label and box are checked.
constexpr kit::Rect DETAILS_RX_ROW{5, 47, 239, 72};
constexpr kit::Rect DETAILS_REFILLS_ROW{5, 152, 112, 177};

// Every test queues a script per dialog with driver.on before calling an open_* function; the
// screen then runs and the driver replays the script, so reads, grabs and locates are only checked
// after the open call returns.
class DrugDetailsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        // The doctors' lists must exist before any details screen is driven; a failed setup stops
        // the test here instead of failing later in the pick-list checks.
        ASSERT_EQ(ensure_pick_lists(), 1);
        item = ItemRecord{};
        item.name = "Aspirin 81mg";
    }
    // These are the three inputs of the days-of-supply box: count divided by frequency times
    // amount, so 30, 2 and 1 give 15, and 30, 2 and 0.5 give 30.
    void pills(float count, int frequency, float amount) {
        item.pill_count = count;
        item.frequency = frequency;
        item.dose_amount = amount;
    }

    // Reset in SetUp, so each test starts with only a name. Inside a looping test it carries over
    // from case to case, which is why every loop sets each field it checks.
    ItemRecord item;  // what the screens edit
};

// ---- Supply ----

TEST_F(DrugDetailsScreenTest, SupplyShowsTheWholeCountAndTheDaysItLasts) {
    // Each row gives the item's supply fields, the count the box should show and the days box
    // text; an empty days text means the box stays empty.
    const struct {
        const char* what;
        float count;
        int frequency;
        float amount;
        const char* shown;
        const char* days;
    } cases[] = {
        {"30 pills twice a day", 30, 2, 1, "30", "15"},
        {"half a pill twice a day", 30, 2, 0.5f, "30", "30"},
        {"a fraction in memory is cut", 29.5f, 2, 1, "29", "14"},
        {"as needed: no days", 30, FREQ_AS_NEEDED, 1, "30", ""},
        {"no pills: no days", 0, 2, 1, "0", ""},
    };
    for (const auto& c : cases) {
        pills(c.count, c.frequency, c.amount);
        // The script only reads and confirms, so any change to the item comes from OK writing the
        // shown boxes back.
        driver.on(SUPPLY_DIALOG).read(SUPPLY_PILL_COUNT, "count").read(SUPPLY_DAYS, "days").press(SUPPLY_OK);
        open_supply_screen(item);
        EXPECT_EQ(driver.value("count"), c.shown) << c.what;
        EXPECT_EQ(driver.value("days"), c.days) << c.what;
        // OK stores the count as displayed, so 29.5 comes back as 29; the days for that case are
        // 29 over 2, cut to 14.
        EXPECT_EQ(item.pill_count, std::stof(c.shown)) << c.what << ": OK takes the count as shown";
    }
    // Checked once after all five openings: no closing leaves the input panel raised.
    EXPECT_FALSE(kit::input_panel_up()) << "put away when the screen closes";
}

// The stored 29.5 is shown as 29 and selected with the focus, so "4a5" replaces it; the letter is
// dropped and 45 remains.
TEST_F(DrugDetailsScreenTest, SupplyTypedAndTakenWithOK) {
    pills(29.5f, 2, 1);
    item.pharmacy_phone = "555-0100";
    // The count is chosen whole with the focus: typing replaces it, and
    // only digits go in.
    driver.on(SUPPLY_DIALOG)
        .type(SUPPLY_PILL_COUNT, "4a5")
        .select_text(SUPPLY_PHARMACY_PHONE, 0, -1)
        .type(SUPPLY_PHARMACY_PHONE, "(555) 010-0100 ext. 77")
        .press(SUPPLY_RX_NUMBER)
        .type(SUPPLY_RX_NUMBER, "RX 4471")
        .press(SUPPLY_OK);
    open_supply_screen(item);
    EXPECT_EQ(item.pill_count, 45.0f);
    // The phone box holds 20 characters, so the typing stops after "ext. " and the digits are
    // lost.
    EXPECT_EQ(item.pharmacy_phone, "(555) 010-0100 ext. ") << "20 characters";
    EXPECT_EQ(item.rx_number, "RX 4471");
    // The driver records each dialog's closing; the last one must be the OK press, not a cancel.
    EXPECT_EQ(driver.openings().back().code, SUPPLY_OK);

    // An emptied count stores 0.
    driver.on(SUPPLY_DIALOG).key(SUPPLY_PILL_COUNT, "Backspace").press(SUPPLY_OK);
    open_supply_screen(item);
    EXPECT_EQ(item.pill_count, 0.0f);
}

TEST_F(DrugDetailsScreenTest, ApplyTakesTheBoxesAndShowsTheDaysAgain) {
    // Days before Apply: 30 over 2 is 15; after Apply with 60 pills: 60 over 2 is 30. end(0) then
    // closes the screen without OK, so the later "1" is never taken.
    pills(30, 2, 1);
    // Apply with 60 pills; then the count typed again but the screen left
    // without OK: the item keeps what Apply took.
    driver.on(SUPPLY_DIALOG)
        .read(SUPPLY_DAYS, "before")
        .type(SUPPLY_PILL_COUNT, "60")
        .press(SUPPLY_APPLY)
        .read(SUPPLY_DAYS, "after")
        .select_text(SUPPLY_PILL_COUNT, 0, -1)
        .type(SUPPLY_PILL_COUNT, "1")
        .end(0);
    open_supply_screen(item);
    EXPECT_EQ(driver.value("before"), "15");
    EXPECT_EQ(driver.value("after"), "30");
    EXPECT_EQ(item.pill_count, 60.0f);
}

TEST_F(DrugDetailsScreenTest, SupplyOverTheCounterHidesTheRxNumberAndKeepsIt) {
    for (int otc : {0, 1}) {
        // With the flag on, the Rx row is painted blank, yet the stored Rx number survives the OK
        // untouched.
        item.otc_or_no_log = otc;
        item.rx_number = "RX 4471";
        driver.on(SUPPLY_DIALOG).grab("shown").press(SUPPLY_OK);
        open_supply_screen(item);
        EXPECT_EQ(blank(driver.image("shown"), SUPPLY_RX_ROW), otc == 1) << "otc " << otc;
        EXPECT_EQ(item.rx_number, "RX 4471") << "otc " << otc;
    }
}

// ---- Details ----

TEST_F(DrugDetailsScreenTest, DetailsShowTheStoredTextsAndTakeThemBack) {
    item.pharmacy_phone = "555-0100";
    item.rx_number = "RX 4471";
    // Stored as 8-bit text; the box shows it as the Unicode character, and Done converts it back
    // so the item compares equal.
    item.doctor = "Dr. M\xFCller";  // 8-bit
    item.doctor_phone = "555-0199";
    item.ndc = "0093-7146-56";
    item.refills = "3";
    item.directions = "One tablet\r\nwith water";
    // A copy to compare against: Done with no edits must leave every field, the CRLF in the
    // directions included, exactly as it was.
    const ItemRecord before = item;
    driver.on(DETAILS_DIALOG)
        .read(DETAILS_DOCTOR, "doctor")
        .read(DETAILS_DIRECTIONS, "directions")
        .read(DETAILS_DATE_LABEL, "date label")
        .press(DETAILS_DONE);
    open_details_screen(item, "Aspirin 81mg");
    EXPECT_EQ(driver.value("doctor"), "Dr. M\u00fcller");
    EXPECT_EQ(driver.value("directions"), "One tablet\r\nwith water");
    EXPECT_EQ(driver.value("date label"), "Before:");
    EXPECT_EQ(item, before);

    // Typed into, each box keeps its limit; the doctor's name 29 characters.
    driver.on(DETAILS_DIALOG)
        .select_text(DETAILS_DOCTOR, 0, -1)
        .type(DETAILS_DOCTOR, "Dr. Bartholomew Featherstonehaugh")
        .select_text(DETAILS_NDC, 0, -1)
        .type(DETAILS_NDC, "0093-7146-56-0093-7146-56")
        .press(DETAILS_DONE);
    open_details_screen(item, "Aspirin 81mg");
    // The doctor box cuts at 29 characters and the NDC box at 22, so both typed texts lose their
    // ends.
    EXPECT_EQ(item.doctor, "Dr. Bartholomew Featherstoneh");
    EXPECT_EQ(item.ndc, "0093-7146-56-0093-7146");
    EXPECT_FALSE(kit::input_panel_up());
}

TEST_F(DrugDetailsScreenTest, DetailsOverTheCounterShowUseByAndKeepTheHiddenFields) {
    for (int otc : {0, 1}) {
        item.otc_or_no_log = otc;
        item.rx_number = "RX 4471";
        item.refills = "2";
        driver.on(DETAILS_DIALOG).read(DETAILS_DATE_LABEL, "label").grab("shown").press(DETAILS_DONE);
        open_details_screen(item, "Ibuprofen");
        // Over the counter, the refill date label changes, and the Rx and refills rows vanish
        // while their stored values stay.
        EXPECT_EQ(driver.value("label"), otc ? "Use by:" : "Before:");
        EXPECT_EQ(blank(driver.image("shown"), DETAILS_RX_ROW), otc == 1) << "otc " << otc;
        EXPECT_EQ(blank(driver.image("shown"), DETAILS_REFILLS_ROW), otc == 1) << "otc " << otc;
        EXPECT_EQ(item.rx_number, "RX 4471");
        EXPECT_EQ(item.refills, "2");
    }
}

// lines gives, per box, the row of its underline and the x span from which dashes start.
TEST_F(DrugDetailsScreenTest, DetailsUnderlinesShowWholeBeneathTheirBoxes) {
    // Each box's dashed underline is drawn from end to end (three pixels
    // on, two off), none hidden under the box above it: the pharmacy's at
    // y 43 as much as the others. The boxes end above their lines.
    struct Line {
        int box;
        int y, from, to;
    };
    const Line lines[] = {
        {DETAILS_PHARMACY_PHONE, 43, 75, 230}, {DETAILS_RX_NUMBER, 70, 75, 230}, {DETAILS_DOCTOR, 97, 75, 215},
        {DETAILS_DOCTOR_PHONE, 123, 75, 215},  {DETAILS_NDC, 149, 75, 230},      {DETAILS_REFILLS, 175, 75, 105},
    };
    item.pharmacy_phone = "555-0100";
    kit::Script& script = driver.on(DETAILS_DIALOG).grab("shown");
    // Each box's rectangle is recorded under its id as text, so the loop below can look it up
    // again.
    for (const Line& l : lines) script.locate(l.box, std::to_string(l.box));
    script.press(DETAILS_DONE);
    open_details_screen(item, "Aspirin 81mg");
    const kit::Image img = driver.image("shown");
    for (const Line& l : lines) {
        SCOPED_TRACE("line at y " + std::to_string(l.y));
        EXPECT_LE(driver.rect(std::to_string(l.box)).bottom, l.y);
        int missing = 0;
        // Counting from the line's start, positions 0 to 2 of every 5 must be black; from 75 that
        // means 75, 76 and 77 on, 78 and 79 off.
        for (int x = l.from; x < l.to; ++x)
            if ((x - l.from) % 5 < 3) missing += !(img.at(x, l.y) == kit::BLACK);
        EXPECT_EQ(missing, 0);
    }
}

TEST_F(DrugDetailsScreenTest, TheRefillDateThroughTheCalendar) {
    // Today comes from the variant clock the fixture sets, so the "today" case has a known label.
    const int today = whole_day(now_variant());  // 1 March 2026
    const int march_9 = day_from_civil(2026, 3, 9);
    const int april_20 = day_from_civil(2026, 4, 20);
    const struct {
        const char* what;
        int stored;
        int answer;  // PICK_DATE_CALENDAR: April 20; TODAY; CANCEL
        int refill_by;
        const char* label;
    } cases[] = {
        {"no date: a day picked", NO_DAY, PICK_DATE_CALENDAR, april_20, "4/20/26"},
        {"no date: cancelled", NO_DAY, PICK_DATE_CANCEL, NO_DAY, "Not set"},
        {"a date: cancelled keeps it", march_9, PICK_DATE_CANCEL, march_9, "3/9/26"},
        {"a date: today", march_9, PICK_DATE_TODAY, today, "3/1/26"},
    };
    for (const auto& c : cases) {
        item.refill_by = c.stored;
        // What the date box shows before the tap: the label of the stored day, or "Not set" when
        // there is none.
        const char* shown = c.stored == NO_DAY ? "Not set" : "3/9/26";
        // The tap opens the picker; "after" is grabbed once the picker has closed, so it shows the
        // label the answer left.
        driver.on(DETAILS_DIALOG).grab("before").tap(DATE_BOX_TAP.x, DATE_BOX_TAP.y).grab("after").press(DETAILS_DONE);
        // The picker's own script either picks a day through the calendar or presses the given
        // button; cancel keeps the stored day.
        kit::Script& picker = driver.on(PICK_DATE_DIALOG);
        if (c.answer == PICK_DATE_CALENDAR)
            picker.pick_date(PICK_DATE_CALENDAR, {2026, 4, 20});
        else
            picker.press(c.answer);
        open_details_screen(item, "Aspirin 81mg");
        EXPECT_TRUE(test::shows_box(driver.image("before"), DATE_BOX, DATE_BOX, shown)) << c.what;
        EXPECT_TRUE(test::shows_box(driver.image("after"), DATE_BOX, DATE_BOX, c.label)) << c.what;
        EXPECT_EQ(item.refill_by, c.refill_by) << c.what;
    }
}

// The doctor's list starts with two names; the editor adds a third, which is then picked, and the
// phone list supplies the phone.
TEST_F(DrugDetailsScreenTest, DoctorsArePickedFromTheirListsAndEditLeadsToTheEditor) {
    ASSERT_EQ(store_pick_list(PICK_DOCTORS, {"Dr. Adams", "Dr. Baker"}), 1);
    ASSERT_EQ(store_pick_list(PICK_DOCTOR_PHONES, {"555-0142", "555-0177"}), 1);
    item.doctor = "Dr. Old";
    driver.on(DETAILS_DIALOG)
        .grab("closed")
        .tap(DOCTOR_ARROW_TAP.x, DOCTOR_ARROW_TAP.y)
        .grab("open")
        .tap(EMPTY_TAP.x, EMPTY_TAP.y)  // any tap puts the list away
        .grab("closed again")
        .tap(DOCTOR_ARROW_TAP.x, DOCTOR_ARROW_TAP.y)
        .pick(DETAILS_DOCTORS, "Edit..")
        .read(DETAILS_DOCTOR, "doctor after edit")
        .tap(DOCTOR_ARROW_TAP.x, DOCTOR_ARROW_TAP.y)
        .pick(DETAILS_DOCTORS, "Dr. Chen")
        .tap(PHONE_ARROW_TAP.x, PHONE_ARROW_TAP.y)
        .pick(DETAILS_DOCTOR_PHONES, "555-0177")
        .press(DETAILS_DONE);
    // The editor's New brings up the text prompt scripted on the next line; the typed name is
    // added and OK saves the list.
    driver.on(PICK_EDITOR_DIALOG).read(PICK_EDITOR_LIST, "first entry").press(PICK_EDITOR_NEW).press(PICK_EDITOR_OK);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Dr. Chen").press(TEXT_PROMPT_DONE);
    open_details_screen(item, "Aspirin 81mg");

    EXPECT_NE(driver.image("open").pixels, driver.image("closed").pixels) << "the arrow shows the list";
    EXPECT_EQ(driver.image("closed again").pixels, driver.image("closed").pixels);
    EXPECT_EQ(driver.value("first entry"), "Dr. Adams") << "the editor opened on the doctors' list";
    EXPECT_EQ(driver.value("doctor after edit"), "Dr. Old") << "\"Edit..\" is no doctor";
    EXPECT_EQ(item.doctor, "Dr. Chen");
    EXPECT_EQ(item.doctor_phone, "555-0177");
    std::vector<std::string> doctors;
    ASSERT_EQ(read_pick_list(PICK_DOCTORS, doctors), 1);
    // The new name is appended after the two stored ones, not sorted among them.
    EXPECT_EQ(doctors, (std::vector<std::string>{"Dr. Adams", "Dr. Baker", "Dr. Chen"}));
}

TEST_F(DrugDetailsScreenTest, DirectionsAreWrittenOnTheNotesPrompt) {
    item.directions = "With water";
    // Pressing the directions box opens the notes prompt filled with the stored text; the read
    // after it sees what the prompt returned.
    driver.on(DETAILS_DIALOG).press(DETAILS_DIRECTIONS).read(DETAILS_DIRECTIONS, "shown").press(DETAILS_DONE);
    driver.on(NOTES_PROMPT_DIALOG)
        .read(NOTES_PROMPT_BOX, "prompt")
        .type(NOTES_PROMPT_BOX, "One tablet\nwith food")
        .press(NOTES_PROMPT_DONE);
    open_details_screen(item, "Aspirin 81mg");
    EXPECT_EQ(driver.value("prompt"), "With water");
    // The prompt's plain line break comes back as CR LF, in the box and in the item alike.
    EXPECT_EQ(driver.value("shown"), "One tablet\r\nwith food");
    EXPECT_EQ(item.directions, "One tablet\r\nwith food");
}

// The keyboard button raises the panel over the area where Done sits, and pressing it again lowers
// it; the final Done only works once the panel is down.
TEST_F(DrugDetailsScreenTest, DetailsKeyboardSymbolRaisesThePanelInPlaceOfDone) {
    // Up: "Done" hidden (a press on it would fail); down again: "Done" back.
    constexpr kit::Rect DONE_AREA{86, 270, 138, 289};
    driver.on(DETAILS_DIALOG)
        .grab("down")
        .press(DETAILS_KEYBOARD)
        .grab("up")
        .press(DETAILS_KEYBOARD)
        .press(DETAILS_DONE);
    open_details_screen(item, "Aspirin 81mg");
    EXPECT_FALSE(blank(driver.image("down"), DONE_AREA));
    EXPECT_TRUE(blank(driver.image("up"), DONE_AREA));
    EXPECT_FALSE(kit::input_panel_up());
}

// ---- Notes ----

TEST_F(DrugDetailsScreenTest, NotesAreSavedWithinTheirLimit) {
    item.drug_notes = "Old";
    driver.on(NOTES_DIALOG)
        .select_text(NOTES_BOX, 0, -1)
        .type(NOTES_BOX, "Take with food\nAvoid grapefruit")
        .press(NOTES_DONE);
    open_notes_screen(item);
    // A typed line break is stored as CR LF, as in the directions.
    EXPECT_EQ(item.drug_notes, "Take with food\r\nAvoid grapefruit");
    EXPECT_FALSE(kit::input_panel_up());

    // 499 characters: one more does not go in.
    item.drug_notes = std::string(499, 'n');
    driver.on(NOTES_DIALOG).type(NOTES_BOX, "x").press(NOTES_DONE);
    open_notes_screen(item);
    EXPECT_EQ(item.drug_notes, std::string(499, 'n'));
}

TEST_F(DrugDetailsScreenTest, NotesBoxTakesTheRoomOfTheInputPanel) {
    // The screen opens with the panel raised; lowering it lets the box grow down into the panel's
    // room, and raising it again shrinks the box back.
    driver.on(NOTES_DIALOG)
        .locate(NOTES_BOX, "box up")
        .press(NOTES_KEYBOARD)
        .locate(NOTES_BOX, "box down")
        .locate(NOTES_DONE, "done down")
        .press(NOTES_KEYBOARD)
        .locate(NOTES_BOX, "box up again")
        .press(NOTES_DONE);
    open_notes_screen(item);
    // The rects read as left, top, width, height: the box grows from 161 to 238 pixels high when
    // the panel goes down, with Done placed below it.
    EXPECT_EQ(driver.rect("box up"), kit::px(1, 22, 238, 161));
    EXPECT_EQ(driver.rect("box down"), kit::px(1, 22, 238, 238));
    EXPECT_EQ(driver.rect("done down"), kit::px(92, 268, 63, 18));
    EXPECT_EQ(driver.rect("box up again"), kit::px(1, 22, 238, 161));
}

// ---- All three ----

TEST_F(DrugDetailsScreenTest, TheTipsSymbolOpensEachScreensTips) {
    const struct {
        const char* what;
        int dialog;
        int done;
        // Each opener captures this, so it edits the fixture's item and runs only after both
        // scripts are queued.
        std::function<void()> open;
        int tip;
    } cases[] = {
        {"supply", SUPPLY_DIALOG, SUPPLY_OK, [this] { open_supply_screen(item); }, TIP_SUPPLY},
        {"details", DETAILS_DIALOG, DETAILS_DONE, [this] { open_details_screen(item, "Aspirin 81mg"); }, TIP_DRUG_DETAILS},
        {"notes", NOTES_DIALOG, NOTES_DONE, [this] { open_notes_screen(item); }, TIP_MED_NOTES},
    };
    for (const auto& c : cases) {
        // The tap near the top right corner opens the tips screen; its own script reads the text
        // and closes it before the screen's Done is pressed.
        driver.on(c.dialog).tap(230, 10).press(c.done);
        driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tip").press(TIPS_DONE);
        c.open();
        EXPECT_EQ(driver.value("tip"), tip_text(c.tip)) << c.what;
    }
}

}  // namespace
}  // namespace dnv
