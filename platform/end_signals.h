// The signals that ask a program to end (SIGTERM from a shutdown or `kill`,
// SIGHUP when the session ends), taken as events of its event loop rather
// than ending it at once: a program that has state to leave behind (the
// reminder: its pending start, its notification withdrawn) reads them from
// a descriptor its loop watches.
#pragma once

#include <string>

namespace dnv {

// Blocks SIGTERM and SIGHUP in the calling thread and in every thread it
// starts afterwards, so call it before any other thread exists, and returns
// a non-blocking descriptor that is readable once one of them arrives; -1
// (the signals then left as they were) when none can be made. The
// descriptor is not passed on to programs started with exec; the timed
// start's waiter sets its own signal state, so what it runs starts with
// no signal blocked.
int end_signals_watch();

// The signal waiting on the descriptor (SIGTERM or SIGHUP), 0 for none.
int end_signal_read(int fd);

// "SIGTERM", "SIGHUP", or "signal N" for another number.
std::string end_signal_name(int sig);

// Unblocks SIGTERM and SIGHUP again in the calling thread.
void end_signals_reset();

// Ends the process at once with `status`, running no destructors: for a
// program that has left its state in order from inside its event loop.
[[noreturn]] void end_process_now(int status);

}  // namespace dnv
