// What the drug entry and the to-do entry share around the item being
// edited (current_item, current_record): the prompt behind the name box,
// the confirmation of a deletion, and the deletion itself.
#pragma once

#include <span>
#include <string>

namespace dnv {

namespace kit {
struct Screen;
}

// The platform message box "Delete current record?", caption "Delete", OK
// and Cancel with the question icon: true for OK.
bool confirm_delete_record();

// Deletes item current_record with the log re-linked and the next alarm
// handed off, under the wait cursor; a new item (current_record below 1)
// is simply dropped.
void delete_current_item();

// The name box `box` asks for its text: `buttons` hide while text_prompt
// shows with `title` and `limit`, the answer goes into the box and
// `focus_after` gets the focus. An emptied text asks for the deletion;
// true when the person confirmed it and the item is gone (the screen then
// closes without saving).
bool ask_entry_name(kit::Screen& s, int box, std::span<const int> buttons, int focus_after, const std::string& title,
                    int limit);

}  // namespace dnv
