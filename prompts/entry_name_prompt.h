// What the drug entry and the to-do entry share around the item being
// edited (its draft, schedule/item_draft.h): the prompt behind the name
// box, the confirmation of a deletion, and the deletion itself.
#pragma once

#include <span>
#include <string>

namespace dnv {

namespace kit {
struct Screen;
}
struct ItemDraft;

// The platform message box "Delete current record?", caption "Delete", OK
// and Cancel with the question icon: true for OK.
bool confirm_delete_record();

// Deletes the draft's item where it now lies, with the log re-linked and the
// next alarm handed off, under the wait cursor; a new item (never stored)
// is simply dropped, and one deleted elsewhere meanwhile stays deleted.
void delete_draft_item(ItemDraft& draft);

// The name box `box` asks for its text: `buttons` hide while text_prompt
// shows with `title` and `limit`, the answer goes into the box and
// `focus_after` gets the focus. An emptied text asks for the deletion;
// true when the person confirmed it and the item is gone (the screen then
// closes without saving).
bool ask_entry_name(kit::Screen& s, ItemDraft& draft, int box, std::span<const int> buttons, int focus_after,
                    const std::string& title, int limit);

}  // namespace dnv
