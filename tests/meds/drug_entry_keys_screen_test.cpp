// The drug entry without a pointer: Tab through every control in reading
// order without the name prompt opening, a medication with two daily times
// entered with the keys alone, and the names a screen reader hears for the
// painted boxes and toggles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "meds/dose_keypad_screen.h"
#include "meds/dose_time_screen.h"
#include "meds/drug_entry_screen.h"
#include "meds/repeat_screen.h"
#include "meds/times_screen_fixture.h"
#include "picks/pick_lists.h"
#include "platform/clock.h"
#include "prompts/pick_time_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/master_file.h"
#include "testkit/accessibility.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

using test::tod;

// The Tab chain the screen is expected to follow, eighteen ids long: the painted areas (record,
// tips, dose, time, OTC, PRN) sit among the real controls, and the dose area comes between
// DRUG_ACTION and DRUG_FREQUENCY.
const std::vector<int> READING_ORDER = {
    DRUG_RECORD_AREA, DRUG_TIPS_AREA, DRUG_NAME,     DRUG_ACTION,   DRUG_DOSE_AREA, DRUG_FREQUENCY,
    DRUG_UNIT,        DRUG_TIME_AREA, DRUG_SITE,     DRUG_WITH,     DRUG_FOR,       DRUG_OTC_AREA,
    DRUG_PRN_AREA,    DRUG_TAKE_NOW,  DRUG_DONE,     DRUG_SUPPLY,   DRUG_MORE,      DRUG_NOTES,
};

// Each test opens record 1, a stored "Aspirin 81mg" with the other fields at their defaults, so
// the entry opens on an existing item.
class DrugEntryKeysTest : public test::TimesScreenTest {
protected:
    void SetUp() override {
        test::TimesScreenTest::SetUp();
        ASSERT_EQ(ensure_pick_lists(), 1);
        // The clock is pinned so every run sees the same moment.
        set_fixed_now(test::moment_of("2027-06-01 12:00"));
        ItemRecord it;
        it.name = "Aspirin 81mg";
        ASSERT_GT(master_append(it), 0);
    }
    // The step only reads the focused control of the top screen and returns true at once, so it
    // never waits. It runs after whichever key was queued before it, so `focus` gets one id per
    // noted key.
    kit::Script& note_focus(kit::Script& script) {
        return script.wait_for(
            [this] {
                focus.push_back(kit::focused_control(*kit::top_screen()));
                return true;
            },
            "the focus noted");
    }
    // Tab until control `id` has the focus (from the start of the chain).
    static kit::Script& tab_to(kit::Script& script, int id, int from = 0) {
        // When `from` is 0 the search loop does nothing and Tabs start at index 0, which assumes
        // the focus starts before the first control. Otherwise i becomes the index of `from`.
        size_t i = 0;
        while (i < READING_ORDER.size() && READING_ORDER[i] != from && from) ++i;
        // Tab is pressed once per control up to and including `id`. For example, tab_to(DRUG_NAME)
        // presses three times, and tab_to(DRUG_DOSE_AREA, DRUG_NAME) presses twice (DRUG_ACTION,
        // then DRUG_DOSE_AREA). If `id` does not follow `from`, the presses run to the end of the
        // chain.
        for (size_t k = from ? i + 1 : 0; k < READING_ORDER.size(); ++k) {
            script.key("Tab");
            if (READING_ORDER[k] == id) break;
        }
        return script;
    }
    std::vector<int> focus;
};

// Tab is pressed nineteen times, once more than the chain is long, so the last press wraps from
// DRUG_NOTES back to DRUG_RECORD_AREA. The two Shift+Tab presses then step back to DRUG_NOTES and
// DRUG_MORE, which is why three ids are appended after the full order. Passing DRUG_NAME by Tab
// must not open the name prompt, so only the entry dialog may appear in dialogs().
TEST_F(DrugEntryKeysTest, TabReachesEveryControlInReadingOrderAndPassesTheNameBy) {
    kit::Script& script = driver.on(DRUG_ENTRY_DIALOG);
    for (size_t i = 0; i <= READING_ORDER.size(); ++i) note_focus(script.key("Tab"));
    note_focus(script.key("Shift+Tab"));
    note_focus(script.key("Shift+Tab"));
    // The entry closes with 0 without saving, and the test ignores the result of open_drug_entry.
    script.end(0);
    open_drug_entry(1);
    std::vector<int> expected = READING_ORDER;
    expected.push_back(READING_ORDER.front());
    expected.push_back(READING_ORDER.back());
    expected.push_back(READING_ORDER[READING_ORDER.size() - 2]);
    EXPECT_EQ(focus, expected);
    EXPECT_EQ(dialogs(), std::vector<int>{DRUG_ENTRY_DIALOG}) << "the name prompt stays shut";
}

TEST_F(DrugEntryKeysTest, AMedicationWithTwoDailyTimesEnteredWithTheKeysAlone) {
    kit::Script& entry = driver.on(DRUG_ENTRY_DIALOG);
    tab_to(entry, DRUG_NAME).key(DRUG_NAME, "Return");                  // the name prompt
    // Two Tabs from the name: DRUG_ACTION, then DRUG_DOSE_AREA.
    tab_to(entry, DRUG_DOSE_AREA, DRUG_NAME).key(DRUG_DOSE_AREA, "Space");  // the dose keypad
    entry.key("Tab").key(DRUG_FREQUENCY, "Down");                        // "2x/day"
    // The two Tabs pass DRUG_UNIT and land on DRUG_TIME_AREA.
    entry.key("Tab").key("Tab").key(DRUG_TIME_AREA, "Return");           // the dose times
    // Four Tabs from the time box: site, with, for, then the OTC area. Right picks its second
    // half.
    tab_to(entry, DRUG_OTC_AREA, DRUG_TIME_AREA).key(DRUG_OTC_AREA, "Right");  // OTC
    entry.key("Escape");                                                 // "Done" saves
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Aspirin 325mg\n");
    driver.on(DOSE_KEYPAD_DIALOG).type(KEYPAD_AMOUNT, "2\n");
    // The second time (10:00 P, the day's end) becomes 8:30 P.
    driver.on(DOSE_TIME_DIALOG).key("Tab").key("Tab").key("Tab").key("Tab").key(DOSE_TIME_BOX_AREA + 1, "Return")
        .key("Escape");
    driver.on(PICK_TIME_DIALOG).key("8").key("Right").key("3").key("0").key("P").key("Return");

    EXPECT_EQ(open_drug_entry(1), DRUG_DONE);
    // Each dialog opened once, in the order its key opened it: name, dose, times, picker.
    EXPECT_EQ(dialogs(), (std::vector<int>{DRUG_ENTRY_DIALOG, TEXT_PROMPT_DIALOG, DOSE_KEYPAD_DIALOG,
                                           DOSE_TIME_DIALOG, PICK_TIME_DIALOG}));
    ItemRecord saved;
    ASSERT_EQ(master_read(1, saved), 1);
    EXPECT_EQ(saved.name, "Aspirin 325mg");
    EXPECT_EQ(saved.dose_text, "2");
    EXPECT_EQ(saved.frequency, 2);
    EXPECT_EQ(saved.otc_or_no_log, 1);
    // EXPECT_NEAR allows for the stored times not being exact.
    EXPECT_NEAR(saved.dose_times[0], tod(8, 0), 1e-6);
    EXPECT_NEAR(saved.dose_times[1], tod(20, 30), 1e-6);
}

TEST_F(DrugEntryKeysTest, AScreenReaderHearsThePaintedPartsWithWhatTheyShow) {
    std::vector<kit::AccessibleControl> seen;
    kit::Script& entry = driver.on(DRUG_ENTRY_DIALOG);
    // Thirteen Tabs reach DRUG_PRN_AREA, and Space checks it, so that area must report itself as
    // checked.
    tab_to(entry, DRUG_PRN_AREA).key(DRUG_PRN_AREA, "Space");
    entry.wait_for(
        [&] {
            seen = kit::accessible_controls(*kit::top_screen());
            return true;
        },
        "the controls read");
    entry.end(0);
    open_drug_entry(1);
    std::vector<std::string> said;
    // List items, labels and graphics are dropped. Each remaining control becomes "role name",
    // with " (checked)" added when it is checked.
    for (const kit::AccessibleControl& c : seen)
        if (c.role != "list item" && c.role != "label" && c.role != "graphic")
            said.push_back(c.role + " " + c.name + (c.checked ? " (checked)" : ""));
    // Every expected string only has to appear somewhere, so order and extra controls do not
    // matter. The painted boxes must speak what they show: the dose "1", the toggle "Rx", and PRN
    // checked.
    for (const std::string& e : std::vector<std::string>{
             "menu button Record", "button Tips", "text Drug name and strength", "combo box Action",
             "combo box Unit", "combo box Frequency", "button Dose amount: 1", "combo box In:", "combo box With:",
             "combo box For:", "check box Rx or OTC: Rx", "check box Routine or PRN: PRN (checked)",
             "button Take Now", "button Done", "button Supply", "button More", "button Notes"})
        EXPECT_NE(std::find(said.begin(), said.end(), e), said.end()) << e;
}

}  // namespace
}  // namespace dnv
