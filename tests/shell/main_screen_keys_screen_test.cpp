// The main screen without a pointer: Tab through its painted buttons in
// reading order, Enter opening their screens, F10 and Alt+letter opening
// the menus, the mute chosen with the arrows; and what a screen reader is
// told of each control.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "emergency/emergency_screen.h"
#include "help/about_screen.h"
#include "help/tips_screen.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "log/log_screen.h"
#include "prefs/alarm_mute.h"
#include "prefs/preferences.h"
#include "prefs/preferences_screen.h"
#include "shell/main_screen.h"
#include "support/screen_test.h"
#include "testkit/accessibility.h"
#include "testkit/driver.h"
#include "todo/todo_list_screen.h"
#include "views/day_schedule_screen.h"
#include "views/med_list_screen.h"
#include "views/today_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// Tab from the opened screen reaches these, in this order, and comes round.
const std::vector<int> READING_ORDER = {MAIN_TIPS_AREA, MAIN_MUTE_AREA, MAIN_MEDS_AREA,
                                        MAIN_LOG_AREA,  MAIN_SCHEDULE_AREA, MAIN_911_AREA};

// Fixture that opens the main screen from default preferences and a set settings file, and records
// through note_focus which control holds the focus at chosen steps.
class MainScreenKeysTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        preferences = Preferences{};
        // Each test starts from a settings file with the single line "peer_port = 0", written
        // before settings_reset is called.
        test::write_bytes(path(SETTINGS_FILE), {'p', 'e', 'e', 'r', '_', 'p', 'o', 'r', 't', ' ', '=', ' ', '0', '\n'});
        settings_reset();
    }
    // A step that records which control has the focus.
    kit::Script& note_focus(kit::Script& script) {
        // The step returns true, so the script goes straight on; all it does is append the top
        // screen's focused control to `focus`, in the order the steps run.
        return script.wait_for(
            [this] {
                focus.push_back(kit::focused_control(*kit::top_screen()));
                return true;
            },
            "the focus noted");
    }
    // One focused control id per note_focus step, compared whole against the order a test expects.
    std::vector<int> focus;
};

TEST_F(MainScreenKeysTest, TabGoesThroughThePaintedButtonsInReadingOrderAndBack) {
    kit::Script& script = driver.on(MAIN_SCREEN_DIALOG);
    note_focus(script);
    // The <= gives one Tab more than there are buttons (seven for six), so the last of these notes
    // shows the focus coming round to the first button.
    for (size_t i = 0; i <= READING_ORDER.size(); ++i) note_focus(script.key("Tab"));
    note_focus(script.key("Shift+Tab"));
    script.end(0);
    MainScreen st;
    run_main_screen(st);
    // The note taken before any key expects 0, no control focused, when the screen opens.
    std::vector<int> expected = {0};
    expected.insert(expected.end(), READING_ORDER.begin(), READING_ORDER.end());
    expected.push_back(READING_ORDER.front());  // round again
    // Shift+Tab from the first button goes back to the last one, 911: nine notes in all.
    expected.push_back(READING_ORDER.back());   // and back
    EXPECT_EQ(focus, expected);
}

TEST_F(MainScreenKeysTest, EnterOrSpaceOnAPaintedButtonOpensItsScreen) {
    struct Case {
        int area;
        const char* key;
        int dialog;
        std::function<void(kit::Script&)> close;
    };
    // The mute is left out: Enter on it shows its list rather than a screen, which
    // TheMuteIsChosenWithTheArrowsAndEnterOrLeftWithEscape covers.
    const Case cases[] = {
        {MAIN_TIPS_AREA, "Return", TIPS_DIALOG, [](kit::Script& s) { s.key("Escape"); }},
        {MAIN_MEDS_AREA, "Space", MED_LIST_DIALOG, [](kit::Script& s) { s.end(0); }},
        {MAIN_LOG_AREA, "Return", LOG_DIALOG, [](kit::Script& s) { s.end(0); }},
        {MAIN_SCHEDULE_AREA, "Return", DAY_SCHEDULE_DIALOG, [](kit::Script& s) { s.end(0); }},
        {MAIN_911_AREA, "Space", EMERGENCY_DIALOG, [](kit::Script& s) { s.end(0); }},
    };
    for (const Case& c : cases) {
        // dialogs(before) lists only the openings after this index, so screens opened by earlier
        // cases are left out of each comparison.
        const size_t before = driver.openings().size();
        kit::Script& script = driver.on(MAIN_SCREEN_DIALOG);
        // Tab until the wanted button is reached: the first Tab lands on Tips, so Meds, third in
        // READING_ORDER, takes three Tabs.
        for (int id : READING_ORDER) {
            script.key("Tab");
            if (id == c.area) break;
        }
        script.key(c.area, c.key).end(0);
        // Tips is closed with Escape, the others by ending their script with 0; each case expects
        // just the main screen and the one it opened.
        c.close(driver.on(c.dialog));
        MainScreen st;
        run_main_screen(st);
        EXPECT_EQ(dialogs(before), (std::vector<int>{MAIN_SCREEN_DIALOG, c.dialog})) << c.dialog;
    }
}

TEST_F(MainScreenKeysTest, F10AndAltLettersOpenTheMenusWhoseEntriesTheArrowsChoose) {
    struct Case {
        const char* name;
        std::function<void(kit::Script&)> main;
        std::function<void(kit::Script&)> popup;  // the first menu that opens
        std::function<void(kit::Script&)> second;  // the next one (Left/Right), when any
        int opens;
    };
    // Up from the first entry comes round to the last, About. Right and Left move between the two
    // menus, and each move opens a second popup; Alt+O then Left lands in the first menu, where
    // two Downs reach its third entry.
    const Case cases[] = {
        {"F10, Down, Enter: the second entry", [](kit::Script& s) { s.key("F10"); },
         [](kit::Script& s) { s.key("Down").key("Return"); }, nullptr, TODO_LIST_DIALOG},
        {"F10, Up wraps to the last entry", [](kit::Script& s) { s.key("F10"); },
         [](kit::Script& s) { s.key("Up").key("Space"); }, nullptr, ABOUT_DIALOG},
        {"Alt+M, Enter: the first entry", [](kit::Script& s) { s.key("Alt+M"); },
         [](kit::Script& s) { s.key("Return"); }, nullptr, TODAY_DIALOG},
        {"F10, Right: the Options menu", [](kit::Script& s) { s.key("F10"); },
         [](kit::Script& s) { s.key("Right"); }, [](kit::Script& s) { s.key("Return"); }, PREFERENCES_DIALOG},
        {"Alt+O, Left: back to the first menu", [](kit::Script& s) { s.key("Alt+O"); },
         [](kit::Script& s) { s.key("Left"); }, [](kit::Script& s) { s.key("Down").key("Down").key("Return"); },
         EMERGENCY_DIALOG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = driver.openings().size();
        kit::Script& main = driver.on(MAIN_SCREEN_DIALOG);
        c.main(main);
        main.end(0);
        c.popup(driver.on(kit::POPUP_MENU));
        if (c.second) c.second(driver.on(kit::POPUP_MENU));
        driver.on(c.opens).end(0);
        MainScreen st;
        run_main_screen(st);
        // Each popup shown counts as an opening, so moving to the other menu adds a second
        // POPUP_MENU before the screen it opens.
        std::vector<int> expected = {MAIN_SCREEN_DIALOG, kit::POPUP_MENU};
        if (c.second) expected.push_back(kit::POPUP_MENU);
        expected.push_back(c.opens);
        EXPECT_EQ(dialogs(before), expected);
    }
}

TEST_F(MainScreenKeysTest, EscapeClosesAMenuAndTheMenuBarTakesNoTab) {
    kit::Script& main = driver.on(MAIN_SCREEN_DIALOG).key("F10");
    note_focus(main);
    // The second note, taken after Tab while F10 has the bar, expects the first button of
    // READING_ORDER: Tab does not move through the menu bar.
    note_focus(main.key("Tab")).end(0);
    driver.on(kit::POPUP_MENU).key("Escape");
    MainScreen st;
    EXPECT_EQ(run_main_screen(st), 0);
    EXPECT_EQ(dialogs(), (std::vector<int>{MAIN_SCREEN_DIALOG, kit::POPUP_MENU}));
    EXPECT_EQ(focus, (std::vector<int>{0, READING_ORDER.front()}));
}

TEST_F(MainScreenKeysTest, LeftFromTheFirstMenuFocusesExitOnTheBarAndEscapeLeavesTheBar) {
    std::vector<bool> exit_focused;
    const auto note_exit = [&] {
        exit_focused.push_back(kit::accessible_control(*kit::top_screen(), "Exit").focused);
        return true;
    };
    // Tab comes first so the focus sits on Tips before F10, giving Escape a place to return it to.
    kit::Script& main = driver.on(MAIN_SCREEN_DIALOG).key("Tab").key("F10");
    main.wait_for(note_exit, "Exit read").key("Escape").wait_for(note_exit, "Exit read again");
    note_focus(main).end(0);
    // Left from the first menu closes it; the main screen's steps then find Exit focused on the
    // bar, and no longer focused after Escape.
    driver.on(kit::POPUP_MENU).key("Left");
    MainScreen st;
    EXPECT_EQ(run_main_screen(st), 0) << "Exit was never pressed";
    EXPECT_EQ(exit_focused, (std::vector<bool>{true, false}));
    EXPECT_EQ(focus, std::vector<int>{READING_ORDER.front()}) << "back where the focus was before F10";
}

TEST_F(MainScreenKeysTest, TheMuteIsChosenWithTheArrowsAndEnterOrLeftWithEscape) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // on the list, once Enter has shown it
        std::string shown;
        bool until_a_moment;  // else stored as `stored`
        double stored;
    };
    const Case cases[] = {
        {"Down twice, Enter", {"Down", "Down", "Return"}, "2 hr", true, 0},
        {"to the end, Space", {"End", "Space"}, "On", false, MUTE_ON},
        {"Escape changes nothing", {"Down", "Escape"}, "Off", false, MUTE_OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p;
        // Each case starts from a saved MUTE_OFF, so "Off" in the Escape case shows that nothing
        // changed.
        p.mute_until = MUTE_OFF;
        ASSERT_EQ(prefs_save(p), 1);
        // Two Tabs reach the mute, second in READING_ORDER, then Return on it shows the list.
        kit::Script& script = driver.on(MAIN_SCREEN_DIALOG).key("Tab").key("Tab").key(MAIN_MUTE_AREA, "Return");
        // Cleared because earlier cases appended to it; the first note here expects the list,
        // MUTE_LIST, to have the focus.
        focus.clear();
        note_focus(script);
        for (const std::string& k : c.keys) script.key(k);
        // The mute's accessible name is read into the driver's value "name" once the list is gone.
        note_focus(script).read(MAIN_MUTE_AREA, "name").end(0);
        MainScreen st;
        run_main_screen(st);
        EXPECT_EQ(st.mute_text, c.shown);
        EXPECT_EQ(driver.value("name"), "Alarm mute: " + c.shown);
        EXPECT_EQ(focus, (std::vector<int>{MUTE_LIST, MAIN_MUTE_AREA})) << "back on the mute once the list goes";
        Preferences back;
        ASSERT_EQ(prefs_load(back), 1);
        // A timed choice stores a moment rather than MUTE_ON or MUTE_OFF, so it is checked against
        // a lower bound instead of an exact value.
        if (c.until_a_moment)
            EXPECT_GT(back.mute_until, 40000.0) << "muted until a moment";
        else
            EXPECT_EQ(back.mute_until, c.stored);
    }
}

// ---- The screen reader ----

TEST_F(MainScreenKeysTest, AScreenReaderHearsEveryControlByRoleAndName) {
    std::vector<kit::AccessibleControl> seen;
    driver.on(MAIN_SCREEN_DIALOG)
        .wait_for(
            [&] {
                // The controls are read while the main screen is up, before its script ends with
                // 0.
                seen = kit::accessible_controls(*kit::top_screen());
                return true;
            },
            "the controls read")
        .end(0);
    MainScreen st;
    run_main_screen(st);
    std::vector<std::string> said;
    // Role and name joined with a space, e.g. "menu button Alarm mute: Off".
    for (const kit::AccessibleControl& c : seen) said.push_back(c.role + " " + c.name);
    const std::vector<std::string> expected = {
        "graphic Dosanova",  "menu button Alarm mute: Off", "button Meds", "button Schedule", "button Log",
        "button 911",        "button Tips",                 "menu bar Menu bar", "menu item Menu",
        "menu item Options", "menu item Exit",
    };
    // Each expected line is looked for on its own, so a failure names the one missing; the size
    // check then rules out anything extra.
    for (const std::string& e : expected)
        EXPECT_NE(std::find(said.begin(), said.end(), e), said.end()) << e << " missing among " << said.size();
    EXPECT_EQ(said.size(), expected.size()) << "nothing else, nothing hidden (the mute list)";
}

TEST_F(MainScreenKeysTest, AScreenReadersPressOpensTheScreenAndTheMuteNameFollowsTheChoice) {
    kit::AccessibleControl mute;
    // Builds a step that performs a named action on the top screen's control of that name; the
    // step is done when accessible_action returns true.
    const auto press = [](const std::string& name, const std::string& action) {
        return [name, action] { return kit::accessible_action(*kit::top_screen(), name, action); };
    };
    // Press on Schedule opens DAY_SCHEDULE_DIALOG, whose own script ends it; ShowMenu then picks
    // "1 hr", and the mute is looked up again under its new name.
    driver.on(MAIN_SCREEN_DIALOG)
        .wait_for(press("Schedule", "Press"), "Schedule pressed")
        .wait_for(press("Alarm mute: Off", "ShowMenu"), "the mute's menu shown")
        .pick(MUTE_LIST, "1 hr")
        .wait_for(
            [&] {
                mute = kit::accessible_control(*kit::top_screen(), "Alarm mute: 1 hr");
                return true;
            },
            "the mute read")
        .end(0);
    driver.on(DAY_SCHEDULE_DIALOG).end(0);
    MainScreen st;
    run_main_screen(st);
    EXPECT_EQ(dialogs(), (std::vector<int>{MAIN_SCREEN_DIALOG, DAY_SCHEDULE_DIALOG}));
    // Finding a menu button under "Alarm mute: 1 hr" shows the name follows the choice.
    EXPECT_EQ(mute.role, "menu button");
    EXPECT_EQ(st.mute_text, "1 hr");
}

}  // namespace
}  // namespace dnv
