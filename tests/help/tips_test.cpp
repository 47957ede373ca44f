// The help texts: which strings each tip shows, in which order, and what the
// texts may and must say.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "help/tips.h"

namespace dnv {
namespace {

// Expected makeup of one tip: the tip number and the help string ids whose texts, joined in this
// order, form its text.
struct TipCase {
    int tip;
    std::vector<int> strings;
};

// Built once on first call and shared by every test here. Entry order matters: the final check of
// the first test compares tip_ids() against this order, so tips 30, 31, 34 and 35, which have no
// text, are left out of both.
const std::vector<TipCase>& tip_table() {
    static const std::vector<TipCase> table = {
        {11, {40085, 40086}}, {12, {40087}}, {13, {40088}}, {14, {40089, 40090}}, {15, {40091}},
        {16, {40083, 40092, 40093}}, {17, {40094, 40095}}, {18, {40096}},
        {19, {40097}}, {20, {40098}}, {21, {40099}}, {22, {40100}}, {23, {40101}},
        {24, {40067}}, {25, {40068}}, {26, {40069}}, {27, {40070}}, {28, {40071}}, {29, {40072}},
        {32, {40075}}, {33, {40076}}, {36, {40080}}, {37, {40081}}, {38, {40082}}, {39, {40084}},
        {40, {40102}}, {41, {40077}},
    };
    return table;
}

// For each tip the string ids must match, each string must be non-empty, and tip_text must be the
// bare concatenation; for tip 11 that is help_string(40085) followed directly by
// help_string(40086).
TEST(Tips, EveryTipShowsItsStringsInOrderWithNothingAdded) {
    std::vector<int> ids;
    for (const TipCase& c : tip_table()) {
        ids.push_back(c.tip);
        EXPECT_EQ(tip_strings(c.tip), c.strings) << "tip " << c.tip;
        std::string joined;
        for (int s : c.strings) {
            EXPECT_FALSE(help_string(s).empty()) << "string " << s;
            joined += help_string(s);
        }
        EXPECT_EQ(tip_text(c.tip), joined) << "tip " << c.tip;
    }
    // tip_ids() must list exactly the table's tips, in the table's order, with none missing or
    // extra.
    EXPECT_EQ(tip_ids(), ids);
}

TEST(Tips, WelcomeIsItsThreePartsInOrder) {
    const std::string a = help_string(40083), b = help_string(40092), c = help_string(40093);
    EXPECT_EQ(tip_text(TIP_WELCOME), a + b + c);
    // The parts are distinct, so the order is really tested.
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // Compares first occurrences, so the three parts' headline phrases must appear in the order
    // Welcome, alarm, Hints.
    EXPECT_LT(tip_text(TIP_WELCOME).find("Welcome"), tip_text(TIP_WELCOME).find("When an alarm goes off"));
    EXPECT_LT(tip_text(TIP_WELCOME).find("When an alarm goes off"), tip_text(TIP_WELCOME).find("Hints"));
}

TEST(Tips, IdsOutsideTheTableHaveNoText) {
    // Ids below 11, above 41, the gaps 30, 31, 34 and 35, and a string id such as 40083 used as a
    // tip id all give an empty text and no strings.
    for (int id : {-1, 0, 1, 10, 30, 31, 34, 35, 42, 100, 40083}) {
        EXPECT_EQ(tip_text(id), "") << id;
        EXPECT_TRUE(tip_strings(id).empty()) << id;
    }
    // String ids used by no tip, on either side of the used range and in its gaps, read as empty.
    for (int s : {0, 40066, 40073, 40074, 40078, 40079, 40103, 12}) EXPECT_EQ(help_string(s), "") << s;
}

TEST(Tips, ConstantsNameTheirScreensTips) {
    EXPECT_EQ(tip_strings(TIP_DRUG_ENTRY), (std::vector<int>{40085, 40086}));
    EXPECT_EQ(tip_strings(TIP_TAKE_NOW), std::vector<int>{40087});
    EXPECT_EQ(tip_strings(TIP_MAIN_HELP), (std::vector<int>{40089, 40090}));
    EXPECT_EQ(tip_strings(TIP_EMERGENCY_VIEW), (std::vector<int>{40094, 40095}));
    // The category-to-tip mapping is checked at its ends and at two inner points: category 0 gives
    // tip 19, 10 gives 29, 4 gives tip 23 (string 40101) and 5 gives tip 24 (string 40067).
    EXPECT_EQ(tip_for_emergency_category(0), 19);
    EXPECT_EQ(tip_for_emergency_category(10), 29);
    EXPECT_EQ(tip_strings(tip_for_emergency_category(4)), std::vector<int>{40101});
    EXPECT_EQ(tip_strings(tip_for_emergency_category(5)), std::vector<int>{40067});
    EXPECT_EQ(tip_strings(TIP_PREFERENCES), std::vector<int>{40081});
    EXPECT_EQ(tip_strings(TIP_MED_NOTES), std::vector<int>{40077});
}

// Code points of UTF-8 text; -1 when it is not valid UTF-8.
int utf8_length(const std::string& s) {
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four; a continuation byte or 0xF8 and above gives 0. For example, 0xC3
        // shifted right by 5 is 6, so C3 A9 is two bytes and one code point.
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A sequence that starts too close to the end of the string is rejected instead of being
        // read past it.
        if (len == 0 || i + len > s.size()) return -1;
        // Every byte after the lead must have the form 10xxxxxx.
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
        i += len;
        ++n;
    }
    return n;
}

TEST(Tips, TextsAreWellFormedForTheTipsBox) {
    for (const TipCase& c : tip_table()) {
        for (int id : c.strings) {
            const std::string s = help_string(id);
            // Requiring a length above zero rejects both invalid UTF-8 (-1) and an empty string.
            const int length = utf8_length(s);
            EXPECT_GT(length, 0) << id << " is not UTF-8";
            // The box's buffer holds 5120 characters with the terminator.
            EXPECT_LT(length, 5120) << id;
            // Line breaks are "\r\n" pairs, as the box takes them.
            for (size_t i = 0; i < s.size(); ++i) {
                // A lone carriage return fails here, and a lone line feed fails in the check
                // below, so only "\r\n" pairs pass.
                if (s[i] == '\r') {
                    EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == '\n') << id << " at " << i;
                }
                if (s[i] == '\n') {
                    EXPECT_TRUE(i > 0 && s[i - 1] == '\r') << id << " at " << i;
                }
            }
        }
        // The parts of a tip follow one another after a blank line.
        for (size_t i = 0; i + 1 < c.strings.size(); ++i) {
            const std::string s = help_string(c.strings[i]);
            EXPECT_EQ(s.substr(s.size() - 4), "\r\n\r\n") << c.strings[i];
        }
    }
}

TEST(Tips, NoTextNamesAWebAddressOrATelephoneNumber) {
    const std::regex web(R"((https?:|www\.|\.(com|net|org)\b|@))", std::regex::icase);
    // Telephone numbers as they are written: (800) 555-0100, 800-555-0100, 555-0100, 18005550100.
    const std::regex phone(R"((\d{3}\D{0,2}\d{3}[-. ]\d{4}|\b\d{3}[-.]\d{4}\b))");
    // Five or more digits in a row catch numbers written without separators, such as 18005550100.
    const std::regex long_number(R"(\d{5,})");
    // Checks the patterns against known bad samples, so a pattern that matches nothing cannot make
    // the checks below pass unnoticed.
    for (const char* bad : {"(800) 555-0100", "800-555-0100", "call 555-0100", "800.555.0100"})
        EXPECT_TRUE(std::regex_search(std::string(bad), phone)) << bad;
    for (const char* bad : {"www.example.org", "help@example.net", "https://x"})
        EXPECT_TRUE(std::regex_search(std::string(bad), web)) << bad;
    for (const TipCase& c : tip_table()) {
        const std::string text = tip_text(c.tip);
        EXPECT_FALSE(std::regex_search(text, web)) << "tip " << c.tip;
        EXPECT_FALSE(std::regex_search(text, phone)) << "tip " << c.tip;
        EXPECT_FALSE(std::regex_search(text, long_number)) << "tip " << c.tip;
    }
}

// Each tip covers what its screen needs; a word or two of each subject
// stands for it.
TEST(Tips, TextsCoverTheirScreens) {
    // The subjects one tip must mention, as exact words or phrases.
    struct Cover {
        int tip;
        std::vector<std::string> words;
    };
    const Cover covers[] = {
        {11, {"name", "Edit..", "Rx", "OTC", "Routine", "PRN", "time box", "repeat", "end date", "Supply", "More",
              "Notes", "Take Now", "Delete Med", "medical symbol"}},
        {12, {"\"Yes\"", "\"No\"", "one hour early or late", "log", "reason", "notes"}},
        {13, {"alarm time", "start date", "repeat", "end", "next dose"}},
        {14, {"Alarm Mute", "1, 2 or 3 hours", "\"i\" symbol", "Meds", "Green dots", "Schedule", "Log", "911",
              "ToDoToday", "Preference"}},
        {15, {"Alarm Mute", "GoTo", "New Med", "New ToDo", "Log events", "Green dots", "Tap a row"}},
        {16, {"memory aid", "alarm", "5 days", "today", "15 or 30 minutes", "every 10 minutes for 30 minutes",
              "start Dosanova", "Hints"}},
        {17, {"emergency", "Scroll", "private", "only shows", "Edit 911"}},
        {18, {"brief and current", "private", "911 button"}},
        {19, {"PATIENT INFORMATION"}}, {20, {"CURRENT MEDICATIONS"}}, {21, {"MEDICAL CONDITIONS"}},
        {22, {"SPECIAL CAUTIONS"}}, {23, {"ALLERGIES"}}, {24, {"NEXT OF KIN"}}, {25, {"DOCTOR LIST"}},
        {26, {"HOSPITAL ADMISSIONS"}}, {27, {"MEDICAL PROCEDURES"}}, {28, {"SURGERY DATES"}},
        {29, {"OTHER INFORMATIONS"}},
        {32, {"description", "time", "start date", "repeat", "end date", "notes", "Do Now", "one hour",
              "Delete ToDo"}},
        {33, {"phone", "prescription number", "doctor", "10-digit", "Directions", "alarm screen"}},
        {36, {"pill", "pharmacy", "prescription number", "Apply", "days of supply", "5 days", "bold", "refills ahead"}},
        {37, {"Alarm sound", "PIN", "reminder", "leave it", "installing Dosanova again", "banner_password",
              "Dosanova.ini", "ask the person who installed Dosanova"}},
        {38, {"Y ", "N ", "M ", "C ", "correct"}},
        {39, {"M (missed)", "N (not taken)", "becomes C", "reason", "Edit.."}},
        {40, {"repeat", "Day", "Week", "Month", "Year"}},
        {41, {"stop", "note", "end date", "alarms stop"}},
    };
    for (const Cover& c : covers) {
        const std::string text = tip_text(c.tip);
        // Plain case-sensitive substring search, so trailing spaces count: "Y " needs the letter
        // followed by a space.
        for (const std::string& w : c.words)
            EXPECT_NE(text.find(w), std::string::npos) << "tip " << c.tip << " lacks \"" << w << "\"";
    }
}

}  // namespace
}  // namespace dnv
