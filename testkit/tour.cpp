// The screenshot tour's registry and runner.
#include "testkit/tour.h"

#include <cstdio>
#include <filesystem>

#include "kit/screen.h"
#include "testkit/driver.h"

namespace dnv::kit {
namespace {

// Held in a function-local static, so the list is built on first use by whichever registering
// function runs first.
std::vector<TourStop>& stops() {
    static std::vector<TourStop> all;
    return all;
}

}  // namespace

void tour_add(const std::string& name, std::function<void()> open) {
    stops().push_back({name, std::move(open), {}});
}

void tour_add_scripted(const std::string& name, std::function<void(Driver&)> open) {
    stops().push_back({name, {}, std::move(open)});
}

const std::vector<TourStop>& tour_stops() { return stops(); }

int run_tour(const std::string& out_dir, const std::string& filter) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) {
        std::fprintf(stderr, "tour: cannot create %s: %s\n", out_dir.c_str(), ec.message().c_str());
        return 1;
    }
    // One driver serves every stop; clear_scripts() at the end of each stop keeps one stop's
    // queued scripts from reaching the next.
    Driver driver;
    driver.set_shot_dir(out_dir, 1);
    int failures = 0;
    size_t shots_before = 0;
    for (const TourStop& stop : stops()) {
        // A plain substring match: the filter "time" also runs any other stop whose name contains
        // "time".
        if (!filter.empty() && stop.name.find(filter) == std::string::npos) continue;
        if (stop.open) {
            // The two shoot_unscripted calls bracket the stop's function, so that setting holds
            // only while this stop runs.
            driver.shoot_unscripted(stop.name);
            driver.on_next().shot(stop.name).end(END_TOUR);
            stop.open();
            driver.shoot_unscripted("");
        } else if (stop.open_scripted) {
            stop.open_scripted(driver);
        }
        for (const std::string& f : driver.take_failures()) {
            std::fprintf(stderr, "tour: %s: %s\n", stop.name.c_str(), f.c_str());
            ++failures;
        }
        // A script that was queued but never used counts as a failure, just like a reported one.
        for (const std::string& u : driver.unused_scripts()) {
            std::fprintf(stderr, "tour: %s: %s\n", stop.name.c_str(), u.c_str());
            ++failures;
        }
        driver.clear_scripts();
        // shots_before is kept across stops, so each stop prints only the shots it added.
        for (; shots_before < driver.shots().size(); ++shots_before)
            std::printf("%s\n", driver.shots()[shots_before].c_str());
    }
    return failures;
}

}  // namespace dnv::kit
