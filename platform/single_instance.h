// One running program per data directory ("DosanovaMutex").
//
// A guard has a name; the files below are the program's. Another program
// (the reminder) keeps a guard of its own under its own name, the same way.
//
// Two files in the data directory stand for the guard:
//
//   DosanovaMutex.lock   an empty file. The running instance holds an
//                        exclusive flock on it; the lock, not the file, says
//                        that an instance runs, so a crashed instance (whose
//                        lock the kernel dropped) never blocks a new start.
//                        The file is never removed: a removed and recreated
//                        file would let two processes lock two inodes.
//   DosanovaMutex.sock   a Unix-domain stream socket on which the running
//                        instance listens (mode 0600: the user's own
//                        processes only). A socket file found by the process
//                        that has just taken the lock is left over from a
//                        crash and is replaced.
//
// A later start finds the lock held, connects, sends the request line
// "front\n" (or "log\n": come to the front and show the log) and waits
// briefly for the answer "front N\n" (N: the requests the running instance
// has served, this one included). The running instance
// answers from single_instance_serve(), called by its event loop whenever
// the listening socket is readable, and then brings its window to the front.
// A writer that changed what the running instance shows may instead send
// "check\n" and hang up at once; that asks for no answer.
//
// A data directory whose socket path would not fit a socket address (108
// bytes) is reached through /proc/self/fd/<directory descriptor>/.
//
// No Qt here: the program's event loop watches listen_fd (kit/desktop.h).
#pragma once

#include <string>

namespace dnv {

constexpr const char* SINGLE_INSTANCE_NAME = "DosanovaMutex";
constexpr const char* SINGLE_INSTANCE_LOCK_FILE = "DosanovaMutex.lock";
constexpr const char* SINGLE_INSTANCE_SOCKET_FILE = "DosanovaMutex.sock";

// Results of single_instance_acquire.
enum SingleInstanceResult : int {
    INSTANCE_ERROR = 0,    // the guard could not be set up (folder not writable, ...)
    INSTANCE_FIRST = 1,    // this process is the running instance now
    INSTANCE_RUNNING = 2,  // another instance runs; it was asked to come to the front
};

// What a later start asks of the running instance.
enum InstanceAsk : int {
    ASK_FRONT = 0,  // come to the front
    ASK_LOG = 1,    // come to the front and show the log
};

struct SingleInstance {
    std::string dir;     // the data directory guarded
    std::string name = SINGLE_INSTANCE_NAME;  // the guard's file names, without ".lock"/".sock"
    int lock_fd = -1;    // holds the flock while this process is the instance
    int listen_fd = -1;  // the listening socket (non-blocking), -1 when none could be made
    int served = 0;      // requests answered so far
    bool answered = false;  // INSTANCE_RUNNING: the running instance answered the request
};

// Takes the guard of `dir` for this process, or, when another process holds
// it, asks that one to come to the front (waiting at most about three
// seconds for its answer) and reports INSTANCE_RUNNING. A process that holds
// the lock but could not listen still counts as the running instance.
// `name` names the guard (SINGLE_INSTANCE_NAME for the program); `ask`
// what the running one is asked.
SingleInstanceResult single_instance_acquire(const std::string& dir, SingleInstance& instance,
                                             const std::string& name = SINGLE_INSTANCE_NAME,
                                             InstanceAsk ask = ASK_FRONT);

// Answers every connection waiting on the listening socket. Returns how
// many of them asked for the front, the log's asks included (the caller
// then raises its window); `checks`, when given, gets how many other
// processes asked it to look at its files again
// (single_instance_ask_check); `logs`, when given, how many asked for the
// log. Connections that send anything else are closed unanswered.
int single_instance_serve(SingleInstance& instance, int* checks = nullptr, int* logs = nullptr);

// Stops listening, removes the socket file and drops the lock. Safe to call
// on an instance that was never acquired or is already released.
void single_instance_release(SingleInstance& instance);

// Asks the instance running on `dir` to come to the front. 1 when it
// answered (its count of served requests in *served, if given), 0 when no
// instance answered within `wait_ms` milliseconds.
int single_instance_notify(const std::string& dir, int* served = nullptr, int wait_ms = 3000,
                           const std::string& name = SINGLE_INSTANCE_NAME, InstanceAsk ask = ASK_FRONT);

// Tells the instance running on `dir` under `name`, if one does, that its
// files changed ("check\n"), without waiting for it or for an answer: for a
// writer that settles what the instance shows. A request from the instance's
// own process is not counted. 1 when the request was sent.
int single_instance_ask_check(const std::string& dir, const std::string& name);

}  // namespace dnv
