// The test driver: scripts taken by screens as they open, steps run from the
// screens' loops, and the watchdog.
//
// Each open screen that took a script has a Run. A step is posted to the
// event loop; when it comes up it runs only if its screen is the top one
// (otherwise the Run waits until the screens above have closed). A screen
// that a step's tap or key opens opens right after the step, as the kit
// hands a screen what input told it once Qt is done with that input; the
// next step then waits until that screen has closed. The next step is
// posted one turn of the loop later when the step left the kit something to
// hand over, so that it has been handed over and Qt has laid out what it
// changed before the step runs. What a person does is testkit/person.cpp's;
// the steps that record (read, locate, grab, shot, wait_text) and end are
// done here.
#include "testkit/driver.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "kit/delivery.h"
#include "kit/menus.h"
#include "kit/modal.h"
#include "kit/qt_internal.h"
#include "testkit/person.h"

namespace dnv::kit {

struct Driver::Run {
    std::unique_ptr<Script> script;
    size_t next = 0;
    int phase = 0;  // steps of several moves: how far the step has come
    bool scheduled = false;
    bool busy = false;
    bool waiting = false;
    bool again = false;  // the step under way is being tried again
    QTimer* watchdog = nullptr;
    size_t opening = 0;
    std::string label;
};

enum class Driver::Outcome { DONE, AGAIN_NOW, AGAIN_LATER, FAILED };

namespace {

using Step = Script::Step;

std::string describe(const Step& st) {
    auto n = [](int v) { return std::to_string(v); };
    auto at = [&](const char* what) { return std::string(what) + " " + n(st.at.x) + "," + n(st.at.y); };
    switch (st.kind) {
    case Step::TAP: return at("tap");
    case Step::TAP_DEVICE: return at("tap_device");
    case Step::TAPS: {
        std::string out = "taps";
        for (const Point& p : st.points) out += " " + n(p.x) + "," + n(p.y);
        return out;
    }
    case Step::PEN_DOWN: return at("pen_down");
    case Step::PEN_MOVE: return at("pen_move");
    case Step::PEN_UP: return at("pen_up");
    case Step::PRESS: return "press " + n(st.id);
    case Step::CHECK: return "check " + n(st.id) + (st.on ? " on" : " off");
    case Step::TYPE: return "type " + (st.id ? n(st.id) + " " : "") + "\"" + st.text + "\"";
    case Step::KEY: return "key " + (st.id ? n(st.id) + " " : "") + st.text;
    case Step::PICK_ROW: return "pick " + n(st.id) + " row " + n(st.row);
    case Step::PICK_TEXT: return "pick " + n(st.id) + " \"" + st.text + "\"";
    case Step::PICK_DATE:
        return "pick_date " + n(st.id) + " " + n(st.date.year) + "-" + n(st.date.month) + "-" + n(st.date.day);
    case Step::SPIN: return "spin " + n(st.id) + (st.on ? " forward" : " back");
    case Step::MENU: return "menu " + n(st.id);
    case Step::SELECT_TEXT: return "select_text " + n(st.id) + " " + n(st.start) + ".." + n(st.end);
    case Step::READ: return "read " + n(st.id) + " as " + st.text;
    case Step::LOCATE: return "locate " + n(st.id) + " as " + st.text;
    case Step::GRAB: return "grab " + st.text;
    case Step::SHOT: return "shot " + st.text;
    case Step::WAIT_TEXT: return "wait_text " + n(st.id) + " \"" + st.text + "\"";
    case Step::WAIT_CLOSED: return "wait_closed " + n(st.id);
    case Step::WAIT_FOR: return "wait_for " + st.text;
    case Step::END: return "end " + n(st.code);
    }
    return "?";
}

std::string screen_label(const Screen& s) {
    return "dialog " + std::to_string(s.def->dialog) + " '" + s.def->name + "'";
}

// The codes the kit and the test support end screens with (END_CLOSED and
// the driver's and the tour's own).
bool kit_end_code(int code) { return code <= END_CLOSED && code >= END_TOUR; }

Step make(Step::Kind kind) {
    Step st;
    st.kind = kind;
    return st;
}

Step at_point(Step::Kind kind, int x, int y) {
    Step st = make(kind);
    st.at = {x, y};
    return st;
}

Step on_control(Step::Kind kind, int id, std::string text = {}) {
    Step st = make(kind);
    st.id = id;
    st.text = std::move(text);
    return st;
}

}  // namespace

// ---- Script ----

Script& Script::add(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

Script& Script::tap(int x, int y) { return add(at_point(Step::TAP, x, y)); }
Script& Script::tap_device(int x, int y) { return add(at_point(Step::TAP_DEVICE, x, y)); }
Script& Script::taps(std::vector<Point> points) {
    Step st = make(Step::TAPS);
    st.points = std::move(points);
    return add(st);
}
Script& Script::pen_down(int x, int y) { return add(at_point(Step::PEN_DOWN, x, y)); }
Script& Script::pen_move(int x, int y) { return add(at_point(Step::PEN_MOVE, x, y)); }
Script& Script::pen_up(int x, int y) { return add(at_point(Step::PEN_UP, x, y)); }
Script& Script::press(int id) { return add(on_control(Step::PRESS, id)); }
Script& Script::check(int id, bool on) {
    Step st = on_control(Step::CHECK, id);
    st.on = on;
    return add(st);
}
Script& Script::type(const std::string& text) { return add(on_control(Step::TYPE, 0, text)); }
Script& Script::type(int id, const std::string& text) { return add(on_control(Step::TYPE, id, text)); }
Script& Script::key(const std::string& keys) { return add(on_control(Step::KEY, 0, keys)); }
Script& Script::key(int id, const std::string& keys) { return add(on_control(Step::KEY, id, keys)); }
Script& Script::pick(int id, int row) {
    Step st = on_control(Step::PICK_ROW, id);
    st.row = row;
    return add(st);
}
Script& Script::pick(int id, const std::string& text) { return add(on_control(Step::PICK_TEXT, id, text)); }
Script& Script::pick_date(int id, Date d) {
    Step st = on_control(Step::PICK_DATE, id);
    st.date = d;
    return add(st);
}
Script& Script::spin(int id, bool forward) {
    Step st = on_control(Step::SPIN, id);
    st.on = forward;
    return add(st);
}
Script& Script::menu(int command) { return add(on_control(Step::MENU, command)); }
Script& Script::select_text(int id, int start, int end) {
    Step st = on_control(Step::SELECT_TEXT, id);
    st.start = start;
    st.end = end;
    return add(st);
}
Script& Script::read(int id, const std::string& label) { return add(on_control(Step::READ, id, label)); }
Script& Script::locate(int id, const std::string& label) { return add(on_control(Step::LOCATE, id, label)); }
Script& Script::grab(const std::string& label) { return add(on_control(Step::GRAB, 0, label)); }
Script& Script::shot(const std::string& name) { return add(on_control(Step::SHOT, 0, name)); }
Script& Script::wait_text(int id, const std::string& text) { return add(on_control(Step::WAIT_TEXT, id, text)); }
Script& Script::wait_closed(int dialog) {
    Step st = make(Step::WAIT_CLOSED);
    st.id = dialog;
    return add(st);
}
Script& Script::wait_for(std::function<bool()> condition, const std::string& what) {
    Step st = make(Step::WAIT_FOR);
    st.condition = std::move(condition);
    st.text = what;
    return add(st);
}
Script& Script::end(int code) {
    Step st = make(Step::END);
    st.code = code;
    return add(st);
}

std::string Script::target() const {
    if (any_) return "next screen";
    if (!name_.empty()) return "screen '" + name_ + "'";
    return "dialog " + std::to_string(dialog_);
}

// ---- Driver: scripts and records ----

Driver::Driver() : previous_(observe_screens(this)) {}

Driver::~Driver() {
    for (auto& [serial, run] : runs_) delete run.watchdog;
    runs_.clear();
    observe_screens(previous_);
}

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

void Driver::set_watchdog_ms(int ms) { watchdog_ms_ = ms > 0 ? ms : 1; }

void Driver::set_shot_dir(const std::string& dir, int next_shot_number) {
    shot_dir_ = dir;
    shot_number_ = next_shot_number;
}

std::vector<std::string> Driver::take_failures() {
    std::vector<std::string> out;
    out.swap(failures_);
    return out;
}

std::vector<std::string> Driver::unused_scripts() const {
    std::vector<std::string> out;
    for (const auto& s : queued_)
        out.push_back("script for " + s->target() + " (" + std::to_string(s->steps().size()) + " steps) never ran");
    return out;
}

std::string Driver::value(const std::string& label) const {
    auto it = values_.find(label);
    return it == values_.end() ? std::string() : it->second;
}

Rect Driver::rect(const std::string& label) const {
    auto it = rects_.find(label);
    return it == rects_.end() ? Rect{} : it->second;
}

Image Driver::image(const std::string& label) const {
    auto it = images_.find(label);
    return it == images_.end() ? Image{} : it->second;
}

void Driver::fail(const std::string& message) {
    failures_.push_back(message);
    std::fprintf(stderr, "kit driver: %s\n", message.c_str());
}

// A script that names no screen comes first, then one that names the
// screen, then one for its dialog number.
std::unique_ptr<Script> Driver::take_script(const Screen& s) {
    auto take = [this](auto it) {
        std::unique_ptr<Script> out = std::move(*it);
        queued_.erase(it);
        return out;
    };
    for (auto it = queued_.begin(); it != queued_.end(); ++it)
        if ((*it)->any()) return take(it);
    for (auto it = queued_.begin(); it != queued_.end(); ++it)
        if (!(*it)->name().empty() && (*it)->name() == s.def->name) return take(it);
    for (auto it = queued_.begin(); it != queued_.end(); ++it)
        if (!(*it)->any() && (*it)->name().empty() && (*it)->dialog() == s.def->dialog) return take(it);
    if (!unscripted_prefix_.empty()) {
        on(s.def->dialog)
            .shot(unscripted_prefix_ + "-" + (s.def->name.empty() ? std::to_string(s.def->dialog) : s.def->name))
            .end(END_TOUR);
        return take(std::prev(queued_.end()));
    }
    return nullptr;
}

Driver::Run* Driver::run_of(const Screen& s) {
    auto it = runs_.find(s.serial);
    return it == runs_.end() ? nullptr : &it->second;
}

// ---- Driver: what the kit tells it ----

void Driver::opening(Screen& s) {
    openings_.push_back({s.def->dialog, s.def->name, s.def->caption, s.def->message, screen_rect(s), 0, false});
    Run r;
    r.opening = openings_.size() - 1;
    r.script = take_script(s);
    r.label = screen_label(s);
    runs_[s.serial] = std::move(r);
}

void Driver::ready(Screen& s) {
    Run* r = run_of(s);
    if (!r) return;
    openings_[r->opening].rect = screen_rect(s);  // as on_init left it
    if (!r->script) {
        fail(r->label + " opened with no script");
        end_screen(s, END_NO_SCRIPT);
        return;
    }
    const unsigned serial = s.serial;
    r->watchdog = new QTimer(QCoreApplication::instance());
    r->watchdog->setSingleShot(true);
    r->watchdog->setInterval(watchdog_ms_);
    QObject::connect(r->watchdog, &QTimer::timeout, r->watchdog, [this, serial] { watchdog(serial); });
    r->watchdog->start();
    schedule(serial, 0);
}

void Driver::covered(Screen& s) {
    if (Run* r = run_of(s); r && r->watchdog) r->watchdog->stop();
}

void Driver::uncovered(Screen& s) {
    Run* r = run_of(s);
    if (!r) return;
    if (r->watchdog) r->watchdog->start();
    if (r->waiting && !r->busy) schedule(s.serial, 0);
}

void Driver::closed(Screen& s, int code) {
    auto it = runs_.find(s.serial);
    if (it == runs_.end()) return;
    Run& r = it->second;
    if (r.opening < openings_.size()) {
        openings_[r.opening].code = code;
        openings_[r.opening].closed = true;
    }
    if (r.script && r.next < r.script->steps().size() && !kit_end_code(code)) {
        const size_t left = r.script->steps().size() - r.next;
        fail(r.label + " closed with code " + std::to_string(code) + " and " + std::to_string(left) +
             " step(s) left, next '" + describe(r.script->steps()[r.next]) + "'");
    }
    delete r.watchdog;
    runs_.erase(it);
}

// ---- Driver: running the steps ----

void Driver::schedule(unsigned serial, int delay_ms) {
    auto it = runs_.find(serial);
    if (it == runs_.end() || it->second.scheduled) return;
    it->second.scheduled = true;
    QObject* app = QCoreApplication::instance();
    if (delay_ms <= 0 && input_waiting()) {
        // What the last step's taps or keys told a screen runs on the next
        // turn of the loop; the step after it one turn later, with Qt's own
        // work (a list laying out its rows and scroll bar) done between, as
        // when the screen heard it during the step.
        QMetaObject::invokeMethod(
            app,
            [this, serial, app] {
                QMetaObject::invokeMethod(app, [this, serial] { step(serial); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    } else if (delay_ms <= 0) {
        QMetaObject::invokeMethod(app, [this, serial] { step(serial); }, Qt::QueuedConnection);
    } else {
        QTimer::singleShot(delay_ms, app, [this, serial] { step(serial); });
    }
}

void Driver::watchdog(unsigned serial) {
    Screen* s = find_screen(serial);
    Run* r = s ? run_of(*s) : nullptr;
    if (!s || !r || s->ended) return;
    std::string where = "after its last step";
    if (r->script && r->next < r->script->steps().size())
        where = "at step " + std::to_string(r->next + 1) + " of " + std::to_string(r->script->steps().size()) +
                " ('" + describe(r->script->steps()[r->next]) + "')";
    fail(r->label + " still open " + where + " when the watchdog fired (" + std::to_string(watchdog_ms_) + " ms)");
    // End it and everything above it, topmost first.
    const std::vector<Screen*> stack = screen_stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        end_screen(**it, END_WATCHDOG);
        if (*it == s) break;
    }
}

void Driver::step(unsigned serial) {
    auto it = runs_.find(serial);
    if (it == runs_.end()) return;
    it->second.scheduled = false;
    Screen* s = find_screen(serial);
    if (!s || s->ended || it->second.busy) return;
    if (top_screen() != s) {
        it->second.waiting = true;
        return;
    }
    Run& r = it->second;
    r.waiting = false;
    if (!r.script || r.next >= r.script->steps().size()) return;
    const Step st = r.script->steps()[r.next];
    // The watchdog counts from the start of a step, not from each try of
    // a step that waits.
    if (r.watchdog && !r.again) r.watchdog->start();
    r.busy = true;
    std::string error;
    const Outcome outcome = perform(*s, r, st, error);
    // Runs of nested screens were added and removed meanwhile; look again.
    auto again = runs_.find(serial);
    if (again == runs_.end()) return;
    Run& after = again->second;
    after.busy = false;
    switch (outcome) {
    case Outcome::DONE:
        after.again = false;
        after.phase = 0;
        ++after.next;
        if (after.next < after.script->steps().size()) schedule(serial, 0);
        break;
    case Outcome::AGAIN_NOW:
        after.again = true;
        schedule(serial, 0);
        break;
    case Outcome::AGAIN_LATER:
        after.again = true;
        schedule(serial, 10);
        break;
    case Outcome::FAILED:
        fail(after.label + ", step " + std::to_string(after.next + 1) + " '" + describe(st) + "': " + error);
        after.next = after.script->steps().size();
        if (Screen* open = find_screen(serial)) end_screen(*open, END_SCRIPT_ERROR);
        break;
    }
}

Driver::Outcome Driver::perform(Screen& s, Run& r, const Step& st, std::string& error) {
    using person::Move;
    Move move = Move::DONE;
    switch (st.kind) {
    case Step::TAP:
    case Step::TAP_DEVICE:
    case Step::TAPS:
    case Step::PEN_DOWN:
    case Step::PEN_MOVE:
    case Step::PEN_UP: move = person::pen(s, st, error); break;
    case Step::PRESS:
    case Step::CHECK: move = person::press(s, st, error); break;
    case Step::TYPE:
    case Step::KEY: move = person::keys(s, st, error); break;
    case Step::SELECT_TEXT: move = person::select_text(s, st, r.phase, error); break;
    case Step::PICK_ROW:
    case Step::PICK_TEXT: move = person::pick(s, st, r.phase, error); break;
    case Step::PICK_DATE: move = person::pick_date(s, st, r.phase, error); break;
    case Step::SPIN: move = person::spin(s, st, error); break;
    case Step::MENU: return open_menu(s, st, error);
    case Step::READ:
    case Step::LOCATE:
    case Step::GRAB:
    case Step::SHOT:
    case Step::WAIT_TEXT: return record(s, st, error);
    case Step::WAIT_CLOSED:
        for (size_t i = r.opening + 1; i < openings_.size(); ++i)
            if (openings_[i].dialog == st.id && openings_[i].closed) return Outcome::DONE;
        return Outcome::AGAIN_LATER;
    case Step::WAIT_FOR: return st.condition && st.condition() ? Outcome::DONE : Outcome::AGAIN_LATER;
    case Step::END: end_screen(s, st.code); return Outcome::DONE;
    }
    switch (move) {
    case Move::DONE: return Outcome::DONE;
    case Move::AGAIN: return Outcome::AGAIN_LATER;
    case Move::FAILED: return Outcome::FAILED;
    }
    return Outcome::FAILED;
}

// A command of the menu bar: its entry is tapped; when the command lies in
// the entry's popup, a script that presses it goes first in the queue, for
// the popup that opens.
Driver::Outcome Driver::open_menu(Screen& s, const Step& st, std::string& error) {
    const auto& bar = s.def->menu_bar;
    for (size_t i = 0; i < bar.size() && i < s.menu_buttons.size(); ++i) {
        bool inside = false;
        for (const MenuItem& item : bar[i].items) inside = inside || item.command == st.id;
        if (bar[i].command != st.id && !inside) continue;
        if (inside) {
            on(POPUP_MENU).press(st.id);
            std::unique_ptr<Script> popup = std::move(queued_.back());
            queued_.pop_back();
            queued_.push_front(std::move(popup));
        }
        return person::tap_menu_bar(s, i, error) == person::Move::DONE ? Outcome::DONE : Outcome::FAILED;
    }
    error = "no menu command " + std::to_string(st.id);
    return Outcome::FAILED;
}

Driver::Outcome Driver::record(Screen& s, const Step& st, std::string& error) {
    if ((st.kind == Step::READ || st.kind == Step::LOCATE || st.kind == Step::WAIT_TEXT) && !has_control(s, st.id)) {
        error = "no control " + std::to_string(st.id);
        return Outcome::FAILED;
    }
    switch (st.kind) {
    case Step::READ: values_[st.text] = text(s, st.id); return Outcome::DONE;
    case Step::LOCATE: rects_[st.text] = control_rect(s, st.id); return Outcome::DONE;
    case Step::GRAB: images_[st.text] = grab_device(); return Outcome::DONE;
    case Step::WAIT_TEXT: return text(s, st.id) == st.text ? Outcome::DONE : Outcome::AGAIN_LATER;
    case Step::SHOT: {
        if (shot_dir_.empty()) {
            error = "no shot folder set";
            return Outcome::FAILED;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%03d-", shot_number_);
        const std::string path = shot_dir_ + "/" + number + st.text + ".png";
        if (!save_png(grab_device(), path)) {
            error = "cannot write " + path;
            return Outcome::FAILED;
        }
        shots_.push_back(path);
        ++shot_number_;
        return Outcome::DONE;
    }
    default: error = "not a record step"; return Outcome::FAILED;
    }
}

}  // namespace dnv::kit
