// The supply screen, a box 140 x 66 dialog units from 40 units down:
//
//   Pill count: [1059]  Days supply: [1060]      ---- under the count (70..120, y 42)
//   Pharm ph:   [1061                ]           ---- 70..230, y 65
//   Rx #:       [1062                ]           ---- 70..230, y 89 (not over the counter)
//   [ OK 1057 ]                  [ Apply 1058 ]
//
// The input panel is up while it shows; any tap raises it again.
#include "meds/supply_screen.h"

#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/input_panel.h"
#include "kit/screen.h"
#include "schedule/item.h"
#include "meds/drug_details.h"

namespace dnv {
namespace {

constexpr const char* TITLE = "Supply && Refill Info";
constexpr kit::Rect TIPS_TAP{220, 0, 240, 20};  // x 220..240, y below 21

// Only the value 1 counts as over the counter; any other value shows the Rx # box, its label and
// its dashed line.
bool over_the_counter(const ItemRecord& item) { return item.otc_or_no_log == 1; }

// Works from the item as it stands, so Apply must take the boxes first for the new count to show
// here.
void show_days(kit::Screen& s, const ItemRecord& item) { kit::set_text(s, SUPPLY_DAYS, days_supply_text(item)); }

void take_boxes(kit::Screen& s, ItemRecord& item) {
    // The Rx # box is read even when it is hidden; open filled it before hiding it, so it hands
    // back the item's own number.
    take_supply_boxes({kit::text(s, SUPPLY_PILL_COUNT), kit::text(s, SUPPLY_PHARMACY_PHONE), kit::text(s, SUPPLY_RX_NUMBER)},
                      item);
}

void open(kit::Screen& s, const ItemRecord& item) {
    const SupplyBoxes boxes = supply_boxes_of(item);
    kit::set_text(s, SUPPLY_PILL_COUNT, boxes.pill_count);
    kit::set_text(s, SUPPLY_PHARMACY_PHONE, boxes.pharmacy_phone);
    kit::set_text(s, SUPPLY_RX_NUMBER, boxes.rx_number);
    if (over_the_counter(item)) {
        kit::show_control(s, SUPPLY_RX_LABEL, false);
        kit::show_control(s, SUPPLY_RX_NUMBER, false);
    }
    show_days(s, item);
    // The panel is raised before the focus moves, so the pill count is selected and ready for
    // typing as the screen opens.
    kit::raise_input_panel();
    kit::select_text(s, SUPPLY_PILL_COUNT, 0, -1);
    kit::set_focus(s, SUPPLY_PILL_COUNT);
}

void paint(kit::Screen& s, const ItemRecord& item, kit::Canvas& c) {
    kit::draw_screen_frame(s, c);
    kit::draw_title_bar(c, TITLE);
    kit::draw_tips_symbol(c);
    kit::draw_dashed_line(c, {70, 42}, {120, 42});
    kit::draw_dashed_line(c, {70, 65}, {230, 65});
    // The third line is skipped over the counter, matching the Rx # box that open hid.
    if (!over_the_counter(item)) kit::draw_dashed_line(c, {70, 89}, {230, 89});
}

void pen_down(kit::Point p) {
    if (TIPS_TAP.contains_inclusive(p)) show_tip(TIP_SUPPLY);
    // Runs on every tap, inside the tips spot or not, so the panel comes back if it was lowered
    // while the screen shows.
    kit::raise_input_panel();
}

void command(kit::Screen& s, ItemRecord& item, int id, int code) {
    // Only clicks act; any other notification, such as an edit change, is ignored. OK ends the
    // screen, while Apply keeps it open.
    if (code != kit::CLICKED) return;
    if (id == SUPPLY_OK) {
        take_boxes(s, item);
        kit::end_screen(s, SUPPLY_OK);
    } else if (id == SUPPLY_APPLY) {
        take_boxes(s, item);
        show_days(s, item);
    }
}

// Labels with id 0 are never addressed. The Rx label has its own id so that open can hide it with
// its box.
std::vector<kit::ControlDef> controls() {
    return {
        kit::label(0, "Pill count:", kit::du(5, 13, 37, 8)),
        kit::edit(SUPPLY_PILL_COUNT, kit::du(43, 12, 18, 12), kit::DIGITS),
        kit::label(0, "Days supply:", kit::du(68, 13, 45, 8)),
        kit::edit(SUPPLY_DAYS, kit::du(114, 12, 23, 12), kit::DISABLED),
        kit::label(0, "Pharm ph:", kit::du(5, 26, 37, 8)),
        kit::edit(SUPPLY_PHARMACY_PHONE, kit::du(43, 25, 93, 12), 0, PHONE_BOX_CHARS),
        kit::label(SUPPLY_RX_LABEL, "Rx #:", kit::du(5, 39, 37, 8)),
        kit::edit(SUPPLY_RX_NUMBER, kit::du(43, 39, 93, 12), 0, RX_NUMBER_BOX_CHARS),
        kit::button(SUPPLY_OK, "OK", kit::du(11, 54, 30, 11)),
        kit::button(SUPPLY_APPLY, "Apply", kit::du(96, 54, 30, 11)),
    };
}

}  // namespace

void open_supply_screen(ItemRecord& item) {
    kit::ScreenDef def;
    def.dialog = SUPPLY_DIALOG;
    def.name = "supply";
    def.placement = kit::at(kit::du(0, 40, 140, 66));
    def.controls = controls();
    // The handlers capture item by reference, so every edit lands on the caller's record.
    def.on_init = [&](kit::Screen& s) { open(s, item); };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) { paint(s, item, c); };
    def.on_pen_down = [](kit::Screen&, kit::Point p) { pen_down(p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, item, id, code); };
    def.default_control = SUPPLY_OK;
    // The screen has no Cancel: the default and back controls both name OK.
    def.back_control = SUPPLY_OK;
    // This is added after controls() and shares TIPS_TAP with pen_down, so the tips symbol can
    // also be reached as a button.
    def.controls.push_back(kit::area(SUPPLY_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips", kit::TAP));
    kit::run_screen(def);
    // This undoes the raise in open once run_screen has returned.
    kit::lower_input_panel();
}

}  // namespace dnv
