// The main screen as a screen reader presents it and as the keyboard moves
// through it: the program runs on an X display of the test's own and is
// read by a real AT-SPI client (support/atspi_session.h).
#include <algorithm>
#include <string>
#include <vector>

#include "access/access_test.h"

namespace dnv::test {
namespace {

class MainScreenReader : public AccessTest {};

// What a screen reader hears for the main screen, by role and name.
// The menu bar is a menu bar whose entries are menu items, each with the
// action that opens its menu (or, for Exit, does its command).
TEST_F(MainScreenReader, MenuBarEntriesAreNamed) {
    start();
    const AccessibleNode bar = shown("menu bar", "Menu bar");
    for (const char* name : {"Menu", "Options", "Exit"}) {
        const AccessibleNode item = shown("menu item", name);
        EXPECT_TRUE(item.has("enabled")) << item.said();
        EXPECT_EQ(item.path.rfind(bar.path + "/", 0), 0u) << item.said() << " is not on the menu bar " << bar.path;
        EXPECT_NE(std::find(item.actions.begin(), item.actions.end(), "Press"), item.actions.end()) << item.said();
    }
}

TEST_F(MainScreenReader, EveryControlIsNamed) {
    start();
    for (const char* name : {"Meds", "Schedule", "Log", "911"}) {
        const AccessibleNode button = shown("push button", name);
        EXPECT_TRUE(button.has("focusable")) << button.said();
    }
    // The mute says what it is and how it is set (a fresh folder: off).
    bool mute = false, tips = false;
    for (const AccessibleNode& n : s().tree()) {
        if (!n.shown) continue;
        if (contains(n.name, "mute") && contains(n.name + " " + n.description, "off")) mute = true;
        if (contains(n.name, "tips")) tips = true;
    }
    EXPECT_TRUE(mute) << "no shown object names the alarm mute with its state 'Off':\n" << s().describe();
    EXPECT_TRUE(tips) << "no shown object names the tips symbol:\n" << s().describe();
}

// A command of the menu bar chosen through AT-SPI's actions opens its
// screen, whose own button closes it again: the screen reader's way
// through a menu works as a tap does.
TEST_F(MainScreenReader, MenuCommandChosenThroughActionsOpensItsScreen) {
    struct Case {
        const char* menu;
        const char* item;
        const char* shows_role;  // an object only that screen shows
        const char* shows_name;
        const char* close;  // its button back to the main screen
    };
    const Case cases[] = {
        {"Menu", "About Dosanova", "push button", "OK", "OK"},
        {"Options", "Preference...", "check box", "Security", "OK"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        press("menu item", c.menu);
        press("menu item", c.item);
        shown(c.shows_role, c.shows_name);
        press("push button", c.close);
        EXPECT_TRUE(s().wait_until([&] { return s().find(c.shows_role, c.shows_name).empty(); }))
            << c.close << " left the screen open:\n"
            << s().describe();
    }
    EXPECT_TRUE(s().program_running()) << s().program_errors();
}

// Each picture button pressed through its action opens its screen, and
// that screen's "Done" (pressed the same way) comes back.
TEST_F(MainScreenReader, PictureButtonPressedThroughItsActionOpensItsScreen) {
    struct Case {
        const char* button;
        const char* shows;  // a button only its screen has
    };
    const Case cases[] = {{"Meds", "New"}, {"Schedule", "GoTo"}, {"Log", "Done"}, {"911", "Done"}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        press("push button", c.button);
        shown("push button", c.shows);
        press("push button", "Done");
        EXPECT_TRUE(s().wait_until([&] { return s().find("push button", "Done").empty(); })) << s().describe();
    }
}

// The controls a screen takes the focus in today (real widgets: the
// preferences' buttons, check box and drop-down): each Tab moves the focus
// and the screen reader hears which control has it.
TEST_F(MainScreenReader, TabAnnouncesTheFocusOnThePreferences) {
    start();
    press("menu item", "Options");
    press("menu item", "Preference...");
    shown("check box", "Security");
    std::vector<std::string> heard;
    std::string last;
    for (int i = 0; i < 4; ++i) {
        s().focus_events();
        ASSERT_TRUE(s().key("Tab"));
        // The focus moved to another control, and that control was announced.
        ASSERT_TRUE(s().wait_until([&] {
            const std::optional<AccessibleNode> f = s().focused();
            return f && f->has("focusable") && f->name != last;
        })) << "Tab " << i + 1 << " left the focus on '" << last << "':\n"
            << s().describe();
        last = s().focused()->name;
        bool announced = false;
        EXPECT_TRUE(s().wait_until([&] {
            for (const FocusEvent& e : s().focus_events())
                if (e.name == last) announced = true;
            return announced;
        })) << "no focus event named '" << last << "'";
        heard.push_back(last);
    }
    // The preferences have more than one control to Tab through.
    std::sort(heard.begin(), heard.end());
    EXPECT_GE(std::unique(heard.begin(), heard.end()) - heard.begin(), 3);
}

// Tab goes through the main screen's controls in reading order, top to
// bottom and left to right, each announced by its name; Shift+Tab goes
// back the same way.
TEST_F(MainScreenReader, TabGoesThroughTheMainScreenInReadingOrder) {
    // The tips symbol (top 155), the mute (170), then the buttons row by
    // row: Meds and Log (200), Schedule and 911 (225).
    const std::vector<std::string> order{"tips", "mute", "Meds", "Log", "Schedule", "911"};
    start();
    auto index_of = [&](const std::string& name) {
        for (size_t i = 0; i < order.size(); ++i)
            if (name == order[i] || (i < 2 && contains(name, order[i]))) return static_cast<int>(i);
        return -1;
    };
    // Tab until each has been reached once; every step comes to the next.
    std::vector<int> reached;
    for (int i = 0; i < 12 && reached.size() < order.size(); ++i) {
        s().focus_events();
        ASSERT_TRUE(s().key("Tab"));
        std::optional<AccessibleNode> f;
        ASSERT_TRUE(s().wait_until([&] {
            f = s().focused();
            return f && (reached.empty() || index_of(f->name) != reached.back());
        })) << "Tab " << i + 1 << " did not move the focus:\n"
            << s().describe();
        const int at = index_of(f->name);
        if (at < 0) continue;  // a control besides these (the title, the menu bar)
        bool announced = false;
        EXPECT_TRUE(s().wait_until([&] {
            for (const FocusEvent& e : s().focus_events()) announced = announced || e.name == f->name;
            return announced;
        })) << "the focus on '" << f->name << "' was not announced";
        reached.push_back(at);
    }
    ASSERT_EQ(reached.size(), order.size()) << "not every control was reached by Tab";
    // The first reached may be anywhere in the cycle; from there each comes next.
    for (size_t i = 1; i < reached.size(); ++i)
        EXPECT_EQ(reached[i], (reached[i - 1] + 1) % static_cast<int>(order.size())) << "after " << order[reached[i - 1]];
    // Shift+Tab goes back to the one before.
    ASSERT_TRUE(s().key("Shift+Tab"));
    const int back = (reached.back() + static_cast<int>(order.size()) - 1) % static_cast<int>(order.size());
    EXPECT_TRUE(s().wait_until([&] {
        const std::optional<AccessibleNode> f = s().focused();
        return f && index_of(f->name) == back;
    })) << "Shift+Tab did not go back to " << order[back];
}

// F10 and the menus' Alt keys open a menu of the menu bar with its first
// command focused and announced; the arrows move through the commands,
// Escape closes the menu, and Enter chooses the focused command.
TEST_F(MainScreenReader, MenusOpenFromTheKeyboard) {
    struct Case {
        const char* keys;
        const char* first;  // the command focused when the menu opens
        const char* second;  // the one Down comes to ("" for none)
    };
    const Case cases[] = {
        {"F10", "ToDoToday", "ToDoList"},
        {"Alt+m", "ToDoToday", "ToDoList"},
        {"Alt+o", "Preference...", ""},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        s().focus_events();
        ASSERT_TRUE(s().key(c.keys));
        ASSERT_TRUE(s().wait_focus(c.first)) << s().describe();
        bool announced = false;
        EXPECT_TRUE(s().wait_until([&] {
            for (const FocusEvent& e : s().focus_events()) announced = announced || e.name == c.first;
            return announced;
        })) << c.first << " was not announced";
        if (*c.second) {
            ASSERT_TRUE(s().key("Down"));
            EXPECT_TRUE(s().wait_focus(c.second)) << s().describe();
        }
        ASSERT_TRUE(s().key("Escape"));
        EXPECT_TRUE(s().wait_until([&] { return s().find("menu item", c.first).empty(); })) << s().describe();
    }
    // Down twice to "Edit 911", Enter: the emergency editor opens.
    ASSERT_TRUE(s().key("F10"));
    ASSERT_TRUE(s().wait_focus("ToDoToday")) << s().describe();
    for (const char* item : {"ToDoList", "Edit 911"}) {
        ASSERT_TRUE(s().key("Down"));
        ASSERT_TRUE(s().wait_focus(item)) << s().describe();
    }
    ASSERT_TRUE(s().key("Return"));
    EXPECT_TRUE(s().wait_until([&] { return s().says("PATIENT INFORMATION"); })) << s().describe();
}

}  // namespace
}  // namespace dnv::test
