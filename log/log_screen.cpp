// The "Drug Log" screen: the rows of log/log_view.h shown newest first,
// the details of a tapped entry and the purge from its menu.
#include "log/log_screen.h"

#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/cursor.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "log/log_details_screen.h"
#include "log/log_view.h"
#include "log/purge_screen.h"
#include "platform/text.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr const char* TITLE = "Drug Log";
constexpr kit::Rect TITLE_STRIP{0, 0, 100, 20};
constexpr kit::Point MENU_SYMBOL{2, 2};  // picture 147, 18 x 18
constexpr kit::Point TIPS_SYMBOL{220, 0};  // picture 123, 20 x 20
// Both tap rectangles are tested with inclusive bounds, so a tap at 17,17 still opens the menu.
// The 3..17 square lies inside the 18 x 18 menu symbol painted at 2,2.
constexpr kit::Rect MENU_TAP{3, 3, 17, 17};
constexpr kit::Rect TIPS_TAP{221, 1, 239, 19};
constexpr kit::Point MENU_AT{3, 48};
// The two list columns are in pixels: the row text takes the first 195 and the status letter the
// next 25.
constexpr int FIRST_COLUMN = 195;
constexpr int SECOND_COLUMN = 25;

// Per-run state of the screen. It lives on open_log_screen's stack for as long as run_screen runs.
struct LogScreen {
    int record = 0;  // the entry of the row tapped last
};

// A negative selection means no row is selected, and then nothing opens. Done is hidden while the
// details are open and shown again afterwards.
void open_details(kit::Screen& s, LogScreen& st) {
    const int row = kit::list_selection(s, LOG_LIST);
    if (row < 0) return;
    st.record = kit::list_value(s, LOG_LIST, row);
    kit::show_control(s, LOG_DONE, false);
    open_log_details(st.record);
    kit::show_control(s, LOG_DONE, true);
    fill_log_list(s);  // the entry was written back
}

// Only the two tap rectangles react. A tap anywhere else on the painted parts does nothing.
void pen_down(kit::Screen& s, kit::Point p) {
    if (MENU_TAP.contains_inclusive(p)) {
        kit::popup_menu(s, {{"Purge...", CMD_PURGE_LOG, {}}}, MENU_AT);
    } else if (TIPS_TAP.contains_inclusive(p)) {
        show_tip(TIP_LOG_LIST);
    }
}

// The menu-area control is routed through pen_down at MENU_TAP's centre, so activating it as a
// control gives the same pop-up as a tap on the symbol.
void command(kit::Screen& s, LogScreen& st, int id, int code) {
    if (id == LOG_MENU_AREA && code == kit::CLICKED) {
        pen_down(s, MENU_TAP.centre());
    } else if (id == LOG_TIPS_AREA && code == kit::CLICKED) {
        show_tip(TIP_LOG_LIST);
    } else if (id == LOG_LIST && (code == kit::ROW_TAPPED || code == kit::ENTER_PRESSED)) {
        open_details(s, st);
    } else if (id == CMD_PURGE_LOG && code == kit::MENU_PICKED) {
        // The list is refilled only when purge_log_command reports PURGE_OLD or PURGE_ALL. Any
        // other result leaves the rows as they were shown.
        const int done = purge_log_command();
        if (done == PURGE_OLD || done == PURGE_ALL) fill_log_list(s);
    } else if (id == LOG_DONE && code == kit::CLICKED) {
        kit::end_screen(s, LOG_DONE);
    }
}

// Paints only the title strip and the two symbols that the tap rectangles and the two area
// controls lie over.
void paint(kit::Canvas& c) {
    kit::draw_title_bar(c, TITLE, TITLE_STRIP);
    kit::draw_picture(c, 147, MENU_SYMBOL);
    kit::draw_picture(c, 123, TIPS_SYMBOL);
}

}  // namespace

// The list and the rate are cleared before the read, so a log that cannot be read leaves both
// empty. Each row's value is its record number, which open_details later hands to the details
// screen.
void fill_log_list(kit::Screen& s) {
    kit::list_clear(s, LOG_LIST);
    kit::set_text(s, LOG_RATE, "");
    std::vector<LogRow> rows;
    int yes = 0;
    const kit::Cursor before = kit::show_wait_cursor();
    const int read = log_rows(rows, yes);
    if (read) {
        for (const LogRow& row : rows)
            kit::list_insert(s, LOG_LIST, -1, {cp1252_to_utf8(row.text), std::string(1, row.status)}, row.record);
    }
    kit::restore_cursor(before);
    // The rate counts yes against the number of rows shown, so the denominator is every entry that
    // was read.
    if (read) kit::set_text(s, LOG_RATE, compliance_rate(yes, static_cast<int>(rows.size())));
}

// The list is 138 dialog units wide, 241.5 pixels: as wide as the device,
// so that its right border shows at the device's last column.
constexpr kit::Rect LIST_RECT = kit::px(0, kit::du(23), kit::DEVICE_WIDTH, kit::du(121));

int open_log_screen() {
    LogScreen st;
    kit::ScreenDef def;
    def.dialog = LOG_DIALOG;
    def.name = "log";
    def.placement = kit::full_screen();
    // The menu-area control covers 2,2 to 20,20, which is wider than the 3..17 tap rectangle and
    // spans the whole painted symbol.
    def.controls = {
        kit::label(0, "Compliance", kit::du(64, 2, 38, 8)),
        kit::label(LOG_RATE, "", kit::du(104, 2, 20, 8)),
        kit::list_view(LOG_LIST, LIST_RECT, kit::BORDER | kit::VSCROLL),
        kit::button(LOG_DONE, "Done", kit::du(53, 152, 33, 12)),
        kit::area(LOG_MENU_AREA, {2, 2, 20, 20}, kit::Role::MENU_BUTTON, "Log menu"),
        kit::area(LOG_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips"),
    };
    def.default_control = LOG_DONE;
    def.back_control = LOG_DONE;
    // The column widths are set before the first fill, so the first rows already use the
    // two-column look.
    def.on_init = [&](kit::Screen& s) {
        kit::ListLook look;
        look.columns = {FIRST_COLUMN, SECOND_COLUMN};
        kit::set_list_look(s, LOG_LIST, look);
        fill_log_list(s);
        kit::set_name(s, LOG_LIST, "Log entries");
        kit::set_name(s, LOG_RATE, "Compliance");
    };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { paint(c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(s, p); };
    // The handlers capture st by reference. That stays valid because run_screen returns before st
    // goes out of scope.
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, st, id, code); };
    return kit::run_screen(def);
}

}  // namespace dnv
