// A demonstration screen with every kind of control, painted parts and
// nested screens: a fixture of the test support. It records in its State
// every pen event and command it receives, so the kit's tests can check
// what reached it; the screenshot tour shows it; and it is a small model of
// how a screen is written with the kit.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/controls.h"
#include "kit/geometry.h"

namespace dnv::kit::demo {

constexpr int DIALOG = 900;           // the demo itself, full screen
constexpr int BOX_DIALOG = 901;       // a box at the bottom, opened by "More"
constexpr int CALENDAR_DIALOG = 902;  // a date picker, opened by "Date"
constexpr int MENU_DIALOG = 903;      // a screen with a menu bar

// Controls of the demo (dialog units as in the code).
enum : int {
    NAME_LABEL = 2001,
    NAME_BOX = 2002,    // edit, at most 12 characters
    PIN_BOX = 2003,     // edit, digits only, password, at most 4
    PRIVATE = 2004,     // check box
    VERB = 2005,        // drop-down list
    MUTE = 2006,        // list box
    ROWS = 2007,        // list view in the item-list look
    NOTES = 2008,       // multi-line edit, at most 40
    DAY_ARROWS = 2009,  // arrow pair, horizontal
    ASK = 2010,         // button: a message box
    DAY_LABEL = 2011,   // bold label
    KEYBOARD = 2012,    // picture 115 that answers taps
    DONE = 2013,
    MORE = 2014,
    DATE_BUTTON = 2015,
    DELETE_BUTTON = 2016,
    PIN_LABEL = 2017,
    BOX_AMOUNT = 2101,  // the box: digits, at most 6
    BOX_OK = 2102,
    BOX_ASK = 2103,
    BOX_CANCEL = 2104,
    CALENDAR = 2201,
    CALENDAR_CANCEL = 2202,
};

// Commands: the "Record" popup menu, the Ctrl+Q shortcut, the menu bar.
constexpr int DELETE_ITEM = 40027;
constexpr int BEAM = 40028;
constexpr int QUIT = 1;
constexpr int MENU_TODAY = 41001;
constexpr int MENU_LIST = 41002;
constexpr int MENU_ABOUT = 41003;
constexpr int MENU_SETTINGS = 41004;
constexpr int MENU_EXIT = 41005;

// Painted areas of the demo (client pixels).
constexpr Rect RECORD_BUTTON{0, 2, 55, 18};
constexpr Rect TIME_BOX{5, 205, 100, 227};
constexpr Rect TOGGLE{5, 232, 60, 252};
constexpr Rect PICTURE_BUTTON{70, 233, 145, 252};  // pictures 104 / 142 (pressed)
constexpr Rect STATUS{5, 292, 235, 318};

struct PenEvent {
    char kind = 'd';  // 'd' down, 'm' move, 'u' up
    Point at;
    friend bool operator==(const PenEvent&, const PenEvent&) = default;
};

struct State {
    // What the screen received (commands only after on_init).
    std::vector<PenEvent> pens;
    std::vector<std::pair<int, int>> commands;  // id, Notify code
    // The painted parts.
    bool evening = false;          // the time box reads "8:00 P"
    bool otc = false;              // the toggle
    bool picture_pressed = false;  // picture 142 shown
    int picture_opens = 0;         // pen went down and up on the picture
    int tips_shown = 0;
    // What the controls reported.
    int day = 0;
    bool private_ticked = false;
    std::string verb;
    std::string mute;
    int opened_value = 0;  // hidden value of the list-view row opened
    int ask_answer = 0;
    int delete_answer = 0;
    int menu_command = 0;
    Date date{2026, 3, 1};
    // The box.
    std::vector<PenEvent> box_pens;
    std::string box_amount = "10";
    int box_answer = 0;
    int box_code = 0;
    // Control rectangles as placed, read in on_init.
    std::map<int, Rect> rects;
    // Menu screen.
    std::vector<std::pair<int, int>> menu_commands;
};

int open_demo(State& st);
int open_demo_box(State& st);
int open_demo_calendar(State& st);
int open_demo_menu(State& st);

}  // namespace dnv::kit::demo
