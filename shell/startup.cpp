// The start-up: preferences and pick lists (made on a thread of their own
// while the screens are built), the PIN lock, the reminder's start set up
// again when none is pending, the main screen, the orderly exit.
#include "shell/startup.h"

#include <thread>

#include "kit/cursor.h"
#include "platform/timed_start.h"
#include "prefs/pin_lock_screen.h"
#include "prefs/preferences.h"
#include "shell/main_screen.h"
#include "shell/receive_service.h"
#include "picks/pick_lists.h"
#include "schedule/next_alarm.h"

namespace dnv {

ShellEnd run_shell(const std::function<void()>& release_instance, bool log_first) {
    // A first start makes the preferences and the pick lists files, and
    // every file the store writes waits for the disk. They are made on a
    // thread of their own while the screens are built rather than before
    // the window shows; the thread is joined before run_shell returns.
    // Nothing meanwhile needs them: a preferences file not yet there (or
    // not yet filled) reads as no PIN and as the defaults the thread writes,
    // a pick list not yet there as its default entries, and whoever writes
    // either file takes the store lock, which the thread holds from the
    // creation of a file to its last record, so finds the file complete.
    std::jthread data_files([] {
        // A folder that cannot be written shows the defaults; each save of
        // the person's choices tries again and says when it cannot.
        (void)prefs_ensure_file();
        (void)ensure_pick_lists();
    });

    // Nothing of the main screen exists before the PIN is accepted.
    if (!pin_lock()) return SHELL_PIN_CANCELLED;

    // A reminder that ended before its doses were answered (killed,
    // crashed, its display gone) may have left no start pending: the start
    // is set up again from what is due, which rings those doses at once. A
    // pending start is left as it is. On a thread of its own, as the data
    // files are, joined when run_shell returns.
    std::jthread reminder_start([] {
        TimedStartState pending;
        if (timed_start_pending(pending) == 1 && !pending.pending)
            (void)schedule_next_alarm();  // no one to tell: its outcome shows in the next hand-off
    });

    // Beamed files are taken only once the PIN has been given: a locked
    // program neither merges what comes nor asks whether a beamed log may
    // replace its own.
    {
        const kit::Cursor waiting = kit::show_wait_cursor();
        receive_service_start();
        kit::restore_cursor(waiting);
    }

    MainScreen st;
    st.log_first = log_first;
    const int end = run_main_screen(st);
    // The receive server stops in either case (its thread ended, its
    // sockets closed), so that no progress screen can open once the main
    // screen has gone.
    receive_service_stop();
    if (end != CMD_EXIT) return SHELL_CLOSED;
    // The orderly exit, with the wait cursor the screen showed; then the
    // single instance goes, once the data files are made.
    data_files.join();
    if (release_instance) release_instance();
    kit::restore_cursor(st.exit_cursor);
    return SHELL_EXITED;
}

}  // namespace dnv
