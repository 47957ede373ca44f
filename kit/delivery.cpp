// Delivery of commands to screens, what input tells them once it has been
// handled, and the quiet-focus guard.
#include "kit/delivery.h"

#include <QCoreApplication>
#include <QPointer>

#include <deque>
#include <utility>

namespace dnv::kit {
namespace {

int g_quiet_depth = 0;
bool g_keyboard_input = false;

// One piece of input for a screen, waiting for Qt to finish with the event
// that brought it.
struct Waiting {
    Screen* screen = nullptr;
    QPointer<QWidget> frame;  // gone once the screen has closed (the Screen goes with it)
    unsigned covered_times = 0;  // the screen's count when it was queued
    std::function<void(Screen&)> run;
};

std::deque<Waiting> g_waiting;
bool g_run_posted = false;

// The screen may still take it: open, not ending, and nothing opened over it
// since.
bool still_for(const Waiting& w) {
    return w.frame && !w.screen->ended && !w.screen->covered && w.screen->covered_times == w.covered_times;
}

}  // namespace

void deliver(Screen& s, int id, int code) {
    if (s.ended || !s.def->on_command) return;
    s.def->on_command(s, id, code);
}

void after_input(Screen& s, std::function<void(Screen&)> fn) {
    if (s.ended) return;
    g_waiting.push_back({&s, s.frame, s.covered_times, std::move(fn)});
    if (g_run_posted) return;
    g_run_posted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            g_run_posted = false;
            run_waiting_input();
        },
        Qt::QueuedConnection);
}

void deliver_after_input(Screen& s, int id, int code) {
    after_input(s, [id, code](Screen& screen) { deliver(screen, id, code); });
}

bool input_waiting() { return !g_waiting.empty(); }

// One at a time: what runs may open a screen, whose loop runs what comes
// next (and drops what was meant for the screen beneath).
void run_waiting_input() {
    while (!g_waiting.empty()) {
        Waiting w = std::move(g_waiting.front());
        g_waiting.pop_front();
        if (still_for(w)) w.run(*w.screen);
    }
}

std::function<void()>& input_kind_watcher() {
    static std::function<void()> watcher;
    return watcher;
}

void note_keyboard_input(bool keyboard) {
    if (g_keyboard_input == keyboard) return;
    g_keyboard_input = keyboard;
    if (input_kind_watcher()) input_kind_watcher()();
}

void watch_input_kind(std::function<void()> changed) { input_kind_watcher() = std::move(changed); }

bool input_by_keyboard() { return g_keyboard_input; }

QuietFocus::QuietFocus() { ++g_quiet_depth; }

QuietFocus::~QuietFocus() { --g_quiet_depth; }

bool focus_is_quiet() { return g_quiet_depth > 0; }

}  // namespace dnv::kit
