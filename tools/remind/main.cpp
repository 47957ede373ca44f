// dosanova-remind: the reminder, run by the timed start at the moment of
// the next alarm. What it does is remind/reminder.h (the controller) and
// remind/reminder_screen.h (its window, notification, sound and timers);
// here are only its options: the data folder from --data-dir (or
// DOSANOVA_DATA_DIR) and the clock from --now (or DOSANOVA_NOW), and its
// name on the desktop.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "platform/start_options.h"
#include "platform/version.h"
#include "remind/reminder_screen.h"

namespace {

// The desktop shows the reminder's windows as the program's own: the menu
// entry dosanova.desktop, whose StartupWMClass is this class.
constexpr const char* DESKTOP_NAME = "dosanova";

constexpr const char* USAGE =
    "usage: dosanova-remind [--data-dir DIR] [--now \"YYYY-MM-DD HH:MM[+HH:MM]\"]"
    " [--help] [--version]";

// What the command line asks for besides the reminder itself.
enum class Ask { REMIND, HELP, VERSION };

// 1 when the options are good; 0 with a one-line message in `error`.
int parse_options(int argc, char** argv, dnv::StartOptions& opts, Ask& ask, std::string& error) {
    std::vector<std::pair<std::string, std::string>> start;  // --data-dir, --now, read last
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            ask = Ask::HELP;
            continue;
        }
        if (arg == "--version") {
            if (ask != Ask::HELP) ask = Ask::VERSION;
            continue;
        }
        if (arg != "--data-dir" && arg != "--now") {
            error = "unknown option '" + arg + "'; " + USAGE;
            return 0;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value; " + USAGE;
            return 0;
        }
        start.emplace_back(arg, argv[++i]);
    }
    // --help and --version leave the data folder alone: --data-dir would
    // create it.
    if (ask != Ask::REMIND) return 1;
    for (const auto& [name, value] : start)
        if (dnv::read_start_option(name, value, opts, error) != 1) return 0;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    dnv::StartOptions opts;
    std::string error;
    Ask ask = Ask::REMIND;
    if (!parse_options(argc, argv, opts, ask, error)) {
        std::fprintf(stderr, "dosanova-remind: %s\n", error.c_str());
        return 2;
    }
    // Both answer before anything else: no display, no data folder.
    if (ask == Ask::HELP) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    if (ask == Ask::VERSION) {
        std::printf("dosanova-remind %s\n", dnv::dnv_version());
        return 0;
    }
    dnv::apply_start_options(opts);
    dnv::kit::set_desktop_name(DESKTOP_NAME);
    return dnv::reminder_main(argc > 0 && argv[0] ? argv[0] : "dosanova-remind");
}
