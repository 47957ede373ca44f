// Work on a thread of its own behind a screen, and calls from other threads
// into the user-interface thread.
//
// A screen that runs something long (a transfer) starts it as a worker
// tied to the screen. The work reaches the screen only through its
// WorkerLink: post() hands the user-interface thread a change of the
// screen (a status line, a button's text) and returns at once; call()
// runs something there and waits for it (a message box the work must see
// answered). Both do nothing once the screen has closed.
//
// When the screen closes while its work still runs, the kit calls the
// worker's `stop` on the user-interface thread (raise a cancel flag), then
// waits for the work to end before run_screen() returns. So whatever the
// screen's state, its files and its flags, the work is over when the
// screen's caller goes on: a Cancel button only has to end the screen.
//
//   def.on_init = [&](kit::Screen& s) {
//       kit::start_worker(s, [&](const kit::WorkerLink& link) {
//           beam(..., [&](const std::string& status) {
//               link.post([status](kit::Screen& s) { kit::set_text(s, 1001, status); });
//           }, cancel);
//       }, [&] { cancel = true; });
//   };
//
// Threads other than a screen's worker (a server waiting for connections)
// reach the user-interface thread with post_to_ui() and call_on_ui(). What
// they hand over runs from whatever loop runs there, a nested screen's
// included, so a screen opened by it opens over the screen the person is
// on.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace dnv::kit {

struct Screen;
struct WorkerState;  // inside the kit

// What a worker holds to reach its screen; used on the worker's thread.
class WorkerLink {
public:
    explicit WorkerLink(std::shared_ptr<WorkerState> state) : state_(std::move(state)) {}
    // Runs fn(screen) on the user-interface thread soon, in the order of the
    // posts, unless the screen has closed by then. Returns at once.
    void post(std::function<void(Screen&)> fn) const;
    // Runs fn(screen) on the user-interface thread and waits until it has
    // run. true then; false, without running it, when the screen closed
    // first. On the user-interface thread itself fn runs at once.
    bool call(const std::function<void(Screen&)>& fn) const;

private:
    std::shared_ptr<WorkerState> state_;
};

// Starts `work` on a thread of its own for the open screen `s`. When the
// screen closes before the work has ended, `stop` (may be empty) is called
// on the user-interface thread and the close waits for the work's end.
void start_worker(Screen& s, std::function<void(const WorkerLink&)> work, std::function<void()> stop);

// Whether a worker of the screen still runs.
bool worker_running(const Screen& s);

// Runs fn on the user-interface thread soon; returns at once. From any
// thread; nothing happens before the application object exists.
void post_to_ui(std::function<void()> fn);

// Runs fn on the user-interface thread and waits until it has run: true.
// false, and fn never runs, when `abandon` is raised before fn has begun
// (the user-interface thread may never come to it: the program is
// ending), or when there is no application object. On the user-interface
// thread fn runs at once.
bool call_on_ui(const std::function<void()>& fn, const std::atomic<bool>* abandon = nullptr);

}  // namespace dnv::kit
