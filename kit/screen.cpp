// Screens inside the device window: the modal stack, pen and paint routing,
// menus, the message box, the wait cursor and the input panel.
//
// Every screen is a frame widget placed in the one device window (not a
// window of its own), so nested screens show over the ones beneath and one
// grab of the device window shows them all. Modality is the kit's: an
// application-wide event filter drops pen and key input aimed at any screen
// but the top one, and focus moves made by opening and closing screens are
// the kit's own (they send no focus notifications).
#include "kit/screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kit/pictures.h"
#include "kit/qt_internal.h"

namespace dnv::kit {

int g_quiet_focus = 0;

namespace {

QApplication* g_app = nullptr;
bool g_app_ready = false;
QWidget* g_device = nullptr;
std::vector<Screen*> g_stack;
std::map<const QWidget*, Screen*> g_frames;
unsigned g_next_serial = 0;
Cursor g_cursor = CURSOR_ARROW;
bool g_panel_up = false;
QString g_title = QStringLiteral("Dosanova");

const char* const kStyleSheet = R"(
QPushButton { background: white; color: black; border: 1px solid black; border-radius: 3px; padding: 0px 2px; }
QPushButton:pressed { background: rgb(0,0,100); color: white; }
QPushButton:disabled { color: rgb(150,150,150); border-color: rgb(150,150,150); }
QPushButton[kitMenu="true"] { border: none; border-radius: 0px; text-align: left; padding-left: 10px; background: white; }
QPushButton[kitMenu="true"]:pressed { background: rgb(0,0,100); color: white; }
QPushButton[kitBar="true"] { border: none; border-radius: 0px; background: transparent; padding: 0px 6px; font-weight: bold; }
QPushButton[kitBar="true"]:pressed { background: rgb(0,0,100); color: white; }
QWidget[kitBarStrip="true"] { background: rgb(226,230,238); border-top: 1px solid rgb(110,110,110); }
QLineEdit { border: none; background: white; padding: 0px 1px; lineedit-password-character: 42; }
QLineEdit[kitBorder="true"] { border: 1px solid black; }
QLineEdit:disabled { color: rgb(110,110,110); }
QPlainTextEdit { border: none; background: white; }
QPlainTextEdit[kitBorder="true"] { border: 1px solid black; }
QListWidget, QTreeWidget { border: none; background: white; outline: none; }
QListWidget[kitBorder="true"], QTreeWidget[kitBorder="true"] { border: 1px solid black; }
QLabel[kitBorder="true"] { border: 1px solid black; }
)";

// Drops pen and key input aimed at screens beneath the top one.
class InertFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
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
        setStyleSheet(QString::fromLatin1(kStyleSheet));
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

// The frame of a screen: keeps Tab within the screen's own controls.
class FrameWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool focusNextPrevChild(bool next) override {
        QList<QWidget*> chain;
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                chain.push_back(w);
        }
        if (chain.empty()) return true;
        QWidget* current = QApplication::focusWidget();
        qsizetype i = chain.indexOf(current);
        if (i < 0) i = next ? chain.size() - 1 : 0;
        const qsizetype n = chain.size();
        const qsizetype target = next ? (i + 1) % n : (i - 1 + n) % n;
        chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};

// The client area: paints the screen and hands it the pen.
class ClientWidget : public QWidget {
public:
    ClientWidget(QWidget* parent, Screen* s) : QWidget(parent), s_(s) {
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
        if (e->button() == Qt::LeftButton) pen(s_->def->on_pen_down, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) pen(s_->def->on_pen_move, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) pen(s_->def->on_pen_up, e);
    }

private:
    void pen(const std::function<void(Screen&, Point)>& fn, QMouseEvent* e) {
        e->accept();
        if (!fn || s_->ended) return;
        const QPointF p = e->position();
        fn(*s_, Point{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))});
    }

    Screen* s_;
};

void setup_app() {
    if (g_app_ready) return;
    g_app_ready = true;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Button, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Highlight, qt_color(TITLE_BLUE));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(pal);
    QApplication::setFont(qt_font(FONT_DIALOG));
    QApplication::setQuitOnLastWindowClosed(false);
    // A steady caret: screenshots do not depend on when they are taken.
    QApplication::setCursorFlashTime(0);
    g_app->installEventFilter(new InertFilter(g_app));
}

void activate(QWidget* window) {
    if (window->isActiveWindow()) return;
    window->activateWindow();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

void quiet_focus(QWidget* w) {
    ++g_quiet_focus;
    w->setFocus(Qt::OtherFocusReason);
    --g_quiet_focus;
}

void layout_frame(Screen& s, Rect r) {
    s.frame->setGeometry(qt_rect(r));
    const int bar = s.menu_bar ? MENU_BAR_HEIGHT : 0;
    s.client->setGeometry(0, 0, r.width(), std::max(0, r.height() - bar));
    if (s.menu_bar) s.menu_bar->setGeometry(0, r.height() - bar, r.width(), bar);
}

void menu_bar_tapped(Screen& s, size_t index) {
    const MenuItem& item = s.def->menu_bar[index];
    if (!item.items.empty()) {
        const QPoint corner = s.menu_buttons[index]->mapTo(device_window(), QPoint(0, 0));
        const int command = run_popup(s, item.items, corner, true);
        if (command) deliver(s, command, MENU_PICKED);
    } else if (item.command) {
        deliver(s, item.command, MENU_PICKED);
    }
}

void build_menu_bar(Screen& s) {
    auto* bar = new QWidget(s.frame);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setProperty("kitBarStrip", true);
    s.menu_bar = bar;
    const QFontMetrics fm(qt_font(FONT_DIALOG_BOLD));
    int x = 2;
    for (size_t i = 0; i < s.def->menu_bar.size(); ++i) {
        const MenuItem& item = s.def->menu_bar[i];
        auto* b = new QPushButton(qs(item.text), bar);
        b->setProperty("kitBar", true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(qt_font(FONT_DIALOG_BOLD));
        const int w = fm.horizontalAdvance(strip_prefix(qs(item.text))) + 16;
        b->setGeometry(x, 2, w, MENU_BAR_HEIGHT - 3);
        x += w + 2;
        Screen* sp = &s;
        QObject::connect(b, &QPushButton::clicked, b, [sp, i] { menu_bar_tapped(*sp, i); });
        s.menu_buttons.push_back(b);
    }
}

}  // namespace

QApplication* ensure_app() {
    if (!g_app) {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            g_app = existing;
        } else {
            static int argc = 1;
            static char name[] = "dosanova";
            static char* argv[] = {name, nullptr};
            g_app = new QApplication(argc, argv);
        }
    }
    setup_app();
    return g_app;
}

void init_app(int& argc, char** argv) {
    if (!g_app && !QCoreApplication::instance()) g_app = new QApplication(argc, argv);
    ensure_app();
}

bool set_scale(double factor) {
    if (QCoreApplication::instance()) return false;
    if (!(factor >= 0.5 && factor <= 8.0)) return false;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
    return true;
}

void set_window_title(const std::string& title) {
    g_title = qs(title);
    if (g_device) g_device->setWindowTitle(g_title);
}

QWidget* device_window() {
    ensure_app();
    if (!g_device) g_device = new DeviceWindow;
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

void describe_screen(Screen& s, const std::string& caption, const std::string& text) {
    hooks::describe(s, caption, text);
}

void deliver(Screen& s, int id, int code) {
    if (s.ended || !s.def->on_command) return;
    s.def->on_command(s, id, code);
}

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

void deliver_later(Screen& s, int id, int code) { post_command(screen_ticket(s), id, code); }

int run_screen(const ScreenDef& def) {
    QWidget* dev = device_window();
    Screen* parent = top_screen();
    auto owned = std::make_unique<Screen>();
    Screen& s = *owned;
    s.serial = ++g_next_serial;
    s.def = &def;
    s.parent = parent;

    Rect r = def.placement.rect;
    if (def.placement.centred) {
        const Rect base = parent ? screen_rect(*parent) : Rect{0, 0, DEVICE_WIDTH, DEVICE_HEIGHT};
        r = px(base.left + (base.width() - r.width()) / 2, base.top + (base.height() - r.height()) / 2, r.width(),
               r.height());
    }
    s.frame = new FrameWidget(dev);
    s.frame->hide();
    s.client = new ClientWidget(s.frame, &s);
    if (!def.menu_bar.empty()) build_menu_bar(s);
    layout_frame(s, r);
    g_frames[s.frame] = &s;
    std::vector<QWidget*> made;
    for (const ControlDef& c : def.controls) made.push_back(create_control(s, c));
    // As in the handheld's dialogs, the first control lies on top.
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->raise();
    for (const Shortcut& sc : def.shortcuts) {
        auto* q = new QShortcut(QKeySequence(qs(sc.keys)), s.frame);
        q->setContext(Qt::WidgetWithChildrenShortcut);
        Screen* sp = &s;
        const int command = sc.command;
        QObject::connect(q, &QShortcut::activated, q, [sp, command] { deliver(*sp, command, SHORTCUT); });
    }

    if (parent) {
        QWidget* f = QApplication::focusWidget();
        parent->saved_focus = (f && owning_screen(f) == parent) ? f : nullptr;
        hooks::child_opening(*parent);
    }
    g_stack.push_back(&s);
    s.frame->show();
    s.frame->raise();
    if (!dev->isVisible()) dev->show();
    activate(dev);
    quiet_focus(s.client);

    hooks::opening(s);
    if (def.on_init) def.on_init(s);
    if (!s.ended) hooks::ready(s);
    if (!s.ended) {
        QEventLoop loop;
        s.loop = &loop;
        loop.exec();
        s.loop = nullptr;
    }
    const int code = s.code;

    g_stack.erase(std::remove(g_stack.begin(), g_stack.end(), &s), g_stack.end());
    g_frames.erase(s.frame);
    ++g_quiet_focus;
    s.frame->hide();
    --g_quiet_focus;
    hooks::closed(s, code);
    delete s.frame;
    s.frame = nullptr;
    if (parent && !g_stack.empty() && g_stack.back() == parent) {
        quiet_focus(parent->saved_focus ? parent->saved_focus.data() : parent->client);
        parent->saved_focus = nullptr;
        hooks::top_again(*parent);
    }
    if (g_stack.empty()) dev->hide();
    return code;
}

void end_screen(Screen& s, int code) {
    if (s.ended) return;
    s.ended = true;
    s.code = code;
    if (s.frame) {  // gone from sight at once, as the dialog would be
        ++g_quiet_focus;
        s.frame->hide();
        --g_quiet_focus;
    }
    if (s.loop) s.loop->exit(code);
}

void redraw(Screen& s) { s.client->update(); }

void redraw(Screen& s, Rect r) { s.client->update(qt_rect(r)); }

void move_screen(Screen& s, Rect device_rect) { layout_frame(s, device_rect); }

Rect screen_rect(const Screen& s) { return kit_rect(s.frame->geometry()); }

Size client_size(const Screen& s) { return {s.client->width(), s.client->height()}; }

int screen_dialog(const Screen& s) { return s.def->dialog; }

const std::string& screen_name(const Screen& s) { return s.def->name; }

// ---- Popup menus ----

namespace {
constexpr int kEntryHeight = 22;
constexpr int kSeparatorHeight = 7;
constexpr int kSubmenuBase = 1000000;
}  // namespace

int run_popup(Screen& owner, const std::vector<MenuItem>& items, QPoint device_point, bool above) {
    const QFontMetrics fm(qt_font(FONT_DIALOG));
    int width = 100;
    int height = 2;
    for (const MenuItem& item : items) {
        width = std::max(width, fm.horizontalAdvance(strip_prefix(qs(item.text))) + 30);
        height += (item.command || !item.items.empty()) ? kEntryHeight : kSeparatorHeight;
    }
    width = std::min(width, DEVICE_WIDTH);
    int x = std::clamp(device_point.x(), 0, DEVICE_WIDTH - width);
    int y = above ? device_point.y() - height : device_point.y();
    y = std::clamp(y, 0, std::max(0, DEVICE_HEIGHT - height));
    const Rect box = px(x, y, width, height);

    ScreenDef def;
    def.dialog = POPUP_MENU;
    def.name = "popup_menu";
    def.transparent = true;
    std::vector<int> separators;
    int top = box.top + 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (item.command || !item.items.empty()) {
            const int id = item.command ? item.command : kSubmenuBase + static_cast<int>(i);
            const std::string text = item.items.empty() ? item.text : item.text + "  >";
            def.controls.push_back(button(id, text, px(box.left + 1, top, width - 2, kEntryHeight)));
            top += kEntryHeight;
        } else {
            separators.push_back(top + kSeparatorHeight / 2);
            top += kSeparatorHeight;
        }
    }
    def.on_init = [](Screen& s) {
        for (auto& [id, c] : s.controls) {
            c.widget->setProperty("kitMenu", true);
            c.widget->setFocusPolicy(Qt::NoFocus);
            c.widget->style()->unpolish(c.widget);
            c.widget->style()->polish(c.widget);
        }
    };
    def.on_paint = [box, separators](Screen&, Canvas& c) {
        draw_box(c, box);
        for (int sy : separators) draw_line(c, {box.left + 6, sy}, {box.right - 6, sy}, GREY);
    };
    def.on_pen_down = [box](Screen& s, Point p) {
        if (!box.contains(p)) end_screen(s, 0);
    };
    def.on_command = [&items, &owner](Screen& s, int id, int code) {
        if (code != CLICKED) return;
        if (id >= kSubmenuBase) {
            const MenuItem& sub = items[static_cast<size_t>(id - kSubmenuBase)];
            const QWidget* entry = s.controls.at(id).widget;
            const QPoint corner = entry->mapTo(device_window(), QPoint(entry->width() - 8, 0));
            const int command = run_popup(owner, sub.items, corner, false);
            if (command) end_screen(s, command);
            return;
        }
        end_screen(s, id);
    };
    const int code = run_screen(def);
    return code > 0 ? code : 0;
}

int popup_menu(Screen& s, const std::vector<MenuItem>& items, Point client_top_left) {
    const QPoint corner = s.client->mapTo(device_window(), QPoint(client_top_left.x, client_top_left.y));
    const int command = run_popup(s, items, corner, false);
    if (command) deliver(s, command, MENU_PICKED);
    return command;
}

// ---- The message box ----

int message_box(const std::string& text, const std::string& caption, MessageButtons buttons, MessageIcon icon) {
    ensure_app();
    constexpr int kWidth = 224;
    constexpr int kButtonWidth = 64;
    constexpr int kButtonHeight = 22;
    const bool has_icon = icon != ICON_NONE;
    const int text_left = has_icon ? 8 + PROMPT_ICON_SIZE + 8 : 10;
    const int text_width = kWidth - text_left - 10;
    const QFontMetrics fm(qt_font(FONT_DIALOG));
    const QRect bounds =
        fm.boundingRect(QRect(0, 0, text_width, 2000), Qt::TextWordWrap, strip_prefix(from_crlf(qs(text))));
    const int body = std::max(has_icon ? PROMPT_ICON_SIZE : 0, bounds.height());
    const int buttons_top = 20 + 10 + body + 12;
    const int height = std::min(DEVICE_HEIGHT, buttons_top + kButtonHeight + 10);
    const Rect text_rect = px(text_left, 30, text_width, body);

    ScreenDef def;
    def.dialog = MESSAGE_BOX;
    def.name = "message_box";
    def.placement = at(px((DEVICE_WIDTH - kWidth) / 2, (DEVICE_HEIGHT - height) / 2, kWidth, height));
    if (buttons == MB_OK_CANCEL) {
        const int gap = 12;
        const int left = (kWidth - 2 * kButtonWidth - gap) / 2;
        def.controls.push_back(button(ID_OK, "OK", px(left, buttons_top, kButtonWidth, kButtonHeight)));
        def.controls.push_back(
            button(ID_CANCEL, "Cancel", px(left + kButtonWidth + gap, buttons_top, kButtonWidth, kButtonHeight)));
        def.shortcuts = {{"Return", ID_OK}, {"Escape", ID_CANCEL}};
    } else {
        def.controls.push_back(
            button(ID_OK, "OK", px((kWidth - kButtonWidth) / 2, buttons_top, kButtonWidth, kButtonHeight)));
        def.shortcuts = {{"Return", ID_OK}, {"Escape", ID_OK}};
    }
    int cell = -1;
    switch (icon) {
    case ICON_ERROR: cell = PROMPT_ERROR; break;
    case ICON_INFORMATION: cell = PROMPT_INFORMATION; break;
    case ICON_WARNING: cell = PROMPT_WARNING; break;
    case ICON_QUESTION: cell = PROMPT_QUESTION; break;
    case ICON_NONE: break;
    }
    def.on_init = [&](Screen& s) { describe_screen(s, caption, text); };
    def.on_paint = [&](Screen&, Canvas& c) {
        frame_rect(c, px(0, 0, kWidth, height), BLACK);
        draw_title_bar(c, caption, px(0, 0, kWidth, 20));
        if (cell >= 0)
            draw_picture_part(c, 151, px(cell * PROMPT_ICON_SIZE, 0, PROMPT_ICON_SIZE, PROMPT_ICON_SIZE), {8, 30});
        draw_text(c, text, text_rect, TEXT_WORD_BREAK | (body > bounds.height() ? TEXT_VCENTER : 0u));
    };
    def.on_command = [](Screen& s, int id, int) {
        if (id == ID_OK || id == ID_CANCEL) end_screen(s, id);
    };
    const int code = run_screen(def);
    if (code == ID_OK || code == ID_CANCEL) return code;
    return buttons == MB_OK ? ID_OK : ID_CANCEL;
}

// ---- Cursor, input panel, environment, screenshots ----

static void apply_cursor() {
    if (!g_app) return;
    if (g_cursor == CURSOR_WAIT) {
        if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
}

Cursor show_wait_cursor() {
    const Cursor previous = g_cursor;
    g_cursor = CURSOR_WAIT;
    apply_cursor();
    return previous;
}

void restore_cursor(Cursor previous) {
    g_cursor = previous;
    apply_cursor();
}

Cursor current_cursor() { return g_cursor; }

void raise_input_panel() { g_panel_up = true; }
void lower_input_panel() { g_panel_up = false; }
bool input_panel_up() { return g_panel_up; }

static bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Whether the X server of DISPLAY answers on its local socket. Qt aborts
// the whole program when it cannot connect, so a DISPLAY left over from a
// closed session must read as "no display". Displays on other hosts
// (ssh forwarding) are taken on trust.
static bool x11_display_reachable(const std::string& display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The abstract name comes first: X servers listen on both.
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(addr.sun_path + offset, path.c_str(), path.size());
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0;
        ::close(fd);
        if (connected) return true;
    }
    return false;
}

bool gui_available(std::string* why) {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const std::string platforms = qpa ? qpa : "";
    const bool x11 = env_set("DISPLAY") && x11_display_reachable(std::getenv("DISPLAY"));
    const bool wayland = env_set("WAYLAND_DISPLAY");
    bool ok = false;
    if (platforms.empty()) {
        ok = x11 || wayland;
    } else {
        // A list such as "wayland;xcb"; options follow a ':'.
        size_t start = 0;
        while (start <= platforms.size() && !ok) {
            size_t end = platforms.find(';', start);
            if (end == std::string::npos) end = platforms.size();
            std::string name = platforms.substr(start, end - start);
            name = name.substr(0, name.find(':'));
            if (name == "offscreen" || name == "minimal" || name == "vnc" || name == "linuxfb" || name == "eglfs" ||
                name == "minimalegl")
                ok = true;
            else if (name == "xcb")
                ok = x11;
            else if (name.rfind("wayland", 0) == 0)
                ok = wayland;
            start = end + 1;
        }
    }
    if (!ok && why) {
        *why = platforms.empty() || platforms == "xcb" || platforms.rfind("wayland", 0) == 0
                   ? (env_set("DISPLAY") ? "no display: the X server of DISPLAY=" + std::string(std::getenv("DISPLAY")) +
                                                " does not answer"
                                          : "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (QT_QPA_PLATFORM=offscreen "
                                            "runs without one)")
                   : "no display for QT_QPA_PLATFORM=" + platforms;
    }
    return ok;
}

Image grab_device() {
    if (!g_device) return {};
    return to_image(g_device->grab().toImage());
}

}  // namespace dnv::kit
