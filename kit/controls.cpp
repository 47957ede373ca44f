// Controls by id on Qt widgets, and the notifications they send.
#include "kit/controls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

#include "kit/pictures.h"
#include "kit/qt_internal.h"
#include "kit/screen.h"

namespace dnv::kit {
namespace {

// Length as the handheld counts it: a line break is two characters (CR LF).
int counted_length(const QString& s) {
    int n = 0;
    for (QChar ch : s) n += (ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator) ? 2 : 1;
    return n;
}

// GOT_FOCUS / LOST_FOCUS of an edit box, sent at once (as the handheld does)
// once the box itself has taken or given up the focus. Focus moves that the
// kit makes when screens open and close, and those of window activation and
// popups, send nothing.
void focus_note(Screen* s, int id, const QFocusEvent* e, bool in) {
    if (g_quiet_focus) return;
    const Qt::FocusReason reason = e->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    deliver(*s, id, in ? GOT_FOCUS : LOST_FOCUS);
}

class LineEdit : public QLineEdit {
public:
    LineEdit(QWidget* parent, Screen* s, int id) : QLineEdit(parent), s_(s), id_(id) {}

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        focus_note(s_, id_, e, true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        focus_note(s_, id_, e, false);
    }

private:
    Screen* s_;
    int id_;
};

// Multi-line edit box: the typing limit counts line breaks as two characters.
class MultiEdit : public QPlainTextEdit {
public:
    MultiEdit(QWidget* parent, Screen* s, int id) : QPlainTextEdit(parent), s_(s), id_(id) {}
    int limit = 0;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusInEvent(e);
        focus_note(s_, id_, e, true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        focus_note(s_, id_, e, false);
    }
    int room() const {
        return limit - counted_length(toPlainText()) + counted_length(textCursor().selectedText());
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (limit > 0 && !isReadOnly()) {
            int adds = 0;
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                adds = 2;
            else if (!e->text().isEmpty() && e->text()[0].isPrint())
                adds = counted_length(e->text());
            if (adds > 0 && adds > room()) {
                e->accept();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (limit <= 0 || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QString t = source->text();
        while (!t.isEmpty() && counted_length(t) > room()) t.chop(1);
        textCursor().insertText(t);
    }

private:
    Screen* s_;
    int id_;
};

class ListBox : public QListWidget {
public:
    ListBox(QWidget* parent, Screen* s, int id) : QListWidget(parent), s_(s), id_(id) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const int before = currentRow();
        QListWidget::keyPressEvent(e);
        if (currentRow() != before && currentRow() >= 0) deliver(*s_, id_, SELECTION_CHANGED);
    }

private:
    Screen* s_;
    int id_;
};

class ListView : public QTreeWidget {
public:
    ListView(QWidget* parent, Screen* s, int id) : QTreeWidget(parent), s_(s), id_(id) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            deliver(*s_, id_, ENTER_PRESSED);
            return;
        }
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(e);
        if (currentItem() != before && currentItem()) deliver(*s_, id_, SELECTION_CHANGED);
    }

private:
    Screen* s_;
    int id_;
};

// Taps on labels and pictures that notify: the press is taken, the release
// inside sends CLICKED. (Others let taps through to the screen.)
class TapWatcher : public QObject {
public:
    TapWatcher(QWidget* w, Screen* s, int id) : QObject(w), s_(s), id_(id) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton && static_cast<QWidget*>(o)->rect().contains(me->position().toPoint()))
                deliver(*s_, id_, CLICKED);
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

void mark_border(QWidget* w, unsigned style) {
    if (style & BORDER) w->setProperty("kitBorder", true);
}

QRect control_geometry(ControlKind kind, Rect r) {
    QRect g = qt_rect(r);
    if (kind == ControlKind::COMBO) g.setHeight(std::min(g.height(), COMBO_HEIGHT));
    return g;
}

Qt::Alignment label_alignment(unsigned style) {
    if (style & CENTER) return Qt::AlignHCenter | Qt::AlignTop;
    if (style & RIGHT) return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

QString label_text(const std::string& text, unsigned style) {
    return (style & NO_PREFIX) ? from_crlf(qs(text)) : strip_prefix(from_crlf(qs(text)));
}

QIcon strip_icon(const ListLook& look, int cell, qreal dpr) {
    const QImage& strip = picture_qimage(look.images, dpr);
    if (strip.isNull() || cell < 0 || look.image_size.width <= 0) return {};
    const qreal ratio = strip.devicePixelRatio();
    const QRect r(qRound(cell * look.image_size.width * ratio), 0, qRound(look.image_size.width * ratio),
                  qRound(look.image_size.height * ratio));
    if (!strip.rect().contains(r)) return {};
    QImage part = strip.copy(r);
    part.setDevicePixelRatio(ratio);
    return QIcon(QPixmap::fromImage(part));
}

QPixmap picture_pixmap(int number, const QWidget* w) {
    return QPixmap::fromImage(picture_qimage(number, w->devicePixelRatioF()));
}

void set_edit_limit(Control& c, int characters) {
    c.limit = characters;
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) e->setMaxLength(characters > 0 ? characters : 32767);
    if (auto* m = dynamic_cast<MultiEdit*>(c.widget)) m->limit = characters;
}

Control* find_mutable(const Screen& s, int id, const char* caller) {
    return const_cast<Control*>(find_control(s, id, caller));
}

}  // namespace

// ---- Builders ----

ControlDef button(int id, std::string text, Rect r, unsigned style) {
    return {id, ControlKind::BUTTON, std::move(text), r, style, 0, 0};
}
ControlDef label(int id, std::string text, Rect r, unsigned style) {
    return {id, ControlKind::LABEL, std::move(text), r, style, 0, 0};
}
ControlDef picture(int id, int number, Rect r, unsigned style) {
    return {id, ControlKind::PICTURE, {}, r, style, 0, number};
}
ControlDef edit(int id, Rect r, unsigned style, int limit) {
    return {id, ControlKind::EDIT, {}, r, style, limit, 0};
}
ControlDef check_box(int id, std::string text, Rect r, unsigned style) {
    return {id, ControlKind::CHECK, std::move(text), r, style, 0, 0};
}
ControlDef combo(int id, Rect r, unsigned style) { return {id, ControlKind::COMBO, {}, r, style, 0, 0}; }
ControlDef list_box(int id, Rect r, unsigned style) { return {id, ControlKind::LIST_BOX, {}, r, style, 0, 0}; }
ControlDef list_view(int id, Rect r, unsigned style) { return {id, ControlKind::LIST_VIEW, {}, r, style, 0, 0}; }
ControlDef spin(int id, Rect r, unsigned style) { return {id, ControlKind::SPIN, {}, r, style, 0, 0}; }
ControlDef calendar(int id, Rect r, unsigned style) { return {id, ControlKind::CALENDAR, {}, r, style, 0, 0}; }

// ---- Creation ----

QWidget* create_control(Screen& s, const ControlDef& d) {
    QWidget* parent = s.client;
    Screen* sp = &s;
    const int id = d.id;
    QWidget* w = nullptr;
    bool taps = false;
    switch (d.kind) {
    case ControlKind::BUTTON: {
        auto* b = new QPushButton(qs(d.text), parent);
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, b, [sp, id] { deliver(*sp, id, CLICKED); });
        w = b;
        break;
    }
    case ControlKind::LABEL: {
        auto* l = new QLabel(label_text(d.text, d.style), parent);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(label_alignment(d.style));
        l->setAutoFillBackground(true);
        l->setMargin(0);
        taps = (d.style & NOTIFY) != 0;
        w = l;
        break;
    }
    case ControlKind::PICTURE: {
        auto* l = new QLabel(parent);
        l->setPixmap(picture_pixmap(d.picture, parent));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        taps = (d.style & NOTIFY) != 0;
        w = l;
        break;
    }
    case ControlKind::EDIT: {
        if (d.style & MULTILINE) {
            auto* m = new MultiEdit(parent, sp, id);
            m->setTabChangesFocus(true);
            m->setReadOnly(d.style & READ_ONLY);
            m->setVerticalScrollBarPolicy((d.style & VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m->document()->setDocumentMargin(2);
            QObject::connect(m, &QPlainTextEdit::textChanged, m, [sp, id] { deliver(*sp, id, EDIT_CHANGED); });
            w = m;
        } else {
            auto* e = new LineEdit(parent, sp, id);
            if (d.style & PASSWORD) e->setEchoMode(QLineEdit::Password);
            if (d.style & DIGITS)
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            if (d.style & CENTER) e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            e->setReadOnly(d.style & READ_ONLY);
            QObject::connect(e, &QLineEdit::textChanged, e, [sp, id] { deliver(*sp, id, EDIT_CHANGED); });
            w = e;
        }
        break;
    }
    case ControlKind::CHECK: {
        auto* c = new QCheckBox(qs(d.text), parent);
        c->setAutoFillBackground(true);
        QObject::connect(c, &QCheckBox::clicked, c, [sp, id] { deliver(*sp, id, TOGGLED); });
        w = c;
        break;
    }
    case ControlKind::COMBO: {
        auto* c = new QComboBox(parent);
        const int item_height = QFontMetrics(qt_font(FONT_DIALOG)).height() + 4;
        c->setMaxVisibleItems(std::max(1, (d.rect.height() - COMBO_HEIGHT) / item_height));
        QObject::connect(c, &QComboBox::activated, c, [sp, id](int) { deliver(*sp, id, SELECTION_CHANGED); });
        w = c;
        break;
    }
    case ControlKind::LIST_BOX: {
        auto* l = new ListBox(parent, sp, id);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setVerticalScrollBarPolicy((d.style & VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QObject::connect(l, &QListWidget::itemClicked, l,
                         [sp, id](QListWidgetItem*) { deliver(*sp, id, SELECTION_CHANGED); });
        w = l;
        break;
    }
    case ControlKind::LIST_VIEW: {
        auto* v = new ListView(parent, sp, id);
        v->setHeaderHidden(true);
        v->setRootIsDecorated(false);
        v->setIndentation(0);
        v->setItemsExpandable(false);
        v->setUniformRowHeights(true);
        v->setAllColumnsShowFocus(true);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setVerticalScrollBarPolicy((d.style & VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setColumnCount(1);
        v->setColumnWidth(0, d.rect.width());
        QObject::connect(v, &QTreeWidget::itemClicked, v,
                         [sp, id](QTreeWidgetItem*, int) { deliver(*sp, id, ROW_TAPPED); });
        w = v;
        break;
    }
    case ControlKind::SPIN: {
        auto* box = new QWidget(parent);
        const bool horizontal = d.style & HORIZONTAL;
        auto* back = new QToolButton(box);
        auto* forward = new QToolButton(box);
        back->setObjectName(QStringLiteral("back"));
        forward->setObjectName(QStringLiteral("forward"));
        back->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        forward->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        const int wd = d.rect.width();
        const int ht = d.rect.height();
        if (horizontal) {
            back->setGeometry(0, 0, wd / 2, ht);
            forward->setGeometry(wd / 2, 0, wd - wd / 2, ht);
        } else {
            forward->setGeometry(0, 0, wd, ht / 2);
            back->setGeometry(0, ht / 2, wd, ht - ht / 2);
        }
        for (QToolButton* b : {back, forward}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRepeat(true);
        }
        QObject::connect(back, &QToolButton::clicked, back, [sp, id] { deliver(*sp, id, SPIN_BACK); });
        QObject::connect(forward, &QToolButton::clicked, forward, [sp, id] { deliver(*sp, id, SPIN_FORWARD); });
        w = box;
        break;
    }
    case ControlKind::CALENDAR: {
        auto* c = new QCalendarWidget(parent);
        c->setGridVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
        c->setFirstDayOfWeek(Qt::Sunday);
        QObject::connect(c, &QCalendarWidget::clicked, c, [sp, id](QDate) { deliver(*sp, id, DATE_PICKED); });
        w = c;
        break;
    }
    }
    if (d.style & BOLD) w->setFont(qt_font(FONT_DIALOG_BOLD));
    mark_border(w, d.style);
    w->setGeometry(control_geometry(d.kind, d.rect));
    if (d.style & HIDDEN) w->setVisible(false);
    if (d.style & DISABLED) w->setEnabled(false);
    if (taps) w->installEventFilter(new TapWatcher(w, sp, id));

    if (id > 0) {
        if (s.controls.count(id)) {
            std::fprintf(stderr, "kit: screen %d '%s' has two controls %d\n", s.def->dialog, s.def->name.c_str(), id);
        } else {
            Control c;
            c.id = id;
            c.kind = d.kind;
            c.style = d.style;
            c.widget = w;
            s.controls.emplace(id, c);
            if (d.kind == ControlKind::EDIT && d.limit > 0) set_edit_limit(s.controls.at(id), d.limit);
        }
    }
    return w;
}

void add_control(Screen& s, const ControlDef& def) {
    QWidget* w = create_control(s, def);
    w->raise();
    if (!(def.style & HIDDEN)) w->show();
}

bool has_control(const Screen& s, int id) { return s.controls.count(id) != 0; }

const Control* find_control(const Screen& s, int id, const char* caller) {
    if (auto it = s.controls.find(id); it != s.controls.end()) return &it->second;
    std::fprintf(stderr, "kit: %s: screen %d '%s' has no control %d\n", caller, s.def->dialog,
                 s.def->name.c_str(), id);
    return nullptr;
}

// ---- All kinds ----

void show_control(Screen& s, int id, bool shown) {
    if (const Control* c = find_control(s, id, "show_control")) {
        ++g_quiet_focus;
        c->widget->setVisible(shown);
        --g_quiet_focus;
    }
}

void enable_control(Screen& s, int id, bool enabled) {
    if (const Control* c = find_control(s, id, "enable_control")) {
        ++g_quiet_focus;
        c->widget->setEnabled(enabled);
        --g_quiet_focus;
    }
}

bool control_shown(const Screen& s, int id) {
    const Control* c = find_control(s, id, "control_shown");
    return c && !c->widget->isHidden();
}

bool control_enabled(const Screen& s, int id) {
    const Control* c = find_control(s, id, "control_enabled");
    return c && c->widget->isEnabled();
}

void move_control(Screen& s, int id, Rect client_rect) {
    if (const Control* c = find_control(s, id, "move_control"))
        c->widget->setGeometry(control_geometry(c->kind, client_rect));
}

Rect control_rect(const Screen& s, int id) {
    const Control* c = find_control(s, id, "control_rect");
    return c ? kit_rect(c->widget->geometry()) : Rect{};
}

void set_control_font(Screen& s, int id, const FontSpec& font) {
    if (const Control* c = find_control(s, id, "set_control_font")) c->widget->setFont(qt_font(font));
}

void set_focus(Screen& s, int id) {
    if (const Control* c = find_control(s, id, "set_focus")) c->widget->setFocus(Qt::OtherFocusReason);
}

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
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) {
        b->setText(qs(text));
    } else if (auto* l = qobject_cast<QLabel*>(c->widget)) {
        if (c->kind == ControlKind::LABEL) l->setText(label_text(text, c->style));
    } else if (auto* e = qobject_cast<QLineEdit*>(c->widget)) {
        e->setText(qs(text));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(c->widget)) {
        m->setPlainText(from_crlf(qs(text)));
    }
}

std::string text(const Screen& s, int id) {
    const Control* c = find_control(s, id, "text");
    if (!c) return {};
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) return utf8(b->text());
    if (auto* l = qobject_cast<QLabel*>(c->widget)) return utf8(to_crlf(l->text()));
    if (auto* e = qobject_cast<QLineEdit*>(c->widget)) return utf8(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(c->widget)) return utf8(to_crlf(m->toPlainText()));
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) return utf8(cb->currentText());
    if (c->kind == ControlKind::LIST_BOX || c->kind == ControlKind::LIST_VIEW) {
        const int row = list_selection(s, id);
        return row >= 0 ? list_text(s, id, row) : std::string();
    }
    return {};
}

// ---- Check boxes ----

void set_check(Screen& s, int id, bool on) {
    const Control* c = find_control(s, id, "set_check");
    if (auto* b = c ? qobject_cast<QCheckBox*>(c->widget) : nullptr) b->setChecked(on);
}

bool checked(const Screen& s, int id) {
    const Control* c = find_control(s, id, "checked");
    auto* b = c ? qobject_cast<QCheckBox*>(c->widget) : nullptr;
    return b && b->isChecked();
}

// ---- Edit boxes ----

void set_limit(Screen& s, int id, int characters) {
    if (Control* c = find_mutable(s, id, "set_limit")) set_edit_limit(*c, characters);
}

void select_text(Screen& s, int id, int start, int end) {
    const Control* c = find_control(s, id, "select_text");
    if (!c) return;
    if (auto* e = qobject_cast<QLineEdit*>(c->widget)) {
        const int length = static_cast<int>(e->text().size());
        const int a = std::clamp(start, 0, length);
        const int b = end < 0 ? length : std::clamp(end, a, length);
        e->setSelection(a, b - a);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(c->widget)) {
        QTextCursor cur = m->textCursor();
        const int length = static_cast<int>(m->toPlainText().size());
        const int a = std::clamp(start, 0, length);
        const int b = end < 0 ? length : std::clamp(end, a, length);
        cur.setPosition(a);
        cur.setPosition(b, QTextCursor::KeepAnchor);
        m->setTextCursor(cur);
    }
}

TextSelection selection(const Screen& s, int id) {
    const Control* c = find_control(s, id, "selection");
    if (!c) return {};
    if (auto* e = qobject_cast<QLineEdit*>(c->widget)) {
        if (!e->hasSelectedText()) return {e->cursorPosition(), e->cursorPosition()};
        return {e->selectionStart(), e->selectionEnd()};
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(c->widget)) {
        const QTextCursor cur = m->textCursor();
        return {cur.selectionStart(), cur.selectionEnd()};
    }
    return {};
}

void replace_selection(Screen& s, int id, const std::string& replacement) {
    const Control* c = find_control(s, id, "replace_selection");
    if (!c) return;
    if (auto* e = qobject_cast<QLineEdit*>(c->widget)) {
        const TextSelection sel = selection(s, id);
        const QString inserted = qs(replacement);
        const QString old = e->text();
        e->setText(old.left(sel.start) + inserted + old.mid(sel.end));
        e->setCursorPosition(std::min(static_cast<int>(e->text().size()), sel.start + static_cast<int>(inserted.size())));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(c->widget)) {
        QTextCursor cur = m->textCursor();
        cur.insertText(from_crlf(qs(replacement)));
        m->setTextCursor(cur);
    }
}

// ---- Pictures ----

void set_picture(Screen& s, int id, int number) {
    const Control* c = find_control(s, id, "set_picture");
    if (c && c->kind == ControlKind::PICTURE)
        static_cast<QLabel*>(c->widget)->setPixmap(picture_pixmap(number, c->widget));
}

// ---- Lists ----

int list_add(Screen& s, int id, const std::string& text, int value) { return list_insert(s, id, -1, {text}, value); }

int list_insert(Screen& s, int id, int row, const std::vector<std::string>& cells, int value, int image) {
    const Control* c = find_control(s, id, "list_insert");
    if (!c) return -1;
    const QString first = cells.empty() ? QString() : qs(cells.front());
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        const int at = (row < 0 || row > cb->count()) ? cb->count() : row;
        cb->insertItem(at, first, value);
        return at;
    }
    if (auto* lw = qobject_cast<QListWidget*>(c->widget)) {
        const int at = (row < 0 || row > lw->count()) ? lw->count() : row;
        auto* item = new QListWidgetItem(first);
        item->setData(Qt::UserRole, value);
        lw->insertItem(at, item);
        return at;
    }
    if (auto* tw = qobject_cast<QTreeWidget*>(c->widget)) {
        const int count = tw->topLevelItemCount();
        const int at = (row < 0 || row > count) ? count : row;
        auto* item = new QTreeWidgetItem;
        for (size_t i = 0; i < cells.size(); ++i) item->setText(static_cast<int>(i), qs(cells[i]));
        item->setData(0, Qt::UserRole, value);
        if (c->has_look) {
            for (int col = 0; col < tw->columnCount(); ++col) item->setForeground(col, qt_color(c->look.text_color));
            if (image >= 0) item->setIcon(0, strip_icon(c->look, image, tw->devicePixelRatioF()));
        }
        tw->insertTopLevelItem(at, item);
        return at;
    }
    return -1;
}

void list_clear(Screen& s, int id) {
    const Control* c = find_control(s, id, "list_clear");
    if (!c) return;
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) cb->clear();
    if (auto* lw = qobject_cast<QListWidget*>(c->widget)) lw->clear();
    if (auto* tw = qobject_cast<QTreeWidget*>(c->widget)) tw->clear();
}

int list_count(const Screen& s, int id) {
    const Control* c = find_control(s, id, "list_count");
    if (!c) return 0;
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) return cb->count();
    if (auto* lw = qobject_cast<QListWidget*>(c->widget)) return lw->count();
    if (auto* tw = qobject_cast<QTreeWidget*>(c->widget)) return tw->topLevelItemCount();
    return 0;
}

void list_select(Screen& s, int id, int row) {
    const Control* c = find_control(s, id, "list_select");
    if (!c) return;
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        cb->setCurrentIndex(row >= 0 && row < cb->count() ? row : -1);
    } else if (auto* lw = qobject_cast<QListWidget*>(c->widget)) {
        if (row >= 0 && row < lw->count()) {
            lw->setCurrentRow(row);
            lw->scrollToItem(lw->item(row));
        } else {
            lw->clearSelection();
            lw->setCurrentItem(nullptr);
        }
    } else if (auto* tw = qobject_cast<QTreeWidget*>(c->widget)) {
        if (row >= 0 && row < tw->topLevelItemCount()) {
            tw->setCurrentItem(tw->topLevelItem(row));
            tw->scrollToItem(tw->topLevelItem(row));
        } else {
            tw->clearSelection();
            tw->setCurrentItem(nullptr);
        }
    }
}

int list_selection(const Screen& s, int id) {
    const Control* c = find_control(s, id, "list_selection");
    if (!c) return -1;
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) return cb->currentIndex();
    if (auto* lw = qobject_cast<QListWidget*>(c->widget)) {
        const auto items = lw->selectedItems();
        return items.isEmpty() ? -1 : lw->row(items.front());
    }
    if (auto* tw = qobject_cast<QTreeWidget*>(c->widget)) {
        const auto items = tw->selectedItems();
        return items.isEmpty() ? -1 : tw->indexOfTopLevelItem(items.front());
    }
    return -1;
}

std::string list_text(const Screen& s, int id, int row, int column) {
    const Control* c = find_control(s, id, "list_text");
    if (!c || row < 0) return {};
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) return row < cb->count() ? utf8(cb->itemText(row)) : "";
    if (auto* lw = qobject_cast<QListWidget*>(c->widget)) return row < lw->count() ? utf8(lw->item(row)->text()) : "";
    if (auto* tw = qobject_cast<QTreeWidget*>(c->widget))
        return row < tw->topLevelItemCount() ? utf8(tw->topLevelItem(row)->text(column)) : "";
    return {};
}

int list_value(const Screen& s, int id, int row) {
    const Control* c = find_control(s, id, "list_value");
    if (!c || row < 0) return 0;
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) return row < cb->count() ? cb->itemData(row).toInt() : 0;
    if (auto* lw = qobject_cast<QListWidget*>(c->widget))
        return row < lw->count() ? lw->item(row)->data(Qt::UserRole).toInt() : 0;
    if (auto* tw = qobject_cast<QTreeWidget*>(c->widget))
        return row < tw->topLevelItemCount() ? tw->topLevelItem(row)->data(0, Qt::UserRole).toInt() : 0;
    return 0;
}

int list_find(const Screen& s, int id, const std::string& text) {
    const int n = list_count(s, id);
    for (int row = 0; row < n; ++row)
        if (list_text(s, id, row) == text) return row;
    return -1;
}

void set_list_look(Screen& s, int id, const ListLook& look) {
    Control* c = find_mutable(s, id, "set_list_look");
    if (!c) return;
    auto* tw = qobject_cast<QTreeWidget*>(c->widget);
    if (!tw) {
        c->widget->setFont(qt_font(look.font));
        return;
    }
    c->look = look;
    c->has_look = true;
    tw->setFont(qt_font(look.font));
    const int columns = std::max<int>(1, static_cast<int>(look.columns.size()));
    tw->setColumnCount(columns);
    for (int i = 0; i < static_cast<int>(look.columns.size()); ++i) tw->setColumnWidth(i, look.columns[static_cast<size_t>(i)]);
    if (look.images && look.image_size.width > 0) tw->setIconSize(QSize(look.image_size.width, look.image_size.height));
    QPalette pal = tw->palette();
    pal.setColor(QPalette::Text, qt_color(look.text_color));
    tw->setPalette(pal);
}

// ---- Month calendar ----

void set_calendar_date(Screen& s, int id, Date d) {
    const Control* c = find_control(s, id, "set_calendar_date");
    if (auto* cal = c ? qobject_cast<QCalendarWidget*>(c->widget) : nullptr) {
        const QDate date(d.year, d.month, d.day);
        if (date.isValid()) cal->setSelectedDate(date);
    }
}

Date calendar_date(const Screen& s, int id) {
    const Control* c = find_control(s, id, "calendar_date");
    auto* cal = c ? qobject_cast<QCalendarWidget*>(c->widget) : nullptr;
    if (!cal) return {};
    const QDate d = cal->selectedDate();
    return {d.year(), d.month(), d.day()};
}

}  // namespace dnv::kit
