// The program's start-up after its options and the single-instance guard:
// the preferences file, the PIN lock, the receive server and the main
// screen, and the orderly exit's clean-up.
#pragma once

#include <functional>

namespace dnv {

// How the shell ended.
enum ShellEnd {
    SHELL_PIN_CANCELLED,  // the PIN entry was cancelled: the main screen never opened
    SHELL_EXITED,         // "Exit": the orderly exit ran
    SHELL_CLOSED,         // Ctrl+Q (or the desktop closed the window): no clean-up
};

// Makes sure the preferences and pick lists files exist (on a thread of
// their own, done before it returns), asks for the PIN when one is set,
// starts the receive server (shell/receive_service.h) and runs the main
// screen; the receive server stops when the main screen has closed, however
// it closed. On the orderly exit ("Exit") it calls release_instance with
// the wait cursor shown, then restores the cursor; Ctrl+Q skips that
// clean-up. `log_first`: the log list opens over the main screen at once.
ShellEnd run_shell(const std::function<void()>& release_instance, bool log_first = false);

}  // namespace dnv
