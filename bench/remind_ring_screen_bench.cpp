// The ring with a slow desktop: how long after `dosanova-remind` starts
// its alarm window is shown and its ring is logged, when the desktop's
// notification server answers each call only some time after it came.
//
// A notification server that takes its time must never put the ring off:
// the sound, the window and the line "ring records=..." in the reminder's
// log come as soon as the reminder has read its files, whatever the
// desktop does. The bench runs the reminder on a data folder with one dose
// due, on an X server of its own (Xvfb), with a session bus of its own on
// which the test's notification server (testkit/notice_server.h) answers
// every call after the benchmark's argument in milliseconds: 0 (the
// yardstick: a desktop that answers at once), 2500 (a slow one that still
// answers within the 3 seconds the reminder once waited for each call, so
// that such a reminder waited twice) or 3000 (as long as that wait).
//
// The clock starts just before posix_spawn. "window" stops at the
// MapNotify of the first top-level window that is not a popup (the X
// server makes the alarm window viewable; watched over xcb on the root
// window, SubstructureNotify); "ring" at the first look at the reminder's
// log that finds its ring line (looked at every millisecond or so);
// "notify" when the server has received the alarm's Notify (-1: not within
// NOTICE_PATIENCE_MS, the reminder gave up on the desktop). The manual
// time is "window"; counters are medians over the iterations. The reminder
// is killed once all three were seen.
//
// The program measured is the build's dosanova-remind, or the one the
// environment's DNV_BENCH_REMIND names (to compare with another build:
// that build's modules are the ones beside it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "kit/app.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "testkit/notice_server.h"
#include "testkit/x_display.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace kit = dnv::kit;

// Bounds a broken run (a reminder that never shows its window); not a
// measurement.
constexpr int PATIENCE_MS = 20000;
// How long the notification is waited for: a reminder that gave up on a
// slow desktop sends none (its counter then reads -1).
constexpr int NOTICE_PATIENCE_MS = 10000;
// The reminder's clock: the dose is due at its noon. Years ahead of the
// real clock, so that the start the reminder leaves pending never comes
// due while the bench runs (the data folder's end cancels it).
constexpr const char* NOW = "2036-03-01 12:00";

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string reminder_program() {
    if (const char* named = std::getenv("DNV_BENCH_REMIND"); named && *named) return named;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : self.parent_path()).string() + "/dosanova-remind";
}

// Starts `program` with the environment `env`, its standard streams on
// /dev/null. The pid, or -1.
pid_t spawn(const std::string& program, const std::vector<std::string>& env) {
    std::string word = program;
    char* argv[] = {word.data(), nullptr};
    std::vector<std::string> e = env;
    std::vector<char*> envp;
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop_process(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// This process's environment less what would steer the reminder elsewhere,
// plus `extra`.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    static const char* const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "QT_SCALE_FACTOR=",
                                          "DOSANOVA_", "DBUS_SESSION_BUS_ADDRESS="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const bool drop = std::any_of(std::begin(dropped), std::end(dropped), [&](const char* prefix) {
            return std::strncmp(*e, prefix, std::strlen(prefix)) == 0;
        });
        if (!drop) env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

bool file_holds(const std::string& path, const std::string& words) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find(words) != std::string::npos;
}

// One dose due at the clock's noon: "Aspirin 81mg", daily, handed off.
bool one_dose_due(const std::string& folder) {
    const int day = dnv::day_from_civil(2036, 3, 1);
    dnv::ItemRecord it;
    it.name = "Aspirin 81mg";
    it.repeat_type = dnv::REPEAT_DAILY;
    it.repeat_every = 1;
    it.start_day = day - 30;
    it.frequency = 1;
    it.dose_times[0] = 0.5;
    it.next_due_day = day;
    it.next_due_time = 0.5;
    it.pill_count = 30.0f;
    if (dnv::master_append(it) <= 0) return false;
    std::ofstream(folder + "/" + dnv::ACCESS_FILE, std::ios::binary) << dnv::access_file_bytes(1);
    return true;
}

// What one start showed, in milliseconds from the spawn; -1 for not seen.
struct Seen {
    double window_ms = -1;
    double ring_ms = -1;
    double notify_ms = -1;
    std::string error;
};

// Watches the root window of display `name` for the first top-level map.
class MapWatch {
public:
    explicit MapWatch(const std::string& name) {
        c_ = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~MapWatch() {
        if (c_) xcb_disconnect(c_);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool ok() const { return ok_; }
    // Forgets what came before (the windows of the previous run).
    void discard() {
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
    }
    // Waits at most `ms` for a top-level map; true when one came.
    bool mapped(int ms) {
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                 !reinterpret_cast<const xcb_map_notify_event_t*>(e)->override_redirect;
                free(e);
                if (map) return true;
            }
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) return false;
        }
    }

private:
    xcb_connection_t* c_ = nullptr;
    bool ok_ = false;
};

Seen run_once(const std::string& program, const std::string& display, const std::string& bus,
              kit::NoticeServer& server, MapWatch& watch) {
    Seen seen;
    dnv::bench::DataFolder folder;
    if (!one_dose_due(folder.path)) {
        seen.error = "cannot write the data folder";
        return seen;
    }
    const std::string log = folder.path + "/DNVRemind.log";
    const size_t notices_before = server.notices().size();
    watch.discard();
    const std::vector<std::string> env = child_environment(
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + bus,
         "DOSANOVA_DATA_DIR=" + folder.path, std::string("DOSANOVA_NOW=") + NOW, "DOSANOVA_REMINDER=/bin/true"});
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program, env);
    if (pid < 0) {
        seen.error = "cannot start " + program;
        return seen;
    }
    const Clock::time_point deadline = start + std::chrono::milliseconds(PATIENCE_MS);
    const Clock::time_point no_notice = start + std::chrono::milliseconds(NOTICE_PATIENCE_MS);
    while (seen.window_ms < 0 || seen.ring_ms < 0 || (seen.notify_ms < 0 && Clock::now() < no_notice)) {
        if (Clock::now() >= deadline) {
            seen.error = program + (seen.window_ms < 0 ? " showed no window" : " logged no ring");
            break;
        }
        if (seen.window_ms < 0 && watch.mapped(1)) seen.window_ms = ms_between(start, Clock::now());
        if (seen.ring_ms < 0 && file_holds(log, "ring records=1 ")) seen.ring_ms = ms_between(start, Clock::now());
        if (seen.notify_ms < 0 && server.notices().size() > notices_before)
            seen.notify_ms = ms_between(start, Clock::now());
        if (seen.window_ms >= 0) ::usleep(1000);
    }
    stop_process(pid);
    return seen;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_RingWithADesktopThatAnswersAfter(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "remind_ring_screen_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::init_app(argc, argv);  // the notification server's connection wants one

    kit::PrivateXDisplay x;
    if (!x.running()) {
        state.SkipWithError(x.error().c_str());
        return;
    }
    kit::PrivateSessionBus bus;
    if (!bus.running()) {
        state.SkipWithError(bus.error().c_str());
        return;
    }
    kit::NoticeServer server({"actions", "body", "body-markup", "persistence"});
    if (!server.start(bus.address())) {
        state.SkipWithError("the notification server cannot start");
        return;
    }
    server.reply_delay(static_cast<int>(state.range(0)));
    MapWatch watch(x.name());
    if (!watch.ok()) {
        state.SkipWithError("no connection to the X server");
        return;
    }
    const std::string program = reminder_program();

    // Once beforehand, untimed: the libraries and fonts come from the page
    // cache in every timed start alike.
    if (const Seen warm = run_once(program, x.name(), bus.address(), server, watch); !warm.error.empty()) {
        state.SkipWithError(warm.error.c_str());
        return;
    }
    std::vector<double> window, ring, notify;
    for (auto _ : state) {
        const Seen seen = run_once(program, x.name(), bus.address(), server, watch);
        if (!seen.error.empty()) {
            state.SkipWithError(seen.error.c_str());
            break;
        }
        state.SetIterationTime(seen.window_ms / 1000.0);
        window.push_back(seen.window_ms);
        ring.push_back(seen.ring_ms);
        notify.push_back(seen.notify_ms);
    }
    state.counters["window_ms"] = median(window);
    state.counters["ring_ms"] = median(ring);
    state.counters["notify_ms"] = median(notify);
}
BENCHMARK(BM_RingWithADesktopThatAnswersAfter)
    ->Arg(0)
    ->Arg(2500)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
