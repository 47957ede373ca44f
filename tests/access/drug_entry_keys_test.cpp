// The Drug Entry of a stored medication by keyboard: Tab goes round every
// control in reading order, each announced with its name, the name box
// included without opening the name prompt; Enter on the name box opens
// the prompt, whose Enter keeps the name as it was.
#include <optional>
#include <string>
#include <vector>

#include "access/access_test.h"
#include "schedule/master_file.h"
#include "schedule/schedule_fixtures.h"

namespace dnv::test {
namespace {

class DrugEntryKeys : public AccessTest {};

TEST_F(DrugEntryKeys, TabGoesRoundEveryControlWithoutOpeningTheNamePrompt) {
    ASSERT_EQ(master_append(twice_daily_aspirin(day(2026, 3, 2))), 1);
    start({"--now", "2026-03-02 07:40"});
    // Meds, then the medication's row.
    ASSERT_TRUE(reach(button("Meds"), "the Meds button"));
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(s().wait_shown("push button", "New")) << s().describe();
    // Tab to the list, Down to its first row (announced with its text).
    ASSERT_TRUE(reach([](const AccessibleNode& n) { return n.role == "tree"; }, "the medication list"));
    ASSERT_TRUE(s().key("Down"));
    ASSERT_TRUE(s().wait_until([&] {
        const std::optional<AccessibleNode> f = s().focused();
        return f && f->role != "push button" && contains(f->words(), "Aspirin 81mg");
    })) << "Down did not come to the medication's row:\n"
        << s().describe();
    const std::string list = focused_screen();
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(s().wait_shown("push button", "Take Now")) << s().describe();
    ASSERT_TRUE(wait_focus_leaves(list));
    const std::string entry = focused_screen();

    // Once round: Tab until the first control comes again.
    std::vector<AccessibleNode> round;
    for (int i = 0; i < 40; ++i) {
        const std::optional<AccessibleNode> f = move("Tab");
        ASSERT_TRUE(f) << "Tab left nothing focused:\n" << s().describe();
        ASSERT_EQ(focused_screen(), entry) << "Tab to " << f->said() << " opened a screen:\n" << s().describe();
        if (!round.empty() && f->path == round.front().path) break;
        EXPECT_TRUE(said_something(*f)) << "the screen reader says nothing of the control here: " << f->said();
        round.push_back(*f);
    }
    std::string went;
    for (const AccessibleNode& n : round) went += "  " + n.said() + "\n";
    // Every control is on the way, in reading order (the name box is the
    // box that holds the name).
    const std::vector<std::string> order{"Aspirin 81mg", "Dose amount", "With", "For", "Take Now", "Done",
                                         "Supply",       "More",        "Notes"};
    size_t next = 0;
    int first = -1;
    for (size_t k = 0; k < 2 * round.size() && next < order.size(); ++k) {
        const AccessibleNode& n = round[k % round.size()];
        if (first < 0 && contains(n.words(), order[0])) first = static_cast<int>(k);
        if (first >= 0 && contains(n.words(), order[next])) ++next;
    }
    EXPECT_EQ(next, order.size()) << "missing or out of order: '" << (next < order.size() ? order[next] : "")
                                  << "'; Tab went through:\n"
                                  << went;
    // The toggles, the time box and the Record menu are among them.
    for (const char* part : {"Rx", "Routine", "Record"}) {
        bool found = false;
        for (const AccessibleNode& n : round) found = found || contains(n.words(), part);
        EXPECT_TRUE(found) << "Tab never reached " << part << "; it went through:\n" << went;
    }

    // Enter on the name box opens the name prompt; its Enter keeps the name.
    ASSERT_TRUE(reach([](const AccessibleNode& n) { return n.role == "text" && contains(n.words(), "Aspirin 81mg"); },
                      "the name box"));
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(wait_focus_leaves(entry));  // to the prompt
    const std::string prompt = focused_screen();
    ASSERT_TRUE(s().key("Return"));
    ASSERT_TRUE(wait_focus_leaves(prompt));
    EXPECT_EQ(focused_screen(), entry);
    EXPECT_TRUE(s().says("Aspirin 81mg")) << s().describe();
}

}  // namespace
}  // namespace dnv::test
