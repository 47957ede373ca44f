// The 911 screen (dialog 105), placed 25 pixels below the top of the
// display, 240 x 300 pixels; the rows above it show white.
//
// Layout (client pixels):
//
//   title bar 0,0,240,20: "911", "911 Edit" or the category being edited;
//   tips symbol at 220,0
//   5,26 231 x 235   the category list (edit mode) or the view box (view mode)
//   5,26 231 x 160   the text of a category beside the raised input panel,
//                    231 x 235 with the panel down
//   8,267            "Private"
//   94,266 52 x 19   "Done": closes the screen (1025, then 1076 once a
//                    category was saved), or saves the category (1027)
//   208,268          the keyboard picture (23 x 16)
//
// Taps on the screen itself (bounds inclusive):
//
//   x 221..239, y 1..19   the tips: 17 in view mode, 18 over the list, 19 + k
//                         while category k is edited
#include "emergency/emergency_screen.h"

#include <cstddef>
#include <string>

#include "emergency/emergency_info.h"
#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/cursor.h"
#include "kit/input_panel.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "platform/text.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr kit::Rect PLACEMENT = kit::px(0, 25, 240, 300);
constexpr kit::Rect LIST_RECT = kit::px(5, 26, 231, EMERGENCY_TEXT_HEIGHT_FULL);
constexpr kit::Rect DONE_RECT = kit::px(94, 266, 52, 19);
constexpr kit::Rect PRIVATE_RECT = kit::px(8, 267, 70, 18);
constexpr kit::Point KEYBOARD_AT{208, 268};  // picture 115, 23 x 16
constexpr kit::Rect TIPS_TAP{221, 1, 239, 19};

constexpr const char* VIEW_TITLE = "911";
constexpr const char* EDIT_TITLE = "911 Edit";

kit::Rect text_rect(int height) { return kit::px(5, 26, 231, height); }

// The screen's working state.
struct EmergencyEdit {
    bool view = false;
    int selected = -1;      // the category being edited, -1 while the list shows
    std::string title;      // the title bar's text
    bool keyboard = false;  // the input panel is up for the text box
};

void set_title(EmergencyEdit& e, kit::Screen& s, const std::string& title) {
    e.title = title;
    kit::set_name(s, EMERGENCY_TEXT, title);
    kit::redraw(s, kit::TITLE_BAR);
}

void open_view(EmergencyEdit& e, kit::Screen& s) {
    set_title(e, s, VIEW_TITLE);
    kit::show_control(s, EMERGENCY_LIST, false);
    kit::show_control(s, EMERGENCY_VIEW_BOX, true);
    kit::show_control(s, EMERGENCY_CLOSE, true);
    const kit::Cursor before = kit::show_wait_cursor();
    // No file yet (edit mode never opened) leaves the box empty.
    kit::set_text(s, EMERGENCY_VIEW_BOX, cp1252_to_utf8(emergency_view_text()));
    kit::restore_cursor(before);
    // The focus in the box lets the up and down keys scroll it, from the top.
    kit::set_focus(s, EMERGENCY_VIEW_BOX);
    kit::select_text(s, EMERGENCY_VIEW_BOX, 0, 0);
}

void open_edit(EmergencyEdit& e, kit::Screen& s) {
    set_title(e, s, EDIT_TITLE);
    // A file that cannot be made leaves the list to edit anyway: each save
    // tries to create it again.
    (void)emergency_ensure_file();
    e.selected = -1;
}

void raise_keyboard(EmergencyEdit& e, kit::Screen& s) {
    kit::raise_input_panel();
    kit::move_control(s, EMERGENCY_TEXT, text_rect(EMERGENCY_TEXT_HEIGHT_PANEL));
    e.keyboard = true;
}

void lower_keyboard(EmergencyEdit& e, kit::Screen& s) {
    kit::lower_input_panel();
    kit::show_control(s, EMERGENCY_SAVE, true);
    kit::show_control(s, EMERGENCY_PRIVATE, true);
    kit::move_control(s, EMERGENCY_TEXT, text_rect(EMERGENCY_TEXT_HEIGHT_FULL));
    e.keyboard = false;
}

void edit_category(EmergencyEdit& e, kit::Screen& s, int k) {
    if (k < 0 || k >= EMERGENCY_CATEGORY_COUNT) return;
    e.selected = k;
    set_title(e, s, EMERGENCY_CATEGORIES[static_cast<size_t>(k)]);
    kit::show_control(s, EMERGENCY_LIST, false);
    kit::show_control(s, EMERGENCY_CLOSE, false);
    kit::show_control(s, EMERGENCY_CLOSE_SAVED, false);
    kit::show_control(s, EMERGENCY_TEXT, true);
    kit::show_control(s, EMERGENCY_SAVE, true);
    kit::show_control(s, EMERGENCY_PRIVATE, true);
    kit::show_control(s, EMERGENCY_KEYBOARD, true);
    kit::set_focus(s, EMERGENCY_TEXT);
    raise_keyboard(e, s);
    // A record that cannot be read edits as a category never saved.
    EmergencyCategory category;
    emergency_read(k, category);
    kit::set_text(s, EMERGENCY_TEXT, cp1252_to_utf8(category.text));
    kit::set_check(s, EMERGENCY_PRIVATE, category.private_flag == PRIVATE_YES);
    // Typing adds to what is there.
    kit::select_text(s, EMERGENCY_TEXT, 1 << 30, -1);
}

void save_category(EmergencyEdit& e, kit::Screen& s) {
    if (e.selected < 0) return;
    if (!emergency_save(e.selected, utf8_to_cp1252(kit::text(s, EMERGENCY_TEXT)), kit::checked(s, EMERGENCY_PRIVATE)))
        kit::message_box("The emergency information could not be saved.", "911", kit::MB_OK, kit::ICON_ERROR);
    set_title(e, s, EDIT_TITLE);
    kit::show_control(s, EMERGENCY_TEXT, false);
    kit::show_control(s, EMERGENCY_SAVE, false);
    kit::show_control(s, EMERGENCY_PRIVATE, false);
    kit::show_control(s, EMERGENCY_KEYBOARD, false);
    kit::list_select(s, EMERGENCY_LIST, -1);
    kit::show_control(s, EMERGENCY_LIST, true);
    kit::show_control(s, EMERGENCY_CLOSE_SAVED, true);
    kit::set_focus(s, EMERGENCY_LIST);
    e.selected = -1;
    kit::lower_input_panel();
    e.keyboard = false;
}

int tip_of(const EmergencyEdit& e) {
    if (e.view) return TIP_EMERGENCY_VIEW;
    return e.selected < 0 ? TIP_EMERGENCY_EDIT : tip_for_emergency_category(e.selected);
}

void pen_down(EmergencyEdit& e, kit::Point p) {
    if (!TIPS_TAP.contains_inclusive(p)) return;
    show_tip(tip_of(e));
    if (e.keyboard) kit::raise_input_panel();
}

// Escape: the "Done" shown (a category's saves it and goes back to the list).
bool emergency_key(kit::Screen& s, const kit::KeyStroke& k) {
    if (k.key != kit::KEY_ESCAPE) return false;
    for (int id : {EMERGENCY_SAVE, EMERGENCY_CLOSE_SAVED, EMERGENCY_CLOSE})
        if (kit::control_shown(s, id)) return kit::press_control(s, id);
    return false;
}

void command(EmergencyEdit& e, kit::Screen& s, int id, int code) {
    switch (id) {
    case EMERGENCY_TIPS_AREA:
        if (code == kit::CLICKED) pen_down(e, TIPS_TAP.centre());
        break;
    case EMERGENCY_LIST:
        if (code == kit::SELECTION_CHANGED && e.selected < 0) edit_category(e, s, kit::list_selection(s, id));
        break;
    case EMERGENCY_SAVE:
        if (code == kit::CLICKED) save_category(e, s);
        break;
    case EMERGENCY_KEYBOARD:
        if (code != kit::CLICKED) break;
        if (e.keyboard)
            lower_keyboard(e, s);
        else
            raise_keyboard(e, s);
        break;
    case EMERGENCY_CLOSE:
    case EMERGENCY_CLOSE_SAVED:
        if (code == kit::CLICKED) kit::end_screen(s, id);
        break;
    default: break;
    }
}

}  // namespace

void emergency_screen(bool view) {
    EmergencyEdit e;
    e.view = view;
    kit::ScreenDef def;
    def.dialog = EMERGENCY_DIALOG;
    def.name = view ? "emergency_view" : "emergency_edit";
    def.placement = kit::at(PLACEMENT);
    // The 25 rows above are the screen's too: what it opened over (the
    // main screen's banner, cut) never shows there.
    def.placement.covers_device = true;
    def.controls = {
        kit::list_box(EMERGENCY_LIST, LIST_RECT, kit::BORDER | kit::VSCROLL | kit::ENTER_PICKS),
        kit::edit(EMERGENCY_TEXT, text_rect(EMERGENCY_TEXT_HEIGHT_PANEL),
                  kit::HIDDEN | kit::MULTILINE | kit::VSCROLL | kit::BORDER, static_cast<int>(EMERGENCY_TEXT_MAX)),
        kit::edit(EMERGENCY_VIEW_BOX, LIST_RECT,
                  kit::HIDDEN | kit::MULTILINE | kit::READ_ONLY | kit::VSCROLL | kit::BORDER),
        kit::button(EMERGENCY_CLOSE, "Done", DONE_RECT),
        kit::button(EMERGENCY_CLOSE_SAVED, "Done", DONE_RECT, kit::HIDDEN),
        kit::button(EMERGENCY_SAVE, "Done", DONE_RECT, kit::HIDDEN),
        kit::check_box(EMERGENCY_PRIVATE, "Private", PRIVATE_RECT, kit::HIDDEN),
        kit::picture(EMERGENCY_KEYBOARD, 115, kit::px(KEYBOARD_AT.x, KEYBOARD_AT.y, 23, 16),
                     kit::HIDDEN | kit::NOTIFY),
        kit::area(EMERGENCY_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips"),
    };
    def.on_key = emergency_key;
    def.on_init = [&](kit::Screen& s) {
        for (const char* name : EMERGENCY_CATEGORIES) kit::list_add(s, EMERGENCY_LIST, name);
        kit::set_name(s, EMERGENCY_LIST, "Emergency information");
        kit::set_name(s, EMERGENCY_VIEW_BOX, "Emergency information");
        kit::set_name(s, EMERGENCY_KEYBOARD, "Keyboard");
        if (e.view)
            open_view(e, s);
        else
            open_edit(e, s);
    };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) {
        kit::draw_title_bar(c, e.title);
        kit::draw_tips_symbol(c, {220, 0});
    };
    def.on_pen_down = [&](kit::Screen&, kit::Point p) { pen_down(e, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(e, s, id, code); };
    kit::run_screen(def);
}

}  // namespace dnv
