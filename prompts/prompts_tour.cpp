// The prompts in the screenshot tour: the prompt box with one line, with a
// warning, grown for six lines and under its tips, and the pickers and
// text prompts as they open.
#include "prompts/prompts_tour.h"

#include <string>

#include "help/tips_screen.h"
#include "prompts/ask_box_screen.h"
#include "prompts/pick_date_screen.h"
#include "prompts/pick_time_screen.h"
#include "prompts/text_prompt_screen.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_prompts_tour() {
    kit::tour_add("pick-time", [] { pick_time("First Time", 0.35); });
    kit::tour_add_scripted("pick-time-pressed", [](kit::Driver& d) {
        // 1:05 PM, the minute units chosen, the up arrow held down.
        d.on(PICK_TIME_DIALOG)
            .tap(100, 57)
            .pen_down(140, 50)
            .shot("pick-time-pressed")
            .pen_up(140, 50)
            .press(PICK_TIME_CANCEL);
        pick_time("Time Drug Taken", 13.0 / 24 + 5.0 / 1440);
    });
    // The focus ring: on the minutes (typed 4), and on a question's
    // second answer.
    kit::tour_add_scripted("pick-time-focus", [](kit::Driver& d) {
        d.on(PICK_TIME_DIALOG).key("Right").key("4").shot("pick-time-focus").key("Escape");
        pick_time("First Time", 0.35);
    });
    kit::tour_add_scripted("ask-box-focus", [](kit::Driver& d) {
        d.on(ASK_BOX_DIALOG).key("Tab").shot("ask-box-focus").key("Escape");
        ask_box("Take Now", "Take this dose early?", ASK_QUESTION, "Yes", "No", true);
    });
    kit::tour_add("pick-date", [] { pick_date("Select Start Date", 0); });
    kit::tour_add("text-prompt", [] {
        std::string name = "Aspirin 81mg";
        text_prompt("Drug Name && Strength", name, 45);
    });
    kit::tour_add("notes-prompt", [] {
        std::string notes = "Take with food.\r\nNot with milk or antacids.";
        notes_prompt("ToDo Notes", notes);
    });
    kit::tour_add("ask-box-question", [] {
        ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true);
    });
    kit::tour_add("ask-box-warning", [] {
        ask_box("PRN", "No more doses allowed today.", ASK_WARNING, "OK", "", false);
    });
    kit::tour_add("ask-box-long", [] {
        ask_box("Take PRN Dose Now?",
                "Aspirin 81mg\r\nTake with water.\r\nTake with food.\r\nDo not lie down for 30 min.\r\n"
                "No other pain relievers.\r\nStop if your stomach hurts.",
                ASK_QUESTION, "Take Now", "No", false);
    });
    kit::tour_add_scripted("ask-box-tips", [](kit::Driver& d) {
        d.on(ASK_BOX_DIALOG).tap(230, 10).end(kit::END_TOUR);
        d.on(TIPS_DIALOG).shot("ask-box-tips").press(TIPS_DONE);
        ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true);
    });
}

}  // namespace dnv
