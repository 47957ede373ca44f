// The "ToDo's" list (dialog 124): every to-do by name, numbered, with a
// green dot at each one that still has a next due moment. A row opens the
// to-do in the "ToDo Entry" screen, "New" creates one. Full screen; title
// strip "ToDo's", no tips symbol.
#pragma once

namespace dnv {

constexpr int TODO_LIST_DIALOG = 124;

// Controls.
constexpr int TODO_LIST = 1046;
constexpr int TODO_LIST_DONE = 1045;
constexpr int TODO_LIST_NEW = 1044;

// Shows the list and returns TODO_LIST_DONE once "Done" closed it.
int open_todo_list();

}  // namespace dnv
