// The to-do list: the item list of the to-dos, opening the to-do entry.
#include "todo/todo_list_screen.h"

#include "views/item_list.h"
#include "views/item_list_screen.h"
#include "todo/todo_entry_screen.h"

namespace dnv {

int open_todo_list() {
    ItemListScreen screen;
    screen.dialog = TODO_LIST_DIALOG;
    screen.name = "todo_list";
    screen.title = "ToDo's";
    screen.list = TODO_LIST;
    screen.done = TODO_LIST_DONE;
    screen.new_button = TODO_LIST_NEW;
    screen.kind = KIND_TODO;
    screen.open_entry = open_todo_entry;
    return run_item_list(screen);
}

}  // namespace dnv
