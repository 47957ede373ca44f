// dnv-tour: opens every registered screen with sample data and writes it as
// NNN-name.png.
//
//   dnv-tour [--out DIR] [--only TEXT] [--scale N] [--list]
//
// DIR defaults to "screens" beside the folder of the executable (build/screens
// for build/bin/dnv-tour). Without --scale every screen is shot once more at
// scale 2 into DIR/x2 (the same names), as a person who chose larger text
// sees it. The tour renders off screen unless QT_QPA_PLATFORM says
// otherwise, each pass in a fresh temporary data folder with the clock fixed
// at 2026-03-01 09:30, so no data of the user's is read or changed.
//
// Screens join the tour through the registration functions called below.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "emergency/emergency_tour.h"
#include "help/help_tour.h"
#include "ir/ir_tour.h"
#include "kit/app.h"
#include "kit/display.h"
#include "kit/scale.h"
#include "log/log_tour.h"
#include "meds/meds_tour.h"
#include "picks/picks_tour.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "platform/variant_time.h"
#include "prefs/prefs_tour.h"
#include "report/report_tour.h"
#include "prompts/prompts_tour.h"
#include "remind/remind_tour.h"
#include "shell/shell_tour.h"
#include "testkit/demo_tour.h"
#include "testkit/tour.h"
#include "todo/todo_tour.h"
#include "views/views_tour.h"

namespace {

void register_stops() {
    dnv::kit::demo::register_demo_tour();
    dnv::register_shell_tour();
    dnv::register_prompts_tour();
    dnv::register_help_tour();
    dnv::register_prefs_tour();
    dnv::register_picks_tour();
    dnv::register_views_tour();
    dnv::register_todo_tour();
    dnv::register_meds_tour();
    dnv::register_emergency_tour();
    dnv::register_log_tour();
    dnv::register_remind_tour();
    dnv::register_ir_tour();
    dnv::register_report_tour();
    // Each folder adds its screens here from its own *_tour.cpp.
}

// One pass of the tour into `out_dir`, in a data folder of its own (a pass
// writes sample data). The number of failures.
int run_pass(const std::string& out_dir, const std::string& only) {
    std::string data = (std::filesystem::temp_directory_path() / "dnv-tour-XXXXXX").string();
    if (!::mkdtemp(data.data())) {
        std::fprintf(stderr, "dnv-tour: cannot make a temporary data folder\n");
        return 1;
    }
    dnv::set_data_dir(data);
    dnv::settings_reset();
    const int failures = dnv::kit::run_tour(out_dir, only);
    dnv::set_data_dir("");
    dnv::settings_reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return failures;
}

int usage() {
    std::fprintf(stderr, "usage: dnv-tour [--out DIR] [--only TEXT] [--scale N] [--list]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out_dir = (std::filesystem::path(dnv::executable_dir()).parent_path() / "screens").string();
    std::string only;
    bool list = false;
    double scale = 1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out_dir = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--scale" && i + 1 < argc) {
            scale = std::atof(argv[++i]);
        } else if (arg == "--list") {
            list = true;
        } else {
            return usage();
        }
    }

    register_stops();
    if (list) {
        for (const auto& stop : dnv::kit::tour_stops()) std::printf("%s\n", stop.name.c_str());
        return 0;
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string why;
    if (!dnv::kit::gui_available(&why)) {
        std::fprintf(stderr, "dnv-tour: %s\n", why.c_str());
        return 1;
    }
    if (scale != 1.0 && !dnv::kit::set_scale(scale)) {
        std::fprintf(stderr, "dnv-tour: --scale must lie between 0.5 and 8\n");
        return 2;
    }

    dnv::VariantTime now = 0;
    dnv::parse_moment("2026-03-01 09:30", now);
    dnv::set_fixed_now(now);

    int failures = run_pass(out_dir, only);
    if (scale == 1.0) {
        dnv::kit::change_scale(2.0);
        failures += run_pass((std::filesystem::path(out_dir) / "x2").string(), only);
    }

    dnv::set_fixed_now(std::nullopt);
    if (failures) std::fprintf(stderr, "dnv-tour: %d failure(s)\n", failures);
    return failures ? 1 : 0;
}
