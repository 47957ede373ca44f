// The demonstration screens. Written with the kit's public headers only, as
// every screen of the program is.
#include "testkit/demo_screen.h"

#include <algorithm>
#include <string>

#include "kit/canvas.h"
#include "kit/input_panel.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "kit/screen.h"

namespace dnv::kit::demo {
namespace {

// The popup of the Record button; choosing an entry arrives in command() as DELETE_ITEM or BEAM,
// which stores its id in st.menu_command.
const std::vector<MenuItem> kRecordMenu = {
    {"Delete Item", DELETE_ITEM, {}},
    menu_separator(),
    {"Beam", BEAM, {}},
};

// Paints only from State, so a change made in a handler shows once that region is redrawn. Before
// any pen event the status reads "Pen: none" without the day; afterwards it shows the last event's
// kind, its position and st.day.
void paint_demo(const State& st, Canvas& c) {
    draw_title_bar(c, "Kit Demo");
    draw_box(c, RECORD_BUTTON);
    draw_text(c, "Record", RECORD_BUTTON, TEXT_CENTER | TEXT_VCENTER | TEXT_SINGLE_LINE);
    draw_tips_symbol(c);
    draw_dashed_line(c, {46, 45}, {169, 45});  // under the name box

    draw_dashed_box(c, TIME_BOX);
    draw_text(c, st.evening ? "8:00 P" : "8:00 A", TIME_BOX, TEXT_CENTER | TEXT_VCENTER | TEXT_SINGLE_LINE, FONT_A);

    frame_rect(c, TOGGLE);
    // Rx is drawn on when otc is false and OTC when it is true, so exactly one of the two cells
    // shows as on.
    draw_toggle_cell(c, {6, 233, 28, 251}, "Rx", !st.otc);
    draw_toggle_cell(c, {28, 233, 59, 251}, "OTC", st.otc);

    // The picture drawn switches while the picture button is held down.
    draw_picture(c, st.picture_pressed ? 142 : 104, {PICTURE_BUTTON.left, PICTURE_BUTTON.top});
    draw_picture(c, 111, {40, 288});

    std::string status = "Pen: none";
    if (!st.pens.empty()) {
        const PenEvent& e = st.pens.back();
        status = std::string("Pen ") + (e.kind == 'd' ? "down" : e.kind == 'm' ? "move" : "up") + " at " +
                 std::to_string(e.at.x) + "," + std::to_string(e.at.y) + "   Day " + std::to_string(st.day);
    }
    draw_text(c, status, STATUS, TEXT_LEFT | TEXT_WORD_BREAK);
}

// Every pen down is logged and the status redrawn before the hit tests. The areas are tested in
// order and only the first that holds the point acts; a point in none of them changes nothing
// else.
void pen_down(State& st, Screen& s, Point p) {
    st.pens.push_back({'d', p});
    redraw(s, STATUS);
    // The title bar's left end opens the record menu just below it.
    if (Rect{1, 1, 54, 19}.contains_inclusive(p)) {
        popup_menu(s, kRecordMenu, {3, 22});
    } else if (Rect{221, 1, 239, 19}.contains_inclusive(p)) {
        // Counted before the message box, which blocks until it is closed, so the count is already
        // raised while the box is up.
        ++st.tips_shown;
        message_box("Tap a control or a painted box. The pen's position shows at the bottom.", "Tips", MB_OK,
                    ICON_INFORMATION);
    } else if (TIME_BOX.contains(p)) {
        st.evening = !st.evening;
        redraw(s, TIME_BOX);
    } else if (Rect{5, 232, 27, 251}.contains_inclusive(p)) {
        st.otc = false;
        redraw(s, TOGGLE);
    } else if (Rect{28, 232, 59, 251}.contains_inclusive(p)) {
        st.otc = true;
        redraw(s, TOGGLE);
    } else if (PICTURE_BUTTON.contains(p)) {
        st.picture_pressed = true;
        redraw(s, PICTURE_BUTTON);
    }
}

// Leaving the picture button while pressed cancels the press. Moving back in does not restore it,
// since only pen_down sets picture_pressed.
void pen_move(State& st, Screen& s, Point p) {
    st.pens.push_back({'m', p});
    redraw(s, STATUS);
    if (st.picture_pressed && !PICTURE_BUTTON.contains(p)) {
        st.picture_pressed = false;
        redraw(s, PICTURE_BUTTON);
    }
}

// An open is counted only when the pen lifts inside the button and the press was not cancelled by
// a move; in every case the press ends here.
void pen_up(State& st, Screen& s, Point p) {
    st.pens.push_back({'u', p});
    redraw(s, STATUS);
    if (st.picture_pressed) {
        if (PICTURE_BUTTON.contains(p)) ++st.picture_opens;
        st.picture_pressed = false;
        redraw(s, PICTURE_BUTTON);
    }
}

void command(State& st, Screen& s, int id, int code) {
    switch (id) {
    case DONE: end_screen(s, DONE); break;
    // Runs the box modally and keeps the code it ended with.
    case MORE: st.box_code = open_demo_box(st); break;
    case DATE_BUTTON: open_demo_calendar(st); break;
    case DELETE_BUTTON:
        st.delete_answer = message_box("Delete current record?", "Delete", MB_OK_CANCEL, ICON_QUESTION);
        // Only OK ends this screen; on Cancel the answer is still kept and the screen stays open.
        if (st.delete_answer == ID_OK) end_screen(s, DELETE_BUTTON);
        break;
    case ASK:
        st.ask_answer = message_box("Keep the name \"" + text(s, NAME_BOX) + "\"?", "Name", MB_OK_CANCEL, ICON_QUESTION);
        break;
    case DAY_ARROWS:
        // SPIN_FORWARD adds one and any other code subtracts one; nothing bounds the day, so it
        // can go below zero.
        st.day += code == SPIN_FORWARD ? 1 : -1;
        set_text(s, DAY_LABEL, "Day " + std::to_string(st.day));
        redraw(s, STATUS);
        break;
    case KEYBOARD:
        // The keyboard picture toggles the input panel: it lowers it when up, raises it otherwise.
        if (input_panel_up())
            lower_input_panel();
        else
            raise_input_panel();
        break;
    case PRIVATE: st.private_ticked = checked(s, PRIVATE); break;
    case VERB: st.verb = text(s, VERB); break;
    case MUTE: st.mute = text(s, MUTE); break;
    case ROWS:
        if (code == ROW_TAPPED || code == ENTER_PRESSED) {
            const int row = list_selection(s, ROWS);
            // The value of the selected row, or of row 0 when nothing is selected (a negative
            // selection).
            st.opened_value = list_value(s, ROWS, row < 0 ? 0 : row);
        }
        break;
    case DELETE_ITEM:
    case BEAM: st.menu_command = id; break;
    case QUIT: end_screen(s, QUIT); break;
    default: break;
    }
}

}  // namespace

int open_demo(State& st) {
    // Stays false until on_init has filled the controls, so notifications the fills may cause are
    // handled by command() but left out of st.commands.
    bool ready = false;
    ScreenDef def;
    def.dialog = DIALOG;
    def.name = "kit_demo";
    def.controls = {
        label(NAME_LABEL, "Name:", du(3, 15, 22, 8)),
        edit(NAME_BOX, du(26, 13, 70, 12), 0, 12),
        button(ASK, "Ask", du(100, 13, 33, 12)),
        label(PIN_LABEL, "PIN:", du(3, 31, 22, 8)),
        edit(PIN_BOX, du(26, 29, 30, 12), BORDER | PASSWORD | DIGITS | CENTER, 4),
        check_box(PRIVATE, "Private", du(62, 30, 50, 10)),
        combo(VERB, du(3, 45, 60, 60)),
        list_box(MUTE, du(68, 45, 66, 30), BORDER | VSCROLL),
        edit(NOTES, du(3, 59, 62, 18), MULTILINE | BORDER | VSCROLL, 40),
        list_view(ROWS, du(0, 80, 137, 34), BORDER | VSCROLL),
        spin(DAY_ARROWS, du(60, 118, 19, 10), HORIZONTAL),
        label(DAY_LABEL, "Day 0", du(82, 119, 52, 8), BOLD),
        picture(KEYBOARD, 115, du(124, 135, 13, 9), NOTIFY),
        button(DONE, "Done", du(3, 150, 30, 12)),
        button(MORE, "More", du(36, 150, 30, 12)),
        button(DATE_BUTTON, "Date", du(69, 150, 30, 12)),
        button(DELETE_BUTTON, "Delete", du(102, 150, 32, 12)),
    };
    // Ctrl+Q sends QUIT, which command() answers by ending the screen with QUIT.
    def.shortcuts = {{"Ctrl+Q", QUIT}};
    def.on_init = [&](Screen& s) {
        for (const char* verb : {"Take", "Give", "Apply", "Inject"}) list_add(s, VERB, verb);
        list_select(s, VERB, 0);
        for (const char* mute : {"Off", "1 hr", "2 hr", "3 hr", "On"}) list_add(s, MUTE, mute);
        list_select(s, MUTE, 0);
        set_list_look(s, ROWS, {{225}, FONT_LIST, LIST_BLUE, 110, {15, 17}});
        list_insert(s, ROWS, -1, {" 8:00A Aspirin 81mg"}, 1, 1);
        list_insert(s, ROWS, -1, {" 9:30A Metformin"}, 2, 0);
        list_insert(s, ROWS, -1, {"12:00P Lisinopril"}, 3, 0);
        list_insert(s, ROWS, -1, {" 8:00P Aspirin 81mg"}, 1, 0);
        set_text(s, NAME_BOX, "Aspirin");
        set_text(s, NOTES, "Take with food.\r\nNo milk.");
        // Each control's rectangle is read back once the screen exists and kept in st.rects by
        // control id.
        for (const ControlDef& c : def.controls) st.rects[c.id] = control_rect(s, c.id);
        ready = true;
    };
    def.on_paint = [&](Screen&, Canvas& c) { paint_demo(st, c); };
    def.on_pen_down = [&](Screen& s, Point p) { pen_down(st, s, p); };
    def.on_pen_move = [&](Screen& s, Point p) { pen_move(st, s, p); };
    def.on_pen_up = [&](Screen& s, Point p) { pen_up(st, s, p); };
    def.on_command = [&](Screen& s, int id, int code) {
        if (ready) st.commands.emplace_back(id, code);
        command(st, s, id, code);
    };
    // Returns what run_screen returns for this screen.
    return run_screen(def);
}

int open_demo_box(State& st) {
    ScreenDef def;
    def.dialog = BOX_DIALOG;
    def.name = "kit_demo_box";
    def.placement = at(du(0, 102, 140, 66));  // a box at the bottom of the screen
    def.controls = {
        edit(BOX_AMOUNT, du(12, 17, 96, 12), DIGITS | BORDER, 6),
        button(BOX_OK, "OK", du(4, 51, 30, 11)),
        button(BOX_ASK, "Ask", du(43, 51, 30, 11)),
        button(BOX_CANCEL, "Cancel", du(82, 51, 30, 11)),
    };
    def.on_init = [&](Screen& s) {
        // The box opens with the last amount accepted with OK, and the amount field takes the
        // focus.
        set_text(s, BOX_AMOUNT, st.box_amount);
        select_text(s, BOX_AMOUNT, 0);
        set_focus(s, BOX_AMOUNT);
    };
    def.on_paint = [](Screen& s, Canvas& c) {
        draw_title_bar(c, "Demo Box");
        const Size size = client_size(s);
        // The frame is no wider than DEVICE_WIDTH, even when the client area is.
        frame_rect(c, {0, 0, std::min(size.width, DEVICE_WIDTH), size.height});
        draw_dashed_line(c, {5, 59}, {230, 59});
    };
    // Only pen downs are recorded in the box; it has no move or up handler.
    def.on_pen_down = [&](Screen&, Point p) { st.box_pens.push_back({'d', p}); };
    def.on_command = [&](Screen& s, int id, int) {
        // OK keeps the typed amount before ending; Cancel ends without touching st.box_amount, so
        // the next box opens with the previous amount.
        if (id == BOX_OK) {
            st.box_amount = text(s, BOX_AMOUNT);
            end_screen(s, BOX_OK);
        } else if (id == BOX_ASK) {
            // Ask only stores the answer; the box stays open.
            st.box_answer = message_box("Use this amount?", "Amount", MB_OK_CANCEL, ICON_QUESTION);
        } else if (id == BOX_CANCEL) {
            end_screen(s, BOX_CANCEL);
        }
    };
    return run_screen(def);
}

int open_demo_calendar(State& st) {
    ScreenDef def;
    def.dialog = CALENDAR_DIALOG;
    def.name = "kit_demo_calendar";
    def.controls = {
        calendar(CALENDAR, du(0, 16, 137, 130)),
        button(CALENDAR_CANCEL, "Cancel", du(4, 152, 30, 11)),
    };
    def.on_init = [&](Screen& s) { set_calendar_date(s, CALENDAR, st.date); };
    def.on_paint = [](Screen&, Canvas& c) { draw_title_bar(c, "Select date"); };
    def.on_command = [&](Screen& s, int id, int code) {
        // Only DATE_PICKED from the calendar takes the date and ends with 1; Cancel ends with 0
        // and st.date unchanged; any other notification is ignored.
        if (id == CALENDAR && code == DATE_PICKED) {
            st.date = calendar_date(s, CALENDAR);
            end_screen(s, 1);
        } else if (id == CALENDAR_CANCEL) {
            end_screen(s, 0);
        }
    };
    return run_screen(def);
}

int open_demo_menu(State& st) {
    ScreenDef def;
    def.dialog = MENU_DIALOG;
    def.name = "kit_demo_menu";
    def.menu_bar = {
        {"Menu",
         0,
         {{"ToDoToday", MENU_TODAY, {}}, {"ToDoList", MENU_LIST, {}}, menu_separator(), {"About", MENU_ABOUT, {}}}},
        {"Options", 0, {{"Preference...", MENU_SETTINGS, {}}}},
        {"Exit", MENU_EXIT, {}},
    };
    def.shortcuts = {{"Ctrl+Q", QUIT}};
    def.on_paint = [](Screen& s, Canvas& c) {
        draw_title_bar(c, "Menu Bar");
        const Size size = client_size(s);
        draw_text(c, "The menu bar takes the bottom of the screen; the client area ends above it.",
                  {10, 40, size.width - 10, 120}, TEXT_CENTER | TEXT_WORD_BREAK);
        // A dashed box over the client area's bottom 20 rows, right above where the menu bar
        // starts.
        draw_dashed_box(c, {0, size.height - 20, size.width, size.height});
    };
    def.on_command = [&](Screen& s, int id, int code) {
        // Every command is logged, including the menu entries that do nothing else; only Exit and
        // Ctrl+Q end the screen, with their own id as the code.
        st.menu_commands.emplace_back(id, code);
        if (id == MENU_EXIT || id == QUIT) end_screen(s, id);
    };
    return run_screen(def);
}

}  // namespace dnv::kit::demo
