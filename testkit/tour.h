// The screenshot tour: every screen, opened with sample data, written as
// NNN-name.png (the device window, 240 x 320 at scale 1).
//
// Each folder registers its screens from a function in its own *_tour.cpp
// file, which only the tour program is built with; the tour program
// (tools/tour/main.cpp) calls each before run_tour():
//
//   void register_prompts_tour() {               // prompts/prompts_tour.cpp
//       kit::tour_add("pick-time", [] { pick_time("First Time", 0.35); });
//       kit::tour_add_scripted("ask-box-tips", [](kit::Driver& d) {
//           d.on(ASK_BOX_DIALOG).tap(230, 10).end(kit::END_TOUR);
//           d.on(TIPS_DIALOG).shot("ask-box-tips").press(TIPS_DONE);
//           ask_box("DaZovi", "Take this dose early?", ASK_QUESTION, "Yes", "No", true);
//       });
//   }
//
// tour_add: the first screen that the function opens is shot once it shows
// and then ended with END_TOUR; screens it opens on its own before that are
// shot and ended the same way. tour_add_scripted: the function queues its own
// scripts (shot() writes the files) and then opens the screen.
// The tour runs with a fresh data folder and a fixed clock (set by the tour
// program), so sample data may be written to files freely.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "testkit/driver.h"

namespace dnv::kit {

struct TourStop {
    std::string name;
    std::function<void()> open;                 // tour_add
    std::function<void(Driver&)> open_scripted; // tour_add_scripted
};

void tour_add(const std::string& name, std::function<void()> open);
void tour_add_scripted(const std::string& name, std::function<void(Driver&)> open);
const std::vector<TourStop>& tour_stops();

// Runs the stops whose name contains `filter` (all when empty), writing the
// shots into `out_dir` (created when missing). Prints one line per shot and
// per failure; returns the number of failures.
int run_tour(const std::string& out_dir, const std::string& filter = "");

}  // namespace dnv::kit
