// Controls by id on Qt widgets, and the notifications they send (once Qt has
// finished with the input that caused them, kit/delivery.h). Edit boxes
// and lists stand behind the adapters of kit/edits.h and kit/lists.h,
// chosen when the control is made.
#include "kit/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

#include "kit/access.h"
#include "kit/convert.h"
#include "kit/delivery.h"
#include "kit/edits.h"
#include "kit/fonts.h"
#include "kit/lists.h"
#include "kit/notify.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

// Taps on labels and pictures that notify: the press is taken, the release
// inside sends CLICKED. (Others let taps through to the screen.)
class TapWatcher : public QObject {
public:
    // The watcher is a child of the widget it filters, so it is deleted with that widget; s_ and
    // id_ say where CLICKED goes.
    TapWatcher(QWidget* w, Screen* s, int id) : QObject(w), s_(s), id_(id) {}

protected:
    // Returning true consumes the event, so the screen never sees it. Left presses and
    // double-clicks are consumed, and other buttons' presses pass through. Every release is
    // consumed, but only a left release inside the widget sends CLICKED. On a 20x10 label, a
    // release at (5,5) notifies; a release at (25,5), after dragging off, notifies nothing.
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton && static_cast<QWidget*>(o)->rect().contains(me->position().toPoint()))
                deliver_after_input(*s_, id_, CLICKED);
            return true;
        }
        default:
            return false;
        }
    }

private:
    Screen* s_;
    int id_;
};

// Creation and move_control both go through here, so a drop-down list never grows past
// COMBO_HEIGHT. A combo given 80 pixels gets 21; one given 15 keeps 15. Other kinds keep their
// rectangle as given.
QRect control_geometry(ControlKind kind, Rect r) {
    QRect g = qt_rect(r);
    if (kind == ControlKind::COMBO) g.setHeight(std::min(g.height(), COMBO_HEIGHT));
    return g;
}

// CENTER wins when both CENTER and RIGHT are set. Text always hangs from the top, so wrapped lines
// start at the control's top edge.
Qt::Alignment label_alignment(unsigned style) {
    if (style & CENTER) return Qt::AlignHCenter | Qt::AlignTop;
    if (style & RIGHT) return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

// Line breaks are normalised to "\n" first. Without NO_PREFIX, single '&' marks are dropped and
// "&&" becomes one '&', so "Save && &Exit" shows as "Save & Exit".
QString label_text(const std::string& text, unsigned style) {
    return (style & NO_PREFIX) ? from_crlf(qs(text)) : strip_prefix(from_crlf(qs(text)));
}

// The image is asked for at the widget's device pixel ratio, so it is drawn at full resolution on
// high-density displays.
QPixmap picture_pixmap(int number, const QWidget* w) {
    return QPixmap::fromImage(picture_qimage(number, w->devicePixelRatioF()));
}

// autoDefault is off, so the button does not become a dialog's default button merely by taking
// focus.
QWidget* make_button(Screen& s, const ControlDef& d) {
    auto* b = new QPushButton(qs(d.text), s.client);
    b->setAutoDefault(false);
    if (d.style & NO_FOCUS) b->setFocusPolicy(Qt::NoFocus);
    // The lambda captures the screen pointer and the id by value, not the ControlDef, which need
    // not outlive this call. Using the button as the connection's context breaks the connection
    // when the button is destroyed.
    Screen* sp = &s;
    const int id = d.id;
    QObject::connect(b, &QPushButton::clicked, b, [sp, id] { deliver_after_input(*sp, id, CLICKED); });
    return b;
}

// Plain text keeps markup-like captions literal. The filled background paints over whatever the
// screen drew beneath.
QWidget* make_label(Screen& s, const ControlDef& d) {
    auto* l = new QLabel(label_text(d.text, d.style), s.client);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(label_alignment(d.style));
    l->setAutoFillBackground(true);
    l->setMargin(0);
    return l;
}

// What a picture that acts on a tap is called to a screen reader when its
// screen names it no other way: what it shows (kit/pictures.h).
QString picture_name(int number) {
    // Any picture without a case here yields an empty name, which leaves the accessible name
    // empty.
    switch (number) {
    case 115: return QStringLiteral("Keyboard");
    default: return {};
    }
}

QWidget* make_picture(Screen& s, const ControlDef& d) {
    auto* l = new QLabel(s.client);
    l->setPixmap(picture_pixmap(d.picture, s.client));
    // The number is stored on the widget; set_picture updates it together with the pixmap so the
    // two stay in step.
    l->setProperty(PICTURE_PROPERTY, d.picture);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QWidget* make_check_box(Screen& s, const ControlDef& d) {
    auto* c = new QCheckBox(qs(d.text), s.client);
    c->setAutoFillBackground(true);
    Screen* sp = &s;
    const int id = d.id;
    // Qt emits clicked only for the person's click or click(), not for setChecked, so set_check
    // sends no TOGGLED.
    QObject::connect(c, &QCheckBox::clicked, c, [sp, id] { deliver_after_input(*sp, id, TOGGLED); });
    return c;
}

// The arrow pair: two arrow buttons that repeat while held.
QWidget* make_spin(Screen& s, const ControlDef& d) {
    // A plain container holds both arrows; the box is the control's widget, and keyboard handling
    // is added to it in create_control.
    auto* box = new QWidget(s.client);
    const bool horizontal = d.style & HORIZONTAL;
    auto* back = new QToolButton(box);
    auto* forward = new QToolButton(box);
    back->setObjectName(QStringLiteral("back"));
    forward->setObjectName(QStringLiteral("forward"));
    back->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    forward->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    // The odd pixel goes to the second half. Horizontally, at width 15, back is 7 wide and forward
    // starts at 7 with width 8. Vertically, at height 21, forward (up) takes the top 10 rows and
    // back the lower 11.
    const int wd = d.rect.width();
    const int ht = d.rect.height();
    if (horizontal) {
        back->setGeometry(0, 0, wd / 2, ht);
        forward->setGeometry(wd / 2, 0, wd - wd / 2, ht);
    } else {
        forward->setGeometry(0, 0, wd, ht / 2);
        back->setGeometry(0, ht / 2, wd, ht - ht / 2);
    }
    // The arrows never take focus. Auto-repeat makes a held arrow emit clicked again and again,
    // and each click sends one SPIN notification.
    for (QToolButton* b : {back, forward}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    Screen* sp = &s;
    const int id = d.id;
    QObject::connect(back, &QToolButton::clicked, back, [sp, id] { deliver_after_input(*sp, id, SPIN_BACK); });
    QObject::connect(forward, &QToolButton::clicked, forward, [sp, id] { deliver_after_input(*sp, id, SPIN_FORWARD); });
    return box;
}

// The arrow of the calendar's month button in the colour of the button's
// caption: white on the dark blue bar, dark on the lit button while it is
// pressed (the style draws it in the window's text colour, dark on dark).
class MonthArrowStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        // Only the down arrow is recoloured; every other element, or a call without an option, is
        // drawn unchanged.
        if (pe != PE_IndicatorArrowDown || !opt) return QProxyStyle::drawPrimitive(pe, opt, p, w);
        // A copy is changed so the caller's option keeps its palette.
        QStyleOption lit(*opt);
        lit.palette.setColor(QPalette::WindowText, opt->palette.color(QPalette::ButtonText));
        QProxyStyle::drawPrimitive(pe, &lit, p, w);
    }
};

// Days of the neighbouring months, which the calendar draws in the
// disabled text colour: grey, apart from the month's own days.
constexpr QRgb OTHER_MONTH_DAYS = qRgb(150, 150, 150);

QWidget* make_calendar(Screen& s, const ControlDef& d) {
    auto* c = new QCalendarWidget(s.client);
    // Only the first table view found is recoloured. If the calendar's internals are not found, it
    // keeps Qt's own colours.
    if (auto* days = c->findChild<QTableView*>()) {
        QPalette pal = days->palette();
        pal.setColor(QPalette::Disabled, QPalette::Text, QColor(OTHER_MONTH_DAYS));
        days->setPalette(pal);
    }
    // The month button is looked up by Qt's internal object name; when it is absent, the arrow
    // style is skipped.
    if (auto* month = c->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))) {
        // The proxy owns the Fusion style it wraps. Parenting the proxy to the button deletes it
        // with the button, since setStyle does not take ownership.
        auto* style = new MonthArrowStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        style->setParent(month);
        month->setStyle(style);
    }
    // No grid or week numbers, short day names, and weeks start on Sunday.
    c->setGridVisible(false);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    c->setFirstDayOfWeek(Qt::Sunday);
    Screen* sp = &s;
    const int id = d.id;
    // setSelectedDate does not emit clicked or activated, so set_calendar_date sends no
    // DATE_PICKED.
    QObject::connect(c, &QCalendarWidget::clicked, c, [sp, id](QDate) { deliver_after_input(*sp, id, DATE_PICKED); });
    // Enter on the chosen day picks it, as a tap does.
    QObject::connect(c, &QCalendarWidget::activated, c, [sp, id](QDate) { deliver_after_input(*sp, id, DATE_PICKED); });
    return c;
}

// These return null both for an unknown id (already reported by find_control) and for a control of
// another kind, whose adapter pointer is empty; wrappers then silently do nothing.
const EditAdapter* edit_of(const Screen& s, int id, const char* caller) {
    const Control* c = find_control(s, id, caller);
    return c ? c->edit.get() : nullptr;
}

// A mutable adapter is reachable through a const Control because constness does not pass through
// the owning pointer.
EditAdapter* edit_of(Screen& s, int id, const char* caller) {
    const Control* c = find_control(s, id, caller);
    return c ? c->edit.get() : nullptr;
}

const ListAdapter* list_of(const Screen& s, int id, const char* caller) {
    const Control* c = find_control(s, id, caller);
    return c ? c->list.get() : nullptr;
}

ListAdapter* list_of(Screen& s, int id, const char* caller) {
    const Control* c = find_control(s, id, caller);
    return c ? c->list.get() : nullptr;
}

// Calendars have no adapter, so their kind is checked before the widget is cast.
QCalendarWidget* calendar_of(const Screen& s, int id, const char* caller) {
    const Control* c = find_control(s, id, caller);
    return c && c->kind == ControlKind::CALENDAR ? static_cast<QCalendarWidget*>(c->widget) : nullptr;
}

}  // namespace

// ---- Control ----

Control::Control() = default;
// create_control moves each finished Control into the screen's map, which needs this move
// constructor.
Control::Control(Control&&) noexcept = default;
Control::~Control() = default;

// ---- Builders ----

ControlDef button(int id, std::string text, Rect r, unsigned style) {
    // Every builder but area() leaves role as BUTTON, which only areas read; unused fields stay 0.
    return {id, ControlKind::BUTTON, std::move(text), r, style, 0, 0, Role::BUTTON};
}
ControlDef label(int id, std::string text, Rect r, unsigned style) {
    return {id, ControlKind::LABEL, std::move(text), r, style, 0, 0, Role::BUTTON};
}
ControlDef picture(int id, int number, Rect r, unsigned style) {
    return {id, ControlKind::PICTURE, {}, r, style, 0, number, Role::BUTTON};
}
ControlDef edit(int id, Rect r, unsigned style, int limit) {
    return {id, ControlKind::EDIT, {}, r, style, limit, 0, Role::BUTTON};
}
ControlDef check_box(int id, std::string text, Rect r, unsigned style) {
    return {id, ControlKind::CHECK, std::move(text), r, style, 0, 0, Role::BUTTON};
}
ControlDef combo(int id, Rect r, unsigned style) { return {id, ControlKind::COMBO, {}, r, style, 0, 0, Role::BUTTON}; }
ControlDef list_box(int id, Rect r, unsigned style) { return {id, ControlKind::LIST_BOX, {}, r, style, 0, 0, Role::BUTTON}; }
ControlDef list_view(int id, Rect r, unsigned style) { return {id, ControlKind::LIST_VIEW, {}, r, style, 0, 0, Role::BUTTON}; }
ControlDef spin(int id, Rect r, unsigned style) { return {id, ControlKind::SPIN, {}, r, style, 0, 0, Role::BUTTON}; }
ControlDef calendar(int id, Rect r, unsigned style) { return {id, ControlKind::CALENDAR, {}, r, style, 0, 0, Role::BUTTON}; }
// The name travels in the text field; create_control passes it to the AreaWidget.
ControlDef area(int id, Rect r, Role role, std::string name, unsigned style) {
    return {id, ControlKind::AREA, std::move(name), r, style, 0, 0, role};
}

// ---- Creation ----

QWidget* create_control(Screen& s, const ControlDef& d) {
    install_accessibility();
    // An area draws nothing: the style sheet waits for a control it styles.
    const bool styled = d.kind != ControlKind::AREA && styled_by_sheet(d.kind, d.style);
    if (!(d.style & HIDDEN) && styled) use_style_sheet(s.client->window());
    // The Control is filled here and moved into the screen's map only at the end, once its widget
    // is set up.
    Control c;
    c.id = d.id;
    c.kind = d.kind;
    c.style = d.style;
    switch (d.kind) {
    case ControlKind::BUTTON: c.widget = make_button(s, d); break;
    case ControlKind::LABEL: c.widget = make_label(s, d); break;
    case ControlKind::PICTURE: c.widget = make_picture(s, d); break;
    case ControlKind::EDIT:
        c.edit = make_edit(s, d);
        c.widget = c.edit->widget();
        break;
    case ControlKind::CHECK: c.widget = make_check_box(s, d); break;
    case ControlKind::COMBO:
    case ControlKind::LIST_BOX:
    case ControlKind::LIST_VIEW:
        c.list = make_list(s, d);
        c.widget = c.list->widget();
        break;
    case ControlKind::SPIN: c.widget = make_spin(s, d); break;
    case ControlKind::CALENDAR: c.widget = make_calendar(s, d); break;
    // The area receives its name from d.text and whether TAP was set.
    case ControlKind::AREA: c.widget = new AreaWidget(s.client, &s, d.id, d.role, d.text, (d.style & TAP) != 0); break;
    }
    QWidget* w = c.widget;
    if (d.style & BOLD) w->setFont(qt_font(FONT_DIALOG_BOLD));
    // BORDER only marks the widget with a property; no frame is drawn in this file.
    if (d.style & BORDER) w->setProperty("kitBorder", true);
    // The rectangle is in client pixels, and a combo's height is capped here.
    w->setGeometry(control_geometry(d.kind, d.rect));
    if (d.style & HIDDEN) w->setVisible(false);
    if (d.style & DISABLED) w->setEnabled(false);
    // Only labels and pictures with NOTIFY take taps and keys; all others let taps through to the
    // screen.
    const bool taps = (d.kind == ControlKind::LABEL || d.kind == ControlKind::PICTURE) && (d.style & NOTIFY);
    if (taps) {
        w->installEventFilter(new TapWatcher(w, &s, d.id));
        make_keyboard_tappable(w, &s, d.id);
        // A notifying picture without a name gets picture_name's, which may be empty.
        if (d.kind == ControlKind::PICTURE && w->accessibleName().isEmpty())
            w->setAccessibleName(picture_name(d.picture));
    }
    if (d.kind == ControlKind::SPIN) make_keyboard_spin(w, &s, d.id);

    // Ids of 0 or below are never registered, so their widgets exist but no call reaches them by
    // id. On a duplicate id the first control keeps it; the second's widget is still made and
    // placed, but only reported.
    if (d.id > 0) {
        if (s.controls.count(d.id))
            std::fprintf(stderr, "kit: screen %d '%s' has two controls %d\n", s.def->dialog, s.def->name.c_str(),
                         d.id);
        else
            s.controls.emplace(d.id, std::move(c));
    }
    return w;
}

// raise() puts the new control above those already there. show() is needed because a child created
// under a window already shown stays hidden until shown.
void add_control(Screen& s, const ControlDef& def) {
    QWidget* w = create_control(s, def);
    w->raise();
    if (!(def.style & HIDDEN)) w->show();
}

// Unlike find_control, this asks without reporting a missing id.
bool has_control(const Screen& s, int id) { return s.controls.count(id) != 0; }

// A missing id is reported with the caller's name and the screen's dialog number and name; every
// lookup in this file goes through here or through has_control.
const Control* find_control(const Screen& s, int id, const char* caller) {
    if (auto it = s.controls.find(id); it != s.controls.end()) return &it->second;
    std::fprintf(stderr, "kit: %s: screen %d '%s' has no control %d\n", caller, s.def->dialog,
                 s.def->name.c_str(), id);
    return nullptr;
}

// ---- All kinds ----

void show_control(Screen& s, int id, bool shown) {
    if (const Control* c = find_control(s, id, "show_control")) {
        // The sheet is loaded on showing as on creation, so a control created hidden is styled
        // before it first appears.
        if (shown && c->kind != ControlKind::AREA && styled_by_sheet(c->kind, c->style))
            use_style_sheet(c->widget->window());
        // Hiding or disabling the focused widget makes Qt move the focus; the QuietFocus object is
        // held across exactly that change.
        const QuietFocus quiet;
        c->widget->setVisible(shown);
    }
}

void enable_control(Screen& s, int id, bool enabled) {
    if (const Control* c = find_control(s, id, "enable_control")) {
        const QuietFocus quiet;
        c->widget->setEnabled(enabled);
    }
}

bool control_shown(const Screen& s, int id) {
    const Control* c = find_control(s, id, "control_shown");
    // isHidden reflects only the control's own flag, so a control not hidden by itself counts as
    // shown even while its window is not visible.
    return c && !c->widget->isHidden();
}

bool control_enabled(const Screen& s, int id) {
    const Control* c = find_control(s, id, "control_enabled");
    // Also false when a parent is disabled.
    return c && c->widget->isEnabled();
}

void move_control(Screen& s, int id, Rect client_rect) {
    if (const Control* c = find_control(s, id, "move_control"))
        c->widget->setGeometry(control_geometry(c->kind, client_rect));
}

Rect control_rect(const Screen& s, int id) {
    const Control* c = find_control(s, id, "control_rect");
    // The current geometry is returned, so a combo placed with 80 pixels reports 21. A missing id
    // gives an empty Rect.
    return c ? kit_rect(c->widget->geometry()) : Rect{};
}

void set_control_font(Screen& s, int id, const FontSpec& font) {
    if (const Control* c = find_control(s, id, "set_control_font")) c->widget->setFont(qt_font(font));
}

void set_focus(Screen& s, int id) {
    if (const Control* c = find_control(s, id, "set_focus")) c->widget->setFocus(Qt::OtherFocusReason);
}

void set_name(Screen& s, int id, const std::string& name) {
    const Control* c = find_control(s, id, "set_name");
    if (!c) return;
    // '&' marks are removed as in captions, so "&Dose" is read as "Dose".
    const QString q = strip_prefix(qs(name));
    // Areas keep their name themselves; other widgets are only renamed when the name differs.
    if (c->kind == ControlKind::AREA)
        static_cast<AreaWidget*>(c->widget)->set_name(q);
    else if (c->widget->accessibleName() != q)
        c->widget->setAccessibleName(q);
}

// A name set with set_name comes first. Otherwise buttons and check boxes use their caption
// without '&', and labels their text as shown. All other kinds, including edits and lists, return
// empty here.
std::string accessible_name(const Screen& s, int id) {
    const Control* c = find_control(s, id, "accessible_name");
    if (!c) return {};
    const QString name = c->widget->accessibleName();
    if (!name.isEmpty()) return utf8(name);
    switch (c->kind) {
    case ControlKind::BUTTON:
    case ControlKind::CHECK: return utf8(strip_prefix(static_cast<QAbstractButton*>(c->widget)->text()));
    case ControlKind::LABEL: return utf8(static_cast<QLabel*>(c->widget)->text());
    default: return {};
    }
}

bool press_control(Screen& s, int id) {
    const Control* c = find_control(s, id, "press_control");
    // isVisible also requires the window to be visible. A hidden, disabled or unknown control is
    // not pressed.
    if (!c || !c->widget->isVisible() || !c->widget->isEnabled()) return false;
    switch (c->kind) {
    case ControlKind::BUTTON:
    // click() emits clicked, so the CLICKED or TOGGLED is delivered through the same path as a
    // tap.
    case ControlKind::CHECK: static_cast<QAbstractButton*>(c->widget)->click(); return true;
    case ControlKind::AREA: static_cast<AreaWidget*>(c->widget)->activate(); return true;
    case ControlKind::LABEL:
    case ControlKind::PICTURE:
        // Labels and pictures only answer when they were made with NOTIFY; spins, edits, lists and
        // calendars never do.
        if (!(c->style & NOTIFY)) return false;
        deliver_after_input(s, id, CLICKED);
        return true;
    default: return false;
    }
}

bool last_input_was_key() { return input_by_keyboard(); }

// The focus widget may be inside a control, such as an arrow of a spin or the day table of a
// calendar; isAncestorOf maps it to that control's id. Focus outside this screen's controls gives
// 0.
int focused_control(const Screen& s) {
    const QWidget* f = QApplication::focusWidget();
    if (!f) return 0;
    for (const auto& [id, c] : s.controls) {
        if (c.widget == f || c.widget->isAncestorOf(f)) return id;
    }
    return 0;
}

// ---- Text ----

void set_text(Screen& s, int id, const std::string& text) {
    const Control* c = find_control(s, id, "set_text");
    if (!c) return;
    switch (c->kind) {
    case ControlKind::BUTTON:
    case ControlKind::CHECK: static_cast<QAbstractButton*>(c->widget)->setText(qs(text)); break;
    // The label's own style decides again whether '&' marks are dropped.
    case ControlKind::LABEL: static_cast<QLabel*>(c->widget)->setText(label_text(text, c->style)); break;
    case ControlKind::EDIT: c->edit->set_text(text); break;
    case ControlKind::AREA: static_cast<AreaWidget*>(c->widget)->set_name(strip_prefix(qs(text))); break;
    // Pictures, lists, spins and calendars ignore set_text.
    default: break;
    }
}

std::string text(const Screen& s, int id) {
    const Control* c = find_control(s, id, "text");
    if (!c) return {};
    switch (c->kind) {
    case ControlKind::BUTTON:
    // Button captions are returned with their '&' marks.
    case ControlKind::CHECK: return utf8(static_cast<QAbstractButton*>(c->widget)->text());
    case ControlKind::LABEL:
    // A picture's label holds no text, so it returns empty; label text comes back with "\r\n" line
    // breaks.
    case ControlKind::PICTURE: return utf8(to_crlf(static_cast<QLabel*>(c->widget)->text()));
    case ControlKind::EDIT: return c->edit->text();
    case ControlKind::AREA: return utf8(c->widget->accessibleName());
    case ControlKind::COMBO:
    case ControlKind::LIST_BOX:
    case ControlKind::LIST_VIEW: {
        // With no row chosen (-1) the result is empty; otherwise it is the first column of the
        // chosen row.
        const int row = c->list->selection();
        return row >= 0 ? c->list->text(row, 0) : std::string();
    }
    default: return {};
    }
}

// ---- Check boxes ----

void set_check(Screen& s, int id, bool on) {
    const Control* c = find_control(s, id, "set_check");
    // setChecked does not emit clicked, so no TOGGLED is sent; kinds other than check boxes and
    // areas are ignored.
    if (c && c->kind == ControlKind::CHECK) static_cast<QCheckBox*>(c->widget)->setChecked(on);
    if (c && c->kind == ControlKind::AREA) static_cast<AreaWidget*>(c->widget)->set_checked(on);
}

bool checked(const Screen& s, int id) {
    const Control* c = find_control(s, id, "checked");
    if (c && c->kind == ControlKind::AREA) return static_cast<const AreaWidget*>(c->widget)->checked();
    // False for unknown ids and for every kind but check boxes and areas.
    return c && c->kind == ControlKind::CHECK && static_cast<QCheckBox*>(c->widget)->isChecked();
}

// ---- Edit boxes ----

void set_limit(Screen& s, int id, int characters) {
    // For any id that is not an edit box these calls do nothing, and the getters below return an
    // empty selection or 0 lines.
    if (EditAdapter* e = edit_of(s, id, "set_limit")) e->set_limit(characters);
}

void select_text(Screen& s, int id, int start, int end) {
    if (EditAdapter* e = edit_of(s, id, "select_text")) e->select(start, end);
}

TextSelection selection(const Screen& s, int id) {
    const EditAdapter* e = edit_of(s, id, "selection");
    return e ? e->selection() : TextSelection{};
}

void replace_selection(Screen& s, int id, const std::string& replacement) {
    if (EditAdapter* e = edit_of(s, id, "replace_selection")) e->replace_selection(replacement);
}

int text_lines(const Screen& s, int id) {
    const EditAdapter* e = edit_of(s, id, "text_lines");
    return e ? e->line_count() : 0;
}

// ---- Pictures ----

void set_picture(Screen& s, int id, int number) {
    const Control* c = find_control(s, id, "set_picture");
    // Other kinds are ignored. The stored number follows the new picture.
    if (c && c->kind == ControlKind::PICTURE) {
        static_cast<QLabel*>(c->widget)->setPixmap(picture_pixmap(number, c->widget));
        c->widget->setProperty(PICTURE_PROPERTY, number);
    }
}

// ---- Lists ----

int list_add(Screen& s, int id, const std::string& text, int value) { return list_insert(s, id, -1, {text}, value); }

// Returns -1 when the id is not a list; list_add appends one cell through here with row -1.
int list_insert(Screen& s, int id, int row, const std::vector<std::string>& cells, int value, int image) {
    ListAdapter* l = list_of(s, id, "list_insert");
    return l ? l->insert(row, cells, value, image) : -1;
}

void list_clear(Screen& s, int id) {
    if (ListAdapter* l = list_of(s, id, "list_clear")) l->clear();
}

int list_count(const Screen& s, int id) {
    const ListAdapter* l = list_of(s, id, "list_count");
    return l ? l->count() : 0;
}

void list_select(Screen& s, int id, int row) {
    if (ListAdapter* l = list_of(s, id, "list_select")) l->select(row);
}

int list_selection(const Screen& s, int id) {
    const ListAdapter* l = list_of(s, id, "list_selection");
    return l ? l->selection() : -1;
}

std::string list_text(const Screen& s, int id, int row, int column) {
    const ListAdapter* l = list_of(s, id, "list_text");
    return l ? l->text(row, column) : std::string();
}

int list_value(const Screen& s, int id, int row) {
    const ListAdapter* l = list_of(s, id, "list_value");
    return l ? l->value(row) : 0;
}

// Rows are compared byte for byte on the first column, case-sensitively, and the first match wins:
// for rows "A", "B", "A", finding "A" gives 0.
int list_find(const Screen& s, int id, const std::string& text) {
    const ListAdapter* l = list_of(s, id, "list_find");
    if (!l) return -1;
    for (int row = 0; row < l->count(); ++row)
        if (l->text(row, 0) == text) return row;
    return -1;
}

void set_list_look(Screen& s, int id, const ListLook& look) {
    if (ListAdapter* l = list_of(s, id, "set_list_look")) l->set_look(look);
}

// ---- Month calendar ----

void set_calendar_date(Screen& s, int id, Date d) {
    if (QCalendarWidget* cal = calendar_of(s, id, "set_calendar_date")) {
        const QDate date(d.year, d.month, d.day);
        // An impossible date, such as month 0 or day 31 in a 30-day month, leaves the selection
        // unchanged.
        if (date.isValid()) cal->setSelectedDate(date);
    }
}

Date calendar_date(const Screen& s, int id) {
    const QCalendarWidget* cal = calendar_of(s, id, "calendar_date");
    // Date{} comes back only for an unknown id or a control that is not a calendar.
    if (!cal) return {};
    const QDate d = cal->selectedDate();
    return {d.year(), d.month(), d.day()};
}

}  // namespace dnv::kit
