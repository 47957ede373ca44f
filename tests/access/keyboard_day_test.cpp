// A typical day with the keyboard alone, heard through a screen reader:
// enter a medication with two daily times, see the day's schedule, take a
// dose, read the log and fill the emergency information, every control
// reached by Tab and chosen by Enter, Space, the arrows or Escape, sent
// through the X server to the program's window. Every control the focus
// reaches must have been announced with a name; what was done is checked
// in the data files afterwards through dnv.
#include <functional>
#include <iostream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "access/access_test.h"

namespace dnv::test {
namespace {


// A row of dnv's day list that reads `time` carries the green dot ("* ").
bool dotted(const std::string& day, const std::string& time) {
    std::istringstream lines(day);
    for (std::string line; std::getline(lines, line);)
        if (line.find(time) != std::string::npos) return line.rfind("* ", 0) == 0;
    return false;
}

class KeyboardDay : public AccessTest {
protected:
    bool wait_says(const std::string& part) {
        if (s().wait_until([&] { return s().says(part); })) return true;
        ADD_FAILURE() << "nothing shown reads '" << part << "'; the program shows:\n" << s().describe();
        return false;
    }
    bool wait_gone(const std::string& role, const std::string& name) {
        if (s().wait_until([&] { return s().find(role, name).empty(); })) return true;
        ADD_FAILURE() << role << " '" << name << "' still shows:\n" << s().describe();
        return false;
    }
    // dnv on this test's data folder at the test's moment: what it prints.
    std::string dnv(std::vector<std::string> args) {
        args.insert(args.end(), {"--data-dir", dir(), "--now", NOW});
        const ProgramRun run = run_program(bin_dir() + "/dnv", args, {}, 30000);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    // A Monday morning, twenty minutes before the first dose.
    static constexpr const char* NOW = "2026-03-02 07:40";
};

TEST_F(KeyboardDay, TypicalDayByKeyboardAlone) {
    start({"--now", NOW});

    // --- A medication with two daily times ---
    ASSERT_TRUE(choose(button("Meds"), "the Meds button"));
    ASSERT_TRUE(s().wait_shown("push button", "New")) << s().describe();
    ASSERT_TRUE(choose(button("New"), "the New button"));
    // The Drug Entry opens with the name prompt over it, the prompt's box
    // focused; Enter is the prompt's Done.
    ASSERT_TRUE(s().wait_until([&] {
        const std::optional<AccessibleNode> f = s().focused();
        return f && f->role == "text";
    })) << "the name prompt's box has no focus:\n"
        << s().describe();
    const std::string prompt = focused_screen();
    ASSERT_TRUE(s().type("Aspirin 81mg"));
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(wait_focus_leaves(prompt));
    ASSERT_TRUE(s().wait_shown("push button", "Take Now")) << s().describe();
    ASSERT_TRUE(wait_says("Aspirin 81mg"));
    // How often: the drop-down that reads "1 dose/day" for a new medication;
    // Down chooses the next entry.
    ASSERT_TRUE(reach(
        [](const AccessibleNode& n) {
            return n.role == "combo box" && (contains(n.words(), "dose/day") || contains(n.name, "often") ||
                                             contains(n.name, "frequen"));
        },
        "the frequency drop-down"));
    ASSERT_TRUE(s().key("Down"));
    ASSERT_TRUE(s().wait_until([&] {
        const std::optional<AccessibleNode> f = s().focused();
        return f && contains(f->words(), "2x/day");
    })) << "Down did not choose 2x/day:\n"
        << s().describe();
    // The time box ("At:", the next dose) opens the dose times on Enter.
    ASSERT_TRUE(choose(
        [](const AccessibleNode& n) {
            return contains(n.name, "time") || contains(n.name, "next dose") || lower(n.name).rfind("at", 0) == 0;
        },
        "the time box"));
    ASSERT_TRUE(s().wait_shown("label", "Start Date")) << s().describe();
    // Two times spread over the day: from its start to its end, as a fresh
    // data folder sets them (12:00 AM to noon).
    ASSERT_TRUE(wait_says("12:00 A"));
    ASSERT_TRUE(wait_says("12:00 P"));
    // Each time to 8 o'clock of its half of the day: its picker opens with
    // the hour chosen; the digit 8 types it; Enter is the picker's OK.
    const struct {
        const char* shows;  // the time the box reads before
        const char* box;    // its name, besides the time
        const char* after;  // what it reads then
    } times[] = {{"12:00 A", "first", "8:00 A"}, {"12:00 P", "second", "8:00 P"}};
    for (const auto& t : times) {
        ASSERT_TRUE(choose(either(reading(t.shows), named_with(t.box)), std::string("the ") + t.box + " time box"));
        ASSERT_TRUE(s().wait_shown("push button", "Cancel")) << s().describe();
        ASSERT_TRUE(s().key("8"));
        ASSERT_TRUE(s().key("Return"));
        ASSERT_TRUE(wait_gone("push button", "Cancel"));
        ASSERT_TRUE(wait_says(t.after));
        EXPECT_FALSE(s().says(t.shows)) << s().describe();
    }
    // Every day: the repeat box opens the repeat editor; "Day", then OK.
    ASSERT_TRUE(choose(named_with("repeat"), "the repeat box"));
    ASSERT_TRUE(s().wait_shown("label", "End on:")) << s().describe();
    ASSERT_TRUE(choose(button("Day"), "the Day button"));
    ASSERT_TRUE(choose(button("OK"), "the repeat editor's OK"));
    ASSERT_TRUE(wait_gone("label", "End on:"));
    ASSERT_TRUE(wait_says("Daily"));
    ASSERT_TRUE(choose(button("Done"), "the dose times' Done"));
    ASSERT_TRUE(wait_gone("label", "Start Date"));
    // The Drug Entry's Done saves; the list shows the new medication.
    ASSERT_TRUE(choose(button("Done"), "the Drug Entry's Done"));
    ASSERT_TRUE(wait_gone("push button", "Take Now"));
    ASSERT_TRUE(wait_says("Aspirin 81mg"));
    ASSERT_TRUE(s().key("Escape"));  // the list's way back: its Done
    ASSERT_TRUE(wait_gone("push button", "New"));

    // --- The day's schedule, and a dose taken from it ---
    ASSERT_TRUE(choose(button("Schedule"), "the Schedule button"));
    ASSERT_TRUE(s().wait_shown("push button", "GoTo")) << s().describe();
    // Its rows read with their times and the name.
    ASSERT_TRUE(wait_says("8:00A"));
    ASSERT_TRUE(wait_says("8:00P"));
    // Tab to the list; Down comes to the 8:00A row (the first), which opens
    // the medication on Enter.
    ASSERT_TRUE(reach([](const AccessibleNode& n) { return n.role == "tree"; }, "the day's list"));
    ASSERT_TRUE(s().key("Down"));
    ASSERT_TRUE(s().wait_until([&] {
        const std::optional<AccessibleNode> f = s().focused();
        return f && f->role != "push button" && contains(f->words(), "8:00A") && contains(f->words(), "Aspirin 81mg");
    })) << "Down did not come to the 8:00A row:\n"
        << s().describe();
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(s().wait_shown("push button", "Take Now")) << s().describe();
    ASSERT_TRUE(choose(button("Take Now"), "Take Now"));
    // Twenty minutes early: the question, Enter for its "Yes".
    ASSERT_TRUE(wait_says("take this dose early"));
    ASSERT_TRUE(s().wait_shown("push button", "Yes")) << s().describe();
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(wait_gone("push button", "Yes"));
    ASSERT_TRUE(choose(button("Done"), "the Drug Entry's Done"));
    ASSERT_TRUE(wait_gone("push button", "Take Now"));
    ASSERT_TRUE(s().wait_shown("push button", "GoTo")) << s().describe();
    ASSERT_TRUE(s().key("Escape"));
    ASSERT_TRUE(wait_gone("push button", "GoTo"));

    // --- The log ---
    ASSERT_TRUE(choose(button("Log"), "the Log button"));
    // The entry reads with the moment taken and the name.
    ASSERT_TRUE(wait_says("7:40A"));
    ASSERT_TRUE(wait_says("Aspirin 81mg"));
    ASSERT_TRUE(reach(reading("Aspirin 81mg"), "the log's entry"));
    ASSERT_TRUE(s().key("Escape"));
    ASSERT_TRUE(wait_gone("push button", "Done"));

    // --- The emergency information: F10, the menu's "Edit 911" ---
    ASSERT_TRUE(s().key("F10"));
    ASSERT_TRUE(s().wait_focus("ToDoToday")) << "F10 did not open the menu:\n" << s().describe();
    for (const char* item : {"ToDoList", "Edit 911"}) {
        ASSERT_TRUE(s().key("Down"));
        ASSERT_TRUE(s().wait_focus(item)) << s().describe();
    }
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(wait_says("PATIENT INFORMATION"));
    // The category list: the arrows choose, Enter opens the category.
    ASSERT_TRUE(reach(reading("PATIENT INFORMATION"), "the category list"));
    ASSERT_TRUE(arrow_to("Down", reading("ALLERGIES"), "the category ALLERGIES"));
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(s().wait_shown("check box", "Private")) << s().describe();
    // The category's box has the focus: typing fills it.
    ASSERT_TRUE(s().wait_until([&] {
        const std::optional<AccessibleNode> f = s().focused();
        return f && f->role == "text";
    })) << s().describe();
    ASSERT_TRUE(s().type("Penicillin"));
    ASSERT_TRUE(wait_says("Penicillin"));
    ASSERT_TRUE(s().key("Escape"));  // the category's Done: saved, back to the list
    ASSERT_TRUE(wait_gone("check box", "Private"));
    ASSERT_TRUE(s().key("Escape"));  // the screen's Done
    ASSERT_TRUE(wait_gone("push button", "Done"));
    EXPECT_TRUE(s().program_running()) << s().program_errors();

    // --- What was done, read back from the data files ---
    // The medication, due next tonight at 8:00 P: the morning dose is taken.
    const std::string items = dnv({"items"});
    EXPECT_NE(items.find("Aspirin 81mg"), std::string::npos) << items;
    EXPECT_NE(items.find("2026-03-02 20:00"), std::string::npos) << items;
    // Two rows today and tomorrow (every day); the dot on tonight's.
    const std::string today = dnv({"day", "2026-03-02"});
    EXPECT_TRUE(dotted(today, "8:00P")) << today;
    EXPECT_FALSE(dotted(today, "8:00A")) << today;
    EXPECT_NE(today.find("8:00A"), std::string::npos) << today;
    const std::string tomorrow = dnv({"day", "2026-03-03"});
    EXPECT_NE(tomorrow.find("8:00A"), std::string::npos) << tomorrow;
    EXPECT_NE(tomorrow.find("8:00P"), std::string::npos) << tomorrow;
    // One dose taken, at 7:40.
    const std::string log = dnv({"log"});
    EXPECT_NE(log.find("(1 of 1)"), std::string::npos) << log;
    EXPECT_NE(log.find("Y  "), std::string::npos) << log;
    EXPECT_NE(log.find("Aspirin 81mg"), std::string::npos) << log;
    const std::string emergency = dnv({"emergency"});
    EXPECT_NE(emergency.find("ALLERGIES"), std::string::npos) << emergency;
    EXPECT_NE(emergency.find("Penicillin"), std::string::npos) << emergency;

    std::string chosen;
    for (const std::string& r : reached_) chosen += "  " + r + "\n";
    std::cout << "The controls chosen, as the screen reader named them:\n" << chosen;
}

}  // namespace
}  // namespace dnv::test
