// The to-do entry screen: the task text, its frequency and next due time,
// whether its completions are logged, its notes, with "Done" and "Do Now"
// and the "Record" menu. The rules it applies are those of
// todo/todo_entry.h; this file shows them.
#include "todo/todo_entry_screen.h"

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
#include "meds/dose_time_screen.h"
#include "meds/drug_fields.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "prompts/ask_box_screen.h"
#include "prompts/entry_name_prompt.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "schedule/item_draft.h"
#include "todo/todo_entry.h"

namespace dnv {
namespace {

constexpr const char* TITLE = "ToDo Entry";
constexpr const char* NOT_SAVED = "The to-do could not be saved. Please try again.";
constexpr const char* TASK_PROMPT_TITLE = "Enter To Do Item";
constexpr const char* NOTES_PROMPT_TITLE = "ToDo Notes";
constexpr const char* TASK_TIME_TITLE = "Set Task Time";

// Painted areas (client pixels).
constexpr kit::Rect RECORD_BUTTON{0, 2, 55, 18};
constexpr kit::Rect TIME_BOX{90, 68, 150, 88};
constexpr kit::Rect DAY_AREA{155, 68, 230, 88};
constexpr kit::Rect NEXT_DUE_AREA{90, 68, 231, 89};  // both, for a redraw
constexpr kit::Point RECORD_MENU_AT{3, 47};

// The buttons hidden while a prompt opened from the screen shows.
constexpr int BOTTOM_BUTTONS[] = {TODO_DONE, TODO_DO_NOW};

struct TodoEntry {
    ItemDraft draft;  // the to-do being edited
    TodoEntryState st;
    bool prompt_open = false;  // the task or notes prompt is showing
};

// Inclusive bounds, as the screen's tap table gives them.
bool inside(kit::Point p, int left, int top, int right, int bottom) {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

void show_bottom_buttons(kit::Screen& s, bool shown) {
    for (int id : BOTTOM_BUTTONS) kit::show_control(s, id, shown);
}

// Saves the to-do; false (after saying so) when it could not be written,
// so that the screen stays open on it.
bool save(kit::Screen& s, TodoEntry& e) {
    const kit::Cursor before = kit::show_wait_cursor();
    const int written = save_task(e.draft, e.st, kit::text(s, TODO_TEXT), kit::text(s, TODO_NOTES));
    kit::restore_cursor(before);
    if (!written) kit::message_box(NOT_SAVED, TITLE, kit::MB_OK, kit::ICON_ERROR);
    return written > 0;
}



void task_prompt(kit::Screen& s, TodoEntry& e) {
    if (e.prompt_open) return;
    e.prompt_open = true;
    const bool deleted =
        ask_entry_name(s, e.draft, TODO_TEXT, BOTTOM_BUTTONS, TODO_DONE, TASK_PROMPT_TITLE, TASK_TYPED_MAX);
    e.prompt_open = false;
    if (deleted) kit::end_screen(s, TODO_TEXT);
}

void notes(kit::Screen& s, TodoEntry& e) {
    if (e.prompt_open) return;
    e.prompt_open = true;
    std::string text = utf8_prefix(kit::text(s, TODO_NOTES), TASK_NOTES_MAX);
    show_bottom_buttons(s, false);
    notes_prompt(NOTES_PROMPT_TITLE, text);
    kit::set_text(s, TODO_NOTES, text);
    show_bottom_buttons(s, true);
    kit::set_focus(s, TODO_DONE);
    e.prompt_open = false;
}

void task_times(kit::Screen& s, TodoEntry& e) {
    prepare_task_times(e.draft.item, e.st);
    set_dose_times(e.draft.item, e.st.task_frequency, 0, TASK_TIME_TITLE);
    refresh_task_labels(e.draft.item, e.st);
    kit::redraw(s, NEXT_DUE_AREA);
}

void complete_now(kit::Screen& s, TodoEntry& e) {
    const TakeAsk ask = [](const TakePrompt& p) {
        return ask_box(p.caption, p.message, p.icon, p.first, p.second, p.tips);
    };
    // Whatever became of the task, the prompts said so.
    (void)do_now(e.draft, e.st, kit::text(s, TODO_TEXT), now_variant(), ask);
    kit::redraw(s, NEXT_DUE_AREA);
}

void pen_down(kit::Screen& s, TodoEntry& e, kit::Point p) {
    if (inside(p, 90, 68, 150, 88)) {
        task_times(s, e);
    } else if (inside(p, 220, 0, 240, 20)) {
        show_tip(TIP_TODO_ENTRY);
    } else if (inside(p, 1, 1, 54, 19)) {
        kit::popup_menu(s, {{"Delete ToDo", CMD_DELETE_TODO, {}}, kit::menu_separator(), {"Beam", CMD_BEAM_TODO, {}}},
                        RECORD_MENU_AT);
    }
}

void command(kit::Screen& s, TodoEntry& e, int id, int code) {
    // A tap on a box opens its prompt; Tab only passes by, Enter opens it
    // (POSTED, as a new to-do's task is asked for).
    const bool opens = code == kit::POSTED || (code == kit::GOT_FOCUS && !kit::last_input_was_key());
    if (id == TODO_TEXT && opens) {
        task_prompt(s, e);
    } else if (id == TODO_NOTES && opens) {
        notes(s, e);
    } else if (id == TODO_FREQUENCY && code == kit::SELECTION_CHANGED) {
        e.st.task_frequency = kit::list_selection(s, TODO_FREQUENCY) + 1;
    } else if (id == TODO_LOG_EVENTS && code == kit::TOGGLED) {
        e.st.log_events = kit::checked(s, TODO_LOG_EVENTS);
    } else if (id == TODO_DO_NOW && code == kit::CLICKED) {
        complete_now(s, e);
    } else if (id == TODO_DONE && code == kit::CLICKED) {
        if (save(s, e)) kit::end_screen(s, TODO_DONE);
    } else if (id == CMD_BEAM_TODO && code == kit::MENU_PICKED) {
        // The record goes out as stored, so the to-do is saved first; the
        // screen stays open on it.
        if (save(s, e)) beam_stored_item(e.draft.record);
    } else if (id == CMD_DELETE_TODO && code == kit::MENU_PICKED) {
        if (confirm_delete_record()) {
            delete_draft_item(e.draft);
            kit::end_screen(s, CMD_DELETE_TODO);
        }
    }
}

void paint(kit::Screen& s, const TodoEntry& e, kit::Canvas& c) {
    kit::draw_screen_frame(s, c);
    kit::draw_title_bar(c, TITLE);
    kit::draw_box(c, RECORD_BUTTON);
    kit::draw_text(c, "Record", RECORD_BUTTON, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE);
    kit::draw_tips_symbol(c);
    const unsigned centred = kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE | kit::TEXT_NO_PREFIX;
    kit::draw_dashed_box(c, TIME_BOX);
    kit::draw_text(c, e.st.task_time_label, TIME_BOX, centred);
    kit::fill_white(c, DAY_AREA);
    kit::draw_text(c, e.st.task_day_label, DAY_AREA, centred);
}

std::vector<kit::ControlDef> controls() {
    return {
        kit::edit(TODO_TEXT, kit::du(6, 15, 127, 12), kit::BOLD | kit::BORDER),
        kit::label(0, "Time:", kit::du(2, 39, 43, 8)),
        kit::label(0, "Frequency:", kit::du(2, 57, 43, 8)),
        kit::combo(TODO_FREQUENCY, kit::du(51, 55, 76, 82)),
        kit::check_box(TODO_LOG_EVENTS, "Log events", kit::du(6, 75, 51, 10)),
        kit::label(0, "Notes:", kit::du(8, 95, 24, 8)),
        kit::edit(TODO_NOTES, kit::du(7, 106, 126, 44), kit::MULTILINE | kit::BORDER,
                  static_cast<int>(TASK_NOTES_MAX)),
        kit::button(TODO_DONE, "Done", kit::du(12, 154, 34, 12)),
        kit::button(TODO_DO_NOW, "Do Now", kit::du(76, 154, 34, 12)),
    };
}

void open(kit::Screen& s, TodoEntry& e, int record) {
    const kit::Cursor before = kit::show_wait_cursor();
    // A record gone since the list was filled opens as a new to-do.
    if (record < 1 || !draft_load(record, e.draft)) e.draft = draft_new(false);
    e.st = task_state_of(e.draft.item, e.draft.record);
    kit::set_check(s, TODO_LOG_EVENTS, e.st.log_events);
    kit::set_text(s, TODO_NOTES, cp1252_to_utf8(e.draft.item.directions));
    kit::set_text(s, TODO_TEXT, cp1252_to_utf8(e.draft.item.name));
    for (const char* text : TASK_FREQUENCY_TEXTS) kit::list_add(s, TODO_FREQUENCY, text);
    const int f = e.st.task_frequency;
    kit::list_select(s, TODO_FREQUENCY, f >= 1 && f <= static_cast<int>(TASK_FREQUENCY_TEXTS.size()) ? f - 1 : -1);
    kit::restore_cursor(before);
    // A to-do without a task text asks for one before anything else.
    if (e.draft.item.name.empty()) kit::post_command(s, TODO_TEXT);
}

}  // namespace

int open_todo_entry(int record) {
    TodoEntry e;
    kit::ScreenDef def;
    def.dialog = TODO_ENTRY_DIALOG;
    def.name = "todo_entry";
    def.placement = kit::full_screen();
    def.controls = controls();
    def.on_init = [&](kit::Screen& s) { open(s, e, record); };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) { paint(s, e, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(s, e, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, e, id, code); };
    def.on_key = [](kit::Screen& s, const kit::KeyStroke& k) {
        const int box = kit::focused_control(s);
        if (k.key != kit::KEY_ENTER || (box != TODO_TEXT && box != TODO_NOTES)) return false;
        kit::post_command(s, box);
        return true;
    };
    def.default_control = TODO_DONE;
    def.back_control = TODO_DONE;
    def.controls.push_back(kit::area(TODO_RECORD_AREA, RECORD_BUTTON, kit::Role::MENU_BUTTON, "Record", kit::TAP));
    def.controls.push_back(kit::area(TODO_TIME_AREA, TIME_BOX, kit::Role::BUTTON, "Time", kit::TAP));
    def.controls.push_back(kit::area(TODO_TIPS_AREA, {220, 0, 240, 20}, kit::Role::BUTTON, "Tips", kit::TAP));
    const int code = kit::run_screen(def);
    kit::lower_input_panel();
    return code;
}

}  // namespace dnv
