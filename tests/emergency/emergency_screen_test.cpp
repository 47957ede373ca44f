// The 911 screen driven as a person: categories edited by tapping their
// rows, typing and ticking "Private", "Done" that saves; the view of the
// public categories; the box's limit; the tips; the keyboard picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emergency/emergency_info.h"
#include "emergency/emergency_screen.h"
#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/input_panel.h"
#include "kit/kit_fixture.h"
#include "kit/screen.h"
#include "store/record_file.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// Where a person taps: the middle of the "Done" buttons (all three share
// the place) and the tips symbol.
constexpr kit::Point DONE{120, 275};
constexpr kit::Point TIPS{230, 10};

constexpr int PATIENT = 0;
constexpr int MEDICATIONS = 1;
constexpr int CONDITIONS = 2;
constexpr int CAUTIONS = 3;
constexpr int ALLERGIES = 4;
constexpr int KIN = 5;
constexpr int DOCTORS = 6;
constexpr int HOSPITAL = 7;
constexpr int SURGERY = 9;

// One category as view mode shows it.
std::string section(const std::string& title, const std::string& text) {
    const std::string dashes(48, '-');
    return "* " + title + " *\r\n" + dashes + "\r\n" + text + "\r\n\r\n\r\n" + dashes + "\r\n";
}

// Every file of a folder with its bytes.
std::map<std::string, Bytes> snapshot(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files[e.path().filename().string()] = test::read_bytes(e.path().string());
    return files;
}

class EmergencyScreenTest : public test::ScreenTest {
protected:
    EmergencyCategory stored(int k) {
        EmergencyCategory c;
        EXPECT_EQ(emergency_read(k, c), 1) << "category " << k;
        return c;
    }
    int record_count() {
        auto file = record_file_open(path(EMERGENCY_FILE), OPEN_READ);
        if (!file) return -1;
        const int n = record_file_count(*file);
        record_file_close(file);
        return n;
    }
    // What view mode shows, closed with its "Done".
    std::string view() {
        driver.on(EMERGENCY_DIALOG).read(EMERGENCY_VIEW_BOX, "view").tap(DONE.x, DONE.y);
        emergency_screen(true);
        return driver.value("view");
    }
    int last_end_code() const { return driver.openings().empty() ? 0 : driver.openings().back().code; }
};

// ---- Edit mode ----

TEST_F(EmergencyScreenTest, EditModeCreatesTheFileWithElevenNeverSavedRecords) {
    driver.on(EMERGENCY_DIALOG).tap(DONE.x, DONE.y);
    emergency_screen(false);
    EXPECT_EQ(last_end_code(), EMERGENCY_CLOSE);
    ASSERT_EQ(record_count(), EMERGENCY_CATEGORY_COUNT);
    for (int k = 0; k < EMERGENCY_CATEGORY_COUNT; ++k) EXPECT_EQ(stored(k), EmergencyCategory{}) << k;
}

TEST_F(EmergencyScreenTest, EachCategoryIsSavedWithItsNameTextAndMark) {
    struct Case {
        int k;
        std::string typed;  // "\n" is the Enter key
        bool tick;
        EmergencyCategory saved;
    };
    const std::vector<Case> cases = {
        {ALLERGIES, "Penicillin (rash)\nPeanuts\nLatex", false, {"ALLERGIES", "Penicillin (rash)\r\nPeanuts\r\nLatex", "No"}},
        {KIN, "John Doe\n555-0143", true, {"NEXT OF KIN", "John Doe\r\n555-0143", "Yes"}},
        // An empty text is never private.
        {HOSPITAL, "", true, {"HOSPITAL ADMISSIONS", "", "No"}},
        {PATIENT, "\n\nJane", false, {"PATIENT INFORMATION", "\r\n\r\nJane", "No"}},
    };
    kit::Script& s = driver.on(EMERGENCY_DIALOG);
    for (const Case& c : cases) {
        s.pick(EMERGENCY_LIST, c.k);
        if (!c.typed.empty()) s.type(EMERGENCY_TEXT, c.typed);
        s.check(EMERGENCY_PRIVATE, c.tick).press(EMERGENCY_SAVE);
    }
    s.press(EMERGENCY_CLOSE_SAVED);
    emergency_screen(false);

    EXPECT_EQ(last_end_code(), EMERGENCY_CLOSE_SAVED);
    EXPECT_EQ(record_count(), EMERGENCY_CATEGORY_COUNT);
    for (const Case& c : cases) EXPECT_EQ(stored(c.k), c.saved) << c.saved.title;
    EXPECT_EQ(stored(DOCTORS), EmergencyCategory{});  // never opened: still never saved
}

TEST_F(EmergencyScreenTest, AReopenedCategoryShowsItsTextAndItsOwnMark) {
    ASSERT_EQ(emergency_save(PATIENT, "Jane Doe", true), 1);
    ASSERT_EQ(emergency_save(MEDICATIONS, "Aspirin", false), 1);
    driver.on(EMERGENCY_DIALOG)
        .pick(EMERGENCY_LIST, PATIENT)
        .read(EMERGENCY_TEXT, "patient")
        .type(EMERGENCY_TEXT, "!")  // goes after the text
        .press(EMERGENCY_SAVE)
        .pick(EMERGENCY_LIST, MEDICATIONS)
        .read(EMERGENCY_TEXT, "medications")
        .press(EMERGENCY_PRIVATE)  // unticked when it opened, whatever the category before
        .press(EMERGENCY_SAVE)
        .pick(EMERGENCY_LIST, PATIENT)
        .press(EMERGENCY_PRIVATE)  // ticked when it opened
        .press(EMERGENCY_SAVE)
        .press(EMERGENCY_CLOSE_SAVED);
    emergency_screen(false);
    EXPECT_EQ(driver.value("patient"), "Jane Doe");
    EXPECT_EQ(driver.value("medications"), "Aspirin");
    EXPECT_EQ(stored(PATIENT), (EmergencyCategory{"PATIENT INFORMATION", "Jane Doe!", "No"}));
    EXPECT_EQ(stored(MEDICATIONS), (EmergencyCategory{"CURRENT MEDICATIONS", "Aspirin", "Yes"}));
}

TEST_F(EmergencyScreenTest, TheOnlyDoneWhileACategoryIsEditedSavesIt) {
    // No cancel: a tap where "Done" sits saves the category and shows the
    // list; the next tap there closes the screen.
    driver.on(EMERGENCY_DIALOG)
        .pick(EMERGENCY_LIST, CAUTIONS)
        .type(EMERGENCY_TEXT, "Pacemaker")
        .tap(DONE.x, DONE.y)
        .tap(DONE.x, DONE.y);
    emergency_screen(false);
    EXPECT_EQ(last_end_code(), EMERGENCY_CLOSE_SAVED);
    EXPECT_EQ(stored(CAUTIONS).text, "Pacemaker");
}

TEST_F(EmergencyScreenTest, TheTextBoxTakesNoMoreThan1023Characters) {
    // A line break counts as two characters, as in the file.
    struct Case {
        size_t stored;  // characters already in the category
        std::string typed;
        std::string added;
    };
    const Case cases[] = {
        {1020, "bcdef", "bcd"},
        {1022, "\nz", "z"},
        {1021, "\nz", "\r\n"},
        {1023, "x\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string before(c.stored, 'a');
        ASSERT_EQ(emergency_save(SURGERY, before, false), 1);
        driver.on(EMERGENCY_DIALOG)
            .pick(EMERGENCY_LIST, SURGERY)
            .type(EMERGENCY_TEXT, c.typed)
            .press(EMERGENCY_SAVE)
            .press(EMERGENCY_CLOSE_SAVED);
        emergency_screen(false);
        EXPECT_EQ(stored(SURGERY).text, before + c.added);
    }
    // The full text is shown whole.
    EXPECT_EQ(view(), section("SURGERY DATES", std::string(1023, 'a')));
}

TEST_F(EmergencyScreenTest, AccentsFractionsAndTheEuroSignRoundTrip) {
    const std::string typed = "Caf\xC3\xA9 au lait\n\xC2\xBD tablet, \xE2\x82\xAC" "5";  // Café au lait / ½ tablet, €5
    driver.on(EMERGENCY_DIALOG)
        .pick(EMERGENCY_LIST, MEDICATIONS)
        .type(EMERGENCY_TEXT, typed)
        .press(EMERGENCY_SAVE)
        .pick(EMERGENCY_LIST, MEDICATIONS)
        .read(EMERGENCY_TEXT, "reopened")
        .press(EMERGENCY_SAVE)
        .press(EMERGENCY_CLOSE_SAVED);
    emergency_screen(false);
    // One byte each in the file.
    EXPECT_EQ(stored(MEDICATIONS).text, "Caf\xE9 au lait\r\n\xBD tablet, \x80" "5");
    const std::string shown = "Caf\xC3\xA9 au lait\r\n\xC2\xBD tablet, \xE2\x82\xAC" "5";
    EXPECT_EQ(driver.value("reopened"), shown);
    EXPECT_EQ(view(), section("CURRENT MEDICATIONS", shown));
}

TEST_F(EmergencyScreenTest, TheKeyboardPictureTogglesThePanelAndTheBoxHeight) {
    driver.on(EMERGENCY_DIALOG)
        .pick(EMERGENCY_LIST, ALLERGIES)
        .locate(EMERGENCY_TEXT, "opened")
        .press(EMERGENCY_KEYBOARD)
        .locate(EMERGENCY_TEXT, "lowered")
        .type(EMERGENCY_TEXT, "Latex")  // the focus stays in the box
        .press(EMERGENCY_KEYBOARD)
        .locate(EMERGENCY_TEXT, "raised")
        .press(EMERGENCY_SAVE)
        .press(EMERGENCY_CLOSE_SAVED);
    emergency_screen(false);
    EXPECT_EQ(driver.rect("opened"), kit::px(5, 26, 231, EMERGENCY_TEXT_HEIGHT_PANEL));
    EXPECT_EQ(driver.rect("lowered"), kit::px(5, 26, 231, EMERGENCY_TEXT_HEIGHT_FULL));
    EXPECT_EQ(driver.rect("raised"), driver.rect("opened"));
    EXPECT_EQ(stored(ALLERGIES).text, "Latex");
    EXPECT_FALSE(kit::input_panel_up());  // lowered when the category was saved

    // The panel's state while a category is edited, seen once the screen
    // is ended there.
    struct Case {
        int keyboard_taps;
        bool up;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        kit::Script& s = driver.on(EMERGENCY_DIALOG).pick(EMERGENCY_LIST, ALLERGIES);
        for (int i = 0; i < c.keyboard_taps; ++i) s.press(EMERGENCY_KEYBOARD);
        s.end(0);
        emergency_screen(false);
        EXPECT_EQ(kit::input_panel_up(), c.up) << c.keyboard_taps;
    }
    leaves_input_panel_up("the last screen was ended while a category was edited with the keyboard raised");
}

TEST_F(EmergencyScreenTest, TheTipsSymbolOpensTheTipsOfWhatIsShown) {
    using Steps = std::function<void(kit::Script&)>;
    struct Case {
        const char* what;
        bool view;
        Steps before;  // what the person does before tapping
        kit::Point tap;
        int tip;  // 0: none opens
    };
    const Steps nothing = [](kit::Script&) {};
    const Case cases[] = {
        {"view", true, nothing, TIPS, TIP_EMERGENCY_VIEW},
        {"list", false, nothing, TIPS, TIP_EMERGENCY_EDIT},
        {"list, top left corner", false, nothing, {221, 1}, TIP_EMERGENCY_EDIT},
        {"list, bottom right corner", false, nothing, {239, 19}, TIP_EMERGENCY_EDIT},
        {"list, left of the symbol", false, nothing, {220, 10}, 0},
        {"list, below the symbol", false, nothing, {230, 20}, 0},
        {"patient information", false, [](kit::Script& s) { s.pick(EMERGENCY_LIST, PATIENT); }, TIPS,
         tip_for_emergency_category(PATIENT)},
        {"other informations", false, [](kit::Script& s) { s.pick(EMERGENCY_LIST, 10); }, TIPS,
         tip_for_emergency_category(10)},
        {"after a category was saved", false,
         [](kit::Script& s) { s.pick(EMERGENCY_LIST, KIN).press(EMERGENCY_SAVE); }, TIPS, TIP_EMERGENCY_EDIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t first = driver.openings().size();
        kit::Script& s = driver.on(EMERGENCY_DIALOG);
        c.before(s);
        s.tap(c.tap.x, c.tap.y).end(0);
        if (c.tip) driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tip").press(TIPS_DONE);
        emergency_screen(c.view);
        std::vector<int> expected = {EMERGENCY_DIALOG};
        if (c.tip) {
            expected.push_back(TIPS_DIALOG);
            EXPECT_EQ(driver.value("tip"), tip_text(c.tip));
        }
        EXPECT_EQ(dialogs(first), expected);
    }
}

// ---- View mode ----

TEST_F(EmergencyScreenTest, ViewShowsThePublicCategoriesWithTextInListOrder) {
    // Saved in no particular order; private ones and empty ones stay out.
    ASSERT_EQ(emergency_save(SURGERY, "Appendix 1998", false), 1);
    ASSERT_EQ(emergency_save(KIN, "Mother 555-0100", true), 1);
    ASSERT_EQ(emergency_save(CAUTIONS, "Pacemaker", false), 1);
    ASSERT_EQ(emergency_save(DOCTORS, "", false), 1);
    ASSERT_EQ(emergency_save(HOSPITAL, "", true), 1);
    ASSERT_EQ(emergency_save(PATIENT, "Jane Doe\r\nBlood type A+", false), 1);
    ASSERT_EQ(emergency_save(CONDITIONS, "Diabetes", true), 1);
    const auto files = snapshot(dir());

    EXPECT_EQ(view(), section("PATIENT INFORMATION", "Jane Doe\r\nBlood type A+") +
                          section("SPECIAL CAUTIONS", "Pacemaker") + section("SURGERY DATES", "Appendix 1998"));
    EXPECT_EQ(last_end_code(), EMERGENCY_CLOSE);
    EXPECT_EQ(snapshot(dir()), files);  // view mode writes nothing
}

TEST_F(EmergencyScreenTest, ViewBeforeEditModeEverOpenedIsEmptyAndMakesNoFile) {
    const auto files = snapshot(dir());
    EXPECT_EQ(view(), "");
    EXPECT_EQ(snapshot(dir()), files);
    EXPECT_EQ(record_count(), -1);
}

TEST_F(EmergencyScreenTest, ViewAfterEditModeOpenedWithNothingSavedIsEmpty) {
    driver.on(EMERGENCY_DIALOG).tap(DONE.x, DONE.y);
    emergency_screen(false);
    EXPECT_EQ(view(), "");
}

TEST_F(EmergencyScreenTest, TheViewIsReadOnly) {
    ASSERT_EQ(emergency_save(ALLERGIES, "Peanuts", false), 1);
    const auto files = snapshot(dir());
    driver.on(EMERGENCY_DIALOG)
        .press(EMERGENCY_VIEW_BOX)
        .type("Shellfish\n")
        .key("Down")
        .read(EMERGENCY_VIEW_BOX, "view")
        .tap(DONE.x, DONE.y);
    emergency_screen(true);
    EXPECT_EQ(driver.value("view"), section("ALLERGIES", "Peanuts"));
    EXPECT_EQ(snapshot(dir()), files);
}

TEST_F(EmergencyScreenTest, TheRowsAboveTheScreenShowNothingOfTheScreenBeneath) {
    // Opened over a screen that fills the device with red (as the main
    // screen fills it with its banner), in either mode: the 25 rows above
    // the 911 screen are white and its title bar starts beneath them.
    const kit::Color red{255, 0, 0};
    for (bool view_mode : {true, false}) {
        SCOPED_TRACE(view_mode ? "view" : "edit");
        kit::ScreenDef beneath;
        beneath.dialog = 963;
        beneath.on_init = [](kit::Screen& s) { kit::post_command(s, 1); };
        beneath.on_paint = [&](kit::Screen&, kit::Canvas& c) { kit::fill_rect(c, {0, 0, 240, 320}, red); };
        beneath.on_command = [&](kit::Screen& s, int, int code) {
            if (code != kit::POSTED) return;
            emergency_screen(view_mode);
            kit::end_screen(s, 0);
        };
        driver.on(963);
        driver.on(EMERGENCY_DIALOG).grab("over").tap(DONE.x, DONE.y);
        kit::run_screen(beneath);
        const kit::Image over = driver.image("over");
        EXPECT_EQ(kit::fixture::count_pixels(over, {0, 0, 240, 25}, red), 0);
        EXPECT_EQ(kit::fixture::count_pixels(over, {0, 0, 240, 25}, kit::WHITE), 240 * 25);
        EXPECT_EQ(over.at(100, 25), kit::TITLE_BLUE);
        EXPECT_EQ(kit::fixture::count_pixels(over, {0, 0, 240, 320}, red), 0);
    }
}

}  // namespace
}  // namespace dnv
