// The main screen: the program's main window between tasks.
//
// It shows the product title, the banner's three lines, four picture
// buttons (medication list, day schedule, log, 911 view), the medical symbol
// that opens the welcome tips, and the alarm mute. Its menu bar carries the
// program's commands. The screen is full screen with the menu bar at the
// bottom; all rectangles below are client pixels.
#pragma once

#include <array>
#include <string>

#include "kit/cursor.h"
#include "kit/geometry.h"
#include "kit/screen.h"

namespace dnv {

constexpr int MAIN_SCREEN_DIALOG = 100;  // names the main screen to the test driver
constexpr int MAIN_TITLE = 605;          // picture 130, the product title
constexpr int MUTE_LIST = 608;           // the alarm-mute list box, shown on demand

// The painted buttons as controls of their own, for the keyboard and a
// screen reader: Tab reaches them in reading order, Enter or Space act as
// a tap does.
constexpr int MAIN_TIPS_AREA = 620;      // "Tips": the medical symbol
constexpr int MAIN_MUTE_AREA = 621;      // "Alarm mute: Off" .. "Alarm mute: On"; opens the mute list
constexpr int MAIN_MEDS_AREA = 622;      // "Meds"
constexpr int MAIN_SCHEDULE_AREA = 623;  // "Schedule"
constexpr int MAIN_LOG_AREA = 624;       // "Log"
constexpr int MAIN_911_AREA = 625;       // "911"

// Commands of the main window: its menu bar (F10, Alt+M "Menu", Alt+O
// "Options", Alt+X "Exit") and the Ctrl+Q shortcut.
constexpr int CMD_CLOSE = 1;  // Ctrl+Q: ends without the orderly clean-up
constexpr int CMD_TODO_LIST = 40004;
constexpr int CMD_EDIT_911 = 40005;
constexpr int CMD_HELP = 40006;
constexpr int CMD_SHARE_INFO = 40007;
constexpr int CMD_BEAM_LOG = 40008;
constexpr int CMD_BEAM_ITEMS = 40009;
constexpr int CMD_ABOUT = 40010;
constexpr int CMD_PREFERENCES = 40018;
constexpr int CMD_TODAY = 40020;
constexpr int CMD_EXIT = 40040;  // the orderly exit
constexpr int CMD_SHOW_LOG = 40041;  // posted: the log list opens (asked by a later start)
// "Options": the window one step larger or smaller (as Ctrl+plus and
// Ctrl+minus on any screen), remembered for the next start.
constexpr int CMD_LARGER_TEXT = 40042;
constexpr int CMD_SMALLER_TEXT = 40043;
// "Menu": files for the doctor, a spreadsheet and a calendar.
constexpr int CMD_REPORT = 40044;
constexpr int CMD_SAVE_LOG_AS = 40045;
constexpr int CMD_EXPORT_CALENDAR = 40046;

// The tap regions. A point is inside when left < x < right and
// top < y < bottom (the edges belong to no region).
//
//   REGION  LEFT  TOP  RIGHT  BOTTOM  OPENS ON RELEASE
//   1          2  200     77     219  medication list
//   2          2  225     77     243  day schedule
//   3        160  200    235     218  log list
//   4        160  225    235     243  911 view
//   6         88  155    150     217  welcome tips (tips text 16)
//   mute     195  170    235     186  shows the alarm-mute list; no press needed
constexpr int REGION_NONE = 0;
constexpr int REGION_MEDS = 1;
constexpr int REGION_SCHEDULE = 2;
constexpr int REGION_LOG = 3;
constexpr int REGION_911 = 4;
constexpr int REGION_TIPS = 6;
constexpr kit::Rect MUTE_REGION{195, 170, 235, 186};

// The rectangle of a region (empty for any other number).
kit::Rect main_region_rect(int region);
// The region a point falls in, tested in the order 1, 2, 3, 4, 6; 0 for none.
int main_region_at(kit::Point p);

// The main screen's state.
struct MainScreen {
    std::array<std::string, 3> banner;  // UTF-8, read once when the screen opens
    std::string mute_text = "Off";      // shown beside the mute icon; no countdown
    int pressed = REGION_NONE;          // the region drawn pressed
    kit::Rect highlight;                // its rectangle (all zero when none)
    kit::Rect released;                 // the region released last
    kit::Cursor exit_cursor = kit::CURSOR_ARROW;  // the cursor before the orderly exit's wait cursor
    bool log_first = false;             // the log list opens as soon as the screen shows
};

// Paints the main screen.
void paint_main_screen(kit::Canvas& c, const MainScreen& st);

// Runs the main screen until "Exit" (returns CMD_EXIT, the wait cursor shown
// and the cursor before it in st.exit_cursor) or Ctrl+Q (returns CMD_CLOSE).
// The desktop window's close button asks for the orderly exit. While it
// runs, Ctrl+plus and Ctrl+minus change the window's scale over any screen,
// and the scale chosen, by keys or menu, is remembered in the settings.
int run_main_screen(MainScreen& st);

// Opens the log list over the main screen, when the main screen is the one
// shown; a person busy on another screen is not taken from it. True when
// the log was asked to open.
bool main_screen_show_log();

}  // namespace dnv
