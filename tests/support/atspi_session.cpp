/*
 * Runs the program under test in a session of its own: a virtual X server, a private session bus
 * with the AT-SPI bus launcher, then the program and a Python client that reads its accessibility
 * tree. Each of these processes is a SessionProcess in its own process group, and a GroupReaper
 * watcher kills those groups if the test process dies. The constructor checks the tools and starts
 * the display and the buses; start_program must come next, since the client is started with the
 * program's pid. Every query sends one text command through ask and parses the single JSON line
 * that comes back. Keys go out as XTest fake input on a separate xcb connection, while wait_until
 * polls a condition and keeps serving the window manager.
 */
#include "support/atspi_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "remind/x_windows.h"
#include "support/test_support.h"
#include "support/unused_display.h"
#include "testkit/first_line.h"
#include "testkit/notice_server.h"

extern char** environ;

namespace dnv::test {
namespace {

// How long each piece may take to come up.
constexpr int X_START_MS = 10000;
constexpr int CLIENT_START_MS = 15000;
// How long the client may take for one answer (a whole tree of a busy
// program over D-Bus included).
constexpr int CLIENT_ANSWER_MS = 20000;
// The launcher's time to serve org.a11y.Bus, as the client waits for it.
constexpr int BUS_LAUNCH_SECONDS = 10;

// Fixed paths, checked with executable() in the constructor rather than looked up on PATH.
constexpr const char* PYTHON = "/usr/bin/python3";
constexpr const char* BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

// Steady milliseconds, for time limits.
long long now_ms() {
    // The steady clock, so a deadline does not move when the wall clock is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleep_ms(int ms) {
    struct timespec t {
        // Splits milliseconds into seconds and nanoseconds: 1500 gives {1, 500000000}.
        ms / 1000, (ms % 1000) * 1000000L
    };
    // nanosleep writes the time still left back into t, so a sleep cut short by a signal resumes
    // for the rest only.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// `program` found on PATH (or as given when it has a slash); empty for none.
std::string on_path(const std::string& program) {
    // A name with a slash is taken as a path and only checked, not searched for.
    if (program.find('/') != std::string::npos) return executable(program) ? program : "";
    const char* path = std::getenv("PATH");
    // Falls back to /usr/bin and /bin when PATH is unset; empty entries between colons are skipped
    // below.
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && executable(folder + "/" + program)) return folder + "/" + program;
    return "";
}

// A missing or unreadable file gives an empty string, which the error messages simply append.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Anything that is not an array gives an empty list, and entries that are not strings are skipped.
std::vector<std::string> strings_of(const nlohmann::json& list) {
    std::vector<std::string> out;
    if (list.is_array())
        for (const auto& s : list)
            if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}

// Every key the client left out takes its default: empty text, depth 0, no states, not shown.
AccessibleNode node_of(const nlohmann::json& j) {
    AccessibleNode n;
    n.path = j.value("path", "");
    n.depth = j.value("depth", 0);
    n.role = j.value("role", "");
    n.name = j.value("name", "");
    n.description = j.value("description", "");
    n.text = j.value("text", "");
    n.value = j.value("value", "");
    n.states = strings_of(j.value("states", nlohmann::json::array()));
    n.actions = strings_of(j.value("actions", nlohmann::json::array()));
    n.shown = j.value("shown", false);
    return n;
}

// The keysyms of the keys a test names (X11/keysymdef.h); a single
// printable character is its own keysym (Latin-1).
const std::map<std::string, unsigned>& named_keys() {
    // Built once, on the first call.
    static const std::map<std::string, unsigned> keys{
        {"BackSpace", 0xff08}, {"Tab", 0xff09},    {"Return", 0xff0d},    {"Enter", 0xff0d},   {"Escape", 0xff1b},
        {"Delete", 0xffff},    {"Home", 0xff50},   {"Left", 0xff51},      {"Up", 0xff52},      {"Right", 0xff53},
        {"Down", 0xff54},      {"Page_Up", 0xff55}, {"Page_Down", 0xff56}, {"End", 0xff57},     {"space", 0x20},
        {"plus", 0x2b},        {"minus", 0x2d},    {"F1", 0xffbe},        {"F2", 0xffbf},      {"F3", 0xffc0},
        {"F4", 0xffc1},        {"F5", 0xffc2},     {"F6", 0xffc3},        {"F7", 0xffc4},      {"F8", 0xffc5},
        {"F9", 0xffc6},        {"F10", 0xffc7},    {"F11", 0xffc8},       {"F12", 0xffc9},
    };
    return keys;
}
// Left-hand modifier keysyms, used both for chords and for the Shift a shifted character needs.
constexpr unsigned SHIFT_L = 0xffe1;
constexpr unsigned CONTROL_L = 0xffe3;
constexpr unsigned ALT_L = 0xffe9;

}  // namespace

// Exact, case-sensitive match against the client's state names.
bool AccessibleNode::has(const std::string& state) const {
    for (const std::string& s : states)
        if (s == state) return true;
    return false;
}

// The fields are joined with newlines, so in says() a phrase without a newline can only match
// inside one field.
std::string AccessibleNode::words() const { return name + "\n" + description + "\n" + text + "\n" + value; }

// Example: role "push button", name "Meds", text "Meds", no description or value, states focusable
// and focused give "push button 'Meds' [focusable focused]"; text equal to the name is left out.
std::string AccessibleNode::said() const {
    std::string out = role + " '" + name + "'";
    if (!description.empty()) out += " (" + description + ")";
    if (!text.empty() && text != name) out += " text '" + text + "'";
    if (!value.empty()) out += " value '" + value + "'";
    out += " [";
    for (size_t i = 0; i < states.size(); ++i) out += (i ? " " : "") + states[i];
    return out + "]";
}

// ---------------------------------------------------------------------------

GroupReaper::GroupReaper() {
    int fds[2];
    // O_CLOEXEC keeps the write end out of every spawned session process, so the watcher sees end
    // of file only when this process's copy closes. If the pipe fails, pid_ and pipe_ stay -1 and
    // started()/ended() do nothing.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        // The watcher: outlives Ctrl+C and the end of the terminal, reads
        // the groups ("+" started, "-" ended) until the pipe closes.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) ::signal(sig, SIG_IGN);
        ::close(fds[1]);
        // One slot per listed group, 0 marking a free slot.
        constexpr int MOST = 32;
        pid_t groups[MOST] = {};
        for (;;) {
            int32_t word = 0;
            // Each message is one int32: a positive group id when it started, its negation when it
            // ended. End of file or a short read ends the loop.
            const ssize_t n = ::read(fds[0], &word, sizeof word);
            if (n < 0 && errno == EINTR) continue;
            if (n != sizeof word) break;
            // A start takes the first free slot and an end clears the slot holding that group; an
            // end for a group not listed changes nothing. Example: +1234 fills slot 0, then -1234
            // empties it.
            for (int i = 0; i < MOST; ++i)
                if (word > 0 ? groups[i] == 0 : groups[i] == -word) {
                    groups[i] = word > 0 ? word : 0;
                    break;
                }
        }
        // kill with a negative id signals the whole group. _exit then ends the copy without
        // running the forked parent's exit handlers.
        for (pid_t g : groups)
            if (g > 0) ::kill(-g, SIGKILL);
        ::_exit(0);
    }
    ::close(fds[0]);
    // With no watcher, the write end is closed as well and pipe_ stays -1, so nothing is reported.
    if (pid_ < 0) {
        ::close(fds[1]);
        return;
    }
    // Only the write end stays here; the read end belongs to the watcher.
    pipe_ = fds[1];
}

GroupReaper::~GroupReaper() {
    // Closing the pipe first gives the watcher its end of file; waiting before that would block
    // forever. The watcher then kills whatever is still listed and exits, and waitpid reaps it.
    if (pipe_ >= 0) ::close(pipe_);
    if (pid_ > 0)
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

void GroupReaper::started(pid_t group) {
    const int32_t word = group;
    // A four-byte write to a pipe is atomic; a failed write is ignored.
    if (pipe_ >= 0) (void)!::write(pipe_, &word, sizeof word);
}

void GroupReaper::ended(pid_t group) {
    const int32_t word = -group;
    if (pipe_ >= 0) (void)!::write(pipe_, &word, sizeof word);
}

SessionProcess::SessionProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               const std::string& log_path, int* input, int* output, int* extra_fd,
                               GroupReaper* reaper)
    : reaper_(reaper) {
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, extra_pipe[2] = {-1, -1};
    // Any failed pipe leaves pid_ at -1, so started() is false.
    if ((input && ::pipe2(in_pipe, O_CLOEXEC) != 0) || (output && ::pipe2(out_pipe, O_CLOEXEC) != 0) ||
        (extra_fd && ::pipe2(extra_pipe, O_CLOEXEC) != 0))
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is either the pipe's read end or /dev/null.
    if (input)
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Standard error always goes to the log, created with mode 0600 and appended to.
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // dup2 onto descriptor 3 does not carry O_CLOEXEC, so the write end survives the exec while
    // the original pipe descriptors close.
    if (extra_fd) posix_spawn_file_actions_adddup2(&actions, extra_pipe[1], 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own: what it starts in turn (the launcher's buses)
    // ends with it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group id 0 makes a new group whose id equals the child's pid, so pid_ also names the group
    // for kill(-pid_) and the reaper.
    posix_spawnattr_setpgroup(&attr, 0);
    // Mutable copies, since posix_spawn takes char* arrays; they must outlive the spawn call.
    std::vector<std::string> words = argv, environment = env;
    std::vector<char*> args, envp;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must be a full path; the given env replaces the
    // whole environment.
    if (::posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid_ = -1;
    if (pid_ > 0 && reaper_) reaper_->started(pid_);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here; a write end kept open in this process would hide the
    // child's end of file.
    for (int fd : {in_pipe[0], out_pipe[1], extra_pipe[1]})
        if (fd >= 0) ::close(fd);
    if (input) *input = in_pipe[1];
    if (output) *output = out_pipe[0];
    if (extra_fd) *extra_fd = extra_pipe[0];
}

SessionProcess::~SessionProcess() { stop(); }

// wait_end(0) makes a single non-blocking check.
bool SessionProcess::running() { return wait_end(0) == RUNNING; }

// Never started gives -1.
int SessionProcess::wait_end(int ms) {
    if (pid_ <= 0) return -1;
    // Polls every 10 ms. Once ended_ is set, the stored status is returned without another waitpid
    // on a pid that has already been reaped.
    for (const long long end = now_ms() + ms; !ended_; sleep_ms(10)) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // An error other than EINTR, such as a child that is already reaped, also counts as ended,
        // with status -1.
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            ended_ = true;
            status_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        // With ms of 0, the first check already passes the deadline and RUNNING comes back.
        if (now_ms() >= end) return RUNNING;
    }
    return status_;
}

void SessionProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    // Up to about 3 s for the leader to end after SIGTERM, checked every 10 ms.
    for (int waited = 0; waited < 3000 && running(); waited += 10) sleep_ms(10);
    ::kill(-pid_, SIGKILL);  // what is left of the group, the leader too
    // Reaps the leader if wait_end has not already done so.
    if (!ended_)
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    if (reaper_) reaper_->ended(pid_);
    // Makes later stop() calls, including the destructor's, do nothing.
    pid_ = -1;
}

// ---------------------------------------------------------------------------

// Key presses through the XTest extension, on a connection of their own.
struct AtspiSession::Keyboard {
    xcb_connection_t* c = nullptr;
    xcb_keycode_t min = 0;
    // How many keysym columns the server gives each keycode.
    int per_code = 0;
    std::vector<xcb_keysym_t> map;  // per_code keysyms for each keycode from min

    explicit Keyboard(const std::string& display) {
        // An xcb connection is returned even when it failed, so c is kept and the destructor still
        // disconnects it.
        c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) return;
        const xcb_setup_t* setup = xcb_get_setup(c);
        min = setup->min_keycode;
        // Keycodes run at most to 255 and start at 8 or above, so the count fits: min 8 and max
        // 255 give 248.
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* r =
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min, count), nullptr);
        // Without a reply the map stays empty and usable() is false.
        if (!r) return;
        per_code = r->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        map.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r));
        // xcb replies are allocated with malloc and freed by the caller.
        std::free(r);
    }
    ~Keyboard() {
        if (c) xcb_disconnect(c);
    }
    bool usable() const {
        if (!c || xcb_connection_has_error(c) || map.empty()) return false;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
        return ext && ext->present;
    }
    // The keycode that gives `keysym`, and whether it needs Shift; 0 for none.
    xcb_keycode_t code(unsigned keysym, bool& shifted) const {
        // All keycodes are searched in column 0 (unshifted) before column 1 (shifted), so a plain
        // match wins. "a" is found in column 0, "A" in column 1 with shifted set.
        for (int column = 0; column < 2 && column < per_code; ++column)
            for (size_t i = 0; i * per_code < map.size(); ++i)
                if (map[i * per_code + column] == keysym) {
                    shifted = column == 1;
                    return static_cast<xcb_keycode_t>(min + i);
                }
        // 0 is never a valid keycode here, since keycodes start at 8 or above.
        return 0;
    }
    // Only queued on the connection; the requests reach the server when settle() waits for a
    // reply.
    void send(uint8_t type, xcb_keycode_t k) { xcb_test_fake_input(c, type, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0); }
    // Waits until the server has dealt with everything sent.
    void settle() {
        // The focus request is a round trip: its reply comes only after the server has handled
        // every earlier request, the fake key events included.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

// ---------------------------------------------------------------------------

AtspiSession::AtspiSession() {
    // The folder also serves as XDG_RUNTIME_DIR for the launcher, the client and the program.
    folder_ = make_temp_dir();
    ::chmod(folder_.c_str(), 0700);  // the runtime folder must be the user's alone
    // Each missing tool sets error_ and returns early, leaving the rest unstarted; running() is
    // false whenever error_ is set.
    if (on_path("Xvfb").empty()) {
        error_ = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    if (on_path("dbus-daemon").empty()) {
        error_ = "dbus-daemon is not installed (Debian package dbus-daemon)";
        return;
    }
    if (!executable(BUS_LAUNCHER)) {
        error_ = std::string(BUS_LAUNCHER) + " is missing (Debian package at-spi2-core)";
        return;
    }
    if (!executable(PYTHON)) {
        error_ = std::string(PYTHON) + " is missing (Debian packages python3-gi, gir1.2-atspi-2.0)";
        return;
    }
    // The client's own check, with up to 30 s; its output becomes the error.
    const ProgramRun check = run_program(PYTHON, {DNV_ATSPI_CLIENT, "--check"}, {}, 30000);
    if (check.status != 0) {
        error_ = "the AT-SPI client cannot run: " + check.out + check.err;
        return;
    }
    // The display comes first because the launcher is given DISPLAY; each step sets error_ itself.
    if (!start_display() || !start_accessibility_bus()) return;
}

AtspiSession::~AtspiSession() {
    // "quit" asks the client to end, and closing its input gives it end of file; client_.reset()
    // then stops its group either way.
    if (to_client_ >= 0) {
        (void)!::write(to_client_, "quit\n", 5);
        ::close(to_client_);
    }
    // Processes end client first, X last, since the others are X clients. reaper_, declared first,
    // is destroyed after every member, so each ended() is sent before the watcher's pipe closes.
    client_.reset();
    if (from_client_ >= 0) ::close(from_client_);
    program_.reset();
    launcher_.reset();
    bus_.reset();
    keyboard_.reset();
    x_.reset();
    xvfb_.reset();
    // Removed only after every process that writes logs or sockets there has ended.
    remove_tree(folder_);
}

bool AtspiSession::start_display() {
    // The number is proved free first; another server may still take it
    // in the meantime, so a server that does not come up is tried again on
    // the next free number.
    int first = 77;
    // Up to three tries, each searching from one past the number last tried: if 77 is free but
    // Xvfb fails there, the next search starts at 78.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int n = unused_x_display_number(first);
        if (n < 0) break;
        first = n + 1;
        int ready = -1;
        // With -displayfd 3, Xvfb writes its display number and a newline on descriptor 3 once it
        // accepts connections.
        xvfb_ = std::make_unique<SessionProcess>(
            std::vector<std::string>{on_path("Xvfb"), ":" + std::to_string(n), "-displayfd", "3", "-nolisten", "tcp",
                                     "-screen", "0", "1024x768x24"},
            program_environment({}), folder_ + "/xvfb.log", nullptr, nullptr, &ready, &reaper_);
        // Empty when the pipe failed or no line came within X_START_MS.
        const std::string line = ready >= 0 ? kit::read_first_line(ready, X_START_MS) : "";
        if (ready >= 0) ::close(ready);
        // The line must be exactly the number and a newline: "77\n" for display 77.
        if (xvfb_->started() && line == std::to_string(n) + "\n") {
            display_ = ":" + std::to_string(n);
            break;
        }
        // Ends the failed server's group before the next try.
        xvfb_.reset();
    }
    if (display_.empty()) {
        // The log is appended to on every attempt, so it holds all of them.
        error_ = "Xvfb did not start: " + read_text(folder_ + "/xvfb.log");
        return false;
    }
    x_ = std::make_unique<XWindows>(display_);
    if (!x_->connected()) {
        error_ = "cannot connect to " + display_;
        return false;
    }
    x_->act_as_window_manager();
    // Keys use a second connection of their own, beside the one x_ holds.
    keyboard_ = std::make_unique<Keyboard>(display_);
    if (!keyboard_->usable()) {
        error_ = "the X server " + display_ + " has no XTest extension or keyboard map";
        return false;
    }
    return true;
}

bool AtspiSession::start_accessibility_bus() {
    bus_ = std::make_unique<kit::PrivateSessionBus>();
    if (!bus_->running()) {
        error_ = bus_->error();
        return false;
    }
    // The launcher starts the accessibility bus (a dbus-daemon) with its
    // socket in the runtime folder, named after the display, and offers
    // its address on the session bus as org.a11y.Bus; that bus starts the
    // registry when the first program asks for it. --a11y=1: as with the
    // desktop's accessibility switched on.
    launcher_ = std::make_unique<SessionProcess>(
        std::vector<std::string>{BUS_LAUNCHER, "--launch-immediately", "--a11y=1"},
        program_environment({"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
                             "XDG_RUNTIME_DIR=" + folder_}),
        folder_ + "/launcher.log", nullptr, nullptr, nullptr, &reaper_);
    // started() only means the spawn succeeded; the client waits up to BUS_LAUNCH_SECONDS for the
    // bus itself.
    if (!launcher_->started()) {
        error_ = "cannot start the AT-SPI bus launcher";
        return false;
    }
    return true;
}

bool AtspiSession::start_client() {
    // Needs program_ set, since the program's pid is passed; start_program calls this only after
    // the program's window shows.
    client_ = std::make_unique<SessionProcess>(
        std::vector<std::string>{PYTHON, DNV_ATSPI_CLIENT, std::to_string(program_->pid()),
                                 std::to_string(BUS_LAUNCH_SECONDS)},
        program_environment({"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
                             "XDG_RUNTIME_DIR=" + folder_}),
        folder_ + "/client.log", &to_client_, &from_client_, nullptr, &reaper_);
    if (!client_->started()) {
        error_ = "cannot start the AT-SPI client";
        return false;
    }
    // Only checks that the first line contains "ready" in quotes; it is not parsed as JSON.
    const std::string line = kit::read_first_line(from_client_, CLIENT_START_MS);
    if (line.find("\"ready\"") == std::string::npos) {
        // Gathers the client's and the launcher's logs, since either may be why it did not start.
        error_ = "the AT-SPI client did not start: " + line + read_text(folder_ + "/client.log") +
                 read_text(folder_ + "/launcher.log");
        return false;
    }
    return true;
}

bool AtspiSession::start_program(const std::string& data_dir, const std::vector<std::string>& args) {
    // Refuses when the session's setup failed.
    if (!running()) return false;
    std::vector<std::string> argv{bin_dir() + "/dosanova", "--data-dir", data_dir};
    argv.insert(argv.end(), args.begin(), args.end());
    // Qt's bridge to AT-SPI is on whether or not the desktop says a screen
    // reader runs; the program is on the X server, never on Wayland.
    program_ = std::make_unique<SessionProcess>(
        argv,
        program_environment({"DISPLAY=" + display_, "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb",
                             "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_ACCESSIBILITY=1",
                             "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(), "XDG_RUNTIME_DIR=" + folder_,
                             "LSAN_OPTIONS=" + leak_sanitizer_options()}),
        folder_ + "/program.log", nullptr, nullptr, nullptr, &reaper_);
    if (!program_->started()) {
        error_ = "cannot start " + argv[0];
        return false;
    }
    uint32_t window = 0;
    // Waiting stops either when the window is found or when the program has ended; !window then
    // tells an exit apart from success.
    if (!wait_until([&] { return (window = x_->find("Dosanova")) != 0 || !program_->running(); }) || !window) {
        error_ = "the program's window did not show: " + program_errors();
        return false;
    }
    x_->focus_on(window);
    if (!start_client()) return false;
    // The registry lists the window once Qt's bridge has registered it;
    // "active" once Qt took the focus the window manager gave it.
    if (!wait_until([&] {
            // Depth 0 is one of the program's windows; "active" shows that it took the focus.
            for (const AccessibleNode& n : tree())
                if (n.depth == 0 && n.has("active")) return true;
            return false;
        })) {
        error_ = "the program's window is not active to AT-SPI: " + describe() + program_errors();
        return false;
    }
    // Drains and discards the events queued so far.
    focus_events();  // what came before the test acts is not its to hear
    return true;
}

// False before start_program.
bool AtspiSession::program_running() { return program_ && program_->running(); }

int AtspiSession::wait_program_end(int ms) {
    if (!program_) return -1;
    const int status = program_->wait_end(ms);
    // RUNNING becomes -1, so a timeout and a death by signal look the same to the caller.
    return status == SessionProcess::RUNNING ? -1 : status;
}

std::string AtspiSession::program_errors() const { return read_text(folder_ + "/program.log"); }

std::string AtspiSession::ask(const std::string& command) {
    if (to_client_ < 0 || from_client_ < 0) return "";
    const std::string line = command + "\n";
    // A short or failed write gives an empty answer.
    if (::write(to_client_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    const long long end = now_ms() + CLIENT_ANSWER_MS;
    for (;;) {
        // Bytes after the first newline stay in client_pending_ for the next ask.
        const size_t newline = client_pending_.find('\n');
        if (newline != std::string::npos) {
            std::string answer = client_pending_.substr(0, newline);
            client_pending_.erase(0, newline + 1);
            return answer;
        }
        const long long left = end - now_ms();
        // One 20 s deadline for the whole answer, however many reads it takes.
        if (left <= 0) return "";
        struct pollfd p {
            from_client_, POLLIN, 0
        };
        // 0 (timeout) and -1 (EINTR) both loop back to the deadline check.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(from_client_, buffer, sizeof buffer);
        // End of file or a read error means the client is gone: empty answer.
        if (n <= 0) return "";
        client_pending_.append(buffer, static_cast<size_t>(n));
    }
}

std::vector<AccessibleNode> AtspiSession::tree() {
    std::vector<AccessibleNode> out;
    // Parsed without exceptions: an empty or broken answer gives a discarded value, which is not
    // an object, so the tree is empty.
    const nlohmann::json answer = nlohmann::json::parse(ask("tree"), nullptr, false);
    if (answer.is_object() && answer.contains("nodes"))
        for (const auto& j : answer["nodes"]) out.push_back(node_of(j));
    return out;
}

std::vector<AccessibleNode> AtspiSession::find(const std::string& role, const std::string& name) {
    std::vector<AccessibleNode> out;
    // Exact role and name, shown objects only, moved out of the temporary tree.
    for (AccessibleNode& n : tree())
        if (n.shown && n.role == role && n.name == name) out.push_back(std::move(n));
    return out;
}

bool AtspiSession::says(const std::string& part) {
    std::string wanted = part;
    // tolower on an unsigned char, both sides, so case is ignored; an empty part matches any shown
    // object.
    for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const AccessibleNode& n : tree()) {
        if (!n.shown) continue;
        std::string words = n.words();
        for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (words.find(wanted) != std::string::npos) return true;
    }
    return false;
}

std::optional<AccessibleNode> AtspiSession::focused() {
    const nlohmann::json answer = nlohmann::json::parse(ask("focused"), nullptr, false);
    // A missing or null node means nothing has the focus.
    if (!answer.is_object() || !answer.contains("node") || !answer["node"].is_object()) return std::nullopt;
    return node_of(answer["node"]);
}

std::vector<FocusEvent> AtspiSession::focus_events() {
    std::vector<FocusEvent> out;
    const nlohmann::json answer = nlohmann::json::parse(ask("events"), nullptr, false);
    if (answer.is_object() && answer.contains("events"))
        for (const auto& j : answer["events"])
            out.push_back({j.value("type", ""), j.value("role", ""), j.value("name", "")});
    return out;
}

bool AtspiSession::act(const AccessibleNode& node, const std::string& action) {
    const nlohmann::json answer =
        nlohmann::json::parse(ask("do " + node.path + " " + (action.empty() ? "-" : action)), nullptr, false);
    return answer.is_object() && answer.value("ok", false);
}

bool AtspiSession::press_keysym(unsigned keysym, const std::vector<unsigned>& modifiers) {
    bool shifted = false;
    const xcb_keycode_t k = keyboard_ ? keyboard_->code(keysym, shifted) : 0;
    if (!k) return false;
    std::vector<xcb_keycode_t> held;
    std::vector<unsigned> mods = modifiers;
    // Shift goes after the given modifiers. "Shift+Tab" presses Shift, presses and releases Tab,
    // then releases Shift.
    if (shifted) mods.push_back(SHIFT_L);
    for (unsigned m : mods) {
        bool unused = false;
        const xcb_keycode_t mk = keyboard_->code(m, unused);
        if (!mk) return false;
        keyboard_->send(XCB_KEY_PRESS, mk);
        held.push_back(mk);
    }
    keyboard_->send(XCB_KEY_PRESS, k);
    keyboard_->send(XCB_KEY_RELEASE, k);
    // Modifiers are released in the reverse of the order they were pressed.
    for (auto it = held.rbegin(); it != held.rend(); ++it) keyboard_->send(XCB_KEY_RELEASE, *it);
    // Waits until the server has handled the keys, then serves the window manager.
    keyboard_->settle();
    x_->pump();
    return true;
}

bool AtspiSession::key(const std::string& chord) {
    std::vector<unsigned> modifiers;
    std::string rest = chord;
    for (;;) {
        const size_t plus = rest.find('+');
        // A '+' that ends the chord is the key itself. "Ctrl++": "Ctrl" is taken, the rest "+" has
        // no '+' after it, and "+" is pressed with Control.
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        const std::string mod = rest.substr(0, plus);
        if (mod == "Shift")
            modifiers.push_back(SHIFT_L);
        else if (mod == "Ctrl")
            modifiers.push_back(CONTROL_L);
        else if (mod == "Alt")
            modifiers.push_back(ALT_L);
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    const auto named = named_keys().find(rest);
    if (named != named_keys().end()) return press_keysym(named->second, modifiers);
    // A single character is its own Latin-1 keysym: "m" or "8".
    if (rest.size() == 1) return press_keysym(static_cast<unsigned char>(rest[0]), modifiers);
    return false;
}

bool AtspiSession::type(const std::string& text) {
    // Each byte is taken as a keysym; typing stops at the first key it cannot find, after the
    // earlier ones were sent.
    for (char ch : text)
        if (!press_keysym(static_cast<unsigned char>(ch), {})) return false;
    return true;
}

bool AtspiSession::wait_until(const std::function<bool()>& done, int ms) {
    // Polls every 20 ms, serving the window manager before each check; with ms of 0 or less, only
    // the final check runs.
    for (const long long end = now_ms() + ms; now_ms() < end; sleep_ms(20)) {
        if (x_) x_->pump();
        if (done()) return true;
    }
    if (x_) x_->pump();
    // One last check after the deadline, so a condition that comes true right at the end still
    // counts.
    return done();
}

bool AtspiSession::wait_focus(const std::string& name, const std::string& role, int ms) {
    return wait_until(
        [&] {
            // Each poll asks the client once, and each answer may take up to CLIENT_ANSWER_MS, so
            // the wait can run past ms.
            const std::optional<AccessibleNode> f = focused();
            // An empty role accepts any role.
            return f && f->name == name && (role.empty() || f->role == role);
        },
        ms);
}

bool AtspiSession::wait_shown(const std::string& role, const std::string& name, int ms) {
    // Each poll reads the whole tree.
    return wait_until([&] { return !find(role, name).empty(); }, ms);
}

std::string AtspiSession::describe() {
    std::string out;
    const std::vector<AccessibleNode> all = tree();
    for (const AccessibleNode& n : all)
        if (n.shown) out += std::string(static_cast<size_t>(n.depth) * 2, ' ') + n.said() + "\n";
    // An empty tree adds the client's and the program's logs in place of objects.
    if (all.empty())
        out += "(the AT-SPI client lists nothing; it said: " + read_text(folder_ + "/client.log") +
               ")\n(the program said: " + program_errors() + ")\n";
    return out;
}

}  // namespace dnv::test
