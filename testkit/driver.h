// Test driver: scripts what a person does on the screens a test opens.
//
// A test queues one Script per screen it expects to open, named by dialog
// number or screen name, then calls the code that opens the screens. Each
// time a screen opens, it takes the first queued script that names it and
// the driver runs that script's steps one by one from the screen's own loop,
// after on_init. Steps reach the screens as a person's hands would: taps are
// mouse presses and releases that the window system hands the device window
// (or a drop-down list's popup), so Qt routes them to whatever lies at that
// point; keystrokes go to whatever has the focus, as a keyboard's do.
//
// A step runs only while its screen is the top one: a step that opened a
// nested screen continues with the next step once the nested screen closed.
// Assertions belong after run_screen() has returned, on the screen's state
// or on what the driver recorded (openings(), value(), rect(), image()).
//
//   kit::Driver driver;
//   driver.on(117).tap(20, 55).press(1031);                // pick_time: hour, OK
//   driver.on(kit::MESSAGE_BOX).press(kit::ID_CANCEL);
//   double t = pick_time("First Time", 0.25);
//   EXPECT_EQ(driver.failures(), std::vector<std::string>{});
//
// Failures (a screen opened without a script, a step that could not be done,
// a screen still open when the watchdog fired) are recorded, not thrown, and
// the screen concerned is ended (END_NO_SCRIPT, END_SCRIPT_ERROR,
// END_WATCHDOG) so the test goes on instead of hanging. The watchdog ends a
// screen that has been waiting longer than the watchdog time (10 s by
// default) since it opened, since its last step, or since a screen above it
// closed; a step that waits (wait_text, wait_closed) has that long in all.
// It ends the screens above it too.
//
// The driver is the kit's screen observer (kit/observer.h) while it lives.
// One Driver at a time; while none exists, screens run normally.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/geometry.h"
#include "kit/observer.h"

namespace dnv::kit {

// End codes the driver gives the screens it ends.
constexpr int END_WATCHDOG = -9001;      // the screen waited too long
constexpr int END_NO_SCRIPT = -9002;     // no script for the screen
constexpr int END_SCRIPT_ERROR = -9003;  // a step could not be done
constexpr int END_TOUR = -9004;          // screenshot tour: captured and closed

class Script {
public:
    // A tap (press and release) at a point of the screen's client area.
    Script& tap(int x, int y);
    // A tap at a point of the device window (a screen beneath, say).
    Script& tap_device(int x, int y);
    // Several taps (client coordinates) handed over one right after the
    // other, before the program runs anything they cause: as the window
    // system hands over the input that piled up while the program was busy.
    Script& taps(std::vector<Point> points);
    // The pen's parts separately, client coordinates.
    Script& pen_down(int x, int y);
    Script& pen_move(int x, int y);
    Script& pen_up(int x, int y);
    // A tap in the middle of a shown, enabled button, check box, picture,
    // label or edit box (of a check box: on its box).
    Script& press(int id);
    // Ticks or unticks a check box by tapping it when it needs to change.
    Script& check(int id, bool on);
    // Types the text on the keyboard: each character a keystroke to whatever
    // has the focus; "\n" is the Enter key.
    Script& type(const std::string& text);
    // The same, when control `id` has the focus; a step that fails when the
    // keystrokes would land anywhere else.
    Script& type(int id, const std::string& text);
    // One key or combination ("Return", "Backspace", "Down", "Ctrl+Q") to
    // whatever has the focus, or, with an id, to that control, which must
    // have the focus.
    Script& key(const std::string& keys);
    Script& key(int id, const std::string& keys);
    // Chooses a row of a list box or list view (a tap on the row) or an
    // entry of a drop-down list (a tap opens its list, a tap on the row
    // chooses it).
    Script& pick(int id, int row);
    Script& pick(int id, const std::string& text);
    // Taps a day of the month calendar, after the month arrows until the
    // calendar shows the day's month.
    Script& pick_date(int id, Date d);
    // Taps one arrow of an arrow pair.
    Script& spin(int id, bool forward);
    // Chooses a command of the screen's menu bar (opening its popup first).
    Script& menu(int command);
    // Selects characters [start, end) of an edit box (end -1: to the end)
    // as a person does with the keyboard: a tap gives the box the focus
    // when it lacks it, then Home and Shift with the arrows.
    Script& select_text(int id, int start, int end = -1);
    // Records a control's text as driver.value(label).
    Script& read(int id, const std::string& label);
    // Records where a control is (client pixels, also when hidden) as
    // driver.rect(label).
    Script& locate(int id, const std::string& label);
    // Records the device window as driver.image(label).
    Script& grab(const std::string& label);
    // Writes the device window as NNN-name.png into the driver's shot folder.
    Script& shot(const std::string& name);
    // Waits (without advancing) until the control's text equals `text`.
    Script& wait_text(int id, const std::string& text);
    // Waits (without advancing) until a screen of dialog number `dialog`
    // has opened after this one and closed: one that some other thread
    // opens over this screen, say.
    Script& wait_closed(int dialog);
    // Waits (without advancing) until `condition` holds: something outside
    // the screens, such as a file another thread writes. `what` names it
    // in failures.
    Script& wait_for(std::function<bool()> condition, const std::string& what);
    // Ends the screen with `code`, as end_screen() would.
    Script& end(int code);

    struct Step {
        enum Kind {
            TAP, TAP_DEVICE, TAPS, PEN_DOWN, PEN_MOVE, PEN_UP, PRESS, CHECK, TYPE, KEY, PICK_ROW, PICK_TEXT,
            PICK_DATE, SPIN, MENU, SELECT_TEXT, READ, LOCATE, GRAB, SHOT, WAIT_TEXT, WAIT_CLOSED, WAIT_FOR, END
        };
        Kind kind = END;
        int id = 0;          // the control, or the menu command; 0 for none
        Point at;            // taps and the pen: where
        std::vector<Point> points;  // TAPS
        bool on = false;     // CHECK: ticked; SPIN: the forward arrow
        int row = -1;        // PICK_ROW
        Date date;           // PICK_DATE
        int start = 0;       // SELECT_TEXT: [start, end), end -1 to the end
        int end = -1;
        int code = 0;        // END
        std::string text;    // what is typed, the keys, the entry picked, a label or a name
        std::function<bool()> condition;  // WAIT_FOR
    };
    const std::vector<Step>& steps() const { return steps_; }
    int dialog() const { return dialog_; }
    const std::string& name() const { return name_; }
    bool any() const { return any_; }
    // "dialog 117", "screen 'pick_time'" or "next screen".
    std::string target() const;

private:
    friend class Driver;
    Script& add(Step step);
    int dialog_ = 0;
    std::string name_;
    bool any_ = false;
    std::vector<Step> steps_;
};

// One screen that opened while the driver was active.
struct Opening {
    int dialog = 0;
    std::string name;
    std::string caption;  // what a prompt says: ScreenDef's caption
    std::string text;     // and its message
    Rect rect;            // where it sat once ready (device pixels)
    int code = 0;         // the end code (valid once closed)
    bool closed = false;
};

class Driver : private ScreenObserver {
public:
    Driver();
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // A script for the next opening of a dialog number / screen name.
    Script& on(int dialog);
    Script& on(const std::string& name);
    // A script for whatever screen opens next (before any named script).
    Script& on_next();

    // Tour mode: a screen that finds no script is shot as PREFIX-name and
    // ended with END_TOUR instead of failing. An empty prefix turns it off.
    void shoot_unscripted(const std::string& prefix) { unscripted_prefix_ = prefix; }
    // Drops every queued script.
    void clear_scripts() { queued_.clear(); }

    void set_watchdog_ms(int ms);
    int watchdog_ms() const { return watchdog_ms_; }
    // Folder of shot() files; numbering continues from next_shot_number.
    void set_shot_dir(const std::string& dir, int next_shot_number = 1);
    int next_shot_number() const { return shot_number_; }
    // Paths of the shots written so far.
    const std::vector<std::string>& shots() const { return shots_; }

    const std::vector<std::string>& failures() const { return failures_; }
    std::vector<std::string> take_failures();
    // Scripts queued but never taken by a screen, described.
    std::vector<std::string> unused_scripts() const;
    const std::vector<Opening>& openings() const { return openings_; }
    std::string value(const std::string& label) const;
    Rect rect(const std::string& label) const;
    Image image(const std::string& label) const;

private:
    struct Run;
    enum class Outcome;

    // ScreenObserver
    void opening(Screen& s) override;
    void ready(Screen& s) override;
    void covered(Screen& s) override;
    void uncovered(Screen& s) override;
    void closed(Screen& s, int code) override;

    void fail(const std::string& message);
    std::unique_ptr<Script> take_script(const Screen& s);
    Run* run_of(const Screen& s);
    void schedule(unsigned serial, int delay_ms);
    void step(unsigned serial);
    void watchdog(unsigned serial);
    Outcome perform(Screen& s, Run& r, const Script::Step& st, std::string& error);
    Outcome open_menu(Screen& s, const Script::Step& st, std::string& error);
    Outcome record(Screen& s, const Script::Step& st, std::string& error);

    std::deque<std::unique_ptr<Script>> queued_;
    std::map<unsigned, Run> runs_;
    std::vector<std::string> failures_;
    std::vector<Opening> openings_;
    std::map<std::string, std::string> values_;
    std::map<std::string, Rect> rects_;
    std::map<std::string, Image> images_;
    std::vector<std::string> shots_;
    std::string shot_dir_;
    std::string unscripted_prefix_;
    ScreenObserver* previous_ = nullptr;
    int shot_number_ = 1;
    int watchdog_ms_ = 10000;
};

}  // namespace dnv::kit
