// The program's ties to the desktop around its screens: a file descriptor
// watched from the event loop (the single-instance socket), a call made
// later (the reminder's next check), and bringing the device window to the
// front when another start asks for it.
//
// No Qt type here; both work in whatever loop runs, a screen's nested one
// included, always on the user-interface thread.
#pragma once

#include <functional>

namespace dnv::kit {

// Calls on_readable on the user-interface thread each time `fd` has input
// waiting (for a listening socket: a connection), from any screen's loop.
// on_readable must take what is waiting, or it is called again at once.
// Starts the GUI if needed. Returns a watch id > 0, or 0 for a negative fd.
int watch_fd(int fd, std::function<void()> on_readable);
// Stops a watch; do it before closing the descriptor. Unknown ids are ignored.
void unwatch_fd(int watch);

// Calls `fn` once on the user-interface thread, `ms` milliseconds from now
// (0: as soon as the loop runs), from any screen's loop. Starts the GUI if
// needed. Returns a call id > 0.
int call_later(int ms, std::function<void()> fn);
// Cancels a call not yet made. Unknown ids (calls made) are ignored.
void cancel_call(int call);

// Runs the event loop with no screen open (calls, watched descriptors and
// the desktop's answers go on) until quit_events() is called from one of
// them. Starts the GUI if needed.
void run_events();
// Ends run_events(); nothing while it does not run.
void quit_events();

// Brings the device window to the front of the desktop: restores it when
// minimised, raises it, asks for the keyboard focus and, until it has it,
// for attention (urgent), for a window manager that will not hand the
// focus over. Does nothing while no screen is open (the window then shows
// with the next screen).
void bring_to_front();

}  // namespace dnv::kit
