// What a person does to the screens. Taps go through qt_handleMouseEvent,
// the entry QtTest uses as well: the window receives them as the window
// system's own, and Qt routes them to the widget under the point (or to
// the open popup). Keystrokes are QtTest's key events, shortcuts included.
#include "testkit/person.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "kit/convert.h"
#include "kit/edits.h"
#include "kit/lists.h"
#include "kit/modal.h"

namespace dnv::kit::person {
namespace {

int g_mouse_time = 0;

using Step = Script::Step;

std::string n(int v) { return std::to_string(v); }

// A pen event at a point of a shown top-level widget, as the window system
// would deliver it.
bool mouse(QWidget* window, QEvent::Type type, QPoint local, std::string& error) {
    QWindow* w = window->windowHandle();
    if (!w || !window->isVisible()) {
        error = "the window is not shown";
        return false;
    }
    if (!window->rect().contains(local)) {
        error = "point " + n(local.x()) + "," + n(local.y()) + " lies outside the " +
                (window == device_window() ? "device window" : "window");
        return false;
    }
    g_mouse_time += 1;
    const Qt::MouseButtons state = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const QPointF at(local);
    qt_handleMouseEvent(w, at, w->mapToGlobal(at), state, button, type, Qt::NoModifier, g_mouse_time);
    // Far apart in time, so that two taps never make a double click.
    if (type == QEvent::MouseButtonRelease) g_mouse_time += 1000;
    return true;
}

bool tap_window(QWidget* window, QPoint local, std::string& error) {
    return mouse(window, QEvent::MouseButtonPress, local, error) &&
           mouse(window, QEvent::MouseButtonRelease, local, error);
}

// A tap at a point of a widget, through the window that holds it.
bool tap_widget(QWidget* w, QPoint local, std::string& error) {
    QWidget* window = w->window();
    return tap_window(window, w->mapTo(window, local), error);
}

Move outcome(bool ok) { return ok ? Move::DONE : Move::FAILED; }

void send_key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
    QTest::sendKeyEvent(QTest::Click, target, key, text, mods);
}

// One key or combination ("Shift+Right") to a widget; false when the text
// names no key.
bool send_keys(QWidget* target, const QString& keys) {
    const QKeySequence seq(keys);
    if (seq.isEmpty()) return false;
    const QKeyCombination kc = seq[0];
    if (kc.key() == Qt::Key_unknown) return false;
    const char ascii = QTest::keyToAscii(kc.key());
    const QString text = (kc.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)) || !ascii
                             ? QString()
                             : QString(QLatin1Char(ascii));
    send_key(target, kc.key(), kc.keyboardModifiers(), text);
    return true;
}

void type_text(QWidget* target, const QString& text) {
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            send_key(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            continue;
        }
        const char ascii = ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : 0;
        const Qt::Key key = ascii ? QTest::asciiToKey(ascii) : Qt::Key_unknown;
        send_key(target, key, Qt::NoModifier, QString(ch));
    }
}

// Where keystrokes land now: the focused widget of the screen, or the
// screen itself when none of its widgets has the focus.
QWidget* keyboard_target(Screen& s) {
    QWidget* f = QApplication::focusWidget();
    return f && owning_screen(f) == &s ? f : s.client;
}

// Fails unless control `id` has the focus.
bool has_focus(Screen& s, int id, std::string& error) {
    if (!usable_control(s, id, error)) return false;
    const int focused = focused_control(s);
    if (focused == id) return true;
    error = "control " + n(id) + " does not have the focus (" +
            (focused ? "control " + n(focused) + " has it" : std::string("no control has it")) + ")";
    return false;
}

// ---- Drop-down lists and rows ----

// A tap on a row of a list, in whatever window shows it.
bool tap_row(const ListAdapter& list, int row, std::string& error) {
    QAbstractItemView* view = list.rows_view();
    const QModelIndex index = list.row_index(row);
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    QPoint at = cell.center();
    // A drop-down list narrower than its rows: the row's visible end, away
    // from the middle of the box, where the tap that opened the list fell.
    const QRect shown = cell.intersected(view->viewport()->rect());
    if (!shown.contains(at)) at = QPoint(shown.right() - 2, shown.center().y());
    return tap_widget(view->viewport(), at, error);
}

bool popup_open(const ListAdapter& list) { return list.rows_view()->isVisible(); }

// ---- The month calendar ----

QTableView* calendar_view(QCalendarWidget* cal) {
    return cal->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

// The cell of `day` in the month shown: the first cell reading `day` at or
// after the first cell reading 1 (before it lie the last days of the month
// before).
QModelIndex day_cell(QTableView* view, int day) {
    const QAbstractItemModel* model = view->model();
    bool in_month = false;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString shown = index.data(Qt::DisplayRole).toString();
            if (shown == QStringLiteral("1")) in_month = true;
            if (in_month && shown == QString::number(day)) return index;
        }
    return {};
}

}  // namespace

const Control* usable_control(const Screen& s, int id, std::string& error) {
    auto it = s.controls.find(id);
    if (it == s.controls.end()) {
        error = "no control " + n(id);
        return nullptr;
    }
    const QWidget* w = it->second.widget;
    if (!w->isVisible()) {
        error = "control " + n(id) + " is hidden";
        return nullptr;
    }
    if (!w->isEnabled()) {
        error = "control " + n(id) + " is disabled";
        return nullptr;
    }
    return &it->second;
}

Move pen(Screen& s, const Step& st, std::string& error) {
    QWidget* dev = device_window();
    const QPoint at = st.kind == Step::TAP_DEVICE ? QPoint(st.at.x, st.at.y)
                                                  : s.client->mapTo(dev, QPoint(st.at.x, st.at.y));
    switch (st.kind) {
    case Step::TAP:
    case Step::TAP_DEVICE: return outcome(tap_window(dev, at, error));
    case Step::TAPS:
        for (const Point& p : st.points)
            if (!tap_window(dev, s.client->mapTo(dev, QPoint(p.x, p.y)), error)) return Move::FAILED;
        return Move::DONE;
    case Step::PEN_DOWN: return outcome(mouse(dev, QEvent::MouseButtonPress, at, error));
    case Step::PEN_MOVE: return outcome(mouse(dev, QEvent::MouseMove, at, error));
    case Step::PEN_UP: return outcome(mouse(dev, QEvent::MouseButtonRelease, at, error));
    default: error = "not a pen step"; return Move::FAILED;
    }
}

Move press(Screen& s, const Step& st, std::string& error) {
    const Control* c = usable_control(s, st.id, error);
    if (!c) return Move::FAILED;
    if (st.kind == Step::CHECK && c->kind != ControlKind::CHECK) {
        error = "control " + n(st.id) + " is no check box";
        return Move::FAILED;
    }
    QWidget* w = c->widget;
    switch (c->kind) {
    case ControlKind::BUTTON:
    case ControlKind::PICTURE:
    case ControlKind::LABEL:
    case ControlKind::EDIT: return outcome(tap_widget(w, w->rect().center(), error));
    case ControlKind::CHECK: {
        auto* cb = static_cast<QCheckBox*>(w);
        if (st.kind == Step::CHECK && cb->isChecked() == st.on) return Move::DONE;
        QStyleOptionButton opt;
        opt.initFrom(cb);
        opt.text = cb->text();
        return outcome(tap_widget(w, cb->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, cb).center(), error));
    }
    default:
        error = "control " + n(st.id) + " is not pressed but picked or spun";
        return Move::FAILED;
    }
}

Move keys(Screen& s, const Step& st, std::string& error) {
    if (st.id && !has_focus(s, st.id, error)) return Move::FAILED;
    QWidget* target = keyboard_target(s);
    if (st.kind == Step::TYPE) {
        type_text(target, qs(st.text));
        return Move::DONE;
    }
    if (!send_keys(target, qs(st.text))) {
        error = "no such key";
        return Move::FAILED;
    }
    return Move::DONE;
}

Move select_text(Screen& s, const Step& st, int& phase, std::string& error) {
    const Control* c = usable_control(s, st.id, error);
    if (!c) return Move::FAILED;
    if (!c->edit) {
        error = "control " + n(st.id) + " is no edit box";
        return Move::FAILED;
    }
    if (phase == 0 && focused_control(s) != st.id) {
        phase = 1;
        if (!tap_widget(c->widget, c->widget->rect().center(), error)) return Move::FAILED;
        return Move::AGAIN;  // the tap may have opened a screen
    }
    if (!has_focus(s, st.id, error)) return Move::FAILED;
    QWidget* target = keyboard_target(s);
    const bool lines = c->style & MULTILINE;
    send_keys(target, lines ? QStringLiteral("Ctrl+Home") : QStringLiteral("Home"));
    for (int i = 0; i < st.start; ++i) send_keys(target, QStringLiteral("Right"));
    if (st.end < 0) {
        send_keys(target, lines ? QStringLiteral("Ctrl+Shift+End") : QStringLiteral("Shift+End"));
    } else {
        for (int i = st.start; i < st.end; ++i) send_keys(target, QStringLiteral("Shift+Right"));
    }
    return Move::DONE;
}

Move pick(Screen& s, const Step& st, int& phase, std::string& error) {
    const Control* c = usable_control(s, st.id, error);
    if (!c) return Move::FAILED;
    if (!c->list) {
        error = "control " + n(st.id) + " is no list";
        return Move::FAILED;
    }
    const ListAdapter& list = *c->list;
    int row = st.row;
    if (st.kind == Step::PICK_TEXT) {
        row = -1;
        for (int i = 0; i < list.count() && row < 0; ++i)
            if (list.text(i, 0) == st.text) row = i;
    }
    if (row < 0 || row >= list.count()) {
        error = st.kind == Step::PICK_ROW ? "no row " + n(row) : "no entry \"" + st.text + "\"";
        return Move::FAILED;
    }
    if (c->kind != ControlKind::COMBO) return outcome(tap_row(list, row, error));
    // A drop-down list: a tap on the box opens its list, a tap on the row
    // chooses it and closes the list.
    switch (phase) {
    case 0:
        phase = 1;
        return tap_widget(c->widget, c->widget->rect().center(), error) ? Move::AGAIN : Move::FAILED;
    case 1:
        if (!popup_open(list)) return Move::AGAIN;
        phase = 2;
        return tap_row(list, row, error) ? Move::AGAIN : Move::FAILED;
    default:
        return popup_open(list) ? Move::AGAIN : Move::DONE;
    }
}

Move pick_date(Screen& s, const Step& st, int& phase, std::string& error) {
    const Control* c = usable_control(s, st.id, error);
    if (!c) return Move::FAILED;
    auto* cal = c->kind == ControlKind::CALENDAR ? static_cast<QCalendarWidget*>(c->widget) : nullptr;
    const QDate date(st.date.year, st.date.month, st.date.day);
    if (!cal || !date.isValid()) {
        error = cal ? "no such date" : "control " + n(st.id) + " is no calendar";
        return Move::FAILED;
    }
    // The month arrows first, one tap at a time, until the day's month shows.
    const int shown = cal->yearShown() * 12 + cal->monthShown();
    const int wanted = date.year() * 12 + date.month();
    if (shown != wanted) {
        const QString arrow = shown < wanted ? QStringLiteral("qt_calendar_nextmonth")
                                             : QStringLiteral("qt_calendar_prevmonth");
        QToolButton* button = cal->findChild<QToolButton*>(arrow);
        if (!button || ++phase > 24 * 12) {
            error = "the calendar cannot turn to " + n(date.year()) + "-" + n(date.month());
            return Move::FAILED;
        }
        return tap_widget(button, button->rect().center(), error) ? Move::AGAIN : Move::FAILED;
    }
    QTableView* view = calendar_view(cal);
    const QModelIndex cell = view ? day_cell(view, date.day()) : QModelIndex();
    if (!cell.isValid()) {
        error = "no cell for day " + n(date.day());
        return Move::FAILED;
    }
    return outcome(tap_widget(view->viewport(), view->visualRect(cell).center(), error));
}

Move spin(Screen& s, const Step& st, std::string& error) {
    const Control* c = usable_control(s, st.id, error);
    if (!c) return Move::FAILED;
    auto* arrow = c->widget->findChild<QToolButton*>(st.on ? QStringLiteral("forward") : QStringLiteral("back"));
    if (!arrow) {
        error = "control " + n(st.id) + " is no arrow pair";
        return Move::FAILED;
    }
    return outcome(tap_widget(arrow, arrow->rect().center(), error));
}

Move tap_menu_bar(Screen& s, size_t index, std::string& error) {
    QWidget* b = s.menu_buttons.at(index);
    return outcome(tap_widget(b, b->rect().center(), error));
}

}  // namespace dnv::kit::person
