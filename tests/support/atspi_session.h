// The program as a person with a screen reader and a keyboard meets it: the
// built dosanova on an X display of the test's own, read through AT-SPI by
// a real client and driven by key presses sent through the X server.
//
// An AtspiSession starts, each within a time limit,
//   - Xvfb on a display number that no X server of this machine has
//     (support/unused_display.h; the AT-SPI bus is named after the display
//     number, so two sessions must never share one),
//   - a stand-in EWMH window manager (remind/x_windows.h) that hands the
//     focus to the window asking for it,
//   - a private session bus (dbus-daemon) and, on it, the AT-SPI bus
//     launcher, which starts the accessibility bus and, on demand, the
//     registry (at-spi2-core), with a runtime folder of its own,
//   - the AT-SPI client (support/atspi_client.py, Python with libatspi
//     through GObject introspection), which lists the program's accessible
//     objects, tells which has the focus, hears the focus events and
//     performs an object's action;
// and start_program() runs `dosanova --data-dir <folder>` on that display
// with Qt's accessibility bridge always on, gives its window the keyboard
// focus and waits until the registry lists it. Keys go through the XTest
// extension, as a keyboard's would: the program cannot tell them apart.
//
//   test::AtspiSession s;
//   if (!s.running()) GTEST_SKIP() << s.error();
//   ASSERT_TRUE(s.start_program(dir()));
//   s.key("Tab");
//   ASSERT_TRUE(s.wait_focus("Meds"));
//
// Every process it started ends (its whole process group) when it goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dnv::kit {
class PrivateSessionBus;
}

namespace dnv::test {

class XWindows;

// Bounds a broken run; not a measurement.
constexpr int ATSPI_PATIENCE_MS = 15000;

// One accessible object as the client read it.
struct AccessibleNode {
    std::string path;  // child indexes from the application down: "0/2/1"
    int depth = 0;     // 0 for a window of the program
    std::string role;  // AT-SPI's role name: "push button", "check box", "text", ...
    std::string name;
    std::string description;
    std::string text;                  // what it holds, when it has text (an edit box)
    std::string value;                 // the entry a drop-down has chosen
    std::vector<std::string> states;   // "focused", "checked", "showing", ...
    std::vector<std::string> actions;  // "Press", "Toggle", ...
    bool shown = false;                // it and every object above it are showing

    bool has(const std::string& state) const;
    // Everything a screen reader reads of it: name, description, text and value.
    std::string words() const;
    // "push button 'Meds' [focusable focused]", for failure messages.
    std::string said() const;
};

// A focus event as a screen reader hears it.
struct FocusEvent {
    std::string type;  // "object:state-changed:focused" or "focus:"
    std::string role;
    std::string name;
};

// Ends process groups that a test process leaves behind when it dies
// without its destructors running (a crash, a signal, a closed output
// pipe): a forked watcher, which ignores the terminal's signals, is told
// each group as it starts and ends and, once this process is gone (its
// pipe closes), kills the groups still listed.
class GroupReaper {
public:
    GroupReaper();
    ~GroupReaper();  // nothing left to kill: the watcher ends
    GroupReaper(const GroupReaper&) = delete;
    GroupReaper& operator=(const GroupReaper&) = delete;

    void started(pid_t group);
    void ended(pid_t group);

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
};

// A process started by the session, in a process group of its own, its
// output in a file; ended (the whole group) with the object.
class SessionProcess {
public:
    // `env`: the whole environment; `input`/`output`: when given, a pipe to
    // its standard input / from its standard output is made and its end
    // here returned through them; `extra_fd`: a pipe whose writing end is
    // the child's descriptor 3 (Xvfb's -displayfd), its reading end here;
    // `reaper`: told of its group.
    SessionProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& log_path, int* input = nullptr, int* output = nullptr, int* extra_fd = nullptr,
                   GroupReaper* reaper = nullptr);
    ~SessionProcess();
    SessionProcess(const SessionProcess&) = delete;
    SessionProcess& operator=(const SessionProcess&) = delete;

    static constexpr int RUNNING = -2;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `ms` for it to end: its exit status (-1 after a signal),
    // RUNNING when it goes on.
    int wait_end(int ms);
    // Ends its process group: SIGTERM, then SIGKILL after a moment.
    void stop();

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    GroupReaper* reaper_ = nullptr;
};

class AtspiSession {
public:
    AtspiSession();
    ~AtspiSession();
    AtspiSession(const AtspiSession&) = delete;
    AtspiSession& operator=(const AtspiSession&) = delete;

    // All started: the display, the window manager, the buses, the client.
    bool running() const { return error_.empty(); }
    // Why not (a missing tool names its Debian package).
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }

    // Runs the built dosanova with `--data-dir data_dir` and `args`, waits
    // until its window shows, gives it the keyboard focus and waits until
    // the AT-SPI registry lists its window as active. False (with the
    // reason in error()) when any of that does not happen in time.
    bool start_program(const std::string& data_dir, const std::vector<std::string>& args = {});
    // The program still runs.
    bool program_running();
    // Waits up to `ms` for the program to end by itself; its exit status,
    // -1 when it did not end in time or ended by a signal.
    int wait_program_end(int ms = ATSPI_PATIENCE_MS);
    // What the program wrote on standard error so far.
    std::string program_errors() const;

    // The program's accessible objects now, in reading order (parents
    // before their children, children in order).
    std::vector<AccessibleNode> tree();
    // The shown objects of this role and name.
    std::vector<AccessibleNode> find(const std::string& role, const std::string& name);
    // A shown object reads `part` (in its name, description, text or value;
    // case ignored).
    bool says(const std::string& part);
    // The shown object that has the focus, none when nothing has.
    std::optional<AccessibleNode> focused();
    // The focus events heard since the last call, oldest first.
    std::vector<FocusEvent> focus_events();
    // Asks the object to do its action `action` ("Press"; "" for its first)
    // as a screen reader's command does. True when it was done.
    bool act(const AccessibleNode& node, const std::string& action = "");

    // A key with its modifiers pressed and let go, as on a keyboard:
    // "Tab", "Shift+Tab", "Return", "Escape", "space", "F10", "Alt+m",
    // "Up", "Down", "Left", "Right", "BackSpace", "a", "8", "A" (shifted).
    bool key(const std::string& chord);
    // Each character of `text` typed as its key (with Shift where the
    // keyboard needs it).
    bool type(const std::string& text);

    // Polls `done` (serving the window manager meanwhile) until it is true
    // or `ms` have passed; its last answer.
    bool wait_until(const std::function<bool()>& done, int ms = ATSPI_PATIENCE_MS);
    // Waits until the focused object has this name (and this role, when
    // given).
    bool wait_focus(const std::string& name, const std::string& role = "", int ms = ATSPI_PATIENCE_MS);
    // Waits until a shown object of this role and name exists.
    bool wait_shown(const std::string& role, const std::string& name, int ms = ATSPI_PATIENCE_MS);

    // The shown objects, one line each ("push button 'Meds' [...]"), for
    // failure messages.
    std::string describe();

private:
    // One command to the client and its answer (one line of JSON); empty
    // when it did not answer within the time limit.
    std::string ask(const std::string& command);
    bool start_display();
    bool start_accessibility_bus();
    bool start_client();
    bool press_keysym(unsigned keysym, const std::vector<unsigned>& modifiers);

    GroupReaper reaper_;  // first made, last gone
    std::string error_;
    std::string folder_;   // the session's own files: logs, runtime folder
    std::string display_;  // ":N"
    std::unique_ptr<SessionProcess> xvfb_;
    std::unique_ptr<XWindows> x_;
    std::unique_ptr<kit::PrivateSessionBus> bus_;
    std::unique_ptr<SessionProcess> launcher_;
    std::unique_ptr<SessionProcess> program_;
    std::unique_ptr<SessionProcess> client_;
    int to_client_ = -1;
    int from_client_ = -1;
    std::string client_pending_;  // read from the client, not yet a whole line
    struct Keyboard;
    std::unique_ptr<Keyboard> keyboard_;
};

}  // namespace dnv::test
