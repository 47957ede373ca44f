// The pick lists in the screenshot tour: the editor on the "For:" list, and
// its message when a 17th entry is asked for.
#include "picks/picks_tour.h"

#include "kit/message_box.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"
#include "prompts/text_prompt_screen.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_picks_tour() {
    kit::tour_add("pick-list-editor", [] { edit_pick_list(PICK_PURPOSES); });
    // A 16th entry added, then New once more; the editor ends without "OK",
    // so the list stays as it was.
    kit::tour_add_scripted("pick-list-too-many", [](kit::Driver& d) {
        d.on(PICK_EDITOR_DIALOG).press(PICK_EDITOR_NEW).press(PICK_EDITOR_NEW).end(kit::END_TOUR);
        d.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Sleep").press(TEXT_PROMPT_DONE);
        d.on(kit::MESSAGE_BOX).shot("pick-list-too-many").press(kit::ID_OK);
        edit_pick_list(PICK_PURPOSES);
    });

}

}  // namespace dnv
