// The device window and the desktop around it: descriptors watched from
// the event loop, and the window brought to the front.
#include "kit/desktop.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <map>
#include <utility>

#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

std::map<int, QSocketNotifier*> g_watches;
int g_next_watch = 0;
std::map<int, QTimer*> g_calls;
int g_next_call = 0;

}  // namespace

int watch_fd(int fd, std::function<void()> on_readable) {
    if (fd < 0) return 0;
    QApplication* app = ensure_app();
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [fn = std::move(on_readable)] {
                         if (fn) fn();
                     });
    const int id = ++g_next_watch;
    g_watches[id] = notifier;
    return id;
}

void unwatch_fd(int watch) {
    auto it = g_watches.find(watch);
    if (it == g_watches.end()) return;
    it->second->setEnabled(false);
    delete it->second;
    g_watches.erase(it);
}

int call_later(int ms, std::function<void()> fn) {
    QApplication* app = ensure_app();
    auto* timer = new QTimer(app);
    timer->setSingleShot(true);
    // The precise kind: a coarse timer may fire up to 5 % late, a minute on
    // a long wait.
    timer->setTimerType(Qt::PreciseTimer);
    const int id = ++g_next_call;
    g_calls[id] = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [id, f = std::move(fn)] {
        // Forgotten before the call, so that the call may set a new one.
        auto it = g_calls.find(id);
        if (it == g_calls.end()) return;
        it->second->deleteLater();
        g_calls.erase(it);
        if (f) f();
    });
    timer->start(ms < 0 ? 0 : ms);
    return id;
}

void cancel_call(int call) {
    auto it = g_calls.find(call);
    if (it == g_calls.end()) return;
    it->second->stop();
    it->second->deleteLater();
    g_calls.erase(it);
}

void bring_to_front() {
    QWidget* dev = device_window();
    if (!dev->isVisible()) return;
    if (dev->windowState() & Qt::WindowMinimized)
        dev->setWindowState((dev->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    dev->raise();
    dev->activateWindow();
    // Until it is active the window asks for attention (Qt takes the mark
    // away once it is, and sets none on a window that already is). On X11
    // Qt counts its own request for the focus as the focus given, and so
    // takes the mark away at once; there a window manager that refuses the
    // request marks the window itself.
    QApplication::alert(dev, 0);
}

}  // namespace dnv::kit
