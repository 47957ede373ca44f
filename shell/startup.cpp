// The start-up: preferences and pick lists, the PIN lock, the main screen,
// the orderly exit.
#include "shell/startup.h"

#include "kit/cursor.h"
#include "prefs/pin_lock_screen.h"
#include "prefs/preferences.h"
#include "shell/main_screen.h"
#include "views/pick_lists.h"

namespace dnv {

ShellEnd run_shell(const std::function<void()>& release_instance) {
    const kit::Cursor before = kit::show_wait_cursor();
    prefs_ensure_file();
    ensure_pick_lists();
    // The infrared receive server (the receive_server thread) starts here,
    // under the same wait cursor, once that part of the program exists.
    kit::restore_cursor(before);

    // Nothing of the main screen exists before the PIN is accepted.
    if (!pin_lock()) return SHELL_PIN_CANCELLED;

    MainScreen st;
    if (run_main_screen(st) != CMD_EXIT) return SHELL_CLOSED;
    // The orderly exit, with the wait cursor the screen showed: the infrared
    // receive server stops here once it exists (its thread ended, its two
    // sockets closed); then the single instance goes.
    if (release_instance) release_instance();
    kit::restore_cursor(st.exit_cursor);
    return SHELL_EXITED;
}

}  // namespace dnv
