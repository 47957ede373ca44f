// The alarm window (dialog 150): every dose that rings, in one window.
//
// The list at the top names each ringing dose with its due time, in due
// order; the dose chosen there (the first at the start) is shown below it:
// its name, what to take ("Take 1 Pill"), "With:" and "For:" (each only
// when it names something: not blank, not "?"), and a "Details" button
// that shows the directions (only when there are some); a to-do shows its
// text. The four answers "Taken", "Not taken", "Wait 15 min" and "Wait 30
// min" answer the chosen dose; for a to-do the first two read "Done" and
// "Not done" and answer the same. The window closes once the list is empty.
//
// With a PIN set, the PIN lock (prefs/pin_lock_screen.h) runs before the
// window shows anything, its keypad titled ALARM_PIN_CAPTION so that it is
// not taken for the program's start-up lock; a cancelled lock leaves every
// dose unanswered.
//
// Run by the reminder (remind/reminder_screen.h), the window answers
// through its hooks: the reminder's controller answers the dose, whichever
// way the answer came (the window's buttons or the desktop notification),
// and tells the window what is left with alarm_screen_refresh; its checks
// replace the list the same way (doses that came due meanwhile are added,
// doses settled elsewhere leave). Without an answer hook (the tour, tests of
// the window alone) the window answers through the same rule itself
// (answer_listed, remind/reminder.h).
//
// An answer that could not be written is said in a message box (caption
// "Alarm") with the controller's plain words; a dose that could not be
// logged stays listed and can be answered again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "remind/alarm_state.h"

namespace dnv {

constexpr int ALARM_DIALOG = 150;
constexpr int ALARM_LIST = 1201;       // the ringing doses: due time and name
constexpr int ALARM_NAME = 1202;       // the chosen dose's item name (a to-do: its text)
constexpr int ALARM_DOSE = 1203;       // "Take 1 Pill"; empty for a to-do
constexpr int ALARM_WITH = 1204;       // after "With:"
constexpr int ALARM_FOR = 1205;        // after "For:"
constexpr int ALARM_DUE = 1206;        // "Due 8:00 PM"
constexpr int ALARM_DETAILS = 1207;    // "Details": the directions in a message box
constexpr int ALARM_TAKEN = 1208;      // "Taken" ("Done" for a to-do)
constexpr int ALARM_NOT_TAKEN = 1209;  // "Not taken" ("Not done" for a to-do)
constexpr int ALARM_WAIT_15 = 1210;    // "Wait 15 min"
constexpr int ALARM_WAIT_30 = 1211;    // "Wait 30 min"

// The first two answers' captions, for a medication and for a to-do.
constexpr const char* ALARM_TAKEN_CAPTION = "Taken";
constexpr const char* ALARM_NOT_TAKEN_CAPTION = "Not taken";
constexpr const char* ALARM_DONE_CAPTION = "Done";
constexpr const char* ALARM_NOT_DONE_CAPTION = "Not done";

// The title of the PIN keypad asked before the window.
constexpr const char* ALARM_PIN_CAPTION = "A dose is due \u2014 enter your PIN";

// The caption of the directions' message box.
constexpr const char* ALARM_DIRECTIONS_CAPTION = "Directions";
// The caption of the message box that says an answer was not written.
constexpr const char* ALARM_MESSAGE_CAPTION = "Alarm";

// How the window ended.
enum AlarmScreenEnd {
    ALARM_ALL_ANSWERED,  // every dose answered (or settled elsewhere)
    ALARM_PIN_CANCELLED, // the PIN lock was cancelled: nothing answered
    ALARM_WINDOW_CLOSED, // closed from the desktop with doses left unanswered
};

// What the reminder around the window hears from it.
struct AlarmWindowHooks {
    // Once the window shows (after the PIN lock).
    std::function<void()> on_open;
    // A button answered `dose` (one of the listed): the reminder answers
    // it and refreshes the window. Without it the window answers itself.
    std::function<void(const Alarm& dose, AlarmAnswer answer)> answer;
};

// Shows the window for these doses (due order) and returns once it closed.
AlarmScreenEnd alarm_screen(const std::vector<Alarm>& alarms, const AlarmWindowHooks& hooks = {});

// While the window is open: its list becomes `ringing`, the chosen dose
// staying chosen while it is listed (else the one now in its place); a
// non-empty `message` is then shown in a message box over the window. An
// empty list closes the window (after the message). False when no alarm
// window is open.
bool alarm_screen_refresh(const std::vector<Alarm>& ringing, const std::string& message = "");

// While the window is open: `dose`, when listed, becomes the chosen one
// (what a click on the notification shows). False when no alarm window is
// open or the dose is not listed.
bool alarm_screen_choose(const Alarm& dose);

}  // namespace dnv
