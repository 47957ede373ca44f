// The keyboard on a screen: the Tab chain in reading order, Enter and
// Escape, the screen's own keys; the focus ring that shows where the keys
// go; and the names of boxes and lists taken from their labels.
#include "kit/keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "kit/delivery.h"

namespace dnv::kit {
namespace {

// The ring's colour: as bright against the title bars' navy as against
// white (a contrast of about 4 to 1 with each), two pixels wide.
const QColor kRingColour(230, 70, 0);
constexpr int kRingWidth = 2;

bool is_control_kind_named_by_label(ControlKind kind) {
    switch (kind) {
    case ControlKind::EDIT:
    case ControlKind::COMBO:
    case ControlKind::LIST_BOX:
    case ControlKind::LIST_VIEW:
    case ControlKind::CALENDAR:
    case ControlKind::SPIN: return true;
    default: return false;
    }
}

// The control (a child of a screen's client area) that holds `w`, or the
// entry of a menu bar that `w` is; null for anything else (a client area
// itself, a window).
QWidget* control_holding(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        if (!parent || p->property("kitClient").toBool()) return nullptr;
        if (parent->property("kitClient").toBool() || parent->property("kitMenuBar").toBool()) return p;
    }
    return nullptr;
}

// Follows the focus and draws a ring round the control that has it, over
// whatever lies there, once the person uses the keys: a tap hides it until
// the next key (the pen shows where it is by itself). A focus frame (which
// draws itself here) so that a screen reader, like Qt's own interfaces,
// leaves it out of the window's children: the screens stay listed in the
// order they opened however often the ring is raised over a new one.
class FocusRing : public QFocusFrame {
public:
    explicit FocusRing(QWidget* device) : QFocusFrame(device), device_(device) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        QPointer<FocusRing> self(this);
        watch_input_kind([self] {
            if (self) self->place();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(kRingColour, kRingWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawRect(QRectF(rect()).adjusted(kRingWidth / 2.0, kRingWidth / 2.0, -kRingWidth / 2.0, -kRingWidth / 2.0));
    }
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange: place(); break;
        default: break;
        }
        return false;
    }

private:
    void follow(QWidget* now) {
        for (QObject* o : watched_)
            if (o) o->removeEventFilter(this);
        watched_.clear();
        target_ = now ? control_holding(now) : nullptr;
        if (target_) {
            for (QWidget* w = target_; w && w != device_; w = w->parentWidget()) {
                w->installEventFilter(this);
                watched_.push_back(w);
            }
        }
        place();
    }
    void place() {
        if (!target_ || !target_->isVisible() || !target_->isEnabled() || !input_by_keyboard()) {
            hide();
            return;
        }
        const QPoint at = target_->mapTo(device_, QPoint(0, 0));
        setGeometry(QRect(at, target_->size()).adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth));
        show();
        raise();
        update();
    }

    QWidget* device_;
    QPointer<QWidget> target_;
    std::vector<QPointer<QObject>> watched_;
};

Key key_of(int qt_key) {
    switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KEY_ENTER;
    case Qt::Key_Escape: return KEY_ESCAPE;
    case Qt::Key_Space: return KEY_SPACE;
    case Qt::Key_Backspace: return KEY_BACKSPACE;
    case Qt::Key_Delete: return KEY_DELETE;
    case Qt::Key_Up: return KEY_UP;
    case Qt::Key_Down: return KEY_DOWN;
    case Qt::Key_Left: return KEY_LEFT;
    case Qt::Key_Right: return KEY_RIGHT;
    case Qt::Key_Home: return KEY_HOME;
    case Qt::Key_End: return KEY_END;
    case Qt::Key_PageUp: return KEY_PAGE_UP;
    case Qt::Key_PageDown: return KEY_PAGE_DOWN;
    default: return KEY_OTHER;
    }
}

bool plain(const QKeyEvent* e) {
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier));
}

}  // namespace

// ---- Tab in reading order ----

std::vector<QWidget*> tab_chain(const Screen& s) {
    std::vector<QWidget*> found;
    for (QObject* o : s.client->children()) {
        if (!o->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(o);
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) found.push_back(w);
    }
    std::stable_sort(found.begin(), found.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    // Lines: a control whose top lies above the middle of the line's first
    // control reads on that line.
    std::vector<QWidget*> order;
    size_t start = 0;
    while (start < found.size()) {
        const QWidget* first = found[start];
        const int middle = first->y() + std::max(1, first->height() / 2);
        size_t end = start + 1;
        while (end < found.size() && found[end]->y() < middle) ++end;
        std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(start),
                         found.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        order.insert(order.end(), found.begin() + static_cast<std::ptrdiff_t>(start),
                     found.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return order;
}

void focus_next(Screen& s, bool next) {
    const std::vector<QWidget*> chain = tab_chain(s);
    if (chain.empty()) return;
    const QWidget* current = QApplication::focusWidget();
    const auto n = static_cast<std::ptrdiff_t>(chain.size());
    std::ptrdiff_t i = -1;
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const QWidget* w = chain[static_cast<size_t>(k)];
        if (current && (w == current || w->isAncestorOf(current))) i = k;
    }
    std::ptrdiff_t target = 0;
    if (i < 0)
        target = next ? 0 : n - 1;
    else
        target = next ? (i + 1) % n : (i - 1 + n) % n;
    chain[static_cast<size_t>(target)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// ---- Keys ----

bool screen_key_first(Screen& s, QKeyEvent* e) {
    if (!s.def->on_key || s.ended) return false;
    KeyStroke k;
    k.key = key_of(e->key());
    const QString text = e->text();
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7f)
        k.ch = static_cast<char>(text[0].unicode());
    if (k.key == KEY_OTHER && !k.ch) return false;
    k.shift = e->modifiers() & Qt::ShiftModifier;
    k.ctrl = e->modifiers() & Qt::ControlModifier;
    k.alt = e->modifiers() & Qt::AltModifier;
    return s.def->on_key(s, k);
}

bool screen_key_last(Screen& s, QKeyEvent* e) {
    if (s.ended || !plain(e)) return false;
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* f = QApplication::focusWidget();
        if (auto* b = dynamic_cast<QPushButton*>(f); b && s.frame->isAncestorOf(b)) {
            note_keyboard_input(true);
            b->click();
            return true;
        }
        return s.def->default_control && press_control(s, s.def->default_control);
    }
    if (key == Qt::Key_Escape) return s.def->back_control && press_control(s, s.def->back_control);
    return false;
}

// ---- Names from labels ----

void name_by_labels(Screen& s) {
    std::vector<const QLabel*> labels;
    for (QObject* o : s.client->children()) {
        auto* l = dynamic_cast<QLabel*>(o);
        if (l && !l->isHidden() && !l->text().trimmed().isEmpty()) labels.push_back(l);
    }
    for (auto& [id, c] : s.controls) {
        if (!is_control_kind_named_by_label(c.kind) || !c.widget->accessibleName().isEmpty()) continue;
        const QRect r = c.widget->geometry();
        const QLabel* best = nullptr;
        int best_distance = 0;
        // On the same line, to the left.
        for (const QLabel* l : labels) {
            const QRect g = l->geometry();
            const int middle = g.center().y();
            if (g.right() > r.left() + 4 || middle < r.top() - 2 || middle > r.bottom() + 2) continue;
            const int d = r.left() - g.right();
            if (!best || d < best_distance) best = l, best_distance = d;
        }
        // Else just above, overlapping it.
        if (!best) {
            for (const QLabel* l : labels) {
                const QRect g = l->geometry();
                if (g.bottom() > r.top() + 2 || r.top() - g.bottom() > 20) continue;
                if (g.right() < r.left() || g.left() > r.right()) continue;
                const int d = r.top() - g.bottom();
                if (!best || d < best_distance) best = l, best_distance = d;
            }
        }
        if (best) c.widget->setAccessibleName(best->text().simplified());
    }
}

// ---- The ring ----

void watch_focus(QWidget* device) { new FocusRing(device); }

}  // namespace dnv::kit
