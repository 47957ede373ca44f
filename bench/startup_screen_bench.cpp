// Start-up to the visible main window: `dosanova` on a fresh data folder
// (no PIN) against an empty Qt Widgets window of the same size, 240 x 320
// (bench/startup_empty_window.cpp), both started the same way and in turn
// within one run, so the figure is a ratio that the machine's speed and
// load of the moment mostly cancel out of.
//
// How the window is seen: the bench starts an X server of its own (Xvfb,
// on a display number it picks itself through -displayfd) and watches the
// root window over xcb for the creation and the mapping of top-level
// windows (SubstructureNotify). The clock starts just before posix_spawn
// and stops at the MapNotify of the first top-level window that is not a
// popup (override-redirect): the moment the X server makes the window
// viewable. The same server reports it, to the same observer, for both
// programs, and neither needs a hook of its own; a line printed by the
// program on its first expose would need one in the program, and the
// yardstick would have to print it from the very same point of Qt's
// machinery for the two to be comparable. That window is checked to be the
// 240 x 320 one.
//
// A mapped window shows nothing of its own until its program draws into
// it, so the first drawing into the mapped window is measured as well,
// through the DAMAGE extension: a damage object on every new top-level
// window, and the first report of the mapped one after its map. "mapped"
// is the figure; "drawn" shows that nothing is put off from before the map
// to before the first paint.
//
// Both programs run inside a session of their own, as on a desktop: the
// bench starts a session bus (dbus-daemon) beside its X server and names it
// in DBUS_SESSION_BUS_ADDRESS. Without one, the first connection Qt makes
// (its accessibility bridge asks the session bus for the AT-SPI bus) has
// libdbus start an autolaunch helper and wait for it, a cost no desktop
// session pays, and one that lands before the map of a window with texts
// but after the map of an empty one.
//
// Each run gets a fresh data folder holding only "Dosanova.ini" with
// peer_port = 0, so that the receive server listens on a free port rather
// than on the one a running Dosanova holds. The program is killed once it
// has drawn; the folder goes with the run. Counters are medians over the
// iterations (the two programs alternate which goes first); the manual
// time is the program's exec-to-map.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Bounds a broken run (a program that never shows a window); not a
// measurement.
constexpr int PATIENCE_MS = 20000;
constexpr uint16_t WINDOW_WIDTH = 240;
constexpr uint16_t WINDOW_HEIGHT = 320;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int ms_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The folder of this benchmark's executable, where the programs are built.
std::string bin_dir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

void stop_process(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts `words` with the environment `env`, its standard streams on
// /dev/null, and `keep_fd` (when >= 0) as its descriptor 3. The pid, or -1.
pid_t spawn(const std::vector<std::string>& words, const std::vector<std::string>& env, int keep_fd = -1) {
    std::vector<std::string> w = words;
    std::vector<std::string> e = env;
    std::vector<char*> argv;
    for (auto& s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, 3);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// This process's environment less what would steer the programs elsewhere
// (another display or platform, another data folder, a fixed clock), plus
// `extra`.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    static const char* const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "QT_SCALE_FACTOR=",
                                          "DOSANOVA_", "DBUS_SESSION_BUS_ADDRESS="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const bool drop = std::any_of(std::begin(dropped), std::end(dropped),
                                      [&](const char* prefix) { return std::strncmp(*e, prefix, std::strlen(prefix)) == 0; });
        if (!drop) env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Starts a server (`words`) that says one line on its descriptor 3 once it
// is ready (its address, its display number): the pid, or -1, and the line
// without its end ("" when it said none within PATIENCE_MS).
pid_t spawn_and_read_line(const std::vector<std::string>& words, std::string& line) {
    line.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    // Not descriptor 3 itself: the child's copy must lose close-on-exec.
    const int write_end = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[1]);
    const pid_t pid = spawn(words, child_environment({}), write_end);
    ::close(write_end);
    if (pid > 0) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(PATIENCE_MS);
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, ms_left(deadline)) <= 0) break;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            line += c;
        }
    }
    ::close(fds[0]);
    return pid;
}

// A session bus of the bench's own; its address, or an error.
class SessionBus {
public:
    SessionBus() {
        daemon_ = spawn_and_read_line({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=3"}, address_);
        if (daemon_ < 0)
            error_ = "dbus-daemon cannot be started (scripts/setup installs it)";
        else if (address_.empty())
            error_ = "dbus-daemon did not say its address";
    }
    ~SessionBus() { stop_process(daemon_); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& error() const { return error_; }
    const std::string& address() const { return address_; }

private:
    pid_t daemon_ = -1;
    std::string address_;
    std::string error_;
};

// What one start showed: milliseconds from exec to the window's map and to
// the first drawing into it; `error` says what went wrong instead.
struct Seen {
    double mapped_ms = -1;
    double drawn_ms = -1;
    std::string error;
};

// An X server of the bench's own and a connection watching its root window.
class Display {
public:
    Display() {
        std::string number;
        server_ = spawn_and_read_line(
            {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"}, number);
        if (server_ < 0) {
            error_ = "Xvfb cannot be started (scripts/setup installs it)";
            return;
        }
        if (number.empty()) {
            error_ = "Xvfb did not say its display";
            return;
        }
        name_ = ":" + number;
        connection_ = xcb_connect(name_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            error_ = "no connection to " + name_;
            return;
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            error_ = "the X server has no DAMAGE extension";
            return;
        }
        damage_event_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Display() {
        if (connection_) xcb_disconnect(connection_);
        stop_process(server_);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }

    // Starts `words` on this display with the environment `env`, waits for
    // its window to be mapped and drawn, and kills it.
    Seen run(const std::vector<std::string>& words, const std::vector<std::string>& env) {
        discard_events();
        Seen seen;
        const Clock::time_point start = Clock::now();
        const pid_t pid = spawn(words, env);
        if (pid < 0) {
            seen.error = "cannot start " + words[0];
            return seen;
        }
        const Clock::time_point deadline = start + std::chrono::milliseconds(PATIENCE_MS);
        xcb_window_t window = XCB_NONE;
        std::vector<xcb_damage_damage_t> damages;
        const int fd = xcb_get_file_descriptor(connection_);
        while (seen.drawn_ms < 0) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (!event) {
                if (xcb_connection_has_error(connection_)) {
                    seen.error = "the X server went away";
                    break;
                }
                pollfd p{fd, POLLIN, 0};
                if (ms_left(deadline) == 0 || ::poll(&p, 1, ms_left(deadline)) == 0) {
                    seen.error = words[0] + (window == XCB_NONE ? " showed no window" : " never drew into its window");
                    break;
                }
                continue;
            }
            const Clock::time_point now = Clock::now();
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                if (created->parent == root_) {
                    // Before anything can be drawn into it: a window is
                    // mapped (and drawn) only after it has been created.
                    const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                    xcb_damage_create(connection_, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(connection_);
                    damages.push_back(damage);
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (window == XCB_NONE && !mapped->override_redirect) {
                    window = mapped->window;
                    seen.mapped_ms = ms_between(start, now);
                }
            } else if (type == damage_event_) {
                const auto* drawn = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                if (window != XCB_NONE && drawn->drawable == window) seen.drawn_ms = ms_between(start, now);
                // Emptied, so that the next drawing is reported again.
                xcb_damage_subtract(connection_, drawn->damage, XCB_NONE, XCB_NONE);
                xcb_flush(connection_);
            }
            free(event);  // X errors (a window gone before its damage object) included
        }
        if (seen.error.empty()) {
            xcb_get_geometry_reply_t* g =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
            if (!g || g->width != WINDOW_WIDTH || g->height != WINDOW_HEIGHT)
                seen.error = words[0] + "'s first window is not " + std::to_string(WINDOW_WIDTH) + " x " +
                             std::to_string(WINDOW_HEIGHT);
            free(g);
        }
        stop_process(pid);
        for (xcb_damage_damage_t d : damages) xcb_damage_destroy(connection_, d);
        xcb_flush(connection_);
        return seen;
    }

private:
    // What is left of the previous run (its windows' destruction, the
    // errors about damage objects of windows already gone).
    // A round trip first, so that all of it has arrived.
    void discard_events() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
    }

    pid_t server_ = -1;
    std::string name_;
    std::string error_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    uint8_t damage_event_ = 0;
};

// A fresh data folder for one start of the program, removed afterwards.
struct FreshFolder {
    std::string path;
    FreshFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dnv-startup-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path = pattern;
            std::ofstream(path + "/Dosanova.ini") << "peer_port = 0\n";
        }
    }
    ~FreshFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    FreshFolder(const FreshFolder&) = delete;
    FreshFolder& operator=(const FreshFolder&) = delete;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_StartupToVisibleWindow(benchmark::State& state) {
    Display display;
    if (!display.error().empty()) {
        state.SkipWithError(display.error().c_str());
        return;
    }
    SessionBus bus;
    if (!bus.error().empty()) {
        state.SkipWithError(bus.error().c_str());
        return;
    }
    const std::vector<std::string> env =
        child_environment({"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb", "DOSANOVA_REMINDER=/bin/true",
                           "DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
    const std::string bin = bin_dir();
    const std::vector<std::string> empty_window{bin + "/startup_empty_window"};
    auto run_empty = [&] { return display.run(empty_window, env); };
    auto run_program = [&] {
        FreshFolder folder;
        if (folder.path.empty()) return Seen{-1, -1, "no temporary folder"};
        return display.run({bin + "/dosanova", "--data-dir", folder.path}, env);
    };

    // Once each beforehand, untimed: the libraries and fonts come from the
    // page cache in every timed start alike.
    for (const Seen& warm : {run_empty(), run_program()}) {
        if (!warm.error.empty()) {
            state.SkipWithError(warm.error.c_str());
            return;
        }
    }

    std::vector<double> program_mapped, program_drawn, empty_mapped, empty_drawn;
    bool program_first = false;
    for (auto _ : state) {
        Seen program;
        Seen empty;
        if (program_first) {
            program = run_program();
            empty = run_empty();
        } else {
            empty = run_empty();
            program = run_program();
        }
        program_first = !program_first;
        const std::string& error = !program.error.empty() ? program.error : empty.error;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(program.mapped_ms / 1000.0);
        program_mapped.push_back(program.mapped_ms);
        program_drawn.push_back(program.drawn_ms);
        empty_mapped.push_back(empty.mapped_ms);
        empty_drawn.push_back(empty.drawn_ms);
    }
    if (program_mapped.empty()) return;
    const double mapped = median(program_mapped);
    const double drawn = median(program_drawn);
    const double empty_map = median(empty_mapped);
    const double empty_draw = median(empty_drawn);
    state.counters["mapped_ms"] = mapped;
    state.counters["empty_mapped_ms"] = empty_map;
    state.counters["ratio_mapped"] = empty_map > 0 ? mapped / empty_map : 0;
    state.counters["drawn_ms"] = drawn;
    state.counters["empty_drawn_ms"] = empty_draw;
    state.counters["ratio_drawn"] = empty_draw > 0 ? drawn / empty_draw : 0;
}
BENCHMARK(BM_StartupToVisibleWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
