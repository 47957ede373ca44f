// The drug entry screen: the name, the dose (action word, amount, unit),
// where and with what it is taken and what for, Rx or OTC, routine or as
// needed, the frequency and the next dose, with "Take Now", "Done" and the
// buttons of the screens it opens. The rules it applies are those of
// meds/drug_fields.h and meds/take_now.h; this file shows them.
#include "meds/drug_entry_screen.h"

#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "ir/beam_commands_screen.h"
#include "kit/cursor.h"
#include "kit/input_panel.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "meds/dose_keypad_screen.h"
#include "meds/dose_time_screen.h"
#include "meds/drug_fields.h"
#include "meds/take_now.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "prompts/ask_box_screen.h"
#include "prompts/entry_name_prompt.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "schedule/item_draft.h"
#include "meds/details_screen.h"
#include "meds/notes_screen.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"
#include "meds/supply_screen.h"

namespace dnv {
namespace {

constexpr const char* TITLE = "Drug Entry ";
constexpr const char* NOT_SAVED = "The medication could not be saved. Please try again.";
constexpr const char* NAME_PROMPT_TITLE = "Drug Name && Strength";
constexpr int NAME_TYPED_MAX = 45;
constexpr const char* DOSE_TIME_TITLE = "Set Dose Time";

constexpr kit::Rect RECORD_BUTTON{0, 2, 55, 18};
constexpr kit::Rect DOSE_BOX{131, 59, 233, 79};
constexpr kit::Rect TIME_BOX{136, 106, 233, 125};
constexpr kit::Rect DAY_AREA{137, 126, 233, 143};
constexpr kit::Rect NEXT_DOSE_AREA{136, 106, 234, 144};  // both, for a redraw
constexpr kit::Rect OTC_TOGGLE{5, 245, 60, 265};
constexpr int OTC_SPLIT = 28;
constexpr kit::Rect PRN_TOGGLE{70, 245, 150, 265};
constexpr int PRN_SPLIT = 120;
constexpr kit::Point RECORD_MENU_AT{3, 47};

// The buttons hidden while a prompt or a screen opened from them shows.
constexpr int BOTTOM_BUTTONS[] = {DRUG_DONE, DRUG_SUPPLY, DRUG_MORE, DRUG_NOTES};

// The pick-list drop-downs, their lists and the fields they fill.
struct PickCombo {
    int control;
    int list;
    std::string ItemRecord::*field;
    size_t max;
};
const PickCombo PICK_COMBOS[] = {
    {DRUG_ACTION, PICK_ACTIONS, &ItemRecord::dose_verb, DOSE_VERB_MAX},
    {DRUG_UNIT, PICK_UNITS, &ItemRecord::dose_unit, DOSE_UNIT_MAX},
    {DRUG_SITE, PICK_SITES, &ItemRecord::dose_site, DOSE_SITE_MAX},
    {DRUG_WITH, PICK_WITH, &ItemRecord::take_with, TAKE_WITH_MAX},
    {DRUG_FOR, PICK_PURPOSES, &ItemRecord::purpose, PURPOSE_MAX},
};

struct DrugEntry {
    ItemDraft draft;           // the medication being edited
    DrugEntryState st;
    bool prompt_open = false;  // the name prompt is showing
};

// Inclusive bounds, as the screen's tap table gives them.
bool inside(kit::Point p, int left, int top, int right, int bottom) {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

// 8-bit text of a box's UTF-8 text, cut to a field's capacity.
std::string field_text(const std::string& utf8, size_t max) { return utf8_to_cp1252(utf8).substr(0, max); }

void show_bottom_buttons(kit::Screen& s, bool shown) {
    for (int id : BOTTOM_BUTTONS) kit::show_control(s, id, shown);
}

// The entries of a drop-down list, for choosing its stored text.
std::vector<std::string> combo_entries(kit::Screen& s, int id) {
    std::vector<std::string> out;
    for (int row = 0; row < kit::list_count(s, id); ++row) out.push_back(kit::list_text(s, id, row));
    return out;
}

void select_stored_text(kit::Screen& s, int id, const std::string& stored) {
    std::vector<std::string> entries = combo_entries(s, id);
    const size_t before = entries.size();
    const int row = select_or_insert_entry(entries, cp1252_to_utf8(stored));
    if (row < 0) return;
    if (entries.size() != before) kit::list_insert(s, id, row, {entries[static_cast<size_t>(row)]});
    kit::list_select(s, id, row);
}

// Copies what the boxes show into the item being edited.
void copy_screen_into_item(kit::Screen& s, DrugEntry& e) {
    e.draft.item.name = field_text(kit::text(s, DRUG_NAME), NAME_MAX_CHARS);
    for (const PickCombo& c : PICK_COMBOS) e.draft.item.*c.field = field_text(kit::text(s, c.control), c.max);
    e.draft.item.dose_text = field_text(e.st.dose_label, DOSE_TEXT_MAX);
    e.draft.item.otc_or_no_log = e.st.otc_choice;
}

// Saves the medication; false (after saying so) when it could not be
// written, so that the screen stays open on it.
bool save(kit::Screen& s, DrugEntry& e) {
    const kit::Cursor before = kit::show_wait_cursor();
    copy_screen_into_item(s, e);
    const int written = save_drug(e.draft, e.st);
    kit::restore_cursor(before);
    if (!written) kit::message_box(NOT_SAVED, TITLE, kit::MB_OK, kit::ICON_ERROR);
    return written > 0;
}



void name_prompt(kit::Screen& s, DrugEntry& e) {
    if (e.prompt_open) return;
    e.prompt_open = true;
    const bool deleted =
        ask_entry_name(s, e.draft, DRUG_NAME, BOTTOM_BUTTONS, DRUG_DONE, NAME_PROMPT_TITLE, NAME_TYPED_MAX);
    e.prompt_open = false;
    if (deleted) {
        kit::end_screen(s, DRUG_NAME);
        return;
    }
    // Closed from the keyboard: the keys go on from the name box (Tab
    // never reopens the prompt); after a tap the focus stays on "Done".
    if (kit::last_input_was_key()) kit::set_focus(s, DRUG_NAME);
}

void dose_times(kit::Screen& s, DrugEntry& e) {
    const int f = e.st.frequency_choice;
    if (!((e.st.prn_choice == 0 || f == FREQ_HOURLY) && f <= FREQ_HOURLY)) return;
    reset_times_on_frequency_change(e.draft.item, e.st, f);
    e.st.times_as_needed = e.st.prn_choice;
    set_dose_times(e.draft.item, f, e.st.prn_choice, DOSE_TIME_TITLE);
    refresh_next_labels(e.draft.item, e.st);
    if (e.st.prn_choice == 1 && e.draft.item.next_due_day == NO_DAY) clear_next_labels(e.st);
    kit::redraw(s, NEXT_DOSE_AREA);
}

void take(kit::Screen& s, DrugEntry& e) {
    e.draft.item.name = field_text(kit::text(s, DRUG_NAME), NAME_MAX_CHARS);
    const TakeAsk ask = [](const TakePrompt& p) {
        return ask_box(p.caption, p.message, p.icon, p.first, p.second, p.tips);
    };
    // Whatever became of the dose, the prompts said so.
    (void)take_now(e.draft, e.st, kit::text(s, DRUG_NAME), now_variant(), ask);
    kit::redraw(s, NEXT_DOSE_AREA);
}

// "Supply", "More" and "Notes" open the supply, details and notes screens.
// The first two settle the dose fields and the Rx/OTC choice first, as
// those screens show them, and hide the bottom buttons while they show.
void open_sub_screen(kit::Screen& s, DrugEntry& e, int id) {
    if (id == DRUG_NOTES) {
        open_notes_screen(e.draft.item);
        return;
    }
    settle_dose_fields(e.draft.item, e.st);
    show_bottom_buttons(s, false);
    e.draft.item.otc_or_no_log = e.st.otc_choice;
    if (id == DRUG_SUPPLY)
        open_supply_screen(e.draft.item);
    else
        open_details_screen(e.draft.item, kit::text(s, DRUG_NAME));
    show_bottom_buttons(s, true);
}

// What a screen reader hears for the painted parts, as they show now.
void name_areas(kit::Screen& s, const DrugEntry& e) {
    const auto or_none = [](const std::string& t) { return t.empty() ? std::string("none") : t; };
    kit::set_text(s, DRUG_DOSE_AREA, "Dose amount: " + or_none(e.st.dose_label));
    std::string next = e.st.next_time_label;
    if (!e.st.next_day_label.empty()) next += (next.empty() ? "" : ", ") + e.st.next_day_label;
    kit::set_text(s, DRUG_TIME_AREA, "Next dose: " + or_none(next));
    kit::set_text(s, DRUG_OTC_AREA, std::string("Rx or OTC: ") + (e.st.otc_choice == 1 ? "OTC" : "Rx"));
    kit::set_check(s, DRUG_OTC_AREA, e.st.otc_choice == 1);
    kit::set_text(s, DRUG_PRN_AREA, std::string("Routine or PRN: ") + (e.st.prn_choice == 1 ? "PRN" : "Routine"));
    kit::set_check(s, DRUG_PRN_AREA, e.st.prn_choice == 1);
}

void toggled_choice(kit::Screen& s, DrugEntry& e) {
    if (e.st.frequency_choice == FREQ_HOURLY && e.draft.item.dose_times[1] == 0.0) e.draft.item.dose_times[1] = 1.0;
    kit::redraw(s, OTC_TOGGLE);
    kit::redraw(s, PRN_TOGGLE);
}

void dose_amount(kit::Screen& s, DrugEntry& e) {
    e.st.dose_label = dose_keypad(e.st.dose_label);
    settle_dose_fields(e.draft.item, e.st);
    kit::redraw(s, DOSE_BOX);
}

void record_menu(kit::Screen& s) {
    kit::popup_menu(s, {{"Delete Med", CMD_DELETE_MED, {}}, kit::menu_separator(), {"Beam", CMD_BEAM_MED, {}}},
                    RECORD_MENU_AT);
}

void pen_down(kit::Screen& s, DrugEntry& e, kit::Point p) {
    // The toggles: each half of a pair sets its choice.
    struct Half {
        int left, right;
        int DrugEntryState::*choice;
        int value;
    };
    static constexpr Half HALVES[] = {{5, 25, &DrugEntryState::otc_choice, 0},
                                      {26, 60, &DrugEntryState::otc_choice, 1},
                                      {70, 120, &DrugEntryState::prn_choice, 0},
                                      {121, 150, &DrugEntryState::prn_choice, 1}};
    bool toggled = false;
    for (const Half& h : HALVES) {
        if (!inside(p, h.left, 245, h.right, 265)) continue;
        e.st.*h.choice = h.value;
        toggled = true;
    }
    if (toggled) {
        toggled_choice(s, e);
        name_areas(s, e);
        return;
    }
    if (inside(p, 131, 59, 233, 79)) {
        dose_amount(s, e);
    } else if (inside(p, 136, 106, 233, 125)) {
        dose_times(s, e);
    } else if (inside(p, 221, 1, 239, 19)) {
        show_tip(TIP_DRUG_ENTRY);
    } else if (inside(p, 1, 1, 54, 19)) {
        record_menu(s);
    }
    name_areas(s, e);
}

// The areas' keys: Enter or Space as a tap; a toggle's Space flips it and
// its arrows choose a side.
void area_command(kit::Screen& s, DrugEntry& e, int id, int code) {
    int DrugEntryState::*choice = id == DRUG_OTC_AREA ? &DrugEntryState::otc_choice
                                  : id == DRUG_PRN_AREA ? &DrugEntryState::prn_choice
                                                        : nullptr;
    if (choice) {
        if (code == kit::CLICKED) e.st.*choice = e.st.*choice == 0 ? 1 : 0;
        if (code == kit::SPIN_BACK) e.st.*choice = 0;
        if (code == kit::SPIN_FORWARD) e.st.*choice = 1;
        toggled_choice(s, e);
    } else if (code == kit::CLICKED) {
        switch (id) {
        case DRUG_DOSE_AREA: dose_amount(s, e); break;
        case DRUG_TIME_AREA: dose_times(s, e); break;
        case DRUG_TIPS_AREA: show_tip(TIP_DRUG_ENTRY); break;
        case DRUG_RECORD_AREA: record_menu(s); break;
        default: break;
        }
    }
    name_areas(s, e);
}

void command(kit::Screen& s, DrugEntry& e, int id, int code) {
    if (id >= DRUG_RECORD_AREA && id <= DRUG_PRN_AREA) {
        area_command(s, e, id, code);
    } else if (id == DRUG_NAME && code == kit::GOT_FOCUS) {
        // A tap opens the prompt; Tab only passes by (Enter opens it).
        if (!kit::last_input_was_key()) name_prompt(s, e);
    } else if (id == DRUG_NAME && code == kit::POSTED) {
        name_prompt(s, e);  // a new medication opens with its name asked for
    } else if (id == DRUG_FREQUENCY && code == kit::SELECTION_CHANGED) {
        e.st.frequency_choice = kit::list_selection(s, DRUG_FREQUENCY) + 1;
    } else if (code == kit::SELECTION_CHANGED) {
        for (const PickCombo& c : PICK_COMBOS) {
            if (c.control != id || !is_pick_edit_entry(kit::text(s, id))) continue;
            edit_pick_list(c.list);
            fill_pick_combo(s, c.control, c.list);
        }
    } else if (id == DRUG_DONE && code == kit::CLICKED) {
        if (save(s, e)) kit::end_screen(s, DRUG_DONE);
    } else if ((id == DRUG_SUPPLY || id == DRUG_MORE || id == DRUG_NOTES) && code == kit::CLICKED) {
        open_sub_screen(s, e, id);
    } else if (id == DRUG_TAKE_NOW && code == kit::CLICKED) {
        take(s, e);
        name_areas(s, e);
    } else if (id == CMD_DELETE_MED && code == kit::MENU_PICKED) {
        if (confirm_delete_record()) {
            delete_draft_item(e.draft);
            kit::end_screen(s, CMD_DELETE_MED);
        }
    } else if (id == CMD_BEAM_MED && code == kit::MENU_PICKED) {
        // The record goes out as stored, so the medication is saved first;
        // the screen stays open on it.
        if (save(s, e)) beam_stored_item(e.draft.record);
    }
}

void paint_toggle(kit::Canvas& c, kit::Rect r, int split, const char* left, const char* right, int chosen) {
    kit::draw_toggle_cell(c, {r.left, r.top, split, r.bottom}, left, chosen == 0);
    kit::draw_toggle_cell(c, {split, r.top, r.right, r.bottom}, right, chosen == 1);
    kit::frame_rect(c, r);
}

void paint(kit::Screen& s, const DrugEntry& e, kit::Canvas& c) {
    kit::draw_screen_frame(s, c);
    kit::draw_title_bar(c, TITLE);
    kit::draw_box(c, RECORD_BUTTON);
    kit::draw_text(c, "Record", RECORD_BUTTON, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE);
    kit::draw_tips_symbol(c);
    kit::draw_dashed_line(c, {5, 47}, {230, 47});
    const unsigned centred = kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE | kit::TEXT_NO_PREFIX;
    kit::draw_dashed_box(c, DOSE_BOX);
    kit::draw_text(c, e.st.dose_label, DOSE_BOX, centred);
    kit::draw_dashed_box(c, TIME_BOX);
    kit::draw_text(c, e.st.next_time_label, TIME_BOX, centred);
    kit::fill_white(c, DAY_AREA);
    kit::draw_text(c, e.st.next_day_label, DAY_AREA, centred);
    paint_toggle(c, OTC_TOGGLE, OTC_SPLIT, "Rx", "OTC", e.st.otc_choice);
    paint_toggle(c, PRN_TOGGLE, PRN_SPLIT, "Routine", "PRN", e.st.prn_choice);
}

std::vector<kit::ControlDef> controls() {
    const unsigned right = kit::RIGHT;
    return {
        kit::edit(DRUG_NAME, kit::du(6, 15, 127, 12), kit::BOLD),
        kit::combo(DRUG_ACTION, kit::du(4, 35, 59, 74)),
        kit::combo(DRUG_FREQUENCY, kit::du(4, 53, 59, 99)),
        kit::combo(DRUG_UNIT, kit::du(75, 48, 59, 82)),
        kit::label(DRUG_AT_LABEL, "At:", kit::du(66, 63, 11, 8), kit::CENTER),
        kit::label(0, "In:", kit::du(6, 94, 25, 8), right),
        kit::label(0, "With:", kit::du(6, 107, 25, 8), right),
        kit::label(0, "For:", kit::du(6, 120, 25, 8), right),
        kit::combo(DRUG_SITE, kit::du(36, 92, 90, 70)),
        kit::combo(DRUG_WITH, kit::du(36, 106, 90, 70)),
        kit::combo(DRUG_FOR, kit::du(36, 119, 90, 70)),
        kit::button(DRUG_TAKE_NOW, "Take Now", kit::du(93, 140, 38, 11)),
        kit::button(DRUG_DONE, "Done", kit::du(3, 154, 29, 11)),
        kit::button(DRUG_SUPPLY, "Supply", kit::du(36, 154, 29, 11)),
        kit::button(DRUG_MORE, "More", kit::du(69, 154, 29, 11)),
        kit::button(DRUG_NOTES, "Notes", kit::du(102, 154, 29, 11)),
        kit::picture(0, 111, kit::du(0, 30, 160, 1)),
        kit::picture(0, 111, kit::du(0, 84, 160, 1)),
        kit::area(DRUG_RECORD_AREA, RECORD_BUTTON, kit::Role::MENU_BUTTON, "Record"),
        kit::area(DRUG_TIPS_AREA, {221, 1, 239, 19}, kit::Role::BUTTON, "Tips"),
        kit::area(DRUG_DOSE_AREA, DOSE_BOX, kit::Role::BUTTON, "Dose amount"),
        kit::area(DRUG_TIME_AREA, TIME_BOX, kit::Role::BUTTON, "Next dose"),
        kit::area(DRUG_OTC_AREA, OTC_TOGGLE, kit::Role::TOGGLE, "Rx or OTC"),
        kit::area(DRUG_PRN_AREA, PRN_TOGGLE, kit::Role::TOGGLE, "Routine or PRN"),
    };
}

void open(kit::Screen& s, DrugEntry& e, int record) {
    kit::lower_input_panel();
    const kit::Cursor before = kit::show_wait_cursor();
    // A record gone since the list was filled opens as a new medication.
    if (record < 1 || !draft_load(record, e.draft)) e.draft = draft_new(true);
    e.st = drug_state_of(e.draft.item, e.draft.record);
    for (const char* text : FREQUENCY_TEXTS) kit::list_add(s, DRUG_FREQUENCY, text);
    const int f = e.st.frequency_choice;
    kit::list_select(s, DRUG_FREQUENCY, f >= 1 && f <= static_cast<int>(FREQUENCY_TEXTS.size()) ? f - 1 : -1);
    for (const PickCombo& c : PICK_COMBOS) {
        fill_pick_combo(s, c.control, c.list);
        select_stored_text(s, c.control, e.draft.item.*c.field);
    }
    kit::set_text(s, DRUG_NAME, cp1252_to_utf8(e.draft.item.name));
    kit::set_name(s, DRUG_NAME, "Drug name and strength");
    kit::set_name(s, DRUG_ACTION, "Action");
    kit::set_name(s, DRUG_FREQUENCY, "Frequency");
    kit::set_name(s, DRUG_UNIT, "Unit");
    name_areas(s, e);
    kit::restore_cursor(before);
    // A medication without a name asks for one before anything else.
    if (e.draft.item.name.empty()) kit::post_command(s, DRUG_NAME);
}

}  // namespace

int open_drug_entry(int record) {
    DrugEntry e;
    kit::ScreenDef def;
    def.dialog = DRUG_ENTRY_DIALOG;
    def.name = "drug_entry";
    def.placement = kit::full_screen();
    def.controls = controls();
    def.on_init = [&](kit::Screen& s) { open(s, e, record); };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) { paint(s, e, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(s, e, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, e, id, code); };
    // "Done" is both the way on and the way back; Enter in the name box
    // opens its prompt.
    def.default_control = DRUG_DONE;
    def.back_control = DRUG_DONE;
    def.on_key = [](kit::Screen& s, const kit::KeyStroke& k) {
        if (k.key != kit::KEY_ENTER || kit::focused_control(s) != DRUG_NAME) return false;
        kit::post_command(s, DRUG_NAME);
        return true;
    };
    return kit::run_screen(def);
}

}  // namespace dnv
