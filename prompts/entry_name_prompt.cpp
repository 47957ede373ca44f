#include "prompts/entry_name_prompt.h"

#include "kit/cursor.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item_draft.h"

namespace dnv {

bool confirm_delete_record() {
    return kit::message_box("Delete current record?", "Delete", kit::MB_OK_CANCEL, kit::ICON_QUESTION) == kit::ID_OK;
}

void delete_draft_item(ItemDraft& draft) {
    if (draft.record < 1) return;
    const kit::Cursor before = kit::show_wait_cursor();
    // Nothing to delete when the item is gone already (deleted elsewhere):
    // either way the screen closes on an item that no longer exists.
    (void)draft_delete(draft);
    kit::restore_cursor(before);
}

bool ask_entry_name(kit::Screen& s, ItemDraft& draft, int box, std::span<const int> buttons, int focus_after,
                    const std::string& title, int limit) {
    for (int id : buttons) kit::show_control(s, id, false);
    std::string text = kit::text(s, box);
    text_prompt(title, text, limit);
    kit::set_text(s, box, text);
    for (int id : buttons) kit::show_control(s, id, true);
    kit::set_focus(s, focus_after);
    if (!text.empty() || !confirm_delete_record()) return false;
    delete_draft_item(draft);
    return true;
}

}  // namespace dnv
