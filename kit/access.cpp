// Painted areas as controls, the keyboard's way to what only a tap did
// before (notifying labels and pictures, arrow pairs), and the
// accessibility interfaces of the kit's own widgets: what a screen reader
// is told they are, what they are called and how it presses them.
#include "kit/access.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "kit/convert.h"
#include "kit/delivery.h"
#include "kit/notify.h"

namespace dnv::kit {
namespace {

// Enter on the main keyboard and on the keypad both count.
bool is_enter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Enter and Space on a notifying label or picture: CLICKED, as a tap.
class TapKeys : public QObject {
public:
    // Parented to the widget, so it is deleted with it, and TapAccessible finds it among the
    // label's children.
    TapKeys(QWidget* w, Screen* s, int id) : QObject(w), s_(s), id_(id) {}
    // Shared by the key filter and the screen reader's press action: input is marked as the
    // keyboard's, then CLICKED is delivered after the input, as a tap would be.
    void activate() {
        note_keyboard_input(true);
        deliver_after_input(*s_, id_, CLICKED);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Only key presses are looked at; releases and every other event pass through.
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (!is_enter(key) && key != Qt::Key_Space) return false;
        activate();
        // Consuming the key keeps the label and its parents from handling Enter or Space as well.
        return true;
    }

private:
    Screen* s_;
    int id_;
};

// The arrow keys on an arrow pair.
class SpinKeys : public QObject {
public:
    SpinKeys(QWidget* w, Screen* s, int id) : QObject(w), s_(s), id_(id) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Left:
        // Left and Down step back, Right and Up step forward, each as the event for the pair's id.
        case Qt::Key_Down: deliver_after_input(*s_, id_, SPIN_BACK); return true;
        case Qt::Key_Right:
        case Qt::Key_Up: deliver_after_input(*s_, id_, SPIN_FORWARD); return true;
        // Other keys, Tab among them, reach the widget as usual.
        default: return false;
        }
    }

private:
    Screen* s_;
    int id_;
};

// Only direct children are searched; the first of type T is returned, or nullptr.
template <typename T>
T* child_of_kind(QObject* o) {
    for (QObject* c : o->children())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// The kit's action goes first, ahead of the actions Qt's own interface lists.
QStringList with_action(QStringList names, const QString& action) {
    names.prepend(action);
    return names;
}

// A painted area: a button, a button that opens a menu or a list, or a
// toggle with its state.
class AreaAccessible : public QAccessibleWidget {
public:
    explicit AreaAccessible(AreaWidget* w) : QAccessibleWidget(w, role_of(w->role())), area_(w) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return area_->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        // Always focusable, as the constructor gives every area Tab focus.
        st.focusable = true;
        if (area_->role() == Role::TOGGLE) {
            st.checkable = true;
            // Mirrors the area's flag; set_checked tells readers when it changes.
            st.checked = area_->checked();
        }
        if (area_->role() == Role::MENU_BUTTON) st.hasPopup = true;
        return st;
    }
    QStringList actionNames() const override {
        const QString main = area_->role() == Role::TOGGLE        ? toggleAction()
                             : area_->role() == Role::MENU_BUTTON ? showMenuAction()
                                                                  : pressAction();
        return with_action(QAccessibleWidget::actionNames(), main);
    }
    void doAction(const QString& name) override {
        // Any of the three names presses, whatever the role, and only a visible, enabled area is
        // activated.
        if (name == pressAction() || name == toggleAction() || name == showMenuAction()) {
            if (area_->isVisible() && area_->isEnabled()) area_->activate();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // BUTTON and any other value give a plain button.
    static QAccessible::Role role_of(Role r) {
        switch (r) {
        case Role::MENU_BUTTON: return QAccessible::ButtonMenu;
        case Role::TOGGLE: return QAccessible::CheckBox;
        case Role::BUTTON: break;
        }
        return QAccessible::Button;
    }
    AreaWidget* area_;
};

// A notifying label or picture: a button named by its text or its name.
class TapAccessible : public QAccessibleWidget {
public:
    // `keys` is the TapKeys found among the label's children; a press goes through it, just as
    // Enter does.
    TapAccessible(QLabel* w, TapKeys* keys) : QAccessibleWidget(w, QAccessible::Button), keys_(keys) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // The label's text is used only when no accessible name was set.
            return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return with_action(QAccessibleWidget::actionNames(), pressAction()); }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // Goes through TapKeys so input is marked as the keyboard's and CLICKED follows the
            // input.
            if (widget()->isVisible() && widget()->isEnabled()) keys_->activate();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    TapKeys* keys_;
};

// An entry of a popup menu or of the menu bar: a menu item named by its
// text without the mnemonic's '&'.
class MenuEntryAccessible : public QAccessibleWidget {
public:
    explicit MenuEntryAccessible(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::MenuItem), button_(b) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = button_->accessibleName();
            return name.isEmpty() ? strip_prefix(button_->text()) : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.focusable = true;
        return st;
    }
    QStringList actionNames() const override { return with_action(QAccessibleWidget::actionNames(), pressAction()); }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (button_->isVisible() && button_->isEnabled()) {
                // Marked before the click so the click's handler sees keyboard input.
                note_keyboard_input(true);
                button_->click();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button_;
};

// A drop-down list: named by its label (Qt's own interface on Linux names
// it by the entry shown, leaving the label to a relation), its value the
// entry shown, its press action opening the list.
class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox), combo_(c) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = combo_->accessibleName();
            // An unlabelled drop-down falls back to the entry shown.
            return name.isEmpty() ? combo_->currentText() : name;
        }
        if (t == QAccessible::Value) return combo_->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.focusable = true;
        st.hasPopup = true;
        st.expandable = true;
        // Expanded while the list's popup is visible; a missing view counts as closed.
        st.expanded = combo_->view() && combo_->view()->isVisible();
        return st;
    }
    // Its one child is the list of entries (as with Qt's own interface),
    // the chosen entry selected in it: what a screen reader reads as the
    // drop-down's value.
    int childCount() const override { return combo_->view() ? 1 : 0; }
    // The view's interface comes from the usual factory lookup, so Qt's own list interface answers
    // for it.
    QAccessibleInterface* child(int index) const override {
        return index == 0 && combo_->view() ? QAccessible::queryAccessibleInterface(combo_->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        // Matched by the object behind the interface; anything else is -1.
        return c && combo_->view() && c->object() == combo_->view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return with_action(QAccessibleWidget::actionNames(), showMenuAction());
    }
    void doAction(const QString& name) override {
        // Press also opens the list, for readers that offer only a press.
        if (name == showMenuAction() || name == pressAction()) {
            if (combo_->isVisible() && combo_->isEnabled()) combo_->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* combo_;
};

// The menu bar's strip.
class MenuBarAccessible : public QAccessibleWidget {
public:
    explicit MenuBarAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::MenuBar) {}
    QString text(QAccessible::Text t) const override {
        // A fixed name, since the strip has no text of its own.
        if (t == QAccessible::Name) return QStringLiteral("Menu bar");
        return QAccessibleWidget::text(t);
    }
};

// Qt asks this for objects without an interface; nullptr leaves them to Qt's own. The order
// matters: areas first, then marked menu entries and the bar, then drop-downs, then labels with a
// TapKeys child.
QAccessibleInterface* kit_factory(const QString&, QObject* o) {
    if (!o || !o->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(o);
    if (auto* area = dynamic_cast<AreaWidget*>(w)) return new AreaAccessible(area);
    // A marked widget that is not a button is not a menu item and falls through to the checks
    // below.
    if (w->property("kitMenu").toBool()) {
        if (auto* b = dynamic_cast<QAbstractButton*>(w)) return new MenuEntryAccessible(b);
    }
    if (w->property("kitMenuBar").toBool()) return new MenuBarAccessible(w);
    if (auto* combo = dynamic_cast<QComboBox*>(w)) return new ComboAccessible(combo);
    if (auto* label = dynamic_cast<QLabel*>(w)) {
        // Only labels given a TapKeys by make_keyboard_tappable become buttons; others keep Qt's
        // interface.
        if (TapKeys* keys = child_of_kind<TapKeys>(label)) return new TapAccessible(label, keys);
    }
    return nullptr;
}

}  // namespace

// ---- Areas ----

AreaWidget::AreaWidget(QWidget* parent, Screen* s, int id, Role role, const std::string& name, bool taps)
    : QWidget(parent), s_(s), id_(id), role_(role), taps_(taps) {
    // Mouse events pass through to the painted screen beneath; the area exists for focus, keys and
    // screen readers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Reached by Tab only, which suits a widget the mouse passes through.
    setFocusPolicy(Qt::TabFocus);
    // strip_prefix takes the mnemonic marker out of the shown name.
    setAccessibleName(strip_prefix(qs(name)));
}

void AreaWidget::set_checked(bool on) {
    // Nothing is sent when the state is unchanged.
    if (checked_ == on) return;
    checked_ = on;
    QAccessible::State changed;
    // The event's state marks which flag changed, not its value; a reader then asks state() for
    // it.
    changed.checked = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
}

void AreaWidget::set_name(const QString& name) {
    // Set only when different, so an unchanged name is not set again.
    if (accessibleName() != name) setAccessibleName(name);
}

void AreaWidget::activate() {
    note_keyboard_input(true);
    // Areas that do not take taps get CLICKED for their id; the rest replay a pen down and up at
    // their centre.
    if (!taps_) {
        deliver_after_input(*s_, id_, CLICKED);
        return;
    }
    // The centre in the parent's coordinates: geometry (10, 20, 100×40) gives (59, 39).
    const QPoint c = geometry().center();
    const Point at{c.x(), c.y()};
    after_input(*s_, [at](Screen& s) {
        // Each handler is optional, and pen up is skipped when pen down ended the screen.
        if (s.def->on_pen_down) s.def->on_pen_down(s, at);
        if (!s.ended && s.def->on_pen_up) s.def->on_pen_up(s, at);
    });
}

void AreaWidget::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Keys with Ctrl or Alt go to the base class, so shortcuts reach the window.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (is_enter(key) || key == Qt::Key_Space) {
        activate();
        return;
    }
    // Toggles step with the arrows: Left and Up back, Right and Down forward.
    if (role_ == Role::TOGGLE) {
        if (key == Qt::Key_Left || key == Qt::Key_Up) {
            deliver_after_input(*s_, id_, SPIN_BACK);
            return;
        }
        if (key == Qt::Key_Right || key == Qt::Key_Down) {
            deliver_after_input(*s_, id_, SPIN_FORWARD);
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

// ---- Taps the keyboard can do ----

void make_keyboard_tappable(QWidget* w, Screen* s, int id) {
    // Tab focus lets the keyboard reach it; the filter is parented to the widget and deleted with
    // it.
    w->setFocusPolicy(Qt::TabFocus);
    w->installEventFilter(new TapKeys(w, s, id));
}

void make_keyboard_spin(QWidget* box, Screen* s, int id) {
    box->setFocusPolicy(Qt::TabFocus);
    box->installEventFilter(new SpinKeys(box, s, id));
    // Each arrow button is named by its objectName and direction: an up arrow named "forward" is
    // "Up", an unnamed left arrow is "Previous".
    for (auto* b : box->findChildren<QToolButton*>()) {
        const bool forward = b->objectName() == QLatin1String("forward");
        const bool horizontal = b->arrowType() == Qt::LeftArrow || b->arrowType() == Qt::RightArrow;
        b->setAccessibleName(horizontal ? (forward ? QStringLiteral("Next") : QStringLiteral("Previous"))
                                        : (forward ? QStringLiteral("Up") : QStringLiteral("Down")));
    }
}

void install_accessibility() {
    // The static flag makes later calls do nothing, so the factory is installed once.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Qt consults installed factories before its own interfaces, so the kit's win where
    // kit_factory returns one.
    QAccessible::installFactory(kit_factory);
}

}  // namespace dnv::kit
