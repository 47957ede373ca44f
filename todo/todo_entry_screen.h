// The "ToDo Entry" screen (dialog 134): one to-do created, edited,
// completed ahead of time ("Do Now"), deleted or beamed. Full screen; it
// edits a draft of the item (schedule/item_draft.h) loaded from the record
// the caller names (-1 for a new to-do), so that a save never undoes what
// the reminder or another program settled meanwhile.
#pragma once

namespace dnv {

constexpr int TODO_ENTRY_DIALOG = 134;

// Controls.
constexpr int TODO_TEXT = 1079;       // the task box; the focus opens the task prompt
constexpr int TODO_FREQUENCY = 1081;  // drop-down: "Once/day" .. "6x/day"
constexpr int TODO_LOG_EVENTS = 1077; // check box "Log events"
constexpr int TODO_NOTES = 1078;      // the notes box; the focus opens the notes prompt
constexpr int TODO_DONE = 1080;
constexpr int TODO_DO_NOW = 1002;

// The "Record" menu's commands.
constexpr int CMD_DELETE_TODO = 40032;
constexpr int CMD_BEAM_TODO = 40028;
// Painted parts as controls (kit::area), tapped by Enter or Space.
constexpr int TODO_RECORD_AREA = 1300;  // "Record": the Record menu
constexpr int TODO_TIME_AREA = 1301;    // "Time": the task's times
constexpr int TODO_TIPS_AREA = 1302;

// Shows the screen for item record `record` (-1: a new to-do) and returns
// the command that closed it: TODO_DONE, CMD_DELETE_TODO, or TODO_TEXT when
// an emptied task text deleted the to-do (a new one is simply dropped).
int open_todo_entry(int record);

}  // namespace dnv
