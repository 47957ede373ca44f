// Edit boxes on QLineEdit and QPlainTextEdit, and what they notify.
#include "kit/edits.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

#include "kit/convert.h"
#include "kit/delivery.h"
#include "kit/fonts.h"
#include "kit/notify.h"

namespace dnv::kit {
namespace {

// A password box's font: its asterisks, in the dialog font 4 pixels high
// and hard to count, are 8 here, about as tall as a digit of the dialog
// font, and 2 pixels apart; its 24-pixel line fits the boxes' 19 to 23
// pixels, centred.
constexpr FontSpec ASTERISK_FONT{"Tahoma", 24, 700};
constexpr int ASTERISK_SPACING = 2;

// Takes the cached font for ASTERISK_FONT, a returned copy, and sets 2 pixels of absolute spacing
// on that copy only, so the cache keeps the unspaced font.
QFont asterisk_font() {
    QFont f = qt_font(ASTERISK_FONT);
    f.setLetterSpacing(QFont::AbsoluteSpacing, ASTERISK_SPACING);
    return f;
}

// Length as the program counts it in its 8-bit texts: a line break is two
// characters (CR LF).
int counted_length(const QString& s) {
    // A line break can reach here as '\n' from toPlainText or as U+2029 from a cursor's
    // selectedText, and either counts 2: "ab\ncd" counts 6.
    int n = 0;
    for (QChar ch : s) n += (ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator) ? 2 : 1;
    return n;
}

// GOT_FOCUS / LOST_FOCUS, sent at once once the box itself has taken or
// given up the focus. The kit's own focus moves (QuietFocus), and those of
// window activation and popups, send nothing.
void focus_note(Screen* s, int id, const QFocusEvent* e, bool in) {
    // Quiet moves are checked first and send nothing, whatever their reason.
    if (focus_is_quiet()) return;
    const Qt::FocusReason reason = e->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    deliver(*s, id, in ? GOT_FOCUS : LOST_FOCUS);
}

class LineEdit : public QLineEdit {
public:
    // The screen is not owned; it is kept only to address the focus notes.
    LineEdit(QWidget* parent, Screen* s, int id) : QLineEdit(parent), s_(s), id_(id) {}

protected:
    void focusInEvent(QFocusEvent* e) override {
        // The base handler runs first, so the box has taken the focus before anyone hears of it.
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

// Several lines: the typing limit counts line breaks as two characters.
class MultiEdit : public QPlainTextEdit {
public:
    MultiEdit(QWidget* parent, Screen* s, int id) : QPlainTextEdit(parent), s_(s), id_(id) {}
    // Set by MultiBox::set_limit; 0 or less leaves typing and pasting unchecked.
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
    // The selection's count is given back because typing or pasting replaces it. With a limit of
    // 10, the text "abc\nde" (counted 7) and "de" selected (2), the room is 10 - 7 + 2 = 5.
    int room() const {
        return limit - counted_length(toPlainText()) + counted_length(textCursor().selectedText());
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (limit > 0 && !isReadOnly()) {
            int adds = 0;
            // Return and Enter add a CR LF, so 2. Keys whose text is empty or starts with a
            // character that isn't printable (arrows, Backspace, Delete) add 0 and always pass.
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                adds = 2;
            else if (!e->text().isEmpty() && e->text()[0].isPrint())
                adds = counted_length(e->text());
            // A key that doesn't fit is accepted and dropped, so it goes no further. With a room
            // of 1, Enter (2) is refused while a letter (1) passes.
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

// [start, end) within a text of `length`, end -1 meaning its end.
std::pair<int, int> clamp_range(int start, int end, int length) {
    // With a length of 5, (-3, 99) gives [0, 5), (4, 2) gives the empty [4, 4), and (1, -1) gives
    // [1, 5).
    const int a = std::clamp(start, 0, length);
    const int b = end < 0 ? length : std::clamp(end, a, length);
    return {a, b};
}

class LineBox : public EditAdapter {
public:
    explicit LineBox(LineEdit* e) : e_(e) {}
    QWidget* widget() const override { return e_; }
    std::string text() const override { return utf8(e_->text()); }
    void set_text(const std::string& text) override { e_->setText(qs(text)); }
    // 0 or less restores 32767, QLineEdit's own default length.
    void set_limit(int characters) override { e_->setMaxLength(characters > 0 ? characters : 32767); }
    void select(int start, int end) override {
        const auto [a, b] = clamp_range(start, end, static_cast<int>(e_->text().size()));
        e_->setSelection(a, b - a);
    }
    TextSelection selection() const override {
        // With nothing selected, both ends are the cursor, so a replacement inserts there.
        if (!e_->hasSelectedText()) return {e_->cursorPosition(), e_->cursorPosition()};
        return {e_->selectionStart(), e_->selectionEnd()};
    }
    void replace_selection(const std::string& replacement) override {
        const TextSelection sel = selection();
        const QString inserted = qs(replacement);
        const QString old = e_->text();
        // The whole text is set again, which sends one textChanged and so one EDIT_CHANGED.
        // setText also cuts the result to the length limit, which is why the cursor below is kept
        // within the new text.
        e_->setText(old.left(sel.start) + inserted + old.mid(sel.end));
        e_->setCursorPosition(
            std::min(static_cast<int>(e_->text().size()), sel.start + static_cast<int>(inserted.size())));
    }
    int line_count() const override { return 1; }

private:
    LineEdit* e_;
};

class MultiBox : public EditAdapter {
public:
    explicit MultiBox(MultiEdit* m) : m_(m) {}
    QWidget* widget() const override { return m_; }
    // Out goes CR LF, but positions for select and selection count a line break as one character,
    // as the box shows it.
    std::string text() const override { return utf8(to_crlf(m_->toPlainText())); }
    void set_text(const std::string& text) override { m_->setPlainText(from_crlf(qs(text))); }
    void set_limit(int characters) override { m_->limit = characters; }
    void select(int start, int end) override {
        const auto [a, b] = clamp_range(start, end, static_cast<int>(m_->toPlainText().size()));
        QTextCursor cur = m_->textCursor();
        cur.setPosition(a);
        cur.setPosition(b, QTextCursor::KeepAnchor);
        m_->setTextCursor(cur);
    }
    TextSelection selection() const override {
        const QTextCursor cur = m_->textCursor();
        return {cur.selectionStart(), cur.selectionEnd()};
    }
    void replace_selection(const std::string& replacement) override {
        QTextCursor cur = m_->textCursor();
        // Inserting through the cursor replaces its selection and leaves the cursor after the
        // inserted text.
        cur.insertText(from_crlf(qs(replacement)));
        m_->setTextCursor(cur);
    }
    // The box's own layout, block by block: asking for a block's rectangle
    // lays it out at the box's present width.
    int line_count() const override {
        QAbstractTextDocumentLayout* layout = m_->document()->documentLayout();
        int lines = 0;
        for (QTextBlock b = m_->document()->begin(); b.isValid(); b = b.next()) {
            // Asking for the rectangle is only done for its effect of laying the block out; a
            // block with no lines still counts as 1.
            layout->blockBoundingRect(b);
            lines += std::max(1, b.layout()->lineCount());
        }
        return lines;
    }

private:
    MultiEdit* m_;
};

}  // namespace

// Both widgets are children of the screen's client area, which owns them; the adapter keeps only a
// pointer. The limit is applied last, and only when positive.
std::unique_ptr<EditAdapter> make_edit(Screen& s, const ControlDef& d) {
    Screen* sp = &s;
    const int id = d.id;
    std::unique_ptr<EditAdapter> box;
    if (d.style & MULTILINE) {
        auto* m = new MultiEdit(s.client, sp, id);
        // Tab moves the focus instead of typing a tab.
        m->setTabChangesFocus(true);
        m->setReadOnly(d.style & READ_ONLY);
        m->setVerticalScrollBarPolicy((d.style & VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->document()->setDocumentMargin(2);
        // Every change sends EDIT_CHANGED, those made by set_text and replace_selection as well as
        // typing.
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [sp, id] { deliver(*sp, id, EDIT_CHANGED); });
        box = std::make_unique<MultiBox>(m);
    } else {
        auto* e = new LineEdit(s.client, sp, id);
        if (d.style & PASSWORD) {
            e->setEchoMode(QLineEdit::Password);
            e->setFont(asterisk_font());
        }
        if (d.style & DIGITS)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        if (d.style & CENTER) e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        e->setReadOnly(d.style & READ_ONLY);
        QObject::connect(e, &QLineEdit::textChanged, e, [sp, id] { deliver(*sp, id, EDIT_CHANGED); });
        box = std::make_unique<LineBox>(e);
    }
    if (d.limit > 0) box->set_limit(d.limit);
    return box;
}

}  // namespace dnv::kit
