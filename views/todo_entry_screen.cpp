// Placeholder until the to-do entry screen lands: opens dialog 134 with its
// "Done" button, which closes it.
#include "views/todo_entry_screen.h"

#include "kit/screen.h"

namespace dnv {

int open_todo_entry() {
    kit::ScreenDef def;
    def.dialog = TODO_ENTRY_DIALOG;
    def.name = "todo_entry";
    def.controls = {kit::button(TODO_DONE, "Done", kit::du(12, 154, 34, 12))};
    def.on_paint = [](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, "ToDo Entry"); };
    def.on_command = [](kit::Screen& s, int id, int code) {
        if (id == TODO_DONE && code == kit::CLICKED) kit::end_screen(s, TODO_DONE);
    };
    return kit::run_screen(def);
}

}  // namespace dnv
