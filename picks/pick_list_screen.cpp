// The pick lists on screen, and the "Edit List" editor (dialog 114, full
// screen).
//
// Layout (client pixels; controls in dialog units):
//
//   title strip 0,0,240,20 "Edit List" (no tips symbol)
//   list box 1024 (11,19 117x123), the entries in the bold font
//   [ OK 1030 ] [ New 1044 ] [ Rename 3 ] [ Delete 4 ]   row at 151 units
//
// The list box holds the entries as the editor changes them; "OK" stores
// them as they stand. While a text prompt asks for an entry the four
// buttons are hidden.
#include "picks/pick_list_screen.h"

#include <string>
#include <vector>

#include "kit/message_box.h"
#include "kit/screen.h"
#include "platform/text.h"
#include "prompts/text_prompt_screen.h"
#include "picks/pick_lists.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr int EDITOR_BUTTONS[] = {PICK_EDITOR_OK, PICK_EDITOR_NEW, PICK_EDITOR_RENAME, PICK_EDITOR_DELETE};

// Empties a list control and adds the entries of list n, "Edit.." last when
// asked for; the first entry chosen.
void fill_list(kit::Screen& s, int control, int n, bool with_edit_entry) {
    std::vector<std::string> entries;
    read_pick_list(n, entries);  // the default list when the stored one is missing
    kit::list_clear(s, control);
    for (const std::string& entry : entries) kit::list_add(s, control, cp1252_to_utf8(entry));
    if (with_edit_entry) kit::list_add(s, control, PICK_EDIT_ENTRY);
    kit::list_select(s, control, 0);
}

// ---- The editor ----

std::vector<std::string> rows(const kit::Screen& s) {
    std::vector<std::string> out;
    const int count = kit::list_count(s, PICK_EDITOR_LIST);
    for (int row = 0; row < count; ++row) out.push_back(kit::list_text(s, PICK_EDITOR_LIST, row));
    return out;
}

void set_rows(kit::Screen& s, const std::vector<std::string>& entries, int selected) {
    kit::list_clear(s, PICK_EDITOR_LIST);
    for (const std::string& entry : entries) kit::list_add(s, PICK_EDITOR_LIST, entry);
    kit::list_select(s, PICK_EDITOR_LIST, selected);
}

void show_buttons(kit::Screen& s, bool shown) {
    for (int id : EDITOR_BUTTONS) kit::show_control(s, id, shown);
}

// Asks for an entry with the buttons hidden; the answer as it will be
// stored (8-bit text) and shown again.
std::string ask_entry(kit::Screen& s, const std::string& title, const std::string& text) {
    std::string answer = text;
    show_buttons(s, false);
    text_prompt(title, answer, static_cast<int>(PICK_ENTRY_MAX));
    show_buttons(s, true);
    return cp1252_to_utf8(utf8_to_cp1252(utf8_prefix(answer, PICK_ENTRY_MAX)));
}

// The selected row, or -1 after telling the person to select one.
int selected_row(kit::Screen& s) {
    const int row = kit::list_selection(s, PICK_EDITOR_LIST);
    if (row < 0) kit::message_box("Select an item", "Edit", kit::MB_OK);
    return row;
}

void press_new(kit::Screen& s) {
    if (kit::list_count(s, PICK_EDITOR_LIST) >= PICK_LIST_MAX_ENTRIES) {
        kit::message_box("Too many items.\r\n Only 16 are allowed", "Edit List", kit::MB_OK, kit::ICON_WARNING);
        return;
    }
    const std::string entry = ask_entry(s, "Enter New Item", "");
    if (entry.empty()) return;
    kit::list_select(s, PICK_EDITOR_LIST, kit::list_add(s, PICK_EDITOR_LIST, entry));
}

void press_rename(kit::Screen& s) {
    const int row = selected_row(s);
    if (row < 0) return;
    std::vector<std::string> entries = rows(s);
    const std::string entry = ask_entry(s, "Rename Item", entries[static_cast<size_t>(row)]);
    if (entry.empty()) return;  // the entry stays as it was
    entries[static_cast<size_t>(row)] = entry;
    set_rows(s, entries, row);
}

void press_delete(kit::Screen& s) {
    const int row = selected_row(s);
    if (row < 0) return;
    std::vector<std::string> entries = rows(s);
    entries.erase(entries.begin() + row);
    set_rows(s, entries, row - 1);  // none when the first went
}

void press_ok(kit::Screen& s, int n) {
    std::vector<std::string> entries;
    for (const std::string& row : rows(s)) entries.push_back(utf8_to_cp1252(row));
    // A file that cannot be written keeps what it had; the person is told.
    if (!store_pick_list(n, entries))
        kit::message_box("The list could not be saved.", "Edit List", kit::MB_OK, kit::ICON_ERROR);
    kit::end_screen(s, PICK_EDITOR_OK);
}

}  // namespace

void fill_pick_combo(kit::Screen& s, int control, int n) { fill_list(s, control, n, true); }

void fill_pick_box(kit::Screen& s, int control, int n, bool with_edit_entry) {
    fill_list(s, control, n, with_edit_entry);
}

bool is_pick_edit_entry(const std::string& utf8_text) { return utf8_text == PICK_EDIT_ENTRY; }

void edit_pick_list(int n) {
    kit::ScreenDef def;
    def.dialog = PICK_EDITOR_DIALOG;
    def.name = "edit_pick_list";
    def.placement = kit::full_screen();
    def.controls = {
        kit::list_box(PICK_EDITOR_LIST, kit::du(11, 19, 117, 123), kit::BORDER | kit::VSCROLL),
        kit::button(PICK_EDITOR_OK, "OK", kit::du(4, 151, 25, 11)),
        kit::button(PICK_EDITOR_NEW, "New", kit::du(34, 151, 26, 11)),
        kit::button(PICK_EDITOR_RENAME, "Rename", kit::du(65, 151, 34, 11)),
        kit::button(PICK_EDITOR_DELETE, "Delete", kit::du(104, 151, 31, 11)),
    };
    def.on_init = [n](kit::Screen& s) {
        kit::set_control_font(s, PICK_EDITOR_LIST, kit::FONT_A);
        fill_pick_box(s, PICK_EDITOR_LIST, n, false);
    };
    def.on_paint = [](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, "Edit List"); };
    def.on_command = [n](kit::Screen& s, int id, int code) {
        if (code != kit::CLICKED) return;
        switch (id) {
        case PICK_EDITOR_OK: press_ok(s, n); break;
        case PICK_EDITOR_NEW: press_new(s); break;
        case PICK_EDITOR_RENAME: press_rename(s); break;
        case PICK_EDITOR_DELETE: press_delete(s); break;
        default: break;
        }
    };
    def.default_control = PICK_EDITOR_OK;
    def.back_control = PICK_EDITOR_OK;
    kit::run_screen(def);
}

}  // namespace dnv
