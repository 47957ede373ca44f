// The details screen, full screen (controls in dialog units, painted parts
// in client pixels):
//
//   title strip: the medication's name, tips symbol at 220,0
//    Pharm ph: [1063          ]          ---- y 43, x 75..230
//        Rx #: [1064          ]          ---- y 70 (not over the counter)
//         Dr:  [1065        ] (v)        ---- y 97, x 75..215; arrow at 220,76
//       Dr ph: [1066        ] (v)        ---- y 123, x 75..215; arrow at 220,103
//        NDC:  [1067          ]          ---- y 149
//    Refills:  [1068] Before: [date box]  ---- y 175, x 75..105 (not over the counter)
//   Directions:                              date box 170,155,230,180
//   [1070, several lines            ]
//             [ Done 1071 ]      (keyboard 1072)
//
// The doctors' list box 1026 and their phone numbers' 1074 drop over the
// "Dr:" and "Dr ph:" boxes when their arrows are tapped; any other tap, or
// a box of the upper six used, puts them away.
#include "meds/details_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/input_panel.h"
#include "kit/screen.h"
#include "prompts/pick_date_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "meds/drug_details.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"

namespace dnv {
namespace {

constexpr kit::Rect TIPS_TAP{220, 0, 240, 20};
constexpr kit::Point DOCTOR_ARROW{220, 76};
constexpr kit::Point PHONE_ARROW{220, 103};
constexpr kit::Rect DOCTOR_ARROW_TAP{220, 76, 236, 92};
constexpr kit::Rect PHONE_ARROW_TAP{220, 103, 236, 119};
constexpr kit::Rect DATE_BOX{170, 155, 230, 180};
// The underlines, at the bottom edge of the boxes above them.
constexpr int PHARMACY_LINE_Y = 43;
// The pharmacy's box, 44,13 90x12 dialog units: from y 23 to 44, it would
// cover its own underline at y 43 (the other boxes end above theirs); it
// ends there instead.
constexpr kit::Rect PHARMACY_BOX = kit::px(kit::du(44), kit::du(13), kit::du(90), PHARMACY_LINE_Y - kit::du(13));
constexpr const char* DATE_TITLE = "Ending on";
constexpr const char* DIRECTIONS_TITLE = "Directions";

// The list boxes: one row every 15 pixels, as many as fit above the bottom
// of the screen (a longer list scrolls), the width of the box they drop over.
constexpr int PICK_ROW_HEIGHT = 15;
constexpr int PICK_BOX_WIDTH = kit::du(82);

// The six upper boxes, whose use puts the list boxes away.
constexpr int UPPER_BOXES[] = {DETAILS_PHARMACY_PHONE, DETAILS_RX_NUMBER, DETAILS_DOCTOR,
                               DETAILS_DOCTOR_PHONE,   DETAILS_NDC,       DETAILS_REFILLS};

// A list box and what it fills.
struct PickBox {
    int control;
    int list;
    int box;  // the text box an entry goes into
    int top;  // client pixels
};
constexpr PickBox PICK_BOXES[] = {
    {DETAILS_DOCTORS, PICK_DOCTORS, DETAILS_DOCTOR, kit::du(43)},
    {DETAILS_DOCTOR_PHONES, PICK_DOCTOR_PHONES, DETAILS_DOCTOR_PHONE, kit::du(58)},
};

struct Details {
    std::string title;
    RefillDate date;
    bool panel_up = false;     // the input panel, as this screen last put it
    bool prompt_open = false;  // the "Directions" prompt is showing
    ItemRecord* item = nullptr;  // the item being edited
};

bool over_the_counter(const Details& d) { return d.item->otc_or_no_log == 1; }

void hide_pick_boxes(kit::Screen& s) {
    for (const PickBox& b : PICK_BOXES) kit::show_control(s, b.control, false);
}

void fill_pick_boxes(kit::Screen& s) {
    for (const PickBox& b : PICK_BOXES) {
        fill_pick_box(s, b.control, b.list, true);
        const int fitting = (kit::DEVICE_HEIGHT - b.top) / PICK_ROW_HEIGHT;
        const int rows = std::min(kit::list_count(s, b.control), fitting);
        kit::move_control(s, b.control, kit::px(kit::du(43), b.top, PICK_BOX_WIDTH, rows * PICK_ROW_HEIGHT));
    }
}

void open(kit::Screen& s, Details& d) {
    const DetailsBoxes boxes = details_boxes_of(*d.item);
    kit::set_text(s, DETAILS_PHARMACY_PHONE, boxes.pharmacy_phone);
    kit::set_text(s, DETAILS_RX_NUMBER, boxes.rx_number);
    kit::set_text(s, DETAILS_DOCTOR, boxes.doctor);
    kit::set_text(s, DETAILS_DOCTOR_PHONE, boxes.doctor_phone);
    kit::set_text(s, DETAILS_NDC, boxes.ndc);
    kit::set_text(s, DETAILS_REFILLS, boxes.refills);
    kit::set_text(s, DETAILS_DIRECTIONS, boxes.directions);
    d.date = refill_date_of(d.item->refill_by);
    fill_pick_boxes(s);
    if (over_the_counter(d)) {
        for (int id : {DETAILS_RX_LABEL, DETAILS_RX_NUMBER, DETAILS_REFILLS_LABEL, DETAILS_REFILLS})
            kit::show_control(s, id, false);
        kit::set_text(s, DETAILS_DATE_LABEL, "Use by:");
    }
    d.panel_up = kit::input_panel_up();
}

void paint(const Details& d, kit::Canvas& c) {
    // The name as typed: an '&' in it is shown, not taken for a mnemonic.
    kit::fill_rect(c, kit::TITLE_BAR, kit::TITLE_BLUE);
    kit::draw_text(c, d.title, kit::TITLE_BAR,
                   kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE | kit::TEXT_NO_PREFIX, kit::FONT_A,
                   kit::WHITE);
    kit::draw_tips_symbol(c);
    kit::draw_picture(c, 114, DOCTOR_ARROW);
    kit::draw_picture(c, 114, PHONE_ARROW);
    kit::draw_dashed_box(c, DATE_BOX);
    kit::draw_text(c, d.date.label, DATE_BOX,
                   kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE | kit::TEXT_NO_PREFIX);
    const bool otc = over_the_counter(d);
    kit::draw_dashed_line(c, {75, PHARMACY_LINE_Y}, {230, PHARMACY_LINE_Y});
    if (!otc) kit::draw_dashed_line(c, {75, 70}, {230, 70});
    kit::draw_dashed_line(c, {75, 97}, {215, 97});
    kit::draw_dashed_line(c, {75, 123}, {215, 123});
    kit::draw_dashed_line(c, {75, 149}, {230, 149});
    if (!otc) kit::draw_dashed_line(c, {75, 175}, {105, 175});
}

void pick_refill_date(kit::Screen& s, Details& d) {
    refill_date_picked(d.date, pick_date(DATE_TITLE, refill_pick_start(d.date)).date);
    kit::redraw(s, DATE_BOX);
}

void pen_down(kit::Screen& s, Details& d, kit::Point p) {
    hide_pick_boxes(s);
    if (DOCTOR_ARROW_TAP.contains_inclusive(p)) {
        kit::show_control(s, DETAILS_DOCTORS, true);
    } else if (PHONE_ARROW_TAP.contains_inclusive(p)) {
        kit::show_control(s, DETAILS_DOCTOR_PHONES, true);
    } else if (DATE_BOX.contains_inclusive(p)) {
        pick_refill_date(s, d);
    } else if (TIPS_TAP.contains_inclusive(p)) {
        show_tip(TIP_DRUG_DETAILS);
        if (d.panel_up) kit::raise_input_panel();
    }
}

void picked(kit::Screen& s, const PickBox& b) {
    hide_pick_boxes(s);
    const std::string entry = kit::text(s, b.control);
    if (is_pick_edit_entry(entry)) {
        edit_pick_list(b.list);
        fill_pick_boxes(s);
    } else {
        kit::set_text(s, b.box, entry);
    }
}

// The directions are written on the notes prompt, with "Done" hidden
// meanwhile; "Done" then has the focus, so that a tap on the box opens the
// prompt again.
void directions_prompt(kit::Screen& s, Details& d) {
    if (d.prompt_open) return;
    d.prompt_open = true;
    std::string text = cut_box_text(kit::text(s, DETAILS_DIRECTIONS), DIRECTIONS_BOX_CHARS);
    kit::show_control(s, DETAILS_DONE, false);
    notes_prompt(DIRECTIONS_TITLE, text);
    kit::set_text(s, DETAILS_DIRECTIONS, text);
    d.panel_up = kit::input_panel_up();  // the prompt put the panel away
    kit::show_control(s, DETAILS_DONE, true);
    kit::set_focus(s, DETAILS_DONE);
    d.prompt_open = false;
}

void toggle_panel(kit::Screen& s, Details& d) {
    if (d.panel_up) {
        kit::lower_input_panel();
        kit::show_control(s, DETAILS_DONE, true);
    } else {
        kit::raise_input_panel();
        kit::show_control(s, DETAILS_DONE, false);
    }
    d.panel_up = !d.panel_up;
}

void done(kit::Screen& s, const Details& d) {
    const DetailsBoxes boxes{
        kit::text(s, DETAILS_PHARMACY_PHONE), kit::text(s, DETAILS_RX_NUMBER), kit::text(s, DETAILS_DOCTOR),
        kit::text(s, DETAILS_DOCTOR_PHONE),   kit::text(s, DETAILS_NDC),       kit::text(s, DETAILS_REFILLS),
        kit::text(s, DETAILS_DIRECTIONS)};
    take_details_boxes(boxes, d.date, *d.item);
    kit::end_screen(s, DETAILS_DONE);
}

void command(kit::Screen& s, Details& d, int id, int code) {
    for (const PickBox& b : PICK_BOXES) {
        if (id != b.control || code != kit::SELECTION_CHANGED) continue;
        picked(s, b);
        return;
    }
    for (int box : UPPER_BOXES) {
        if (id != box || (code != kit::GOT_FOCUS && code != kit::EDIT_CHANGED)) continue;
        hide_pick_boxes(s);
        return;
    }
    // A tap on the box opens the prompt; Tab only passes by, Enter opens it.
    if (id == DETAILS_DIRECTIONS &&
        (code == kit::POSTED || (code == kit::GOT_FOCUS && !kit::last_input_was_key()))) {
        directions_prompt(s, d);
    } else if (id == DETAILS_KEYBOARD && code == kit::CLICKED) {
        toggle_panel(s, d);
    } else if (id == DETAILS_DONE && code == kit::CLICKED) {
        done(s, d);
    }
}

std::vector<kit::ControlDef> controls() {
    const unsigned right = kit::RIGHT;
    return {
        // The list boxes first, over the boxes they drop across; their
        // height follows their rows.
        kit::list_box(DETAILS_DOCTORS, kit::du(43, 43, 82, 9), kit::BORDER | kit::VSCROLL | kit::HIDDEN),
        kit::list_box(DETAILS_DOCTOR_PHONES, kit::du(43, 58, 82, 9), kit::BORDER | kit::VSCROLL | kit::HIDDEN),
        kit::label(0, "Pharm ph:", kit::du(5, 14, 37, 8), right),
        kit::edit(DETAILS_PHARMACY_PHONE, PHARMACY_BOX, 0, PHONE_BOX_CHARS),
        kit::label(DETAILS_RX_LABEL, "Rx #:", kit::du(5, 29, 37, 8), right),
        kit::edit(DETAILS_RX_NUMBER, kit::du(44, 28, 90, 12), 0, RX_NUMBER_BOX_CHARS),
        kit::label(0, "Dr:", kit::du(5, 44, 37, 8), right),
        kit::edit(DETAILS_DOCTOR, kit::du(44, 43, 80, 12), 0, DOCTOR_BOX_CHARS),
        kit::label(0, "Dr ph:", kit::du(5, 59, 37, 8), right),
        kit::edit(DETAILS_DOCTOR_PHONE, kit::du(44, 58, 80, 12), 0, PHONE_BOX_CHARS),
        kit::label(0, "NDC:", kit::du(5, 74, 37, 8), right),
        kit::edit(DETAILS_NDC, kit::du(44, 73, 90, 12), 0, NDC_BOX_CHARS),
        kit::label(DETAILS_REFILLS_LABEL, "Refills:", kit::du(5, 89, 37, 8), right),
        kit::edit(DETAILS_REFILLS, kit::du(44, 88, 17, 12), 0, REFILLS_BOX_CHARS),
        kit::label(DETAILS_DATE_LABEL, "Before:", kit::du(66, 89, 26, 8)),
        kit::label(0, "Directions:", kit::du(5, 105, 60, 8)),
        kit::edit(DETAILS_DIRECTIONS, kit::du(7, 116, 127, 34), kit::MULTILINE | kit::BORDER | kit::VSCROLL,
                  DIRECTIONS_BOX_CHARS),
        kit::button(DETAILS_DONE, "Done", kit::du(49, 154, 30, 11)),
        kit::picture(DETAILS_KEYBOARD, 115, kit::du(124, 158, 13, 9), kit::NOTIFY),
    };
}

}  // namespace

void open_details_screen(ItemRecord& item, const std::string& title) {
    Details d;
    d.item = &item;
    d.title = title;
    kit::ScreenDef def;
    def.dialog = DETAILS_DIALOG;
    def.name = "details";
    def.placement = kit::full_screen();
    def.controls = controls();
    def.on_init = [&](kit::Screen& s) { open(s, d); };
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { paint(d, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(s, d, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, d, id, code); };
    def.on_key = [](kit::Screen& s, const kit::KeyStroke& k) {
        if (k.key != kit::KEY_ENTER || kit::focused_control(s) != DETAILS_DIRECTIONS) return false;
        kit::post_command(s, DETAILS_DIRECTIONS);
        return true;
    };
    def.default_control = DETAILS_DONE;
    def.back_control = DETAILS_DONE;
    def.controls.push_back(kit::area(DETAILS_DOCTOR_ARROW_AREA, DOCTOR_ARROW_TAP, kit::Role::MENU_BUTTON, "Doctors", kit::TAP));
    def.controls.push_back(kit::area(DETAILS_PHONE_ARROW_AREA, PHONE_ARROW_TAP, kit::Role::MENU_BUTTON, "Doctor phones", kit::TAP));
    def.controls.push_back(kit::area(DETAILS_DATE_AREA, DATE_BOX, kit::Role::BUTTON, "Refill date", kit::TAP));
    def.controls.push_back(kit::area(DETAILS_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips", kit::TAP));
    kit::run_screen(def);
    kit::lower_input_panel();
}

}  // namespace dnv
