// The reminder program, dosanova-remind: its controller (remind/reminder.h)
// bound to the screens and the desktop.
//
// The controller decides; this side carries its steps out, on the
// user-interface thread: the alarm window (remind/alarm_screen.h), whose
// buttons answer through the controller; the desktop notification
// (platform/notify_dbus_qt.h), whose answers reach the controller through
// its handler and whose words the controller chooses; the alarm sound
// (platform/sound_qt.h), played once the event loop runs, so it also plays
// while the PIN is asked; the next check, a kit timer (kit/desktop.h)
// whose wait is capped so the wall clock is read again at least once a
// minute; and the single-instance socket, on which a later start of the
// reminder asks for a check at once.
//
// A failed answer shows its message in the window; one from the
// notification first brings the window up. The run ends when the window
// closes with nothing left to show, after which the notification is taken
// away and doses left unanswered ask the timed start for the next run.
// While the notification of missed doses shows and nothing rings, the run
// waits for it in the kit's event loop, checking on; a click on it starts
// the program on its log.
#pragma once

#include "platform/single_instance.h"
#include "remind/alarm_state.h"

namespace dnv {

// The whole reminder, once its options are applied (the data folder and
// the clock): records the start, takes the single-instance guard, ticks,
// and shows the alarms when something rings and a display is there, at the
// scale the person chose in the program (the settings), else at the step
// that suits the screen. `program` is the name the reminder was started by (for the GUI's command
// line). The exit status: 0, or 1 when the start had no record number, its
// log could not be written, the master file could not be read, or there is
// no display for doses that ring; 128 + the signal when SIGTERM or SIGHUP
// ended it.
int reminder_main(const char* program);

// Shows what rings (`first`, a tick's result with doses ringing) until
// every dose is answered, the window is closed or the PIN cancelled,
// ringing, notifying and checking as it goes; then leaves (reminder_leave).
// `guard` is the single-instance guard whose socket asks for a check
// (nullptr for none); `end_fd` the descriptor of end_signals_watch, on
// which a SIGTERM or SIGHUP withdraws the notification, leaves the next
// start pending and ends the process (-1 for none). Before each ring the
// next start is made pending (reminder_hold_start). Starts the GUI if
// needed.
void reminder_show(const AlarmTick& first, const char* program, SingleInstance* guard, int end_fd = -1);

}  // namespace dnv
