// The to-do entry in the screenshot tour.
#include "todo/todo_tour.h"

#include <cstdio>

#include "kit/menus.h"
#include "platform/data_dir.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "testkit/driver.h"
#include "testkit/tour.h"
#include "todo/todo_entry_screen.h"

namespace dnv {

// The to-do entry on a stored to-do, and its "Record" menu.
void register_todo_tour() {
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
        return master_append(it);
    };
    kit::tour_add("todo-entry", [stored_todo] {
        open_todo_entry(stored_todo());
    });
    kit::tour_add_scripted("todo-entry-record-menu", [stored_todo](kit::Driver& d) {
        const int record = stored_todo();
        d.on(TODO_ENTRY_DIALOG).tap(25, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("todo-entry-record-menu").tap(200, 300);
        open_todo_entry(record);
    });
}

}  // namespace dnv
