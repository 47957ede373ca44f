// The list screens in the screenshot tour: the pick-list editor on the
// "For:" list, and its message when a 17th entry is asked for.
#include "views/views_tour.h"

#include <cstdio>

#include "kit/menus.h"
#include "kit/message_box.h"
#include "platform/data_dir.h"
#include "platform/variant_time.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "testkit/driver.h"
#include "testkit/tour.h"
#include "views/pick_list_screen.h"
#include "views/pick_lists.h"
#include "views/todo_entry_screen.h"

namespace dnv {
namespace {
void register_todo_tour_stops();
}  // namespace

void register_views_tour() {
    kit::tour_add("pick-list-editor", [] { edit_pick_list(PICK_PURPOSES); });
    // A 16th entry added, then New once more; the editor ends without "OK",
    // so the list stays as it was.
    kit::tour_add_scripted("pick-list-too-many", [](kit::Driver& d) {
        d.on(PICK_EDITOR_DIALOG).press(PICK_EDITOR_NEW).press(PICK_EDITOR_NEW).end(kit::END_TOUR);
        d.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Sleep").press(TEXT_PROMPT_DONE);
        d.on(kit::MESSAGE_BOX).shot("pick-list-too-many").press(kit::ID_OK);
        edit_pick_list(PICK_PURPOSES);
    });
    register_todo_tour_stops();
}

namespace {

// The to-do entry on a stored to-do, and its "Record" menu.
void register_todo_tour_stops() {
    // Checking the blood sugar twice a day, next at 8:00 P today (the
    // tour's clock reads 9:30 A), stored as record 1.
    const auto stored_todo = [] {
        std::remove(data_path(MASTER_FILE).c_str());
        ItemRecord it;
        it.name = "Check blood sugar";
        it.is_medication = 0;
        it.frequency = 2;
        it.dose_times = {8.0 / 24, 20.0 / 24, 0, 0, 0, 0};
        it.start_day = day_from_civil(2026, 2, 1);
        it.repeat_type = REPEAT_DAILY;
        it.next_due_day = day_from_civil(2026, 3, 1);
        it.next_due_time = 20.0 / 24;
        it.directions = "Before breakfast and supper";
        current_record = item_write(it, -1);
    };
    kit::tour_add("todo-entry", [stored_todo] {
        stored_todo();
        open_todo_entry();
    });
    kit::tour_add_scripted("todo-entry-record-menu", [stored_todo](kit::Driver& d) {
        stored_todo();
        d.on(TODO_ENTRY_DIALOG).tap(25, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("todo-entry-record-menu").tap(200, 300);
        open_todo_entry();
    });
}

}  // namespace
}  // namespace dnv
