// The main screen driven as a person would: its tap regions and their
// strict bounds, the pressed pictures, the alarm mute shown and stored, the
// menu, and the start-up around it (PIN lock, exit, Ctrl+Q).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emergency/emergency_info.h"
#include "emergency/emergency_screen.h"
#include "help/about_screen.h"
#include "help/tips.h"
#include "help/tips_screen.h"
#include "ir/confirm_beam_screen.h"
#include "kit/cursor.h"
#include "kit/kit_fixture.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "log/log_screen.h"
#include "meds/drug_entry_screen.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/variant_time.h"
#include "prefs/pin_lock_screen.h"
#include "prefs/preferences.h"
#include "prefs/preferences_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "shell/main_screen.h"
#include "shell/receive_service.h"
#include "shell/startup.h"
#include "store/record_file.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "testkit/driver.h"
#include "views/day_schedule_screen.h"
#include "views/med_list_screen.h"
#include "picks/pick_lists.h"
#include "views/today_screen.h"
#include "todo/todo_list_screen.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// Column x = 195 just below the mute icon: the list box's left border when
// it is shown, bare background otherwise.
constexpr kit::Rect LIST_BORDER_COLUMN{195, 187, 196, 200};

VariantTime moment(const std::string& text) { return test::moment_of(text); }
using test::double_hex;

// Pixels of `img` at `at` that differ from picture `number` (or from its
// inverse, each colour channel 255 - value: the picture exclusive-or'ed
// onto the white background).
int picture_mismatches(const kit::Image& img, int number, kit::Point at, bool inverted = false) {
    // Only the picture's own width by height window at `at` is compared, so pixels around it may
    // differ freely. A result of 0 means an exact match.
    const kit::Image pic = kit::picture_image(number);
    int bad = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            kit::Color want = pic.at(x, y);
            // For the inverted check each channel is flipped, so a white pixel (255, 255, 255) is
            // expected as black (0, 0, 0) and a channel of 200 as 55.
            if (inverted)
                want = {static_cast<std::uint8_t>(255 - want.red), static_cast<std::uint8_t>(255 - want.green),
                        static_cast<std::uint8_t>(255 - want.blue)};
            bad += !(img.at(at.x + x, at.y + y) == want);
        }
    return bad;
}

// The column is one pixel wide, so height() is its whole pixel count: list_shown needs every pixel
// of it black, and list_hidden needs every pixel white. A partly drawn border passes neither
// check.
bool list_shown(const kit::Image& img) {
    return kit::fixture::count_pixels(img, LIST_BORDER_COLUMN, kit::BLACK) == LIST_BORDER_COLUMN.height();
}
bool list_hidden(const kit::Image& img) {
    return kit::fixture::count_pixels(img, LIST_BORDER_COLUMN, kit::WHITE) == LIST_BORDER_COLUMN.height();
}

// Every file of a folder with its bytes.
std::map<std::string, Bytes> snapshot(const std::string& dir) {
    // The map is keyed by file name, so two snapshots compare equal regardless of directory order.
    // Only regular files are taken and subfolders are skipped.
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = test::read_bytes(e.path().string());
    return files;
}

class MainScreenTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        // Resets the shared preferences value to its defaults, so what one test stored does not
        // carry into the next.
        preferences = Preferences{};
        // The start-up's receive server listens on a port of its own, never
        // on one that another test (or a running Dosanova) holds.
        test::write_bytes(path(SETTINGS_FILE), text_bytes("peer_port = 0\n"));
        settings_reset();
    }
    void TearDown() override {
        // Runs after every test, including those ended by Ctrl+Q or a cancelled PIN, so each way
        // out must leave the receive server stopped.
        EXPECT_FALSE(receive_service_running()) << "the receive server stops with the main screen";
        test::ScreenTest::TearDown();
    }
    static Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
    // Stores a whole record with a non-default alarm sound so later checks can see that saving a
    // mute keeps the other fields. The ASSERT inside this void helper returns only from the
    // helper, not from the test.
    static void save_prefs(double mute_until, const std::string& banner = Preferences{}.banner) {
        Preferences p;
        p.alarm_sound = "Chimes";
        p.banner = banner;
        p.mute_until = mute_until;
        ASSERT_EQ(prefs_save(p), 1);
    }
    std::string stored_mute_hex() {
        // Takes the last 8 bytes of record 1 as the stored mute value. A shorter record yields
        // "(no record)", so the hex comparison fails readably instead of reading out of range.
        const Bytes r = record_file_read_at(path(PREFS_FILE), 1);
        if (r.size() < 8) return "(no record)";
        return test::hex(Bytes(r.end() - 8, r.end()));
    }
    bool opened(int dialog) const { return times_opened(dialog) > 0; }
};

// ---- Regions ----

TEST_F(MainScreenTest, RegionsHaveStrictBounds) {
    struct Case {
        kit::Point p;
        int region;
    };
    // Points sit just inside and exactly on the edges. For example (3, 201) hits the medication
    // button while (2, 210) and (77, 210) do not, and (119, 186) hits the symbol while (88, 186)
    // does not: a point on an edge counts as outside.
    const Case cases[] = {
        {{3, 201}, REGION_MEDS},        {{76, 218}, REGION_MEDS},       {{2, 210}, REGION_NONE},
        {{40, 200}, REGION_NONE},       {{77, 210}, REGION_NONE},       {{40, 219}, REGION_NONE},
        {{40, 234}, REGION_SCHEDULE},   {{40, 243}, REGION_NONE},       {{200, 210}, REGION_LOG},
        {{200, 218}, REGION_NONE},      {{200, 234}, REGION_911},       {{235, 234}, REGION_NONE},
        {{119, 186}, REGION_TIPS},      {{89, 156}, REGION_TIPS},       {{88, 186}, REGION_NONE},
        {{119, 217}, REGION_NONE},      {{215, 178}, REGION_NONE},      {{120, 100}, REGION_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(main_region_at(c.p), c.region) << c.p;
    // The mute region is no main region (main_region_at gives REGION_NONE at (215, 178)), so it is
    // probed on its own. Points at x = 195 and at y = 186 lie on its edges and are outside.
    EXPECT_TRUE(MUTE_REGION.contains_strict({196, 171}));
    EXPECT_FALSE(MUTE_REGION.contains_strict({195, 178}));
    EXPECT_FALSE(MUTE_REGION.contains_strict({215, 186}));
}

TEST_F(MainScreenTest, AScreenOpensOnlyOnReleaseInThePressedRegion) {
    // The medical symbol (region 6) opens the welcome tips; the other
    // regions' screens join as they are built, and follow the same rule.
    struct Case {
        const char* name;
        std::function<void(kit::Script&)> pen;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"tap region 6", [](kit::Script& s) { s.tap(119, 186); }, true},
        {"tap on region 6's left edge", [](kit::Script& s) { s.tap(88, 186); }, false},
        {"tap on region 6's top edge", [](kit::Script& s) { s.tap(119, 155); }, false},
        {"press in 6, release in 1", [](kit::Script& s) { s.pen_down(119, 186).pen_move(40, 210).pen_up(40, 210); },
         false},
        {"press in 6, slide out and back, release",
         [](kit::Script& s) { s.pen_down(119, 186).pen_move(119, 230).pen_move(119, 186).pen_up(119, 186); }, false},
        {"press in 6, move within it, release",
         [](kit::Script& s) { s.pen_down(119, 186).pen_move(100, 170).pen_up(100, 170); }, true},
        {"press outside, release in 6", [](kit::Script& s) { s.pen_down(120, 100).pen_up(119, 186); }, false},
        {"press in 1, release in 6", [](kit::Script& s) { s.pen_down(40, 210).pen_up(119, 186); }, false},
    };
    for (const Case& c : cases) {
        // The driver's counts add up across cases, so each case measures only the openings since
        // its own start.
        const int before = times_opened(TIPS_DIALOG);
        kit::Script& script = driver.on(MAIN_SCREEN_DIALOG);
        c.pen(script);
        script.end(0);
        // The tips screen is answered only when the case expects it to open. Otherwise no answer
        // is queued for it.
        if (c.opens) driver.on(TIPS_DIALOG).press(TIPS_DONE);
        // A fresh MainScreen for each case; afterwards `pressed` must be REGION_NONE, whether the
        // press opened a screen or was dropped.
        MainScreen st;
        run_main_screen(st);
        EXPECT_EQ(times_opened(TIPS_DIALOG) - before, c.opens ? 1 : 0) << c.name;
        EXPECT_EQ(st.pressed, REGION_NONE) << c.name;
    }
}

TEST_F(MainScreenTest, TheMedicationButtonOpensTheMedicationListWhereANewOneIsAdded) {
    driver.on(MAIN_SCREEN_DIALOG).tap(40, 210).end(0);
    // Each on() queues the answers for one dialog. The text typed into the prompt is the name
    // expected in master record 1, and the list's chosen row is read before the list closes.
    driver.on(MED_LIST_DIALOG).press(MED_LIST_NEW).read(MED_LIST, "row").press(MED_LIST_DONE);
    driver.on(DRUG_ENTRY_DIALOG).press(DRUG_DONE);
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Aspirin 81mg").press(TEXT_PROMPT_DONE);
    MainScreen st;
    run_main_screen(st);
    EXPECT_EQ(times_opened(MED_LIST_DIALOG), 1);
    EXPECT_EQ(times_opened(DRUG_ENTRY_DIALOG), 1);
    ItemRecord saved;
    // With the test folder starting empty here, the new drug is expected as master record 1.
    ASSERT_EQ(master_read(1, saved), 1);
    EXPECT_EQ(saved.name, "Aspirin 81mg");
    EXPECT_EQ(driver.value("row"), "") << "no row chosen after the refill";
}

TEST_F(MainScreenTest, TheScheduleButtonOpensTheDaySchedule) {
    driver.on(MAIN_SCREEN_DIALOG).tap(40, 234).end(0);
    driver.on(DAY_SCHEDULE_DIALOG).press(DAY_SCHEDULE_DONE);
    MainScreen st;
    run_main_screen(st);
    EXPECT_EQ(times_opened(DAY_SCHEDULE_DIALOG), 1);
    EXPECT_EQ(times_opened(MED_LIST_DIALOG), 0);
}

TEST_F(MainScreenTest, The911ButtonOpensTheViewAndEdit911TheEditor) {
    // Each mode shows what only it has: the view its text, the editor its
    // list of categories.
    ASSERT_EQ(emergency_save(4, "Penicillin", false), 1);
    // The tap opens the 911 screen in view mode and the menu command opens it again as the editor.
    // The two on() scripts for EMERGENCY_DIALOG answer those two openings in that order.
    driver.on(MAIN_SCREEN_DIALOG).tap(200, 234).menu(CMD_EDIT_911).end(0);
    driver.on(EMERGENCY_DIALOG).read(EMERGENCY_VIEW_BOX, "view").press(EMERGENCY_CLOSE);
    driver.on(EMERGENCY_DIALOG)
        .pick(EMERGENCY_LIST, "ALLERGIES")
        .type(EMERGENCY_TEXT, "\nPeanuts")
        .press(EMERGENCY_SAVE)
        .press(EMERGENCY_CLOSE_SAVED);
    MainScreen st;
    run_main_screen(st);
    EXPECT_EQ(times_opened(EMERGENCY_DIALOG), 2);
    const std::string dashes(48, '-');
    // The view shows the category name, rules of 48 dashes and the text, with CRLF line ends. The
    // editor's "\n" is expected back as "\r\n" in the saved text.
    EXPECT_EQ(driver.value("view"), "* ALLERGIES *\r\n" + dashes + "\r\nPenicillin\r\n\r\n\r\n" + dashes + "\r\n");
    EmergencyCategory saved;
    ASSERT_EQ(emergency_read(4, saved), 1);
    EXPECT_EQ(saved.text, "Penicillin\r\nPeanuts");
}

TEST_F(MainScreenTest, TheLogButtonOpensTheDrugLog) {
    // Its "Done" returns to the main screen, which takes taps again.
    driver.on(MAIN_SCREEN_DIALOG).tap(200, 210).tap(119, 186).end(0);
    driver.on(LOG_DIALOG).press(LOG_DONE);
    driver.on(TIPS_DIALOG).press(TIPS_DONE);
    MainScreen st;
    run_main_screen(st);
    // An exact list, so any extra screen opened along the way fails the test.
    EXPECT_EQ(dialogs(), (std::vector<int>{MAIN_SCREEN_DIALOG, LOG_DIALOG, TIPS_DIALOG}));
}

TEST_F(MainScreenTest, AButtonIsDrawnPressedUntilThePenLeavesIt) {
    struct Case {
        kit::Point tap;
        kit::Point at;
        int normal;
        int pressed;
    };
    // Each case gives the tap point, the top-left corner where the button is drawn, and the
    // picture numbers drawn normally and while pressed.
    const Case cases[] = {
        {{40, 210}, {2, 200}, 104, 142},
        {{40, 234}, {2, 225}, 105, 146},
        {{200, 210}, {160, 200}, 107, 144},
        {{200, 234}, {160, 225}, 106, 143},
    };
    for (const Case& c : cases) {
        // The pen leaves for (120, 100), which is in no region, before it is lifted. The "left"
        // grab shows the button restored while the pen is still down.
        driver.on(MAIN_SCREEN_DIALOG)
            .grab("before")
            .pen_down(c.tap.x, c.tap.y)
            .grab("down")
            .pen_move(120, 100)
            .grab("left")
            .pen_up(120, 100)
            .end(0);
        MainScreen st;
        run_main_screen(st);
        EXPECT_EQ(picture_mismatches(driver.image("before"), c.normal, c.at), 0) << c.normal;
        EXPECT_EQ(picture_mismatches(driver.image("down"), c.pressed, c.at), 0) << c.pressed;
        EXPECT_EQ(picture_mismatches(driver.image("left"), c.normal, c.at), 0) << c.normal;
    }
}

TEST_F(MainScreenTest, TheTipsSymbolIsDrawnInvertedWhilePressedAndOpensTheWelcomeTips) {
    // The symbol's top-left corner coincides with the edges (88, 186) and (119, 155) that the
    // region tests find outside it.
    const kit::Point symbol{88, 155};
    driver.on(MAIN_SCREEN_DIALOG)
        .pen_down(119, 186)
        .grab("pressed")
        .pen_move(119, 230)  // off the symbol: the press is dropped
        .grab("slid")
        .pen_move(119, 186)
        .pen_up(119, 186)  // back on it, but no longer pressed: nothing opens
        .tap(119, 186)
        .grab("after")
        .end(0);
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tip").press(TIPS_DONE);
    MainScreen st;
    run_main_screen(st);
    // Only the "pressed" grab is compared against the inverted picture. After sliding off, and
    // after the later tap, the symbol must be drawn normally again.
    EXPECT_EQ(picture_mismatches(driver.image("pressed"), 133, symbol, true), 0);
    EXPECT_EQ(picture_mismatches(driver.image("slid"), 133, symbol), 0);
    EXPECT_EQ(picture_mismatches(driver.image("after"), 133, symbol), 0);
    // Exactly once: the first press was dropped when it slid out, so only the final tap opens the
    // tips.
    EXPECT_EQ(times_opened(TIPS_DIALOG), 1);
    EXPECT_EQ(driver.value("tip"), tip_text(TIP_WELCOME));
}

// ---- Title and banner ----

TEST_F(MainScreenTest, TheTitleAndTheBannerLinesAreShown) {
    // '@' separates banner lines, so two in a row give an empty middle line: {"Tom & Jerry", "",
    // "third line"}.
    save_prefs(MUTE_OFF, "Tom & Jerry@@third line");
    driver.on(MAIN_SCREEN_DIALOG).grab("screen").end(0);
    MainScreen st;
    run_main_screen(st);
    EXPECT_EQ(st.banner, (std::array<std::string, 3>{"Tom & Jerry", "", "third line"}));
    const kit::Image img = driver.image("screen");
    // The whole title picture, not only the 94 x 35 the control was given.
    EXPECT_EQ(picture_mismatches(img, 130, {15, 8}), 0);
    // Text over the banner background where there is a line, none where
    // the line is empty.
    const kit::Image background = kit::picture_image(131);
    auto text_pixels = [&](int line) {
        int n = 0;
        for (int y = 65 + 21 * line; y < 85 + 21 * line; ++y)
            for (int x = 28; x < 212; ++x) n += !(img.at(x, y) == background.at(x - 28, y - 57));
        return n;
    };
    EXPECT_GT(text_pixels(0), 0);
    EXPECT_EQ(text_pixels(1), 0);
    EXPECT_GT(text_pixels(2), 0);
}

// ---- Alarm mute ----

TEST_F(MainScreenTest, TheMuteRegionShowsTheListAndTheNextReleaseHidesIt) {
    driver.on(MAIN_SCREEN_DIALOG)
        .grab("start")
        .tap(215, 178)
        .grab("shown")
        .tap(120, 100)
        .grab("hidden")
        .pen_down(120, 100)  // no press needed: a release in the region is enough
        .pen_up(215, 178)
        .grab("shown again")
        .tap(20, 280)
        .grab("hidden again")
        .tap(195, 178)  // the region's left edge
        .grab("edge")
        .end(0);
    MainScreen st;
    run_main_screen(st);
    EXPECT_TRUE(list_hidden(driver.image("start")));
    EXPECT_TRUE(list_shown(driver.image("shown")));
    EXPECT_TRUE(list_hidden(driver.image("hidden")));
    EXPECT_TRUE(list_shown(driver.image("shown again")));
    EXPECT_TRUE(list_hidden(driver.image("hidden again")));
    EXPECT_TRUE(list_hidden(driver.image("edge")));
}

TEST_F(MainScreenTest, TheStoredMuteChoosesTheEntry) {
    const VariantTime now = now_variant();  // 2026-03-01 12:00
    // VariantTime counts days, so one minute is 1/1440.
    const double minute = 1.0 / 1440;
    struct Case {
        const char* name;
        double mute_until;
        const char* entry;
    };
    // The expected entries show the remaining time rounded up to whole hours, up to "3 hr". A mute
    // already past, or more than three hours ahead, shows "Off".
    const Case cases[] = {
        {"off", MUTE_OFF, "Off"},
        {"on", MUTE_ON, "On"},
        {"90 minutes ahead", now + 90 * minute, "2 hr"},
        {"30 minutes ahead", now + 30 * minute, "1 hr"},
        {"ended 10 minutes ago", now - 10 * minute, "Off"},
        {"3 hours ahead", now + 3 * HOUR_FRACTION, "3 hr"},
        {"4 hours ahead: the clock was set back", now + 4 * HOUR_FRACTION, "Off"},
        // In single precision the moment rounds up by about 1.7 minutes.
        {"60 minutes ahead", now + HOUR_FRACTION, "2 hr"},
    };
    for (const Case& c : cases) {
        save_prefs(c.mute_until);
        // Reads the mute list without tapping, so the entry is the one chosen from the stored
        // value at start. mute_text must agree with it.
        driver.on(MAIN_SCREEN_DIALOG).read(MUTE_LIST, "entry").end(0);
        MainScreen st;
        run_main_screen(st);
        EXPECT_EQ(driver.value("entry"), c.entry) << c.name;
        EXPECT_EQ(st.mute_text, c.entry) << c.name;
    }
}

TEST_F(MainScreenTest, ChoosingAMuteStoresItAndHidesTheList) {
    // "Now" is fixed 45 seconds past the minute, while the expected values start from the whole
    // minute: the stored mute drops the seconds.
    set_fixed_now(moment("2026-03-01 14:20:45"));
    const VariantTime minute = moment("2026-03-01 14:20");
    struct Case {
        const char* entry;
        double stored;
    };
    const Case cases[] = {
        {"3 hr", minute + 3 * HOUR_FRACTION},
        {"1 hr", minute + HOUR_FRACTION},
        {"On", MUTE_ON},
        {"Off", MUTE_OFF},
    };
    // HOUR_FRACTION is slightly more than 1/24: three of them come to 0.1250001, not 0.125, and
    // the stored value must use that sum.
    EXPECT_NEAR(cases[0].stored - minute, 0.1250001, 1e-12);
    for (const Case& c : cases) {
        // Each case starts from a stored mute other than the one chosen (Off before "On", On
        // before the rest), so a save that did nothing would fail.
        save_prefs(c.stored == MUTE_ON ? MUTE_OFF : MUTE_ON);
        driver.on(MAIN_SCREEN_DIALOG).tap(215, 178).pick(MUTE_LIST, c.entry).grab("chosen").end(0);
        MainScreen st;
        run_main_screen(st);
        // Compared byte for byte as hex, so even a last-bit difference in the stored double fails.
        EXPECT_EQ(stored_mute_hex(), double_hex(c.stored)) << c.entry;
        EXPECT_EQ(st.mute_text, c.entry);
        EXPECT_TRUE(list_hidden(driver.image("chosen"))) << c.entry;
        Preferences back;
        ASSERT_EQ(prefs_load(back), 1);
        EXPECT_EQ(back.alarm_sound, "Chimes") << "the other fields stay";
        EXPECT_EQ(back.mute_until, c.stored);
    }
}

TEST_F(MainScreenTest, AMuteThatCannotBeStoredIsReportedAndNotShown) {
    save_prefs(MUTE_OFF);
    const Bytes before = test::read_bytes(path(PREFS_FILE));
    // "On" is picked, but the entry read afterwards is expected to be "Off": the list goes back
    // when the save fails.
    driver.on(MAIN_SCREEN_DIALOG).tap(215, 178).pick(MUTE_LIST, "On").read(MUTE_LIST, "entry").end(0);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    MainScreen st;
    {
        // A disk that takes no more bytes: the save fails.
        test::FileSizeLimit full(8);
        run_main_screen(st);
    }
    ASSERT_TRUE(opened(kit::MESSAGE_BOX));
    // Opening 0 is the main screen and opening 1 the message box.
    EXPECT_EQ(driver.openings()[1].text, "The alarm mute could not be saved.");
    EXPECT_EQ(st.mute_text, "Off");
    EXPECT_EQ(driver.value("entry"), "Off");
    // The preferences file must be unchanged byte for byte after the failed save.
    EXPECT_EQ(test::read_bytes(path(PREFS_FILE)), before);
}

// ---- Menu ----

TEST_F(MainScreenTest, EachMenuCommandOpensItsScreen) {
    // After each command the main screen takes taps again: the medical
    // symbol then opens the welcome tips.
    struct Case {
        int command;
        int dialog;
        std::function<void(kit::Script&)> answer;
    };
    const std::vector<Case> cases = {
        {CMD_HELP, TIPS_DIALOG, [](kit::Script& s) { s.read(TIPS_TEXT, "help").press(TIPS_DONE); }},
        {CMD_ABOUT, ABOUT_DIALOG, [](kit::Script& s) { s.press(ABOUT_OK); }},
        {CMD_PREFERENCES, PREFERENCES_DIALOG, [](kit::Script& s) { s.press(PREFS_OK); }},
        {CMD_TODAY, TODAY_DIALOG, [](kit::Script& s) { s.press(TODAY_DONE); }},
        {CMD_TODO_LIST, TODO_LIST_DIALOG, [](kit::Script& s) { s.press(TODO_LIST_DONE); }},
        {CMD_EDIT_911, EMERGENCY_DIALOG, [](kit::Script& s) { s.press(EMERGENCY_CLOSE); }},
        {CMD_SHARE_INFO, CONFIRM_BEAM_DIALOG, [](kit::Script& s) { s.press(CONFIRM_BEAM_CANCEL); }},
        {CMD_BEAM_LOG, CONFIRM_BEAM_DIALOG, [](kit::Script& s) { s.press(CONFIRM_BEAM_CANCEL); }},
        {CMD_BEAM_ITEMS, CONFIRM_BEAM_DIALOG, [](kit::Script& s) { s.press(CONFIRM_BEAM_CANCEL); }},
    };
    for (const Case& c : cases) {
        // Openings accumulate across cases, so dialogs(first) looks only at those of this case.
        const size_t first = driver.openings().size();
        driver.on(MAIN_SCREEN_DIALOG).menu(c.command).tap(119, 186).end(0);
        if (c.dialog) c.answer(driver.on(c.dialog));
        driver.on(TIPS_DIALOG).read(TIPS_TEXT, "after").press(TIPS_DONE);
        MainScreen st;
        run_main_screen(st);
        // The popup menu opens between the main screen and the command's dialog.
        std::vector<int> expected = {MAIN_SCREEN_DIALOG, kit::POPUP_MENU};
        if (c.dialog) expected.push_back(c.dialog);
        expected.push_back(TIPS_DIALOG);
        EXPECT_EQ(dialogs(first), expected) << "command " << c.command;
        EXPECT_EQ(driver.value("after"), tip_text(TIP_WELCOME)) << "command " << c.command;
    }
    // Only the CMD_HELP case reads into "help", so this checks the help command's text.
    EXPECT_EQ(driver.value("help"), tip_text(TIP_MAIN_HELP));
}

// ---- Start-up and exit ----

TEST_F(MainScreenTest, ExitRunsTheOrderlyCleanUpAndCtrlQSkipsIt) {
    struct Case {
        const char* name;
        std::function<void(kit::Script&)> end;
        ShellEnd result;
        int releases;
    };
    const std::vector<Case> cases = {
        {"Exit", [](kit::Script& s) { s.menu(CMD_EXIT); }, SHELL_EXITED, 1},
        {"Ctrl+Q", [](kit::Script& s) { s.key("Ctrl+Q"); }, SHELL_CLOSED, 0},
    };
    for (const Case& c : cases) {
        c.end(driver.on(MAIN_SCREEN_DIALOG));
        int releases = 0;
        kit::Cursor during = kit::CURSOR_ARROW;
        // The callback counts the clean-up calls and records the cursor shown at the moment it is
        // called.
        EXPECT_EQ(run_shell([&] {
                      ++releases;
                      during = kit::current_cursor();
                  }),
                  c.result)
            << c.name;
        // Exit runs the clean-up once; Ctrl+Q never runs it. Either way the cursor must be the
        // arrow afterwards.
        EXPECT_EQ(releases, c.releases) << c.name;
        if (c.releases) {
            EXPECT_EQ(during, kit::CURSOR_WAIT) << "the wait cursor shows while the exit cleans up";
        }
        EXPECT_EQ(kit::current_cursor(), kit::CURSOR_ARROW) << c.name;
    }
    // Checked after both ends: start-up created both files even though the test folder started
    // without them.
    EXPECT_TRUE(file_exists(path(PREFS_FILE))) << "start-up makes sure the preferences exist";
    EXPECT_TRUE(file_exists(path(PICK_LIST_FILE))) << "and the pick lists";
}

// Started for the log (the reminder's notification of missed doses), the
// program opens its log over the main screen, whose "Done" comes back to
// it. A running program asked for the log opens it when the main screen is
// the one shown, and leaves a person busy on another screen where they are.
TEST_F(MainScreenTest, TheLogOpensAtStartOrWhenAskedOverTheMainScreenOnly) {
    // The log's answer is queued before the main screen's script. The main screen waits until the
    // log has opened once before quitting.
    driver.on(LOG_DIALOG).press(LOG_DONE);
    driver.on(MAIN_SCREEN_DIALOG)
        .wait_for([&] { return times_opened(LOG_DIALOG) == 1; }, "the log shown at start")
        .key("Ctrl+Q");
    // The second argument starts the program for the log.
    EXPECT_EQ(run_shell({}, true), SHELL_CLOSED);
    EXPECT_EQ(times_opened(LOG_DIALOG), 1);

    // Starts opposite to the expected value, so a look that never runs fails the check.
    bool asked_over_preferences = true;
    driver.on(PREFERENCES_DIALOG)
        .wait_for(
            [&] {
                // Asked while the preferences screen is shown, the call must return false and open
                // nothing. The lambda returns true so the script moves on.
                asked_over_preferences = main_screen_show_log();
                return true;
            },
            "the log asked for over the preferences")
        .press(PREFS_OK);
    driver.on(LOG_DIALOG).press(LOG_DONE);
    // The menu opens the preferences, whose script asks for the log and then presses OK. Back on
    // the main screen, the wait repeats the request until it is accepted, then waits for the log's
    // second opening.
    driver.on(MAIN_SCREEN_DIALOG)
        .menu(CMD_PREFERENCES)
        .wait_for([&] { return main_screen_show_log(); }, "the log asked for over the main screen")
        .wait_for([&] { return times_opened(LOG_DIALOG) == 2; }, "the log shown")
        .key("Ctrl+Q");
    EXPECT_EQ(run_shell({}), SHELL_CLOSED);
    EXPECT_FALSE(asked_over_preferences);
    EXPECT_EQ(times_opened(LOG_DIALOG), 2) << "opened once, when the main screen showed";
}

TEST_F(MainScreenTest, ACancelledPinEndsWithNothingShownOrChanged) {
    Preferences p;
    p.pin = "1234";
    ASSERT_EQ(prefs_save(p), 1);
    // The pick lists are created before the snapshot, so the comparison sees changes only, not the
    // files a first start would add.
    ASSERT_EQ(ensure_pick_lists(), 1);  // as an earlier start left them
    const auto before = snapshot(dir());
    driver.on(PIN_BACKGROUND_DIALOG);
    // One digit is entered before Cancel, so a partly typed PIN must also leave nothing behind.
    driver.on(PIN_KEYPAD_DIALOG).press(pin_digit_key('1')).press(PIN_CANCEL);
    int releases = 0;
    EXPECT_EQ(run_shell([&] { ++releases; }), SHELL_PIN_CANCELLED);
    EXPECT_FALSE(opened(MAIN_SCREEN_DIALOG));
    // No clean-up runs when the PIN is cancelled, and the snapshot shows that nothing was written.
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(snapshot(dir()), before);
}

TEST_F(MainScreenTest, TheRightPinOpensTheMainScreen) {
    Preferences p;
    p.pin = "1234";
    ASSERT_EQ(prefs_save(p), 1);
    // Beamed files are taken only once the PIN has been given.
    bool receiving_while_locked = true;
    bool receiving_after = false;
    driver.on(PIN_BACKGROUND_DIALOG);
    driver.on(PIN_KEYPAD_DIALOG)
        .wait_for(
            [&] {
                receiving_while_locked = receive_service_running();
                return true;
            },
            "a look at the server")
        .press(pin_digit_key('1'))
        .press(pin_digit_key('2'))
        .press(pin_digit_key('3'))
        .press(pin_digit_key('4'));
    driver.on(MAIN_SCREEN_DIALOG)
        .wait_for(
            [&] {
                receiving_after = receive_service_running();
                return true;
            },
            "a look at the server")
        .key("Ctrl+Q");
    EXPECT_EQ(run_shell({}), SHELL_CLOSED);
    EXPECT_FALSE(receiving_while_locked);
    EXPECT_TRUE(receiving_after);
    ASSERT_TRUE(opened(MAIN_SCREEN_DIALOG));
    // The last opening is the main screen, so no PIN dialog opened after it.
    EXPECT_EQ(driver.openings().back().dialog, MAIN_SCREEN_DIALOG) << "after the lock has closed";
}

}  // namespace
}  // namespace dnv
