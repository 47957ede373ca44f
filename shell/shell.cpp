// The program's entry: options, the display check, the single instance,
// then the start-up (shell/startup.h).
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "kit/desktop.h"
#include "kit/display.h"
#include "kit/modal.h"
#include "kit/scale.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/start_options.h"
#include "platform/variant_time.h"
#include "platform/version.h"
#include "shell/main_screen.h"
#include "shell/startup.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr const char* USAGE =
    "usage: dosanova [--log] [--scale N] [--data-dir DIR] [--now \"YYYY-MM-DD HH:MM[+HH:MM]\"]"
    " [--help] [--version]";

struct Options {
    std::optional<double> scale;
    StartOptions start;
    bool help = false;
    bool version = false;
    bool log = false;  // opens on the log list (a running program is asked to)
};

// A factor from 0.5 to 8, the whole text a number.
bool parse_scale(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !(v >= SCALE_MIN && v <= SCALE_MAX)) return false;
    out = v;
    return true;
}

// 1 when the options are good; 0 with a one-line message in `error`.
int parse_options(int argc, char** argv, Options& opts, std::string& error) {
    std::vector<std::pair<std::string, std::string>> start;  // --data-dir, --now, read last
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            opts.help = true;
            continue;
        }
        if (arg == "--version") {
            opts.version = true;
            continue;
        }
        if (arg == "--log") {
            opts.log = true;
            continue;
        }
        if (arg != "--scale" && arg != "--data-dir" && arg != "--now") {
            error = "unknown option '" + arg + "'; " + USAGE;
            return 0;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value; " + USAGE;
            return 0;
        }
        const std::string value = argv[++i];
        if (arg == "--scale") {
            double factor = 0;
            if (!parse_scale(value, factor)) {
                error = "--scale takes a factor from 0.5 to 8, not '" + value + "'";
                return 0;
            }
            opts.scale = factor;
        } else {
            start.emplace_back(arg, value);
        }
    }
    // --help and --version leave the data folder alone: --data-dir would
    // create it.
    if (opts.help || opts.version) return 1;
    for (const auto& [name, value] : start)
        if (read_start_option(name, value, opts.start, error) != 1) return 0;
    return 1;
}

std::string no_display_line(const std::string& why, const char* program) {
    return "dosanova: " + why + "; run it under a desktop, or with a virtual display: xvfb-run " + program;
}

}  // namespace

int dosanova_main(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] ? argv[0] : "dosanova";
    Options opts;
    std::string error;
    if (!parse_options(argc, argv, opts, error)) {
        std::fprintf(stderr, "dosanova: %s\n", error.c_str());
        return 2;
    }
    // Both answer before anything else: no display, no data folder.
    if (opts.help) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    if (opts.version) {
        std::printf("dosanova %s\n", dnv_version());
        return 0;
    }
    apply_start_options(opts.start);

    // Without a display Qt would abort; say so in one line instead.
    if (std::string why; !kit::gui_available(&why)) {
        std::fprintf(stderr, "%s\n", no_display_line(why, program).c_str());
        return 1;
    }
    // The window opens at --scale, else at the scale the person chose last
    // (the settings), else at the step that suits the screen, which only
    // the running GUI can measure.
    const double asked = opts.scale ? *opts.scale : settings().scale;
    if (asked > 0) kit::set_scale(asked);

    // One instance per data folder: a second start asks the running one to
    // come to the front and ends.
    SingleInstance instance;
    const std::string dir = data_dir();
    const int guard = single_instance_acquire(dir, instance, SINGLE_INSTANCE_NAME, opts.log ? ASK_LOG : ASK_FRONT);
    if (guard == INSTANCE_RUNNING) return 0;
    if (guard == INSTANCE_ERROR)
        std::fprintf(stderr, "dosanova: cannot lock %s/%s; starting without the single-instance guard\n",
                     dir.c_str(), SINGLE_INSTANCE_LOCK_FILE);

    static int qt_argc = 1;
    static char* qt_argv[] = {const_cast<char*>(program), nullptr};
    kit::init_app(qt_argc, qt_argv);
    if (!(asked > 0)) (void)kit::change_scale(kit::fitting_scale(kit::available_screen_size()));
    kit::set_window_title("Dosanova");
    const int watch = kit::watch_fd(instance.listen_fd, [&instance] {
        int logs = 0;
        if (single_instance_serve(instance, nullptr, &logs) > 0) kit::bring_to_front();
        if (logs > 0) (void)main_screen_show_log();
    });

    run_shell([&] {
        kit::unwatch_fd(watch);
        single_instance_release(instance);
    }, opts.log);
    // Ctrl+Q and a cancelled PIN end without the orderly clean-up: the lock
    // and the socket go with the process.
    kit::unwatch_fd(watch);
    return 0;
}

}  // namespace dnv
