// The timed start: run a program at a local wall-clock moment.
//
// A detached waiting process (forked twice, own session) holds an
// exclusive lock on "DNVRemind.pid" in the data directory, sleeps until the
// instant (CLOCK_REALTIME, TIMER_ABSTIME, so suspend and clock changes are
// followed) and then execs the program with DOSANOVA_DATA_DIR set to the
// data directory. A change of the time zone (the file behind TZ or
// /etc/localtime replaced) moves the instant of a local moment, so the
// waiter then starts the program at once: a program started this way checks
// what is due and requests its next start itself.
//
// A request finds the waiter by its lock and tells it the new instant; the
// waiter re-arms its timer and confirms before the request returns. A
// waiter started for another program or environment, or one that does not
// answer in time, is replaced by a new waiter instead. A cancel stops the
// waiter. "DNVRemind.state" records the pending request for tests and
// tools; only the waiter writes it, so it names no moment the waiter does
// not hold.
#pragma once

#include <string>

#include "platform/clock.h"

namespace dnv {

constexpr const char* TIMED_START_PID_FILE = "DNVRemind.pid";
constexpr const char* TIMED_START_STATE_FILE = "DNVRemind.state";

// Makes the pending start one of `program` at instant `at` (an instant in
// the past starts it at once), moving the pending start or replacing it.
// 1 once a waiter holds that instant. 0 on failure: when the request is
// refused before anything changed (a program that cannot run, an instant
// beyond the year 9999) the pending start is left as it was; when a new
// waiter cannot be started, what is pending is the old start or nothing.
[[nodiscard]] int timed_start_request(const std::string& program, Instant at);

// Stops any pending start. 1 when nothing is pending afterwards.
[[nodiscard]] int timed_start_cancel();

struct TimedStartState {
    bool pending = false;
    Instant at = 0;  // the pending instant
    std::string program;
    long pid = 0;
};

// What is pending now: pending is true only while a live waiter holds the
// lock. 1 when the state could be determined.
int timed_start_pending(TimedStartState& state);

}  // namespace dnv
