/*
 * While alive, this watches for Qt's own file dialog and answers each one that opens with the next
 * queued answer, typing and clicking through QTest as a person would. A 20 ms timer drives
 * State::tick, which notices a new visible dialog, records what it showed, waits for it to take
 * the keyboard and then hands one answer to State::answer. Anything that cannot be done is kept as
 * a failure text and the dialog is rejected so the test carries on. done() and failures() read the
 * state the timer builds up.
 */
#include "testkit/file_dialog_hand.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>

#include "kit/convert.h"
#include "kit/qt_internal.h"

namespace dnv::kit {

// State shared between the timer's callback and the public accessors; it is reached only through
// the raw pointer the callback captured.
struct FileDialogHand::State {
    std::deque<FileDialogAnswer> answers;
    int limit_ms = 0;
    std::vector<FileDialogSeen> seen;
    std::vector<std::string> failures;
    QTimer* timer = nullptr;
    // Guarded pointer, so it becomes null by itself if the dialog is destroyed.
    QPointer<QFileDialog> current;
    QElapsedTimer open_for;
    // 0 until the current dialog has been given its answer, then 1 so that no dialog is answered
    // twice.
    int phase = 0;

    void tick();
    bool answer(QFileDialog* d, const FileDialogAnswer& a, std::string& error);
};

namespace {

// The first visible QFileDialog among the top-level widgets; a hidden dialog counts as closed.
QFileDialog* open_file_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    // A Click is a press followed by a release; the text is what a widget sees as the typed
    // character, which is why Return is sent with "\r".
    QTest::sendKeyEvent(QTest::Click, target, k, text, mods);
}

void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

}  // namespace

// Returns false with `error` set when a step could not be carried out; true only means the keys
// went out, and tick checks afterwards whether the dialog actually closed.
bool FileDialogHand::State::answer(QFileDialog* d, const FileDialogAnswer& a, std::string& error) {
    if (a.cancel) {
        key(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
        return true;
    }
    // These object names exist only in Qt's widget-based dialog, so a native dialog fails here.
    auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!types || !name) {
        error = "the dialog has no file name box or no type box (a native dialog?)";
        return false;
    }
    if (!a.type.empty()) {
        // MatchStartsWith lets a short label select a longer entry: "CSV" finds "CSV files
        // (*.csv)", and the first match wins.
        const int want = types->findText(qs(a.type), Qt::MatchStartsWith);
        if (want < 0) {
            error = "no type \"" + a.type + "\"";
            return false;
        }
        // Tap the box to open its list, then the arrows to the type and
        // Enter, to the list that has the keyboard.
        tap(types);
        QWidget* list = QApplication::activePopupWidget();
        // The keys go to the popup's focused child if there is one, else to the popup, else to the
        // box itself.
        QWidget* target = list && list->focusWidget() ? list->focusWidget() : (list ? list : types);
        const int from = types->currentIndex();
        // The number of steps is the distance from the current entry: from entry 0 to entry 2 that
        // is two Down presses.
        for (int i = from; i < want; ++i) key(target, Qt::Key_Down);
        for (int i = from; i > want; --i) key(target, Qt::Key_Up);
        key(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        if (types->currentIndex() != want) {
            error = "the type box did not take \"" + a.type + "\"";
            return false;
        }
    }
    tap(name);
    if (QApplication::focusWidget() != name) {
        error = "a tap did not give the file name box the focus";
        return false;
    }
    // Ctrl+A selects the name offered so that the typed name replaces it instead of being
    // appended.
    key(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, qs(a.name));
    key(name, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    return true;
}

void FileDialogHand::State::tick() {
    QFileDialog* d = open_file_dialog();
    if (!d) {
        // Clearing this makes a dialog object that is shown again count as a new dialog, with a
        // fresh record and a fresh clock.
        current = nullptr;
        return;
    }
    if (d != current) {
        current = d;
        open_for.start();
        phase = 0;
        FileDialogSeen s;
        s.title = d->windowTitle().toStdString();
        s.folder = d->directory().absolutePath().toStdString();
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) s.name = name->text().toStdString();
        for (const QString& f : d->nameFilters()) s.types.push_back(f.toStdString());
        s.type = d->selectedNameFilter().toStdString();
        seen.push_back(s);
    }
    if (phase != 0) {
        // Answered and still open (a name it would not take): given up on
        // at the time limit, so the test goes on.
        if (open_for.elapsed() > limit_ms) {
            failures.push_back("the file dialog \"" + d->windowTitle().toStdString() + "\" stayed open after its answer");
            d->reject();
        }
        return;
    }
    // A person answers once the dialog has the keyboard.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != d) {
        if (open_for.elapsed() > limit_ms) {
            failures.push_back("the file dialog never took the keyboard");
            d->reject();
        }
        return;
    }
    // Set before the answer is looked up, so a dialog with nothing left to answer is rejected once
    // and not reported again on every tick.
    phase = 1;
    if (answers.empty()) {
        failures.push_back("a file dialog \"" + d->windowTitle().toStdString() + "\" opened with no answer left");
        d->reject();
        return;
    }
    const FileDialogAnswer a = answers.front();
    answers.pop_front();
    std::string error;
    if (!answer(d, a, error)) {
        failures.push_back("file dialog \"" + d->windowTitle().toStdString() + "\": " + error);
        d->reject();
    }
}

FileDialogHand::FileDialogHand(std::vector<FileDialogAnswer> answers, int limit_ms) : state_(std::make_unique<State>()) {
    state_->answers.assign(answers.begin(), answers.end());
    state_->limit_ms = limit_ms;
    // The timer is parented to the object ensure_app returns, and the destructor deletes it
    // explicitly.
    state_->timer = new QTimer(ensure_app());
    State* st = state_.get();
    // The timer is the connection's context, so deleting it in the destructor cuts the callback
    // before State, and the pointer it holds, goes away.
    QObject::connect(state_->timer, &QTimer::timeout, state_->timer, [st] { st->tick(); });
    state_->timer->start(20);
}

FileDialogHand::~FileDialogHand() { delete state_->timer; }

// The reference lives inside the hand and stays valid only as long as the hand does.
const std::vector<FileDialogSeen>& FileDialogHand::seen() const { return state_->seen; }

bool FileDialogHand::done() const { return state_->answers.empty() && !open_file_dialog(); }

std::vector<std::string> FileDialogHand::failures() const {
    std::vector<std::string> out = state_->failures;
    for (const FileDialogAnswer& a : state_->answers)
        out.push_back("no file dialog opened for the answer \"" + (a.cancel ? std::string("cancel") : a.name) + "\"");
    return out;
}

}  // namespace dnv::kit
