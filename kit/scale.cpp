// The steps of scale, the step that suits the screen, and the change of
// scale while the window shows.
//
// A change sets the new factor on every screen (kit/app.cpp) and then lays
// each window out again, since Qt keeps a window's size in device pixels
// when its screen's factor changes: the size hints the window system knows
// (a fixed size) and the window's size follow the new factor, the backing
// store is made for the new pixel density, the pictures of picture controls
// are drawn again for it, and everything is painted afresh. Fonts are
// rendered at the new pixel size by that painting; the painted pictures
// (canvas, list images) are chosen for the pixel density as they are drawn.
#include "kit/scale.h"

#include <QApplication>
#include <QBackingStore>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include <cmath>
#include <utility>

#include "kit/app.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

// The share of the available height the window opens within.
constexpr double FIT_SHARE = 2.0 / 3.0;

std::function<void(double)> g_chosen;
QObject* g_key_filter = nullptr;

bool same_scale(double a, double b) { return std::abs(a - b) < 1e-6; }

// The screen of the first window that shows, else the one a new window
// opens on.
QScreen* window_screen() {
    ensure_app();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->screen()) return w->screen();
    return QGuiApplication::primaryScreen();
}

// Lays a top-level window out again at the scale in force.
void relayout_window(QWidget* w) {
    QWindow* window = w->windowHandle();
    if (!window || !window->handle()) return;  // not made yet: it is made at the new scale
    // The fixed size first: a window manager holds the window to the size
    // hints it last heard of. (Platforms without one keep no hints.)
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        window->handle()->propagateSizeHints();
    window->resize(w->size());
    if (QBackingStore* store = w->backingStore()) store->resize(w->size());
    for (QLabel* label : w->findChildren<QLabel*>()) {
        const QVariant number = label->property(PICTURE_PROPERTY);
        if (number.isValid())
            label->setPixmap(QPixmap::fromImage(picture_qimage(number.toInt(), label->devicePixelRatioF())));
    }
    w->update();
}

// Ctrl+plus, Ctrl+= (the plus key's own, unshifted) and Ctrl+minus, from
// the main keyboard or the keypad, whatever widget or window they reach
// first; other keys pass.
class ScaleKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !(o->isWidgetType() || o->isWindowType())) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods != Qt::ControlModifier) return false;
        switch (k->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            step_scale(true);
            return true;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            step_scale(false);
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

double fitting_scale(Size available) {
    double best = SCALE_STEPS[0];
    for (const double step : SCALE_STEPS) {
        if (DEVICE_HEIGHT * step <= available.height * FIT_SHARE && DEVICE_WIDTH * step <= available.width)
            best = step;
    }
    return best;
}

double next_scale_step(double factor, bool up) {
    if (up) {
        for (const double step : SCALE_STEPS)
            if (step > factor && !same_scale(step, factor)) return step;
    } else {
        for (auto it = std::rbegin(SCALE_STEPS); it != std::rend(SCALE_STEPS); ++it)
            if (*it < factor && !same_scale(*it, factor)) return *it;
    }
    return factor;
}

Size available_screen_size() {
    QScreen* screen = window_screen();
    if (!screen) return {DEVICE_WIDTH, DEVICE_HEIGHT};
    // The screen's logical pixels are at the scale in force.
    const QRect r = screen->availableGeometry();
    return {static_cast<int>(std::floor(r.width() * scale() + 1e-6)),
            static_cast<int>(std::floor(r.height() * scale() + 1e-6))};
}

bool change_scale(double factor) {
    ensure_app();
    if (same_scale(factor, scale())) return factor >= 0.5 && factor <= 8.0;
    if (!set_screen_scale(factor)) return false;
    for (QWidget* w : QApplication::topLevelWidgets()) relayout_window(w);
    return true;
}

bool step_scale(bool up) {
    const double next = next_scale_step(scale(), up);
    if (same_scale(next, scale())) return false;
    if (up) {
        const Size room = available_screen_size();
        if (DEVICE_HEIGHT * next > room.height || DEVICE_WIDTH * next > room.width) return false;
    }
    if (!change_scale(next)) return false;
    if (g_chosen) g_chosen(next);
    return true;
}

void watch_scale_keys(std::function<void(double)> chosen) {
    g_chosen = std::move(chosen);
    if (g_chosen && !g_key_filter) {
        QApplication* app = ensure_app();
        g_key_filter = new ScaleKeys(app);
        app->installEventFilter(g_key_filter);
    } else if (!g_chosen && g_key_filter) {
        delete g_key_filter;  // a deleted filter leaves the application's list
        g_key_filter = nullptr;
    }
}

}  // namespace dnv::kit
