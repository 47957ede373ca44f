// The pick lists on screen: filling a drop-down list or list box from a
// list, and the "Edit List" editor (dialog 114) where entries are added,
// renamed and deleted.
//
// Every list ends on screen with "Edit.." (PICK_EDIT_ENTRY), a command and
// never a value: a screen that offers a list opens edit_pick_list when the
// person picks it, then fills its boxes again. Texts on screen are UTF-8;
// the lists themselves are 8-bit (picks/pick_lists.h).
#pragma once

#include <string>

namespace dnv {

namespace kit {
struct Screen;
}

constexpr int PICK_EDITOR_DIALOG = 114;
constexpr int PICK_EDITOR_LIST = 1024;    // list box of the entries
constexpr int PICK_EDITOR_OK = 1030;
constexpr int PICK_EDITOR_NEW = 1044;
constexpr int PICK_EDITOR_RENAME = 3;
constexpr int PICK_EDITOR_DELETE = 4;

// Empties the drop-down list `control`, adds the entries of list n and then
// "Edit..", and chooses the first entry. A missing file or record shows the
// default list n (see read_pick_list).
void fill_pick_combo(kit::Screen& s, int control, int n);

// The same for the list box `control`; "Edit.." is added only when asked
// for.
void fill_pick_box(kit::Screen& s, int control, int n, bool with_edit_entry);

// Whether a list's chosen text is "Edit..", the command to edit the list.
bool is_pick_edit_entry(const std::string& utf8_text);

// Opens the editor on list n (PICK_ACTIONS .. PICK_REASONS) over the screen
// open now. It has no cancel: "OK" stores the list as it then stands
// (nothing when the file cannot be opened) and closes it. The caller then
// fills its own boxes again.
void edit_pick_list(int n);

}  // namespace dnv
