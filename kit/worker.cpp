// Workers behind screens and calls into the user-interface thread: each
// hand-over is a queued call on the application object, so it runs from
// whatever event loop turns next on the user-interface thread, in the order
// the calls were made.
#include "kit/worker.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "kit/qt_internal.h"

namespace dnv::kit {

struct WorkerState {
    std::mutex mutex;
    std::condition_variable changed;
    Screen* screen = nullptr;  // valid while !closed
    bool closed = false;       // the screen has closed: nothing more reaches it
    bool finished = false;     // the work has returned
    std::function<void()> stop;
    std::thread thread;
};

namespace {

// How often a waiting call_on_ui looks at its abandon flag.
constexpr auto ABANDON_POLL = std::chrono::milliseconds(20);

bool on_ui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Stops and joins the screen's worker; run when the screen's loop has ended.
void close_worker(WorkerState& st) {
    bool running = false;
    {
        const std::lock_guard<std::mutex> lock(st.mutex);
        st.closed = true;
        running = !st.finished;
    }
    st.changed.notify_all();
    if (running && st.stop) st.stop();
    if (st.thread.joinable()) st.thread.join();
}

}  // namespace

void post_to_ui(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn) return;
    QMetaObject::invokeMethod(app, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

bool call_on_ui(const std::function<void()>& fn, const std::atomic<bool>* abandon) {
    if (!QCoreApplication::instance()) return false;
    if (on_ui_thread()) {
        fn();
        return true;
    }
    struct Pending {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool done = false;
        bool abandoned = false;
    };
    auto p = std::make_shared<Pending>();
    post_to_ui([p, &fn] {
        {
            const std::lock_guard<std::mutex> lock(p->mutex);
            if (p->abandoned) return;  // the caller has gone: fn may be gone too
            p->started = true;
        }
        fn();
        {
            const std::lock_guard<std::mutex> lock(p->mutex);
            p->done = true;
        }
        p->changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        if (p->done) return true;
        if (!p->started && abandon && abandon->load()) {
            p->abandoned = true;
            return false;
        }
        p->changed.wait_for(lock, ABANDON_POLL);
    }
}

void WorkerLink::post(std::function<void(Screen&)> fn) const {
    std::shared_ptr<WorkerState> st = state_;
    post_to_ui([st, fn = std::move(fn)] {
        Screen* s = nullptr;
        {
            const std::lock_guard<std::mutex> lock(st->mutex);
            if (st->closed) return;
            s = st->screen;
        }
        fn(*s);
    });
}

bool WorkerLink::call(const std::function<void(Screen&)>& fn) const {
    WorkerState& st = *state_;
    if (on_ui_thread()) {
        if (st.closed) return false;
        fn(*st.screen);
        return true;
    }
    if (!QCoreApplication::instance()) return false;
    struct Pending {
        bool started = false;
        bool done = false;
    };
    auto p = std::make_shared<Pending>();
    std::shared_ptr<WorkerState> shared = state_;
    post_to_ui([shared, p, &fn] {
        Screen* s = nullptr;
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->closed) return;  // the caller has been woken and gone
            p->started = true;
            s = shared->screen;
        }
        fn(*s);
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            p->done = true;
        }
        shared->changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(st.mutex);
    // Once fn has begun it runs inside the screen's loop, so the screen
    // cannot close before fn has returned: wait for it then.
    st.changed.wait(lock, [&] { return p->done || (st.closed && !p->started); });
    return p->done;
}

void start_worker(Screen& s, std::function<void(const WorkerLink&)> work, std::function<void()> stop) {
    auto st = std::make_shared<WorkerState>();
    st->screen = &s;
    st->stop = std::move(stop);
    s.workers.push_back(st);
    s.at_close.push_back([raw = st.get()] { close_worker(*raw); });
    st->thread = std::thread([st, work = std::move(work)] {
        if (work) work(WorkerLink(st));
        {
            const std::lock_guard<std::mutex> lock(st->mutex);
            st->finished = true;
        }
        st->changed.notify_all();
    });
}

bool worker_running(const Screen& s) {
    for (const auto& st : s.workers) {
        const std::lock_guard<std::mutex> lock(st->mutex);
        if (!st->finished) return true;
    }
    return false;
}

}  // namespace dnv::kit
