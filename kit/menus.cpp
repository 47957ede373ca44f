// Popup menus and the menu bar.
#include "kit/menus.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyle>

#include <algorithm>

#include "kit/canvas.h"
#include "kit/convert.h"
#include "kit/delivery.h"
#include "kit/fonts.h"
#include "kit/modal.h"
#include "kit/notify.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

constexpr int kEntryHeight = 22;
constexpr int kSeparatorHeight = 7;
// Ids of the entries that open further entries.
constexpr int kSubmenuBase = 1000000;
// A menu bar's popup closed by Left or Right: the neighbour opens.
constexpr int kMenuLeft = -201;
constexpr int kMenuRight = -202;

const QColor kBarStrip(226, 230, 238);
const QColor kBarLine(110, 110, 110);
const QColor kPressed(0, 0, 100);
// Room left and right of an entry's name on the menu bar.
constexpr int kBarPadding = 6;

bool is_separator(const MenuItem& item) { return !item.command && item.items.empty(); }

// The strip of the menu bar: pale blue-grey under a grey line. Drawn here
// rather than through the controls' style sheet, which a screen of pictures
// with a menu bar (the main screen) need not load.
class BarStrip : public QWidget {
public:
    explicit BarStrip(QWidget* parent) : QWidget(parent) { setProperty("kitMenuBar", true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kBarStrip);
        p.fillRect(QRect(0, 0, width(), 1), kBarLine);
    }
};

void menu_bar_keys(Screen& s, size_t index);

// An entry of the menu bar: its name centred on the strip, dark blue
// behind white letters while pressed. It takes the focus from F10 or the
// arrows only (never from Tab or a tap): Left and Right go to its
// neighbours, Enter, Space or Down open it, Escape leaves the bar.
class BarButton : public QAbstractButton {
public:
    BarButton(const QString& text, QWidget* parent, Screen* s, size_t index)
        : QAbstractButton(parent), s_(s), index_(index) {
        setProperty("kitMenu", true);  // before anything asks a screen reader's view of it
        setText(text);
    }
    // Where the focus was before F10 brought it to the bar.
    static QPointer<QWidget>& focus_before() {
        static QPointer<QWidget> before;
        return before;
    }

protected:
    // Alt and the underlined letter: the menu opens at once, its first
    // entry focused.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Shortcut) {
            note_keyboard_input(true);
            click();
            return true;
        }
        return QAbstractButton::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const size_t n = s_->menu_buttons.size();
        switch (e->key()) {
        case Qt::Key_Left: s_->menu_buttons[(index_ + n - 1) % n]->setFocus(Qt::OtherFocusReason); return;
        case Qt::Key_Right: s_->menu_buttons[(index_ + 1) % n]->setFocus(Qt::OtherFocusReason); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Down:
        case Qt::Key_Up: {
            const size_t i = index_;
            after_input(*s_, [i](Screen& screen) { menu_bar_keys(screen, i); });
            return;
        }
        case Qt::Key_Escape: leave(); return;
        default: QAbstractButton::keyPressEvent(e);
        }
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractButton::focusOutEvent(e);
        update();
    }

private:
    void leave() {
        QWidget* before = focus_before();
        if (before && owning_screen(before) == s_)
            before->setFocus(Qt::OtherFocusReason);
        else
            s_->client->setFocus(Qt::OtherFocusReason);
    }
    Screen* s_;
    size_t index_;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPalette pal = palette();
        if (isDown()) {
            p.fillRect(rect(), kPressed);
            pal.setColor(QPalette::ButtonText, Qt::white);
        }
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this)) flags |= Qt::TextHideMnemonic;
        style()->drawItemText(&p, rect().adjusted(kBarPadding, 0, -kBarPadding, 0), flags, pal, isEnabled(), text(),
                              QPalette::ButtonText);
    }
};

// Runs a popup menu whose entries open below (or, for a menu bar, above) a
// device point; the chosen command, or 0.
int run_popup(Screen& owner, const std::vector<MenuItem>& items, QPoint device_point, bool above, bool from_bar = false) {
    const QFontMetrics fm(qt_font(FONT_DIALOG));
    int width = 100;
    int height = 2;
    for (const MenuItem& item : items) {
        width = std::max(width, fm.horizontalAdvance(strip_prefix(qs(item.text))) + 30);
        height += is_separator(item) ? kSeparatorHeight : kEntryHeight;
    }
    width = std::min(width, DEVICE_WIDTH);
    const int x = std::clamp(device_point.x(), 0, DEVICE_WIDTH - width);
    const int y = std::clamp(above ? device_point.y() - height : device_point.y(), 0,
                             std::max(0, DEVICE_HEIGHT - height));
    const Rect box = px(x, y, width, height);

    ScreenDef def;
    def.dialog = POPUP_MENU;
    def.name = "popup_menu";
    def.transparent = true;
    std::vector<int> separators;
    int top = box.top + 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (is_separator(item)) {
            separators.push_back(top + kSeparatorHeight / 2);
            top += kSeparatorHeight;
            continue;
        }
        const int id = item.command ? item.command : kSubmenuBase + static_cast<int>(i);
        const std::string text = item.items.empty() ? item.text : item.text + "  >";
        def.controls.push_back(button(id, text, px(box.left + 1, top, width - 2, kEntryHeight)));
        top += kEntryHeight;
    }
    // The entries from the top; a menu opened from the keyboard starts
    // with the focus on the first.
    auto entries = [](Screen& s) {
        std::vector<QWidget*> out;
        for (auto& [id, c] : s.controls) out.push_back(c.widget);
        std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return out;
    };
    def.on_init = [entries](Screen& s) {
        for (auto& [id, c] : s.controls) {
            c.widget->setProperty("kitMenu", true);
            // A screen reader that is listening already had the entry
            // described as a push button when its caption was set; that
            // description gives way to the menu item's.
            if (QAccessible::isActive()) {
                if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(c.widget);
                    made && made->role() != QAccessible::MenuItem)
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
            }
            c.widget->setFocusPolicy(Qt::NoFocus);
            c.widget->style()->unpolish(c.widget);
            c.widget->style()->polish(c.widget);
        }
        const std::vector<QWidget*> all = entries(s);
        if (input_by_keyboard() && !all.empty()) all.front()->setFocus(Qt::OtherFocusReason);
    };
    // Up and Down move through the entries, Enter or Space choose, Escape
    // closes; on a menu of the menu bar Left and Right go to its neighbours.
    def.on_key = [entries, from_bar](Screen& s, const KeyStroke& k) {
        const std::vector<QWidget*> all = entries(s);
        const QWidget* focus = QApplication::focusWidget();
        const auto at = std::find(all.begin(), all.end(), focus);
        const int id = focused_control(s);
        switch (k.key) {
        case KEY_UP:
        case KEY_DOWN: {
            if (all.empty()) return true;
            const auto n = static_cast<std::ptrdiff_t>(all.size());
            std::ptrdiff_t i = at == all.end() ? (k.key == KEY_DOWN ? -1 : 0) : at - all.begin();
            i = (i + (k.key == KEY_DOWN ? 1 : n - 1)) % n;
            all[static_cast<size_t>(i)]->setFocus(Qt::OtherFocusReason);
            return true;
        }
        case KEY_ESCAPE: end_screen(s, 0); return true;
        case KEY_LEFT:
            end_screen(s, from_bar ? kMenuLeft : 0);
            return true;
        case KEY_RIGHT:
            if (id >= kSubmenuBase) {
                press_control(s, id);
            } else if (from_bar) {
                end_screen(s, kMenuRight);
            }
            return true;
        default: return false;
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
    const int code = run_modal(def, nullptr);
    return code > 0 || code == kMenuLeft || code == kMenuRight ? code : 0;
}

// Opens the menu bar's entry `index` (a popup, or its command). From the
// keyboard, Left and Right in a popup open the neighbour's popup, or put
// the focus on a neighbour that is a command of its own.
void menu_bar_tapped(Screen& s, size_t index) {
    const size_t n = s.def->menu_bar.size();
    for (;;) {
        const MenuItem& item = s.def->menu_bar[index];
        if (item.items.empty()) {
            if (item.command) deliver(s, item.command, MENU_PICKED);
            return;
        }
        const QPoint corner = s.menu_buttons[index]->mapTo(device_window(), QPoint(0, 0));
        const int command = run_popup(s, item.items, corner, true, true);
        if (command == kMenuLeft || command == kMenuRight) {
            index = command == kMenuLeft ? (index + n - 1) % n : (index + 1) % n;
            if (s.def->menu_bar[index].items.empty()) {
                s.menu_buttons[index]->setFocus(Qt::OtherFocusReason);
                return;
            }
            continue;
        }
        if (command > 0) deliver(s, command, MENU_PICKED);
        return;
    }
}

void menu_bar_keys(Screen& s, size_t index) {
    note_keyboard_input(true);
    menu_bar_tapped(s, index);
}

// F10: the first menu opens with its first entry focused (a first entry
// that is a command of its own takes the focus on the bar).
void open_menu_bar(Screen& s) {
    if (s.menu_buttons.empty() || s.ended) return;
    QWidget* f = QApplication::focusWidget();
    if (!dynamic_cast<BarButton*>(f)) BarButton::focus_before() = f;
    if (s.def->menu_bar.front().items.empty())
        s.menu_buttons.front()->setFocus(Qt::OtherFocusReason);
    else
        menu_bar_keys(s, 0);
}

}  // namespace

void build_menu_bar(Screen& s) {
    if (s.def->menu_bar.empty()) return;
    auto* bar = new BarStrip(s.frame);
    s.menu_bar = bar;
    const QFont bold = qt_font(FONT_DIALOG_BOLD);
    const QFontMetrics fm(bold);
    int x = 2;
    for (size_t i = 0; i < s.def->menu_bar.size(); ++i) {
        const MenuItem& item = s.def->menu_bar[i];
        auto* b = new BarButton(qs(item.text), bar, &s, i);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(bold);
        const int w = fm.horizontalAdvance(strip_prefix(qs(item.text))) + 16;
        b->setGeometry(x, 2, w, MENU_BAR_HEIGHT - 3);
        x += w + 2;
        Screen* sp = &s;
        // The popup (or the command) once Qt has finished with the tap.
        QObject::connect(b, &QAbstractButton::clicked, b,
                         [sp, i] { after_input(*sp, [i](Screen& screen) { menu_bar_tapped(screen, i); }); });
        s.menu_buttons.push_back(b);
    }
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), s.frame);
    f10->setContext(Qt::WidgetWithChildrenShortcut);
    Screen* sp = &s;
    QObject::connect(f10, &QShortcut::activated, f10, [sp] { after_input(*sp, open_menu_bar); });
}

int popup_menu(Screen& s, const std::vector<MenuItem>& items, Point client_top_left) {
    const QPoint corner = s.client->mapTo(device_window(), QPoint(client_top_left.x, client_top_left.y));
    const int command = run_popup(s, items, corner, false);
    if (command) deliver(s, command, MENU_PICKED);
    return command;
}

}  // namespace dnv::kit
