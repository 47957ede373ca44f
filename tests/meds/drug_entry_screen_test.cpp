// The drug entry screen driven as a person: a new medication named, given
// its times and rule, saved and taken; the stored choices shown again; the
// painted toggles and boxes tapped; deleting; the pick lists.
#include <gtest/gtest.h>

#include "kit/canvas.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "log/log_entry.h"
#include "meds/dose_keypad_screen.h"
#include "meds/dose_time_screen.h"
#include "meds/drug_entry_screen.h"
#include "meds/repeat_screen.h"
#include "meds/times_screen_fixture.h"
#include "platform/clock.h"
#include "platform/timed_start.h"
#include "prompts/ask_box_screen.h"
#include "prompts/pick_time_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/next_alarm.h"
#include "meds/details_screen.h"
#include "meds/notes_screen.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"
#include "meds/supply_screen.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

namespace dnv {
namespace {

using test::tod;

// Taps on the painted areas (client pixels).
constexpr kit::Point DOSE_BOX_TAP{180, 70};
constexpr kit::Point TIME_BOX_TAP{180, 115};
constexpr kit::Point RX_TAP{15, 255};
constexpr kit::Point OTC_TAP{40, 255};
constexpr kit::Point ROUTINE_TAP{90, 255};
constexpr kit::Point PRN_TAP{135, 255};
constexpr kit::Point RECORD_TAP{25, 10};

class DrugEntryTest : public test::TimesScreenTest {
protected:
    void SetUp() override {
        test::TimesScreenTest::SetUp();
        ASSERT_EQ(ensure_pick_lists(), 1);
    }
    void at(const char* moment) { set_fixed_now(test::moment_of(moment)); }
    void add(const ItemRecord& it) { ASSERT_GT(master_append(it), 0); }
    ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
    int open(int record) { return open_drug_entry(record); }
    ItemRecord medication(const std::string& name) {
        ItemRecord it;
        it.name = name;
        return it;
    }
};

TEST_F(DrugEntryTest, TheTypicalDoseEndToEnd) {
    // Noon of a day still ahead on the wall clock, so the start is pending.
    at("2027-06-01 12:00");
    const int day = whole_day(test::moment_of("2027-06-01"));

    // A new medication: the name prompt shows at once.
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Aspirin 81mg").press(TEXT_PROMPT_DONE);
    driver.on(DRUG_ENTRY_DIALOG).pick(DRUG_FREQUENCY, "2x/day").tap(TIME_BOX_TAP.x, TIME_BOX_TAP.y).press(DRUG_DONE);
    // The person's day runs 8:00 A to 10:00 P: the second time is moved
    // from 10:00 P to 8:00 P on the picker (the hour, two steps down).
    driver.on(DOSE_TIME_DIALOG).tap(50, 95).tap(190, 140).press(DOSE_TIME_DONE);
    driver.on(PICK_TIME_DIALOG).tap(30, 57).tap(140, 63).tap(140, 63).press(PICK_TIME_OK);
    driver.on(REPEAT_DIALOG).tap(75, 40).press(REPEAT_OK);  // "Day": every day
    EXPECT_EQ(open(-1), DRUG_DONE);

    ASSERT_EQ(master_count(), 1);
    const ItemRecord aspirin = stored(1);
    EXPECT_EQ(aspirin.name, "Aspirin 81mg");
    EXPECT_EQ(aspirin.frequency, 2);
    EXPECT_NEAR(aspirin.dose_times[0], tod(8, 0), 1e-6);  // the day's start, kept as a float
    EXPECT_NEAR(aspirin.dose_times[1], tod(20, 0), 1e-9);
    EXPECT_EQ(aspirin.repeat_type, REPEAT_DAILY);
    EXPECT_EQ(aspirin.start_day, day);
    EXPECT_EQ(aspirin.next_due_day, day);
    EXPECT_NEAR(aspirin.next_due_time, tod(20, 0), 1e-9);
    // Handed off: "Access.pdb" names it and the start waits for 8:00 P.
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "31 00");
    TimedStartState pending;
    ASSERT_EQ(timed_start_pending(pending), 1);
    EXPECT_TRUE(pending.pending);
    Instant eight_pm = 0;
    local_moment_to_epoch(day + tod(20, 0), eight_pm);
    EXPECT_EQ(pending.at, eight_pm);

    // At 7:30 P the dose is taken early.
    at("2027-06-01 19:30");
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_TAKE_NOW).read(DRUG_NAME, "name").press(DRUG_DONE);
    driver.on(ASK_BOX_DIALOG).press(ASK_BOX_FIRST);
    EXPECT_EQ(open(1), DRUG_DONE);
    EXPECT_EQ(driver.openings().back().caption, "DaZovi");
    EXPECT_EQ(driver.openings().back().text, "Are you sure you want to take this dose early?");
    ASSERT_EQ(log_entry_count(), 1);
    LogEntry e;
    ASSERT_EQ(log_read_entry(1, e), 1);
    EXPECT_EQ(e.status, 'Y');
    EXPECT_EQ(e.dose_day, day);
    EXPECT_EQ(e.dose_time, static_cast<float>(tod(20, 0)));
    EXPECT_EQ(e.name, "Aspirin 81mg");
    const ItemRecord after = stored(1);
    EXPECT_EQ(after.next_due_day, day + 1);
    EXPECT_NEAR(after.next_due_time, tod(8, 0), 1e-6);
    ASSERT_EQ(timed_start_pending(pending), 1);
    Instant eight_am = 0;
    local_moment_to_epoch(day + 1 + tod(8, 0), eight_am);
    EXPECT_EQ(pending.at, eight_am);
}

TEST_F(DrugEntryTest, ANameOnlyMedicationIsStoredWithTheDefaults) {
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Zinc").press(TEXT_PROMPT_DONE);
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_DONE);
    EXPECT_EQ(open(-1), DRUG_DONE);
    EXPECT_EQ(stored(1), medication("Zinc"));
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "30 00") << "the hand-off ran";
}

TEST_F(DrugEntryTest, AnEmptiedNameDeletes) {
    // A new medication left without a name: OK drops it, nothing is written.
    driver.on(DRUG_ENTRY_DIALOG);
    driver.on(TEXT_PROMPT_DIALOG).press(TEXT_PROMPT_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open(-1), DRUG_NAME);
    EXPECT_EQ(driver.openings().back().text, "Delete current record?");
    EXPECT_EQ(driver.openings().back().caption, "Delete");
    EXPECT_FALSE(file_exists(path(MASTER_FILE)));

    // A stored one: Cancel keeps the screen (and the record), OK deletes it.
    add(medication("Keep"));
    add(medication("Gone"));
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_NAME).press(DRUG_NAME);
    driver.on(TEXT_PROMPT_DIALOG).key(TEXT_PROMPT_BOX, "Backspace").press(TEXT_PROMPT_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_CANCEL);
    driver.on(TEXT_PROMPT_DIALOG).key(TEXT_PROMPT_BOX, "Backspace").press(TEXT_PROMPT_DONE);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open(2), DRUG_NAME);
    EXPECT_EQ(master_count(), 1);
    EXPECT_EQ(stored(1).name, "Keep");
}

TEST_F(DrugEntryTest, DeletingFromTheRecordMenuRelinksTheLog) {
    for (int k = 1; k <= 5; ++k) add(medication("item" + std::to_string(k)));
    for (int index : {2, 3, 4, 5}) {
        LogEntry e;
        e.name = "item" + std::to_string(index);
        e.item_index = index;
        ASSERT_EQ(log_append({e}), 1);
    }
    driver.on(DRUG_ENTRY_DIALOG).tap(RECORD_TAP.x, RECORD_TAP.y);
    driver.on(kit::POPUP_MENU).press(CMD_DELETE_MED);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open(3), CMD_DELETE_MED);
    EXPECT_EQ(master_count(), 4);
    EXPECT_EQ(stored(3).name, "item4");
    std::vector<int> links;
    for (int n = 1; n <= log_entry_count(); ++n) {
        LogEntry e;
        EXPECT_EQ(log_read_entry(n, e), 1);
        links.push_back(e.item_index);
    }
    EXPECT_EQ(links, (std::vector<int>{2, 0, 3, 4}));
}

TEST_F(DrugEntryTest, StoredChoicesAreShownAndAnUnlistedPurposeIsInserted) {
    ItemRecord it = medication("Metoprolol 25mg");
    it.dose_verb = "Give";
    it.dose_unit = "tablet";  // another case than the list's "Tablet"
    it.purpose = "Angina";    // not in the "For:" list
    it.frequency = 3;
    add(it);
    driver.on(DRUG_ENTRY_DIALOG)
        .read(DRUG_ACTION, "action")
        .read(DRUG_UNIT, "unit")
        .read(DRUG_FOR, "for")
        .read(DRUG_FREQUENCY, "frequency")
        .press(DRUG_DONE);
    open(1);
    EXPECT_EQ(driver.value("action"), "Give");
    EXPECT_EQ(driver.value("unit"), "Tablet");
    EXPECT_EQ(driver.value("for"), "Angina");
    EXPECT_EQ(driver.value("frequency"), "3x/day");
    const ItemRecord saved = stored(1);
    EXPECT_EQ(saved.purpose, "Angina") << "saving keeps it";
    EXPECT_EQ(saved.dose_unit, "Tablet");
}

TEST_F(DrugEntryTest, EditInAPickListOpensTheEditorAndReturnsToTheFirstEntry) {
    add(medication("Drops"));
    driver.on(DRUG_ENTRY_DIALOG).pick(DRUG_SITE, "Edit..").read(DRUG_SITE, "site").press(DRUG_DONE);
    driver.on(PICK_EDITOR_DIALOG).press(PICK_EDITOR_OK);
    open(1);
    EXPECT_EQ(driver.value("site"), " ");
    EXPECT_EQ(stored(1).dose_site, " ");
}

TEST_F(DrugEntryTest, TogglesAndTheDoseAmount) {
    ItemRecord it = medication("Warfarin");
    it.frequency = 3;
    it.dose_times = {tod(8, 0), tod(14, 0), tod(20, 0), 0, 0, 0};
    it.next_due_day = 46082;
    it.next_due_time = tod(14, 0);
    add(it);
    // OTC, then PRN: a PRN medication with daily times has no next dose; the
    // amount becomes 1½ on the keypad.
    driver.on(DRUG_ENTRY_DIALOG)
        .tap(OTC_TAP.x, OTC_TAP.y)
        .tap(PRN_TAP.x, PRN_TAP.y)
        .tap(DOSE_BOX_TAP.x, DOSE_BOX_TAP.y)
        .tap(TIME_BOX_TAP.x, TIME_BOX_TAP.y)  // PRN with daily times: nothing opens
        .press(DRUG_DONE);
    driver.on(DOSE_KEYPAD_DIALOG).press(KEYPAD_DIGIT_1).press(KEYPAD_HALF);
    open(1);
    const ItemRecord saved = stored(1);
    EXPECT_EQ(saved.otc_or_no_log, 1);
    EXPECT_EQ(saved.as_needed, 1);
    EXPECT_EQ(saved.next_due_day, NO_DAY);
    EXPECT_EQ(saved.next_due_time, NO_TIME);
    EXPECT_EQ(saved.dose_text, "1\xBD");
    EXPECT_EQ(saved.dose_amount, 1.5f);
    // Next visit: the time box reads "Not set"; back to Rx and routine.
    driver.on(DRUG_ENTRY_DIALOG).grab("shown").tap(RX_TAP.x, RX_TAP.y).tap(ROUTINE_TAP.x, ROUTINE_TAP.y).press(
        DRUG_DONE);
    open(1);
    EXPECT_TRUE(test::shows_box(driver.image("shown"), {136, 106, 233, 125}, {136, 106, 233, 125}, "Not set"));
    EXPECT_EQ(stored(1).otc_or_no_log, 0);
    EXPECT_EQ(stored(1).as_needed, 0);
}

TEST_F(DrugEntryTest, HourlyItemsGetAnIntervalAndTheirTimes) {
    ItemRecord it = medication("Drip");
    it.frequency = FREQ_HOURLY;
    it.dose_times = {tod(6, 0), 0.0, 12.0, 0, 0, 0};
    add(it);
    // A toggle tapped while "[Hourly]" is chosen gives the interval its
    // hour; as PRN the time box still opens the dose-time screen.
    driver.on(DRUG_ENTRY_DIALOG).tap(PRN_TAP.x, PRN_TAP.y).tap(TIME_BOX_TAP.x, TIME_BOX_TAP.y).press(DRUG_DONE);
    driver.on(DOSE_TIME_DIALOG).read(DOSE_TIME_INTERVAL_LIST, "interval").press(DOSE_TIME_DONE);
    open(1);
    EXPECT_EQ(driver.value("interval"), "1");
    EXPECT_EQ(stored(1).dose_times[1], 1.0);
    EXPECT_EQ(stored(1).as_needed, 1);
}

TEST_F(DrugEntryTest, SupplyMoreAndNotesChangeTheItemThatDoneSaves) {
    ItemRecord it = medication("A&D Ointment");
    it.pill_count = 30;
    add(it);
    // 3x/day and OTC chosen on the screen reach the supply and details
    // screens; the bottom buttons are hidden while the supply box shows.
    driver.on(DRUG_ENTRY_DIALOG)
        .pick(DRUG_FREQUENCY, "3x/day")
        .tap(OTC_TAP.x, OTC_TAP.y)
        .press(DRUG_SUPPLY)
        .press(DRUG_MORE)
        .press(DRUG_NOTES)
        .press(DRUG_DONE);
    driver.on(SUPPLY_DIALOG).read(SUPPLY_DAYS, "days").grab("supply").type(SUPPLY_PILL_COUNT, "45").press(SUPPLY_OK);
    driver.on(DETAILS_DIALOG)
        .read(DETAILS_DATE_LABEL, "date label")
        .grab("details")
        .press(DETAILS_DOCTOR)
        .type(DETAILS_DOCTOR, "Dr. Adams")
        .press(DETAILS_DONE);
    driver.on(NOTES_DIALOG).type(NOTES_BOX, "Thin layer").press(NOTES_DONE);
    EXPECT_EQ(open(1), DRUG_DONE);

    EXPECT_EQ(driver.value("days"), "10");
    EXPECT_TRUE(test::blank(driver.image("supply"), {1, 268, 239, 292})) << "bottom buttons hidden";
    EXPECT_EQ(driver.value("date label"), "Use by:");
    // The details screen carries the name box's text as its title, '&' and all.
    EXPECT_TRUE(test::paints_as(
        driver.image("details"), {0, 0, 215, 20},
        [](kit::Canvas& c) {
            kit::fill_rect(c, kit::TITLE_BAR, kit::TITLE_BLUE);
            kit::draw_text(c, "A&D Ointment", kit::TITLE_BAR,
                           kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE | kit::TEXT_NO_PREFIX,
                           kit::FONT_A, kit::WHITE);
        },
        "the name as the title"));
    const ItemRecord saved = stored(1);
    EXPECT_EQ(saved.pill_count, 45.0f);
    EXPECT_EQ(saved.frequency, 3);
    EXPECT_EQ(saved.otc_or_no_log, 1);
    EXPECT_EQ(saved.doctor, "Dr. Adams");
    EXPECT_EQ(saved.drug_notes, "Thin layer");
}

TEST_F(DrugEntryTest, TakeNowRefusesOnTheScreenWithTheRuleText) {
    add(medication("Unset"));  // 1 dose/day without a time
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_TAKE_NOW).press(DRUG_DONE);
    driver.on(ASK_BOX_DIALOG).press(ASK_BOX_FIRST);
    open(1);
    EXPECT_EQ(driver.openings()[1].dialog, ASK_BOX_DIALOG);
    EXPECT_EQ(driver.openings()[1].caption, "DaZovi");
    EXPECT_EQ(driver.openings()[1].text, "The drug time must be set before taking this dose.");
    EXPECT_EQ(log_entry_count(), 0);
}

}  // namespace
}  // namespace dnv
