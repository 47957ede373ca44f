// The device window and the desktop around it: descriptors watched from
// the event loop, and the window brought to the front.
#include "kit/desktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <utility>

#include "kit/qt_internal.h"
#include "platform/window_attention.h"

namespace dnv::kit {
namespace {

std::map<int, QSocketNotifier*> g_watches;
int g_next_watch = 0;
std::map<int, QTimer*> g_calls;
int g_next_call = 0;

// How long a window manager has to hand the focus over before the window
// asks for attention instead, and how often a window that asks looks
// whether it has the focus now.
constexpr int FOCUS_GRACE_MS = 300;
constexpr int FOCUS_POLL_MS = 500;

// The attention marks of the device window on X11: set when the window
// has not got the focus a moment after asking for it, taken away once it
// has. The X server's focus is looked at, not Qt's: Qt counts its own
// request for the focus as the focus given.
class AttentionWatch : public QObject {
public:
    explicit AttentionWatch(QWidget* dev) : QObject(dev), dev_(dev) {
        poll_.setInterval(FOCUS_POLL_MS);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] {
            if (dev_ && dev_->isVisible() && !x11_window_focused(window())) return;
            // Asked again until both marks are gone: the window manager
            // applies its part in its own time.
            if (dev_ && x11_window_asks_attention(window())) {
                (void)x11_window_attention(window(), false);
                return;
            }
            poll_.stop();
        });
    }
    // Asks for attention unless the window has the focus by then.
    void ask() {
        QTimer::singleShot(FOCUS_GRACE_MS, this, [this] {
            if (!dev_ || !dev_->isVisible() || x11_window_focused(window())) return;
            if (x11_window_attention(window(), true) == 1) poll_.start();
        });
    }

private:
    std::uint32_t window() const { return static_cast<std::uint32_t>(dev_->winId()); }
    QPointer<QWidget> dev_;
    QTimer poll_;
};

void ask_attention_x11(QWidget* dev) {
    static QPointer<AttentionWatch> watch;
    if (!watch) watch = new AttentionWatch(dev);
    watch->ask();
}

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

namespace {
QEventLoop* g_events = nullptr;
}  // namespace

void run_events() {
    (void)ensure_app();
    QEventLoop loop;
    QEventLoop* outer = g_events;
    g_events = &loop;
    loop.exec();
    g_events = outer;
}

void quit_events() {
    if (g_events) g_events->quit();
}

void bring_to_front() {
    QWidget* dev = device_window();
    if (!dev->isVisible()) return;
    if (dev->windowState() & Qt::WindowMinimized)
        dev->setWindowState((dev->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    dev->raise();
    dev->activateWindow();
    // Until it is active the window asks for attention, for a window
    // manager that refuses it the focus. Elsewhere Qt's own mark does (Qt
    // takes it away once the window is active, and sets none on a window
    // that already is).
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        ask_attention_x11(dev);
    else
        QApplication::alert(dev, 0);
}

}  // namespace dnv::kit
