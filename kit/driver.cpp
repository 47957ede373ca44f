// The test driver: scripts taken by screens as they open, steps run from the
// screens' loops, and the watchdog.
//
// Each open screen that took a script has a Run. A step is posted to the
// event loop; when it comes up it runs only if its screen is the top one
// (otherwise the Run waits until the screens above have closed). A step that
// opens a nested screen returns when that screen has closed; the next step
// is then posted. Taps go through qt_handleMouseEvent, the entry QtTest uses
// as well: the device window receives them as the window system's own and
// Qt routes them to the widget under the point.
#include "kit/driver.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <cstdio>
#include <filesystem>

#include "kit/qt_internal.h"
#include "kit/screen.h"

namespace dnv::kit {

namespace {

// The installed driver. Each Driver sets it in its constructor and puts back the one before in its
// destructor, so drivers nest. While it is null, every hook returns at once and screens open
// undriven.
Driver* g_driver = nullptr;
// Timestamp handed to Qt with each synthetic pen event. It only grows: one per event, plus 1000
// after each release.
int g_mouse_time = 0;

// Per-screen state of a script being played. next indexes the step to perform. scheduled holds
// while a step() call is posted. busy holds while perform() is on the stack, nested loops
// included. waiting marks a step that came up while another screen was on top. opening indexes the
// screen's entry in the driver's openings_.
struct Run {
    std::unique_ptr<Script> script;
    size_t next = 0;
    int phase = 0;  // TYPE and KEY: 1 once the focus has been given
    bool scheduled = false;
    bool busy = false;
    bool waiting = false;
    QTimer* watchdog = nullptr;
    size_t opening = 0;
    std::string label;
};

// Keyed by the screen's serial rather than a pointer, so a posted step or watchdog call that
// outlives its screen finds nothing and returns.
std::map<unsigned, Run> g_runs;

// What perform() reports. DONE advances to the next step, AGAIN_NOW reposts the same step at once,
// AGAIN_LATER reposts it after 10 ms, and FAILED ends the screen with END_SCRIPT_ERROR.
enum class Outcome { DONE, AGAIN_NOW, AGAIN_LATER, FAILED };

// One-line rendering of a step for failure messages. For example, a TAP with a=10, b=20 reads "tap
// 10,20", and a CHECK of id 5 with a=1 reads "check 5 on".
std::string describe(const Script::Step& st) {
    using K = Script::Step;
    auto n = [](int v) { return std::to_string(v); };
    switch (st.kind) {
    case K::TAP: return "tap " + n(st.a) + "," + n(st.b);
    case K::TAP_DEVICE: return "tap_device " + n(st.a) + "," + n(st.b);
    case K::PEN_DOWN: return "pen_down " + n(st.a) + "," + n(st.b);
    case K::PEN_MOVE: return "pen_move " + n(st.a) + "," + n(st.b);
    case K::PEN_UP: return "pen_up " + n(st.a) + "," + n(st.b);
    case K::PRESS: return "press " + n(st.id);
    case K::CHECK: return "check " + n(st.id) + (st.a ? " on" : " off");
    case K::TYPE: return "type " + n(st.id) + " \"" + st.text + "\"";
    case K::KEY: return "key " + n(st.id) + " " + st.text;
    case K::PICK_ROW: return "pick " + n(st.id) + " row " + n(st.a);
    case K::PICK_TEXT: return "pick " + n(st.id) + " \"" + st.text + "\"";
    case K::PICK_DATE: return "pick_date " + n(st.id) + " " + n(st.a) + "-" + n(st.b) + "-" + n(st.c);
    case K::SPIN: return "spin " + n(st.id) + (st.a ? " forward" : " back");
    case K::MENU: return "menu " + n(st.id);
    case K::FOCUS: return "focus " + n(st.id);
    case K::SELECT_TEXT: return "select_text " + n(st.id) + " " + n(st.a) + ".." + n(st.b);
    case K::READ: return "read " + n(st.id) + " as " + st.text;
    case K::GRAB: return "grab " + st.text;
    case K::SHOT: return "shot " + st.text;
    case K::WAIT_TEXT: return "wait_text " + n(st.id) + " \"" + st.text + "\"";
    case K::END: return "end " + n(st.a);
    }
    return "?";
}

// For example, dialog 12 named "setup" gives "dialog 12 'setup'".
std::string screen_label(const Screen& s) {
    return "dialog " + std::to_string(s.def->dialog) + " '" + s.def->name + "'";
}

// Codes from END_TOUR up to END_CLOSED are the kit's own endings. A screen closed with one of them
// is not reported for steps left unplayed.
bool kit_end_code(int code) { return code <= END_CLOSED && code >= END_TOUR; }

// A pen event as the window system would deliver it to the device window.
bool mouse(QEvent::Type type, QPoint device_pos, std::string& error) {
    // Refuses to send, setting error, when the device window has no native window, is hidden, or
    // the point lies outside its rect.
    QWidget* dev = device_window();
    QWindow* w = dev->windowHandle();
    if (!w || !dev->isVisible()) {
        error = "the device window is not shown";
        return false;
    }
    if (!dev->rect().contains(device_pos)) {
        error = "point " + std::to_string(device_pos.x()) + "," + std::to_string(device_pos.y()) +
                " lies outside the device window";
        return false;
    }
    g_mouse_time += 1;
    // state is the buttons held after the event (none after a release); button is the one that
    // changed (none for a move).
    const Qt::MouseButtons state = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const QPointF local(device_pos);
    // Positions are local to the device window; the global point comes from the window's own
    // mapping.
    qt_handleMouseEvent(w, local, w->mapToGlobal(local), state, button, type, Qt::NoModifier, g_mouse_time);
    // Far apart in time, so that two taps never make a double click.
    if (type == QEvent::MouseButtonRelease) g_mouse_time += 1000;
    return true;
}

// A press then a release at the same device point. The release is not sent if the press fails, and
// error then holds the press's reason.
bool tap_device(QPoint p, std::string& error) {
    return mouse(QEvent::MouseButtonPress, p, error) && mouse(QEvent::MouseButtonRelease, p, error);
}

// Maps a point local to w into device-window coordinates, the only ones mouse() takes.
QPoint to_device(const QWidget* w, QPoint local) { return w->mapTo(device_window(), local); }

// Looks up a control that a step acts on. A missing, hidden or disabled control gives null, with
// error saying which of these it is.
const Control* step_control(const Screen& s, int id, std::string& error) {
    auto it = s.controls.find(id);
    if (it == s.controls.end()) {
        error = "no control " + std::to_string(id);
        return nullptr;
    }
    const QWidget* w = it->second.widget;
    if (!w->isVisible()) {
        error = "control " + std::to_string(id) + " is hidden";
        return nullptr;
    }
    if (!w->isEnabled()) {
        error = "control " + std::to_string(id) + " is disabled";
        return nullptr;
    }
    return &it->second;
}

void send_key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
    QTest::sendKeyEvent(QTest::Click, target, key, text, mods);
}

// Each character becomes its own key click. '\n' becomes Return with text "\r". ASCII characters
// get their Qt key from QTest; others are sent as Key_unknown with the character as text, so a
// widget reading the text still receives it.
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

}  // namespace

// ---- Script ----

Script& Script::add(Step step) {
    // Returns the script itself, so calls chain, as in on(3).press(1).end(0).
    steps_.push_back(std::move(step));
    return *this;
}

using Step = Script::Step;

// Each builder fills a Step as kind, id, a, b, c, text. pick_date puts year, month and day into a,
// b and c; check and spin store their flag in a as 1 or 0.
Script& Script::tap(int x, int y) { return add({Step::TAP, 0, x, y, 0, {}}); }
Script& Script::tap_device(int x, int y) { return add({Step::TAP_DEVICE, 0, x, y, 0, {}}); }
Script& Script::pen_down(int x, int y) { return add({Step::PEN_DOWN, 0, x, y, 0, {}}); }
Script& Script::pen_move(int x, int y) { return add({Step::PEN_MOVE, 0, x, y, 0, {}}); }
Script& Script::pen_up(int x, int y) { return add({Step::PEN_UP, 0, x, y, 0, {}}); }
Script& Script::press(int id) { return add({Step::PRESS, id, 0, 0, 0, {}}); }
Script& Script::check(int id, bool on) { return add({Step::CHECK, id, on ? 1 : 0, 0, 0, {}}); }
Script& Script::type(int id, const std::string& text) { return add({Step::TYPE, id, 0, 0, 0, text}); }
Script& Script::key(int id, const std::string& keys) { return add({Step::KEY, id, 0, 0, 0, keys}); }
Script& Script::pick(int id, int row) { return add({Step::PICK_ROW, id, row, 0, 0, {}}); }
Script& Script::pick(int id, const std::string& text) { return add({Step::PICK_TEXT, id, 0, 0, 0, text}); }
Script& Script::pick_date(int id, Date d) { return add({Step::PICK_DATE, id, d.year, d.month, d.day, {}}); }
Script& Script::spin(int id, bool forward) { return add({Step::SPIN, id, forward ? 1 : 0, 0, 0, {}}); }
Script& Script::menu(int command) { return add({Step::MENU, command, 0, 0, 0, {}}); }
Script& Script::focus(int id) { return add({Step::FOCUS, id, 0, 0, 0, {}}); }
Script& Script::select_text(int id, int start, int end) { return add({Step::SELECT_TEXT, id, start, end, 0, {}}); }
Script& Script::read(int id, const std::string& label) { return add({Step::READ, id, 0, 0, 0, label}); }
Script& Script::grab(const std::string& label) { return add({Step::GRAB, 0, 0, 0, 0, label}); }
Script& Script::shot(const std::string& name) { return add({Step::SHOT, 0, 0, 0, 0, name}); }
Script& Script::wait_text(int id, const std::string& text) { return add({Step::WAIT_TEXT, id, 0, 0, 0, text}); }
Script& Script::end(int code) { return add({Step::END, 0, code, 0, 0, {}}); }

// How unused_scripts() names what the script waited for. An on_next() script comes before a name,
// and a name before a dialog number.
std::string Script::target() const {
    if (any_) return "next screen";
    if (!name_.empty()) return "screen '" + name_ + "'";
    return "dialog " + std::to_string(dialog_);
}

// ---- Driver ----

struct Driver::Hooks {
    // Records the failure in the installed driver and echoes it to stderr. With no driver
    // installed, nothing is recorded or printed.
    static void fail(const std::string& message) {
        if (!g_driver) return;
        g_driver->failures_.push_back(message);
        std::fprintf(stderr, "kit driver: %s\n", message.c_str());
    }

    // Chooses the queued script an opening screen takes, in three passes. First comes any
    // on_next() script, then the earliest whose name equals the screen's, then the earliest with
    // neither flag nor name whose dialog number matches. If none matches and an unscripted prefix
    // is set, it queues and takes a script that shoots the screen as "<prefix>-<name or dialog>"
    // and ends it with END_TOUR.
    static std::unique_ptr<Script> take_script(Driver& d, const Screen& s) {
        auto take = [&d](auto it) {
            std::unique_ptr<Script> out = std::move(*it);
            // Erased once moved out, so each queued script is played by one screen only.
            d.queued_.erase(it);
            return out;
        };
        for (auto it = d.queued_.begin(); it != d.queued_.end(); ++it)
            if ((*it)->any()) return take(it);
        for (auto it = d.queued_.begin(); it != d.queued_.end(); ++it)
            if (!(*it)->name().empty() && (*it)->name() == s.def->name) return take(it);
        for (auto it = d.queued_.begin(); it != d.queued_.end(); ++it)
            if (!(*it)->any() && (*it)->name().empty() && (*it)->dialog() == s.def->dialog) return take(it);
        if (!d.unscripted_prefix_.empty()) {
            d.on(s.def->dialog)
                .shot(d.unscripted_prefix_ + "-" + (s.def->name.empty() ? std::to_string(s.def->dialog) : s.def->name))
                .end(END_TOUR);
            // on() appended the tour script last in the queue.
            return take(std::prev(d.queued_.end()));
        }
        // A null script makes ready() report the screen and end it with END_NO_SCRIPT.
        return nullptr;
    }

    static Run* run_of(const Screen& s) {
        auto it = g_runs.find(s.serial);
        return it == g_runs.end() ? nullptr : &it->second;
    }

    // Called as a screen opens. It records an opening entry (dialog, name, code 0, not closed) and
    // builds the screen's Run with whatever script take_script() gives, replacing any Run left at
    // that serial.
    static void opening(Screen& s) {
        if (!g_driver) return;
        Driver& d = *g_driver;
        d.openings_.push_back({s.def->dialog, s.def->name, {}, {}, 0, false});
        Run r;
        r.opening = d.openings_.size() - 1;
        r.script = take_script(d, s);
        r.label = screen_label(s);
        g_runs[s.serial] = std::move(r);
    }

    // Fills the caption and text of the screen's opening entry. Screens without a Run are ignored.
    static void describe_opening(Screen& s, const std::string& caption, const std::string& text) {
        Run* r = run_of(s);
        if (!r || !g_driver || r->opening >= g_driver->openings_.size()) return;
        g_driver->openings_[r->opening].caption = caption;
        g_driver->openings_[r->opening].text = text;
    }

    // Called once the screen takes input. A Run without a script is a failure, and the screen is
    // ended at once. Otherwise a single-shot watchdog is armed with the driver's interval and the
    // first step is posted. The timer's lambda captures the serial, not the screen, because the
    // screen may be gone when it fires.
    static void ready(Screen& s) {
        Run* r = run_of(s);
        if (!r || !g_driver) return;
        if (!r->script) {
            fail(r->label + " opened with no script");
            end_screen(s, END_NO_SCRIPT);
            return;
        }
        const unsigned serial = s.serial;
        r->watchdog = new QTimer(QCoreApplication::instance());
        r->watchdog->setSingleShot(true);
        r->watchdog->setInterval(g_driver->watchdog_ms_);
        QObject::connect(r->watchdog, &QTimer::timeout, r->watchdog, [serial] { watchdog(serial); });
        r->watchdog->start();
        schedule(serial, 0);
    }

    // Time a child screen stays open does not count against the parent; top_again() restarts the
    // parent's watchdog.
    static void child_opening(Screen& parent) {
        if (Run* r = run_of(parent); r && r->watchdog) r->watchdog->stop();
    }

    // The parent gets a full watchdog interval again. A step that came up while the parent was
    // covered is reposted now, unless perform() is still on the stack for this Run; in that case
    // step() schedules the next step itself once it returns.
    static void top_again(Screen& s) {
        Run* r = run_of(s);
        if (!r) return;
        if (r->watchdog) r->watchdog->start();
        if (r->waiting && !r->busy) schedule(s.serial, 0);
    }

    // Stores the closing code in the opening entry and reports unplayed steps, unless the code is
    // the kit's own. For example, a script of 4 steps closed with code 1 after 2 steps have run
    // gives next=2, which reports "2 step(s) left" and names the third step.
    static void closed(Screen& s, int code) {
        auto it = g_runs.find(s.serial);
        if (it == g_runs.end()) return;
        Run& r = it->second;
        if (g_driver && r.opening < g_driver->openings_.size()) {
            g_driver->openings_[r.opening].code = code;
            g_driver->openings_[r.opening].closed = true;
        }
        if (r.script && r.next < r.script->steps().size() && !kit_end_code(code)) {
            const size_t left = r.script->steps().size() - r.next;
            fail(r.label + " closed with code " + std::to_string(code) + " and " + std::to_string(left) +
                 " step(s) left, next '" + describe(r.script->steps()[r.next]) + "'");
        }
        // Once the Run is erased, posted steps and watchdog calls for this serial find nothing.
        delete r.watchdog;
        g_runs.erase(it);
    }

    // Posts one call to step() for the serial: through the event queue at once, or after delay_ms
    // on a single-shot timer. A request while one is pending is dropped, so a Run never has two
    // step calls in flight.
    static void schedule(unsigned serial, int delay_ms) {
        auto it = g_runs.find(serial);
        if (it == g_runs.end() || it->second.scheduled) return;
        it->second.scheduled = true;
        QObject* app = QCoreApplication::instance();
        if (delay_ms <= 0)
            QMetaObject::invokeMethod(app, [serial] { step(serial); }, Qt::QueuedConnection);
        else
            QTimer::singleShot(delay_ms, app, [serial] { step(serial); });
    }

    // Fires when a full interval has passed since ready(), since the last step began, or since the
    // screen came back on top, without a restart. It reports where the script stood and then ends
    // the screen.
    static void watchdog(unsigned serial) {
        Screen* s = find_screen(serial);
        Run* r = s ? run_of(*s) : nullptr;
        if (!s || !r || s->ended || !g_driver) return;
        std::string where = "after its last step";
        // Steps are counted from 1 here. With next=2 of 5 steps, the message reads "at step 3 of
        // 5".
        if (r->script && r->next < r->script->steps().size())
            where = "at step " + std::to_string(r->next + 1) + " of " + std::to_string(r->script->steps().size()) +
                    " ('" + describe(r->script->steps()[r->next]) + "')";
        fail(r->label + " still open " + where + " when the watchdog fired (" +
             std::to_string(g_driver->watchdog_ms_) + " ms)");
        // End it and everything above it, topmost first.
        const std::vector<Screen*> stack = screen_stack();
        // Walks down from the topmost screen and stops after this one, so screens beneath it stay
        // open.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            end_screen(**it, END_WATCHDOG);
            if (*it == s) break;
        }
    }

    // Runs the Run's next step only if the screen is still open, not already inside a step, and on
    // top. A covered screen only marks waiting, for top_again() to repost.
    static void step(unsigned serial) {
        auto it = g_runs.find(serial);
        if (it == g_runs.end()) return;
        it->second.scheduled = false;
        Screen* s = find_screen(serial);
        if (!s || s->ended || it->second.busy || !g_driver) return;
        if (top_screen() != s) {
            it->second.waiting = true;
            return;
        }
        Run& r = it->second;
        r.waiting = false;
        // Past the last step nothing runs. The screen stays open until something ends it, and the
        // running watchdog fires if nothing does.
        if (!r.script || r.next >= r.script->steps().size()) return;
        // Copied because perform() may close the screen, erasing the Run and its script; the step
        // is still needed for the failure message.
        const Step st = r.script->steps()[r.next];
        // Restarted at each step, so the watchdog measures time since the last step began.
        if (r.watchdog) r.watchdog->start();
        r.busy = true;
        std::string error;
        // May run nested loops, in which other screens open, play their own Runs and close.
        const Outcome outcome = perform(*s, r, st, error);
        // Runs of nested screens were added and removed meanwhile; look again.
        auto again = g_runs.find(serial);
        // The screen closed during the step (an END step, for one), so its Run is gone and nothing
        // more is done.
        if (again == g_runs.end()) return;
        Run& after = again->second;
        after.busy = false;
        switch (outcome) {
        case Outcome::DONE:
            after.phase = 0;
            ++after.next;
            if (after.next < after.script->steps().size()) schedule(serial, 0);
            break;
        case Outcome::AGAIN_NOW: schedule(serial, 0); break;
        case Outcome::AGAIN_LATER: schedule(serial, 10); break;
        case Outcome::FAILED:
            fail(after.label + ", step " + std::to_string(after.next + 1) + " '" + describe(st) + "': " + error);
            // Setting next to the step count stops further steps and makes closed() report none
            // left.
            after.next = after.script->steps().size();
            if (Screen* open = find_screen(serial)) end_screen(*open, END_SCRIPT_ERROR);
            break;
        }
    }

    // Focus in two passes. In phase 0, a widget without focus is given it and the step is retried
    // at once in phase 1, so whatever the focus change sets off runs first. In phase 1, or when
    // the widget already had focus, the step goes on. step() resets phase to 0 after each DONE.
    static Outcome focus_then(Run& r, QWidget* w) {
        if (r.phase == 0 && !w->hasFocus()) {
            w->setFocus(Qt::MouseFocusReason);
            r.phase = 1;
            return Outcome::AGAIN_NOW;  // the screen may have opened another on the focus
        }
        return Outcome::DONE;
    }

    // Performs one step on the top screen s and fills error on FAILED. Pointing steps are sent as
    // synthetic pen events, so Qt routes them and the screen's handlers take them as a person's
    // input.
    static Outcome perform(Screen& s, Run& r, const Step& st, std::string& error) {
        auto ok = [](bool b) { return b ? Outcome::DONE : Outcome::FAILED; };
        switch (st.kind) {
        case Step::TAP:
            // TAP and the PEN_* steps take client-area coordinates; TAP_DEVICE takes device-window
            // coordinates.
            return ok(tap_device(to_device(s.client, QPoint(st.a, st.b)), error));
        case Step::TAP_DEVICE:
            return ok(tap_device(QPoint(st.a, st.b), error));
        case Step::PEN_DOWN:
            return ok(mouse(QEvent::MouseButtonPress, to_device(s.client, QPoint(st.a, st.b)), error));
        case Step::PEN_MOVE:
            return ok(mouse(QEvent::MouseMove, to_device(s.client, QPoint(st.a, st.b)), error));
        case Step::PEN_UP:
            return ok(mouse(QEvent::MouseButtonRelease, to_device(s.client, QPoint(st.a, st.b)), error));
        case Step::PRESS:
        case Step::CHECK: {
            const Control* c = step_control(s, st.id, error);
            if (!c) return Outcome::FAILED;
            QWidget* w = c->widget;
            QPoint p;
            switch (c->kind) {
            case ControlKind::BUTTON:
            case ControlKind::PICTURE:
            case ControlKind::LABEL:
            case ControlKind::EDIT: p = to_device(w, w->rect().center()); break;
            case ControlKind::CHECK: {
                auto* cb = static_cast<QCheckBox*>(w);
                // A CHECK already in the wanted state is done without a tap.
                if (st.kind == Step::CHECK && cb->isChecked() == (st.a != 0)) return Outcome::DONE;
                // A check box is tapped at the centre of its indicator, as the widget's style lays
                // it out for its text.
                QStyleOptionButton opt;
                opt.initFrom(cb);
                opt.text = cb->text();
                p = to_device(w, cb->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, cb).center());
                break;
            }
            default:
                error = "control " + std::to_string(st.id) + " is not pressed but picked or spun";
                return Outcome::FAILED;
            }
            // Placed after the switch, so CHECK on a button, picture, label or edit is refused
            // too.
            if (st.kind == Step::CHECK && c->kind != ControlKind::CHECK) {
                error = "control " + std::to_string(st.id) + " is no check box";
                return Outcome::FAILED;
            }
            return ok(tap_device(p, error));
        }
        case Step::TYPE:
        case Step::KEY: {
            QWidget* target = nullptr;
            // KEY with id 0 goes to the focused widget if it belongs to this screen, and otherwise
            // to the client area. Every other TYPE or KEY goes to its control, which is focused
            // first.
            if (st.kind == Step::KEY && st.id == 0) {
                target = QApplication::focusWidget();
                if (!target || owning_screen(target) != &s) target = s.client;
            } else {
                const Control* c = step_control(s, st.id, error);
                if (!c) return Outcome::FAILED;
                target = c->widget;
                if (auto* cb = qobject_cast<QComboBox*>(target)) target = cb;
                if (focus_then(r, target) == Outcome::AGAIN_NOW) return Outcome::AGAIN_NOW;
            }
            if (st.kind == Step::TYPE) {
                type_text(target, qs(st.text));
                return Outcome::DONE;
            }
            // Only the first chord of the sequence is sent; for example, "Ctrl+S" sends S with
            // Control.
            const QKeySequence seq(qs(st.text));
            if (seq.isEmpty()) {
                error = "no such key";
                return Outcome::FAILED;
            }
            const QKeyCombination kc = seq[0];
            const char ascii = QTest::keyToAscii(kc.key());
            // Text goes with the key only for an ASCII key without Control or Alt, so "Ctrl+S"
            // carries no 's'.
            const QString text =
                (kc.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)) || !ascii ? QString() : QString(QLatin1Char(ascii));
            send_key(target, kc.key(), kc.keyboardModifiers(), text);
            return Outcome::DONE;
        }
        case Step::PICK_ROW:
        case Step::PICK_TEXT: {
            const Control* c = step_control(s, st.id, error);
            if (!c) return Outcome::FAILED;
            // PICK_TEXT finds the row with list_find(). A negative row, or one at or past the
            // count, fails.
            const int row = st.kind == Step::PICK_ROW ? st.a : list_find(s, st.id, st.text);
            if (row < 0 || row >= list_count(s, st.id)) {
                error = st.kind == Step::PICK_ROW ? "no row " + std::to_string(row) : "no entry \"" + st.text + "\"";
                return Outcome::FAILED;
            }
            // A combo box takes the row directly, with activated emitted as a person's pick would.
            // Lists and trees are scrolled to the row and tapped at its centre.
            if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
                cb->setFocus(Qt::MouseFocusReason);
                cb->setCurrentIndex(row);
                Q_EMIT cb->activated(row);
                return Outcome::DONE;
            }
            if (auto* lw = qobject_cast<QListWidget*>(c->widget)) {
                QListWidgetItem* item = lw->item(row);
                lw->scrollToItem(item);
                return ok(tap_device(to_device(lw->viewport(), lw->visualItemRect(item).center()), error));
            }
            if (auto* tw = qobject_cast<QTreeWidget*>(c->widget)) {
                QTreeWidgetItem* item = tw->topLevelItem(row);
                tw->scrollToItem(item);
                return ok(tap_device(to_device(tw->viewport(), tw->visualItemRect(item).center()), error));
            }
            error = "control " + std::to_string(st.id) + " is no list";
            return Outcome::FAILED;
        }
        case Step::PICK_DATE: {
            const Control* c = step_control(s, st.id, error);
            if (!c) return Outcome::FAILED;
            auto* cal = qobject_cast<QCalendarWidget*>(c->widget);
            // a, b and c are year, month and day. An invalid date, such as month 13, fails.
            const QDate date(st.a, st.b, st.c);
            if (!cal || !date.isValid()) {
                error = cal ? "no such date" : "control " + std::to_string(st.id) + " is no calendar";
                return Outcome::FAILED;
            }
            // The calendar is set, and clicked is emitted as a tap on that day would.
            cal->setSelectedDate(date);
            Q_EMIT cal->clicked(date);
            return Outcome::DONE;
        }
        case Step::SPIN: {
            const Control* c = step_control(s, st.id, error);
            if (!c) return Outcome::FAILED;
            // The arrows are the control's child buttons named "forward" and "back"; a chooses
            // which one is tapped.
            auto* arrow = c->widget->findChild<QToolButton*>(st.a ? QStringLiteral("forward") : QStringLiteral("back"));
            if (!arrow) {
                error = "control " + std::to_string(st.id) + " is no arrow pair";
                return Outcome::FAILED;
            }
            return ok(tap_device(to_device(arrow, arrow->rect().center()), error));
        }
        case Step::MENU: {
            const auto& bar = s.def->menu_bar;
            // Searches bar entries in order, each as a command of its own or through its items,
            // only as far as menu buttons exist.
            for (size_t i = 0; i < bar.size() && i < s.menu_buttons.size(); ++i) {
                bool inside = false;
                for (const MenuItem& item : bar[i].items) inside = inside || item.command == st.id;
                if (bar[i].command != st.id && !inside) continue;
                if (inside) {  // the popup that opens takes this script first
                    Driver& d = *g_driver;
                    // A popup script pressing the command is queued, then moved to the front.
                    // Among scripts for POPUP_MENU it is taken first, though an on_next() script
                    // still comes before it.
                    d.on(POPUP_MENU).press(st.id);
                    std::unique_ptr<Script> popup = std::move(d.queued_.back());
                    d.queued_.pop_back();
                    d.queued_.push_front(std::move(popup));
                }
                QWidget* b = s.menu_buttons[i];
                return ok(tap_device(to_device(b, b->rect().center()), error));
            }
            error = "no menu command " + std::to_string(st.id);
            return Outcome::FAILED;
        }
        case Step::FOCUS: {
            const Control* c = step_control(s, st.id, error);
            if (!c) return Outcome::FAILED;
            c->widget->setFocus(Qt::MouseFocusReason);
            return Outcome::DONE;
        }
        case Step::SELECT_TEXT:
            if (!step_control(s, st.id, error)) return Outcome::FAILED;
            select_text(s, st.id, st.a, st.b);
            return Outcome::DONE;
        case Step::READ:
            // READ and WAIT_TEXT only need the control to exist, so hidden or disabled controls
            // can be read.
            if (!has_control(s, st.id)) {
                error = "no control " + std::to_string(st.id);
                return Outcome::FAILED;
            }
            // Kept under the label for value() after the run. A label read twice keeps the later
            // text.
            g_driver->values_[st.text] = text(s, st.id);
            return Outcome::DONE;
        case Step::GRAB:
            g_driver->images_[st.text] = grab_device();
            return Outcome::DONE;
        case Step::SHOT: {
            Driver& d = *g_driver;
            if (d.shot_dir_.empty()) {
                error = "no shot folder set";
                return Outcome::FAILED;
            }
            char number[16];
            // Numbered in order with three digits: number 7 and text "start" give
            // "<dir>/007-start.png". The number advances only after a successful save.
            std::snprintf(number, sizeof number, "%03d-", d.shot_number_);
            const std::string path = d.shot_dir_ + "/" + number + st.text + ".png";
            if (!save_png(grab_device(), path)) {
                error = "cannot write " + path;
                return Outcome::FAILED;
            }
            d.shots_.push_back(path);
            ++d.shot_number_;
            return Outcome::DONE;
        }
        case Step::WAIT_TEXT:
            if (!has_control(s, st.id)) {
                error = "no control " + std::to_string(st.id);
                return Outcome::FAILED;
            }
            // Polled every 10 ms until the text matches; only the watchdog bounds the wait.
            return text(s, st.id) == st.text ? Outcome::DONE : Outcome::AGAIN_LATER;
        case Step::END:
            // If the screen closes here, step() finds its Run gone and stops.
            end_screen(s, st.a);
            return Outcome::DONE;
        }
        return Outcome::DONE;
    }
};

namespace hooks {
// The screens' code calls these free functions. They forward to Hooks, which, as a nested class,
// reaches Driver's private members.
void opening(Screen& s) { Driver::Hooks::opening(s); }
void describe(Screen& s, const std::string& caption, const std::string& text) {
    Driver::Hooks::describe_opening(s, caption, text);
}
void ready(Screen& s) { Driver::Hooks::ready(s); }
void child_opening(Screen& parent) { Driver::Hooks::child_opening(parent); }
void top_again(Screen& s) { Driver::Hooks::top_again(s); }
void closed(Screen& s, int code) { Driver::Hooks::closed(s, code); }
}  // namespace hooks

Driver::Driver() : previous_(g_driver) { g_driver = this; }

// Drops every Run and its watchdog, those of screens still open included, so their posted steps
// find no Run. It then reinstates the previous driver.
Driver::~Driver() {
    for (auto& [serial, run] : g_runs) {
        delete run.watchdog;
        run.watchdog = nullptr;
    }
    g_runs.clear();
    g_driver = previous_;
}

// Queues an empty script keyed by dialog number and returns it for chaining. Within each kind of
// key, scripts are taken in queue order.
Script& Driver::on(int dialog) {
    queued_.push_back(std::make_unique<Script>());
    queued_.back()->dialog_ = dialog;
    return *queued_.back();
}

Script& Driver::on(const std::string& name) {
    queued_.push_back(std::make_unique<Script>());
    queued_.back()->name_ = name;
    return *queued_.back();
}

Script& Driver::on_next() {
    queued_.push_back(std::make_unique<Script>());
    queued_.back()->any_ = true;
    return *queued_.back();
}

// An interval of zero or less becomes 1 ms.
void Driver::set_watchdog_ms(int ms) { watchdog_ms_ = ms > 0 ? ms : 1; }

void Driver::set_shot_dir(const std::string& dir, int next_shot_number) {
    shot_dir_ = dir;
    shot_number_ = next_shot_number;
}

// Hands over the failures collected so far and empties the list.
std::vector<std::string> Driver::take_failures() {
    std::vector<std::string> out;
    out.swap(failures_);
    return out;
}

// One line for each script still queued, that is, never taken by a screen.
std::vector<std::string> Driver::unused_scripts() const {
    std::vector<std::string> out;
    for (const auto& s : queued_)
        out.push_back("script for " + s->target() + " (" + std::to_string(s->steps().size()) + " steps) never ran");
    return out;
}

// An unknown label gives an empty string, the same as an empty text read.
std::string Driver::value(const std::string& label) const {
    auto it = values_.find(label);
    return it == values_.end() ? std::string() : it->second;
}

// An unknown label gives an empty Image.
Image Driver::image(const std::string& label) const {
    auto it = images_.find(label);
    return it == images_.end() ? Image{} : it->second;
}

}  // namespace dnv::kit
