// The device window and the modal stack: pen and paint routing to the
// screens, the inert screens beneath the top one, and each screen's nested
// loop.
//
// Every screen is a frame widget placed in the one device window (not a
// window of its own), so nested screens show over the ones beneath and one
// grab of the device window shows them all. Modality is the kit's: an
// application-wide event filter drops pen and key input aimed at any screen
// but the top one, and focus moves made by opening and closing screens are
// the kit's own (QuietFocus: they send no focus notifications). A screen's
// nested loop never runs inside Qt's handling of a tap or a key: what input
// tells a screen waits until Qt is done with it (kit/delivery.h), and the
// same filter runs what still waits before the next press or key press.
#include "kit/modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "kit/access.h"
#include "kit/convert.h"
#include "kit/delivery.h"
#include "kit/fonts.h"
#include "kit/keys.h"
#include "kit/observer.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

QWidget* g_device = nullptr;
std::vector<Screen*> g_stack;
std::map<const QWidget*, Screen*> g_frames;
unsigned g_next_serial = 0;
QString g_title = QStringLiteral("Dosanova");

// A press or a key press: the start of the person's next action.
bool starts_input(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

// What earlier input told the screens, when it still waits (the window
// system handed over several events at once), is run before the next
// action reaches any widget. When that opened or ended a screen, the action
// was aimed at what was on top before: it is dropped.
bool earlier_input_changed_screens() {
    if (!input_waiting()) return false;
    const unsigned opened = g_next_serial;
    const Screen* top = top_screen();
    const bool top_ended = top && top->ended;
    run_waiting_input();
    // `top` is looked at only while still on top, so still open.
    return g_next_serial != opened || top_screen() != top || (top && top->ended != top_ended);
}

// Drops pen and key input aimed at screens beneath the top one.
class InertFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (starts_input(e->type()) && earlier_input_changed_screens()) return true;
        if (e->type() == QEvent::MouseButtonPress) note_keyboard_input(false);
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) note_keyboard_input(true);
        // The top screen's own keys come before its focused control's.
        if (e->type() == QEvent::KeyPress && o == QApplication::focusWidget() && !g_stack.empty() &&
            owning_screen(static_cast<QWidget*>(o)) == g_stack.back() &&
            screen_key_first(*g_stack.back(), static_cast<QKeyEvent*>(e)))
            return true;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            break;
        default:
            return false;
        }
        if (g_stack.empty()) return false;
        if (!o->isWidgetType()) {
            // A press reaches the device window before any widget: decide by
            // the point, so that a screen beneath neither takes the focus
            // nor the pen. (Releases and moves follow the press.)
            if ((e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) || !g_device ||
                o != g_device->windowHandle())
                return false;
            const QWidget* target = g_device->childAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            const Screen* owner = target ? owning_screen(target) : nullptr;
            return owner && owner != g_stack.back();
        }
        Screen* owner = owning_screen(static_cast<QWidget*>(o));
        return owner && owner != g_stack.back();
    }
};

class DeviceWindow : public QWidget {
public:
    DeviceWindow() {
        setFixedSize(DEVICE_WIDTH, DEVICE_HEIGHT);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setFont(qt_font(FONT_DIALOG));
        setWindowTitle(g_title);
    }

protected:
    // The desktop close button: the only screen open decides; with a modal
    // screen open over it the request is ignored, as the handheld would.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (g_stack.size() != 1) return;
        Screen& root = *g_stack.front();
        if (root.def->on_close_request)
            root.def->on_close_request(root);
        else
            end_screen(root, END_CLOSED);
    }
};

// The frame of a screen: keeps Tab within the screen's own controls, in
// reading order, and hears the keys its controls leave (Enter, Escape).
class FrameWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool focusNextPrevChild(bool next) override {
        if (Screen* s = owning_screen(this)) focus_next(*s, next);
        return true;
    }
    void keyPressEvent(QKeyEvent* e) override {
        Screen* s = owning_screen(this);
        if (s && screen_key_last(*s, e))
            e->accept();
        else
            QWidget::keyPressEvent(e);
    }
};

// The client area: paints the screen and hands it the pen.
class ClientWidget : public QWidget {
public:
    ClientWidget(QWidget* parent, Screen* s) : QWidget(parent), s_(s) {
        setProperty("kitClient", true);  // the controls' parent (the focus ring looks for it)
        setFocusPolicy(Qt::NoFocus);
        if (!s->def->transparent) setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        if (!s_->def->transparent) p.fillRect(e->rect(), Qt::white);
        if (s_->def->on_paint) {
            Canvas c{&p};
            s_->def->on_paint(*s_, c);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) pen(&ScreenDef::on_pen_down, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) pen(&ScreenDef::on_pen_move, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) pen(&ScreenDef::on_pen_up, e);
    }

private:
    using PenHandler = std::function<void(Screen&, Point)> ScreenDef::*;

    // The pen reaches the screen once Qt has finished with the event: a
    // painted button that opens a screen does so outside this handler.
    void pen(PenHandler handler, QMouseEvent* e) {
        e->accept();
        if (!(s_->def->*handler) || s_->ended) return;
        const QPointF p = e->position();
        const Point at{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
        after_input(*s_, [handler, at](Screen& s) {
            if (const auto& fn = s.def->*handler) fn(s, at);
        });
    }

    Screen* s_;
};

void activate(QWidget* window) {
    if (window->isActiveWindow()) return;
    window->activateWindow();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

void focus_quietly(QWidget* w) {
    const QuietFocus quiet;
    w->setFocus(Qt::OtherFocusReason);
}

void hide_quietly(QWidget* w) {
    const QuietFocus quiet;
    w->hide();
}

Rect placed_rect(const Placement& placement, const Screen* parent) {
    Rect r = placement.rect;
    if (!placement.centred) return r;
    const Rect base = parent ? screen_rect(*parent) : Rect{0, 0, DEVICE_WIDTH, DEVICE_HEIGHT};
    return px(base.left + (base.width() - r.width()) / 2, base.top + (base.height() - r.height()) / 2, r.width(),
              r.height());
}

void add_shortcuts(Screen& s) {
    for (const Shortcut& sc : s.def->shortcuts) {
        auto* q = new QShortcut(QKeySequence(qs(sc.keys)), s.frame);
        q->setContext(Qt::WidgetWithChildrenShortcut);
        Screen* sp = &s;
        const int command = sc.command;
        QObject::connect(q, &QShortcut::activated, q, [sp, command] { deliver_after_input(*sp, command, SHORTCUT); });
    }
}

}  // namespace

// ---- The device window and the stack ----

QWidget* device_window() {
    if (!g_device) {
        QApplication* app = ensure_app();
        app->installEventFilter(new InertFilter(app));
        // Before any widget is asked what it is to a screen reader.
        install_accessibility();
        g_device = new DeviceWindow;
        watch_focus(g_device);
    }
    return g_device;
}

const std::vector<Screen*>& screen_stack() { return g_stack; }

Screen* find_screen(unsigned serial) {
    for (Screen* s : g_stack)
        if (s->serial == serial) return s;
    return nullptr;
}

Screen* owning_screen(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto it = g_frames.find(p); it != g_frames.end()) return it->second;
    }
    return nullptr;
}

Screen* top_screen() { return g_stack.empty() ? nullptr : g_stack.back(); }

void set_window_title(const std::string& title) {
    g_title = qs(title);
    if (g_device) g_device->setWindowTitle(g_title);
}

Image grab_device() {
    if (!g_device) return {};
    return to_image(g_device->grab().toImage());
}

// ---- Opening, running and ending a screen ----

void layout_frame(Screen& s, Rect r) {
    s.frame->setGeometry(qt_rect(r));
    const int bar = s.menu_bar ? MENU_BAR_HEIGHT : 0;
    s.client->setGeometry(0, 0, r.width(), std::max(0, r.height() - bar));
    if (s.menu_bar) s.menu_bar->setGeometry(0, r.height() - bar, r.width(), bar);
}

int run_modal(const ScreenDef& def, void (*dress)(Screen&)) {
    QWidget* dev = device_window();
    Screen* parent = top_screen();
    auto owned = std::make_unique<Screen>();
    Screen& s = *owned;
    s.serial = ++g_next_serial;
    s.def = &def;
    s.parent = parent;

    s.frame = new FrameWidget(dev);
    s.frame->hide();
    s.client = new ClientWidget(s.frame, &s);
    if (dress) dress(s);
    layout_frame(s, placed_rect(def.placement, parent));
    g_frames[s.frame] = &s;
    std::vector<QWidget*> made;
    for (const ControlDef& c : def.controls) made.push_back(create_control(s, c));
    // As in the handheld's dialogs, the first control lies on top.
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->raise();
    add_shortcuts(s);

    ScreenObserver* observer = screen_observer();
    if (parent) {
        QWidget* f = QApplication::focusWidget();
        parent->saved_focus = (f && owning_screen(f) == parent) ? f : nullptr;
        parent->covered = true;
        ++parent->covered_times;
        if (observer) observer->covered(*parent);
    }
    g_stack.push_back(&s);
    if (def.placement.covers_device) {
        s.backdrop = new QWidget(dev);
        s.backdrop->setAutoFillBackground(true);
        s.backdrop->setGeometry(0, 0, DEVICE_WIDTH, DEVICE_HEIGHT);
        s.backdrop->show();
        s.backdrop->raise();
    }
    s.frame->show();
    s.frame->raise();
    if (!dev->isVisible()) dev->show();
    activate(dev);
    focus_quietly(s.client);

    if (observer) observer->opening(s);
    if (def.on_init) def.on_init(s);
    if (!s.ended) name_by_labels(s);
    if (!s.ended && (observer = screen_observer())) observer->ready(s);
    if (!s.ended) {
        QEventLoop loop;
        s.loop = &loop;
        loop.exec();
        s.loop = nullptr;
    }
    const int code = s.code;
    for (const auto& fn : s.at_close) fn();

    g_stack.erase(std::remove(g_stack.begin(), g_stack.end(), &s), g_stack.end());
    g_frames.erase(s.frame);
    hide_quietly(s.frame);
    if ((observer = screen_observer())) observer->closed(s, code);
    delete s.frame;
    s.frame = nullptr;
    delete s.backdrop;
    s.backdrop = nullptr;
    if (parent && !g_stack.empty() && g_stack.back() == parent) {
        parent->covered = false;
        focus_quietly(parent->saved_focus ? parent->saved_focus.data() : parent->client);
        parent->saved_focus = nullptr;
        if ((observer = screen_observer())) observer->uncovered(*parent);
    }
    if (g_stack.empty()) dev->hide();
    return code;
}

void end_screen(Screen& s, int code) {
    if (s.ended) return;
    s.ended = true;
    s.code = code;
    if (s.frame) hide_quietly(s.frame);  // gone from sight at once, as the dialog would be
    if (s.backdrop) s.backdrop->hide();
    if (s.loop) s.loop->exit(code);
}

// ---- An open screen ----

void show_screen(Screen& s, bool shown) {
    if (!s.frame || s.ended) return;
    if (s.backdrop) s.backdrop->setVisible(shown);
    if (shown)
        s.frame->show();
    else
        hide_quietly(s.frame);
}

void redraw(Screen& s) { s.client->update(); }

void redraw(Screen& s, Rect r) { s.client->update(qt_rect(r)); }

void paint_now(Screen& s) {
    if (s.frame) s.frame->repaint();
}

void move_screen(Screen& s, Rect device_rect) { layout_frame(s, device_rect); }

Rect screen_rect(const Screen& s) { return kit_rect(s.frame->geometry()); }

Size client_size(const Screen& s) { return {s.client->width(), s.client->height()}; }

int screen_dialog(const Screen& s) { return s.def->dialog; }

const std::string& screen_name(const Screen& s) { return s.def->name; }

ScreenTicket screen_ticket(const Screen& s) { return {s.serial}; }

void post_command(ScreenTicket t, int id, int code) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [t, id, code] {
            if (Screen* s = find_screen(t.serial)) deliver(*s, id, code);
        },
        Qt::QueuedConnection);
}

void post_command(Screen& s, int id, int code) { post_command(screen_ticket(s), id, code); }

}  // namespace dnv::kit
