// The notification's words for an alarm: what they name, what they hide
// behind a PIN, and the answers offered.
#include "remind/alarm_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dnv {
namespace {

const int D = 46082;  // 2026-03-01, the fixed "now" day
// Noon on D, the moment every notice is worded against.
const VariantTime NOW = D + 12 / 24.0;

// A moment as day plus a fraction of the day; at(D, 9, 30) is D + 570 / 1440.
VariantTime at(int day, int h, int m = 0) { return day + (h * 60 + m) / 1440.0; }

// Fields in order: name, is-medication, dose words, due moment.
NoticeDose med(const std::string& name, VariantTime due, const std::string& dose = "Take 1 Pill") {
    return NoticeDose{name, true, dose, due};
}
// A to-do has no dose words.
NoticeDose todo(const std::string& name, VariantTime due) { return NoticeDose{name, false, "", due}; }

struct WordsCase {
    const char* what;
    std::vector<NoticeDose> doses;
    bool pin;
    std::string summary;
    std::string body;
};

// The summary names the first dose; the body gives its dose words and time, or "Due at" when it
// has none, adding the date and weekday when the due day isn't NOW's; others due are named up to
// three after "Also due", and the rest are counted, so five doses name B, C and D "and 1 more".
// Behind a PIN the summary only counts the doses by kind, and the body gives the time and the
// locked line.
TEST(AlarmNoticeTest, WordsForEachKindOfAlarm) {
    const std::string locked = "Enter your PIN in the Dosanova window to see it.";
    const std::vector<WordsCase> cases = {
        {"one medication", {med("Aspirin 81mg", at(D, 20))}, false,
         "Dose due: Aspirin 81mg", "Take 1 Pill at 8:00 PM"},
        {"one to-do", {todo("Call the pharmacy", at(D, 9, 30))}, false,
         "To-do due: Call the pharmacy", "Due at 9:30 AM"},
        {"a medication without dose words", {med("Eye drops", at(D, 8), "")}, false,
         "Dose due: Eye drops", "Due at 8:00 AM"},
        {"overdue from another day carries its date", {med("Aspirin 81mg", at(D - 1, 20))}, false,
         "Dose due: Aspirin 81mg", "Take 1 Pill at Sat 2/28/26 8:00 PM"},
        {"two due together", {med("Zinc", at(D, 8)), med("Aspirin 81mg", at(D, 8))}, false,
         "Dose due: Zinc", "Take 1 Pill at 8:00 AM\nAlso due: Aspirin 81mg"},
        {"many: three named, the rest counted",
         {med("A", at(D, 8)), med("B", at(D, 8)), todo("C", at(D, 8)), med("D", at(D, 8)), med("E", at(D, 8))},
         false, "Dose due: A", "Take 1 Pill at 8:00 AM\nAlso due: B, C, D and 1 more"},
        {"PIN, one medication", {med("Aspirin 81mg", at(D, 20))}, true,
         "A dose is due", "Due at 8:00 PM\n" + locked},
        {"PIN, one to-do", {todo("Call the pharmacy", at(D, 9))}, true,
         "A to-do is due", "Due at 9:00 AM\n" + locked},
        {"PIN, three medications", {med("A", at(D, 8)), med("B", at(D, 8)), med("C", at(D, 8))}, true,
         "3 doses are due", "Due at 8:00 AM\n" + locked},
        {"PIN, two to-dos", {todo("A", at(D, 8)), todo("B", at(D, 8))}, true,
         "2 to-dos are due", "Due at 8:00 AM\n" + locked},
        {"PIN, mixed", {todo("A", at(D, 8)), med("B", at(D, 8)), med("C", at(D, 8))}, true,
         "3 doses and to-dos are due", "Due at 8:00 AM\n" + locked},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers are offered only when there is no PIN.
        const AlarmNotice n = alarm_notice(c.doses, c.pin, NOW);
        EXPECT_EQ(n.summary, c.summary);
        EXPECT_EQ(n.body, c.body);
        EXPECT_EQ(n.answers, !c.pin) << "behind a PIN the answers are given in the window";
    }
}

TEST(AlarmNoticeTest, NoDosesGiveNoWords) {
    // An empty list gives empty summary and body rather than failing.
    const AlarmNotice n = alarm_notice({}, false, NOW);
    EXPECT_EQ(n.summary, "");
    EXPECT_EQ(n.body, "");
}

// Behind a PIN nothing of what is due shows: not the name, the dose words
// or the names of the others due with it.
TEST(AlarmNoticeTest, PinHidesEveryName) {
    // Every field that could name the item gets a distinctive word, so a leak of any one of them
    // shows.
    ItemRecord item;
    item.name = "Sertraline 50mg";
    item.dose_verb = "Swallow";
    item.dose_unit = "Capsule";
    item.purpose = "Depression";
    const std::vector<NoticeDose> doses = {notice_dose(item, at(D, 8)), todo("Clinic visit", at(D, 8))};
    const AlarmNotice n = alarm_notice(doses, true, NOW);
    // Neither the summary nor the body may hold any of these words.
    for (const char* secret : {"Sertraline", "Swallow", "Capsule", "Depression", "Clinic"}) {
        EXPECT_EQ(n.summary.find(secret), std::string::npos) << secret;
        EXPECT_EQ(n.body.find(secret), std::string::npos) << secret;
    }
}

TEST(AlarmNoticeTest, DoseOfAnItem) {
    ItemRecord pill;
    // The 8-bit half sign must come back as its UTF-8 form, and the trailing space is trimmed.
    pill.name = "Vitamin D\xBD ";  // 8-bit "½", a trailing space
    pill.dose_verb = "Take";
    pill.dose_text = "\xBD";
    pill.dose_unit = "Tablet";
    // The dose is verb, dose text and unit joined by single spaces; the pill never sets
    // is_medication, so a default ItemRecord counts as a medication.
    const NoticeDose p = notice_dose(pill, at(D, 8));
    EXPECT_EQ(p.name, "Vitamin D\u00BD");
    EXPECT_EQ(p.dose, "Take \u00BD Tablet");
    EXPECT_TRUE(p.is_medication);
    EXPECT_EQ(p.due, at(D, 8));

    ItemRecord cream = pill;
    cream.name = "Cream";
    cream.dose_verb = "Apply";
    cream.dose_text = " ";  // a blank field leaves no double space
    cream.dose_unit = "Thin layer";
    EXPECT_EQ(notice_dose(cream, at(D, 8)).dose, "Apply Thin layer");

    ItemRecord task;
    task.name = "Water the plants";
    task.is_medication = 0;
    // An item with is_medication 0 is a to-do and gets no dose words.
    const NoticeDose t = notice_dose(task, at(D, 8));
    EXPECT_FALSE(t.is_medication);
    EXPECT_EQ(t.dose, "");
}

TEST(AlarmNoticeTest, AnswersAndTheirKeys) {
    std::vector<std::string> labels;
    // Each choice's key must map back to the answer it stands for.
    for (const NoticeChoice& c : NOTICE_CHOICES) {
        labels.push_back(c.label);
        NoticeAnswer back = NOTICE_NOT_TAKEN;
        ASSERT_TRUE(notice_answer_of(c.key, back)) << c.key;
        EXPECT_EQ(back, c.answer) << c.key;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Taken", "Wait 15 min", "Wait 30 min", "Not taken"}));
    NoticeAnswer untouched = NOTICE_WAIT_15;
    // Keys match exactly: an empty key, "default", the label "Taken" and "taken " with a trailing
    // space are all refused, and the answer passed in is left as it was.
    for (const char* key : {"", "default", "Taken", "taken "}) {
        EXPECT_FALSE(notice_answer_of(key, untouched)) << key;
        EXPECT_EQ(untouched, NOTICE_WAIT_15);
    }
}

// The answers offered act on the first dose, so its kind picks the words:
// a to-do is "Done" or "Not done", under the same keys. "Wait 30 min" alone
// is optional (left out where the desktop shows three buttons). Behind a
// PIN nothing is offered.
TEST(AlarmNoticeTest, TheAnswersOfferedFollowTheFirstDose) {
    struct Case {
        const char* what;
        std::vector<NoticeDose> doses;
        bool pin;
        std::vector<NoticeOffer> choices;
    };
    // The third field marks the one choice that may be left out.
    const std::vector<NoticeOffer> medication = {{"taken", "Taken", false},
                                                 {"wait-15", "Wait 15 min", false},
                                                 {"wait-30", "Wait 30 min", true},
                                                 {"not-taken", "Not taken", false}};
    const std::vector<NoticeOffer> to_do = {{"taken", "Done", false},
                                            {"wait-15", "Wait 15 min", false},
                                            {"wait-30", "Wait 30 min", true},
                                            {"not-taken", "Not done", false}};
    const std::vector<Case> cases = {
        {"a medication", {med("Aspirin 81mg", at(D, 8))}, false, medication},
        {"a to-do", {todo("Call the pharmacy", at(D, 8))}, false, to_do},
        {"a medication first, a to-do after", {med("Zinc", at(D, 8)), todo("Walk", at(D, 8))}, false, medication},
        {"a to-do first, a medication after", {todo("Walk", at(D, 8)), med("Zinc", at(D, 8))}, false, to_do},
        {"behind a PIN", {todo("Walk", at(D, 8))}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first dose's kind counts, so "Done" and "Not done" appear only when a to-do
        // comes first.
        EXPECT_EQ(alarm_notice(c.doses, c.pin, NOW).choices, c.choices);
    }
}

}  // namespace
}  // namespace dnv
