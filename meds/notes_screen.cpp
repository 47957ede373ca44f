// The notes screen: the title strip "Drug Notes" with the tips symbol, the
// notes box under it and "Done" with the keyboard symbol at the bottom. The
// input panel is up when it opens; the keyboard symbol puts it away and
// lets the box take the room it leaves.
#include "meds/notes_screen.h"

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/input_panel.h"
#include "kit/screen.h"
#include "platform/text.h"
#include "schedule/item.h"
#include "meds/drug_details.h"

namespace dnv {
namespace {

constexpr const char* TITLE = "Drug Notes";
constexpr kit::Rect TIPS_TAP{220, 0, 240, 20};
constexpr kit::Rect BOX_ABOVE_PANEL = kit::px(1, 22, 238, 161);
constexpr kit::Rect BOX_WITHOUT_PANEL = kit::px(1, 22, 238, 238);
constexpr kit::Rect DONE_WITHOUT_PANEL = kit::px(92, 268, 63, 18);

struct Notes {
    ItemRecord* item = nullptr;  // the item being edited
    bool panel_up = false;  // the input panel, as this screen last put it
};

void open(kit::Screen& s, Notes& n) {
    kit::set_text(s, NOTES_BOX, cp1252_to_utf8(n.item->drug_notes));
    kit::set_focus(s, NOTES_BOX);
    kit::raise_input_panel();
    n.panel_up = true;
    kit::move_control(s, NOTES_BOX, BOX_ABOVE_PANEL);
}

void toggle_panel(kit::Screen& s, Notes& n) {
    if (n.panel_up) {
        kit::lower_input_panel();
        kit::move_control(s, NOTES_BOX, BOX_WITHOUT_PANEL);
        kit::move_control(s, NOTES_DONE, DONE_WITHOUT_PANEL);
    } else {
        kit::raise_input_panel();
        kit::move_control(s, NOTES_BOX, BOX_ABOVE_PANEL);
    }
    n.panel_up = !n.panel_up;
}

void command(kit::Screen& s, Notes& n, int id, int code) {
    if (code != kit::CLICKED) return;
    if (id == NOTES_KEYBOARD) {
        toggle_panel(s, n);
    } else if (id == NOTES_DONE) {
        take_drug_notes(kit::text(s, NOTES_BOX), *n.item);
        kit::lower_input_panel();
        kit::end_screen(s, NOTES_DONE);
    }
}

}  // namespace

void open_notes_screen(ItemRecord& item) {
    Notes n;
    n.item = &item;
    kit::ScreenDef def;
    def.dialog = NOTES_DIALOG;
    def.name = "notes";
    def.placement = kit::full_screen();
    def.controls = {
        kit::edit(NOTES_BOX, kit::du(2, 13, 134, 134), kit::MULTILINE | kit::BORDER | kit::VSCROLL,
                  DRUG_NOTES_BOX_CHARS),
        kit::button(NOTES_DONE, "Done", kit::du(54, 154, 35, 11)),
        kit::picture(NOTES_KEYBOARD, 115, kit::du(123, 155, 13, 9), kit::NOTIFY),
    };
    def.on_init = [&](kit::Screen& s) { open(s, n); };
    def.on_paint = [](kit::Screen&, kit::Canvas& c) {
        kit::draw_title_bar(c, TITLE);
        kit::draw_tips_symbol(c);
    };
    def.on_pen_down = [&](kit::Screen&, kit::Point p) {
        if (!TIPS_TAP.contains_inclusive(p)) return;
        show_tip(TIP_MED_NOTES);
        if (n.panel_up) kit::raise_input_panel();
    };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, n, id, code); };
    def.back_control = NOTES_DONE;
    def.controls.push_back(kit::area(NOTES_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips", kit::TAP));
    kit::run_screen(def);
}

}  // namespace dnv
