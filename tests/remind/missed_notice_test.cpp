// The words of the notification that tells of doses logged missed.
#include "remind/missed_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/schedule_fixtures.h"

namespace dnv {
namespace {

using test::tod;

const int MAR1 = 46082;  // 2026-03-01
const VariantTime NOON = MAR1 + tod(12, 0);

// Builds one dose for the notice. It is a medication unless `medication` is false, which makes it
// a to-do and turns "dose" into "to-do" in the wording.
NoticeDose dose(const std::string& name, VariantTime due, bool medication = true) {
    NoticeDose d;
    d.name = name;
    d.is_medication = medication;
    d.due = due;
    return d;
}

TEST(MissedNotice, NamesTheDosesAndWhenTheyWereDueUnlessAPinIsSet) {
    const NoticeDose iron = dose("Iron", MAR1 + tod(10, 30));
    const NoticeDose call = dose("Call the pharmacy", MAR1 + tod(9, 0), false);
    // Zinc falls due the evening before NOON's day, so its time carries a weekday and date ("Sat
    // 2/28/26 8:00 PM"). Doses due on NOON's day show the time alone.
    const NoticeDose late = dose("Zinc", MAR1 - 1 + tod(20, 0));
    // Each case pairs doses and the PIN flag with the exact summary and body. One dose reads "it"
    // and several read "them". With a PIN, no name or time appears, only the kind and the count.
    struct Case {
        const char* what;
        std::vector<NoticeDose> doses;
        bool pin;
        const char* summary;
        const char* body;
    };
    const Case cases[] = {
        {"one dose", {iron}, false, "Missed dose: Iron", "Due at 10:30 AM, logged as missed.\nOpen the log to see it."},
        {"one to-do", {call}, false, "Missed to-do: Call the pharmacy",
         "Due at 9:00 AM, logged as missed.\nOpen the log to see it."},
        {"yesterday's carries its date", {late}, false, "Missed dose: Zinc",
         "Due at Sat 2/28/26 8:00 PM, logged as missed.\nOpen the log to see it."},
        {"two doses", {iron, late}, false, "2 doses missed",
         "Iron, due 10:30 AM\nZinc, due Sat 2/28/26 8:00 PM\nLogged as missed. Open the log to see them."},
        {"doses and to-dos", {iron, call}, false, "2 doses and to-dos missed",
         "Iron, due 10:30 AM\nCall the pharmacy, due 9:00 AM\nLogged as missed. Open the log to see them."},
        {"a PIN: one dose", {iron}, true, "A dose was missed",
         "Logged as missed. Open the log to see it; it asks for your PIN."},
        {"a PIN: one to-do", {call}, true, "A to-do was missed",
         "Logged as missed. Open the log to see it; it asks for your PIN."},
        {"a PIN: two to-dos", {call, call}, true, "2 to-dos were missed",
         "Logged as missed. Open the log to see them; it asks for your PIN."},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the case's name, since all cases share one loop.
        SCOPED_TRACE(c.what);
        const MissedNotice n = missed_notice(c.doses, c.pin, NOON);
        EXPECT_EQ(n.summary, c.summary);
        EXPECT_EQ(n.body, c.body);
    }
    // An empty list yields an empty summary and an empty body.
    const MissedNotice none = missed_notice({}, false, NOON);
    EXPECT_TRUE(none.summary.empty() && none.body.empty());
}

TEST(MissedNotice, ListsAFewAndCountsTheRest) {
    std::vector<NoticeDose> doses;
    // Dose i falls due at 8+i o'clock, so Dose 0 is due at 8:00 AM and Dose 4 at 12:00 PM.
    for (int i = 0; i < 8; ++i) doses.push_back(dose("Dose " + std::to_string(i), MAR1 + tod(8 + i, 0)));
    const MissedNotice n = missed_notice(doses, false, NOON);
    EXPECT_EQ(n.summary, "8 doses missed");
    // Five doses are listed (Dose 0 to Dose 4), and the other three are only counted as "and 3
    // more". That is why Dose 5 must not appear.
    EXPECT_NE(n.body.find("Dose 4, due 12:00 PM\nand 3 more\n"), std::string::npos) << n.body;
    EXPECT_EQ(n.body.find("Dose 5"), std::string::npos) << n.body;
}

}  // namespace
}  // namespace dnv
