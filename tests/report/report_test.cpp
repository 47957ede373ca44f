// The report's content read from real data files, and its pages as the
// layout lays them out (no PDF: tests/tools/dnv_report_test.cpp reads the
// PDFs back).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/data_dir.h"
#include "platform/paper.h"
#include "report/report.h"
#include "report/report_layout.h"
#include "report/report_fixture.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using test::report_today;

// Each test runs in its own data folder from test::DataDirTest. The helpers pin the clock and the
// period, so expected texts such as the period line and the "made" line stay fixed.
class ReportTest : public test::DataDirTest {
protected:
    // VariantTime counts whole days, with the fraction as the time of day, so 9.25 / 24 adds 9
    // hours 15 minutes to the start of the report's today.
    VariantTime now() const { return report_today() + 9.25 / 24; }  // 9:15 AM
    ReportContent content(int from, int to, bool emergency = false) {
        ReportContent c;
        std::string why;
        // EXPECT rather than ASSERT: on failure the test goes on with whatever c holds, and why,
        // when filled, gives the refusal in the failure message.
        EXPECT_EQ(report_content({from, to, emergency}, now(), c, &why), 1) << why;
        return c;
    }
    // The sample files must be written before report_content reads them. From today - 9 to today,
    // both ends counted, the period is ten days and covers the whole sample.
    ReportContent sample(bool emergency = false) {
        test::write_report_sample();
        return content(report_today() - 9, report_today(), emergency);
    }
};

// Every text of a page, one after the other.
std::vector<std::string> texts_of(const PdfPage& page) {
    std::vector<std::string> out;
    for (const PdfText& t : page.texts) out.push_back(t.text);
    return out;
}

// Matches parts of texts, so a value laid out inside a longer line, or after a label, still counts
// as found.
bool has_text(const PdfDocument& doc, const std::string& text) {
    for (const PdfPage& page : doc.pages)
        for (const PdfText& t : page.texts)
            if (t.text.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(ReportTest, HeaderNamesThePersonThePeriodAndWhenItWasMade) {
    const ReportContent c = sample();
    EXPECT_EQ(c.title, "Medication report");
    EXPECT_EQ(c.person, test::PATIENT_NAME);
    // Both ends count: today - 9 to today is 10 days.
    EXPECT_EQ(c.period, "3/21/2026 to 3/30/2026 (10 days)");
    EXPECT_EQ(c.made, "3/30/2026 9:15 AM");
}

TEST_F(ReportTest, PersonNameOnlyFromPatientInformationThatIsNotPrivate) {
    struct Case {
        const char* text;
        bool private_mark;
        const char* name;
    };
    // Leading blank lines and spaces are dropped and only the first line is kept. A private mark,
    // or an empty text, gives no name at all.
    for (const Case& k : {Case{"\r\n  Ann Lee  \r\nPhone 555", false, "Ann Lee"},
                          Case{"Ann Lee", true, ""},
                          Case{"", false, ""}}) {
        // Each case saves its own text and mark before the name is read back.
        ASSERT_EQ(emergency_save(0, k.text, k.private_mark), 1);
        EXPECT_EQ(report_person_name(), k.name) << k.text;
    }
    // With no emergency file there is nothing to take a name from.
    std::filesystem::remove(path(EMERGENCY_FILE));
    EXPECT_EQ(report_person_name(), "");
}

TEST_F(ReportTest, MedicationsSortedAsTheListWithTheirScheduleAndSupply) {
    const ReportContent c = sample();
    std::vector<std::string> names;
    for (const ReportMedication& m : c.medications) names.push_back(m.name);
    // Byte order, upper case first; the to-do is left out; 0xBD is "½".
    EXPECT_EQ(names, (std::vector<std::string>{"Albuterol", "Lisinopril 10mg", "Metformin 500mg", "Zyrtec \u00BD" "dose"}));

    const ReportMedication& alb = c.medications[0];
    EXPECT_EQ(alb.dose, "Inhale 1 Puffs");
    EXPECT_EQ(alb.times, "Every 4 hours from 8:00 AM");

    const ReportMedication& lis = c.medications[1];
    EXPECT_EQ(lis.dose, "Take 1 Tablet");
    EXPECT_EQ(lis.times, "8:00 AM");
    EXPECT_EQ(lis.repeat, "Every day");
    EXPECT_EQ(lis.take_with, "Water");
    EXPECT_EQ(lis.purpose, "Blood pressure");
    EXPECT_EQ(lis.rx_number, "RX-4411");
    EXPECT_EQ(lis.doctor, "Dr. Ames (555-0100)");
    EXPECT_EQ(lis.pharmacy_phone, "555-0199");
    EXPECT_EQ(lis.pill_count, "28");
    EXPECT_EQ(lis.days_supply, "28");
    // The label depends on the item: this routine one reads "Refill by", while the as-needed one
    // at index 3 reads "Use by".
    EXPECT_EQ(lis.refill_label, "Refill by");
    EXPECT_EQ(lis.refill_date, "4/19/26");

    const ReportMedication& met = c.medications[2];
    EXPECT_EQ(met.dose, "Take 2 Pill");
    EXPECT_EQ(met.times, "8:00 AM, 8:00 PM");  // earliest first, whatever the stored order
    EXPECT_EQ(met.repeat, "Every week on Mon and Fri");
    EXPECT_EQ(met.purpose, "");  // the "?" of an entry where nothing was chosen
    EXPECT_EQ(met.days_supply, "20");

    const ReportMedication& zyr = c.medications[3];
    EXPECT_EQ(zyr.times, "As needed");
    EXPECT_EQ(zyr.refill_label, "Use by");
    // With no date set the text is "Not set" rather than empty, while the days of supply stay
    // empty.
    EXPECT_EQ(zyr.refill_date, "Not set");
    EXPECT_EQ(zyr.days_supply, "");
}

TEST_F(ReportTest, AdherenceCountsThePeriodsMedicationEntriesAsTheLogRateDoes) {
    const ReportContent c = sample();
    struct Row {
        std::string name;
        int taken;
        int logged;
        bool listed;
    };
    std::vector<Row> rows;
    for (const ReportAdherence& a : c.adherence) rows.push_back({a.name, a.taken, a.logged, a.listed});
    // Four listed medications, plus one name found only in the log; the to-do's entries get no
    // row.
    ASSERT_EQ(rows.size(), 5u);
    // Lisinopril: 9 days logged, one missed; the entry before the period is left out.
    EXPECT_EQ(rows[1].name, "Lisinopril 10mg");
    EXPECT_EQ(rows[1].taken, 8);
    EXPECT_EQ(rows[1].logged, 9);
    // Metformin: the corrected evening doses count as taken.
    EXPECT_EQ(rows[2].name, "Metformin 500mg");
    EXPECT_EQ(rows[2].logged, 18);
    EXPECT_EQ(rows[2].taken, 8 + 3);  // eight mornings, three evenings corrected
    // Nothing logged: no rate.
    EXPECT_EQ(rows[0].logged, 0);
    // With zero entries the rate is "-" instead of a division by zero.
    EXPECT_EQ(report_rate_text(rows[0].taken, rows[0].logged), "-");
    // A name the list no longer holds; the to-do is not a medication.
    EXPECT_EQ(rows[4].name, "Old cough syrup");
    EXPECT_FALSE(rows[4].listed);
    // The rows add up to the log's 28 entries: 0 + 9 + 18 leaves 1 for rows 3 and 4, and the cough
    // syrup has at least the newest log row, so that 1 and the taken 1 are its own.
    EXPECT_EQ(c.total.logged, 9 + 18 + 1);
    EXPECT_EQ(c.total.taken, 8 + 11 + 1);
    // 20 / 28 is 71.4 percent, shown as "71%".
    EXPECT_EQ(report_rate_text(c.total.taken, c.total.logged), "71%");  // 20 of 28
    EXPECT_EQ(report_rate_text(53, 100), "52%");                          // the log's own rounding
}

TEST_F(ReportTest, DaysOfThePeriodTellNothingLoggedFromNoneTaken) {
    const ReportContent c = sample();
    // One entry per day of the period, oldest first, with days that have nothing logged included.
    ASSERT_EQ(c.days.size(), 10u);
    EXPECT_EQ(c.days.front().day, report_today() - 9);
    EXPECT_EQ(c.days.back().day, report_today());
    // Index 0 is today - 9, so index 4 is today - 5 and index 6 is today - 3.
    const ReportDay& empty = c.days[4];  // today - 5
    EXPECT_EQ(empty.logged, 0);
    const ReportDay& none_taken = c.days[6];  // today - 3: all three missed or declined
    EXPECT_EQ(none_taken.logged, 3);
    // Logged 3 with taken 0 is the case the chart marks as none taken, unlike the empty day's
    // logged 0.
    EXPECT_EQ(none_taken.taken, 0);
}

TEST_F(ReportTest, LogRowsAreThePeriodsNewestFirst) {
    const ReportContent c = sample();
    // Matches the adherence total of 28: every entry of the period has exactly one row.
    ASSERT_EQ(c.log.size(), 28u);
    EXPECT_EQ(c.log.front().name, "Old cough syrup");
    // The newest row, two days before today, is the cough syrup entry.
    EXPECT_EQ(c.log.front().date, "3/28/26");
    const ReportLogRow& last = c.log.back();  // the oldest of the period
    EXPECT_EQ(last.date, "3/21/26");
    EXPECT_EQ(last.name, "Lisinopril 10mg");
    EXPECT_EQ(last.dose_time, "8:00 AM");
    EXPECT_EQ(last.taken_time, "8:14 AM");
    EXPECT_EQ(last.status, "Yes");
    // A declined dose is shown as "No" with no taken time, but its reason is kept.
    const auto declined = std::find_if(c.log.begin(), c.log.end(), [](const ReportLogRow& r) { return r.reason == "Forgot"; });
    ASSERT_NE(declined, c.log.end());
    EXPECT_EQ(declined->status, "No");
    EXPECT_EQ(declined->taken_time, "");
    // The first row with notes is a corrected entry, shown as "Changed" rather than "Yes" or "No".
    const auto noted = std::find_if(c.log.begin(), c.log.end(), [](const ReportLogRow& r) { return !r.notes.empty(); });
    ASSERT_NE(noted, c.log.end());
    EXPECT_EQ(noted->notes, "Taken late / after dinner");
    EXPECT_EQ(noted->status, "Changed");
}

TEST_F(ReportTest, EmergencyInformationOnlyWhenAskedAndNeverPrivate) {
    test::write_report_sample();
    // Without the flag the lines stay empty, even though the sample holds emergency information.
    const ReportContent without = content(report_today() - 9, report_today(), false);
    EXPECT_TRUE(without.emergency.empty());
    const ReportContent with = content(report_today() - 9, report_today(), true);
    std::string all;
    // Joined with newlines so that one search covers every line.
    for (const std::string& line : with.emergency) all += line + "\n";
    EXPECT_NE(all.find(test::ALLERGY_TEXT), std::string::npos) << all;
    EXPECT_NE(all.find("* ALLERGIES *"), std::string::npos) << all;
    EXPECT_EQ(all.find(test::PRIVATE_TEXT), std::string::npos) << all;
    // The layout must carry the information only when the content holds it, and never its private
    // part.
    EXPECT_FALSE(has_text(report_layout(without, PaperSize::A4), test::ALLERGY_TEXT));
    EXPECT_TRUE(has_text(report_layout(with, PaperSize::A4), test::ALLERGY_TEXT));
    EXPECT_FALSE(has_text(report_layout(with, PaperSize::A4), test::PRIVATE_TEXT));
}

TEST_F(ReportTest, NothingToReportIsAReportAndBadPeriodsOrFilesAreNot) {
    ReportContent empty;
    // Nothing has been written to the data folder, yet the report is still made: no medications,
    // no log and no name, even though emergency information was asked for.
    ASSERT_EQ(report_content({report_today() - 6, report_today(), true}, now(), empty), 1);
    EXPECT_TRUE(empty.medications.empty());
    EXPECT_TRUE(empty.log.empty());
    EXPECT_EQ(empty.person, "");
    // Even an empty report gets one page.
    EXPECT_EQ(report_layout(empty, PaperSize::A4).pages.size(), 1u);

    struct Case {
        int from;
        int to;
        const char* why;
    };
    // One failing case for each check on the period, each with its own message. 0 to
    // REPORT_MAX_DAYS spans REPORT_MAX_DAYS + 1 days.
    for (const Case& k : {Case{report_today(), report_today() - 1, "the period ends before it starts"},
                          Case{0, REPORT_MAX_DAYS, "the period is longer than a century"},
                          Case{LAST_CALENDAR_DAY, LAST_CALENDAR_DAY + 1, "the period lies outside the calendar"}}) {
        ReportContent c;
        std::string why;
        // A refused period returns 0 and sets why to the exact text.
        EXPECT_EQ(report_content({k.from, k.to, false}, now(), c, &why), 0);
        EXPECT_EQ(why, k.why);
    }

    // A folder where the log should be: the log cannot be read.
    std::filesystem::create_directory(path(LOG_FILE));
    ReportContent c;
    std::string why;
    // Even a one-day period needs the log, so the folder in its place fails the whole report, with
    // a message naming the path.
    EXPECT_EQ(report_content({report_today(), report_today(), false}, now(), c, &why), 0);
    EXPECT_EQ(why, "cannot read " + path(LOG_FILE));
}

TEST_F(ReportTest, PeriodOfTheLastDaysEndsToday) {
    for (int n : {7, 30, 90}) {
        const ReportOptions o = report_period_days(n, now());
        EXPECT_EQ(o.to_day, report_today());
        // The period counts both ends, so 7 days runs from today - 6 to today.
        EXPECT_EQ(o.to_day - o.from_day + 1, n);
        EXPECT_FALSE(o.include_emergency);
    }
    // Zero days still gives a period starting today, the same as asking for one day.
    EXPECT_EQ(report_period_days(0, now()).from_day, report_today());
}

TEST(ReportPaper, LetterForTheTerritoriesThatUseIt) {
    struct Case {
        const char* locale;
        PaperSize paper;
    };
    // Only the territory after the underscore decides; any encoding after the dot or modifier
    // after "@" is ignored. "en_USA" names no listed territory, and C, POSIX and the empty name
    // have none, so all three get A4.
    for (const Case& k : {Case{"en_US.UTF-8", PaperSize::LETTER}, Case{"fr_CA", PaperSize::LETTER},
                          Case{"es_MX@euro", PaperSize::LETTER}, Case{"fil_PH.UTF-8", PaperSize::LETTER},
                          Case{"es_CL.UTF-8", PaperSize::LETTER}, Case{"en_GB.UTF-8", PaperSize::A4},
                          Case{"de_DE", PaperSize::A4}, Case{"C.UTF-8", PaperSize::A4}, Case{"POSIX", PaperSize::A4},
                          Case{"", PaperSize::A4}, Case{"en_USA", PaperSize::A4}})
        EXPECT_EQ(paper_of_locale(k.locale), k.paper) << k.locale;
}

TEST(ReportWrap, LinesFitTheirWidthAndKeepEveryWord) {
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    // Even the empty text gives one (empty) line, and runs of spaces collapse to one between
    // words.
    const std::vector<Case> cases = {
        {"", 100, {""}},
        {"short", 100, {"short"}},
        {"one two three four", 40, {"one two", "three", "four"}},
        {"  spaced   out  ", 200, {"spaced out"}},
        {"WWWWWWWWWW", 30, {"WWW", "WWW", "WWW", "W"}},  // a word wider than the line is cut inside
    };
    for (const Case& k : cases) {
        // Font size 10. A "W" is then 9.44 points wide, so a 30-point line holds three (28.32) but
        // not four (37.76): ten W's split 3, 3, 3, 1.
        const std::vector<std::string> lines = wrap_text(k.text, 10, k.width);
        EXPECT_EQ(lines, k.lines) << k.text;
        // The check uses the same estimate as the wrap, so every line fits by the layout's own
        // measure.
        for (const std::string& line : lines) EXPECT_LE(text_width_estimate(line, 10), k.width) << line;
    }
    // Helvetica's widths: "W" 944, "i" 222 thousandths of an em; "½" a guess.
    EXPECT_DOUBLE_EQ(text_width_estimate("Wi", 10), 11.66);
    EXPECT_GT(text_width_estimate("\u00BD", 10), 5.0);
}

TEST_F(ReportTest, PagesCarryRunningHeaderAndPageNumbersOnPaperOfTheLocale) {
    // 600 entries, enough for the log to run across many pages.
    ASSERT_EQ(log_append(test::long_log(600)), 1);
    // 201 days ending today, which must hold all 600 entries, as the next check confirms.
    const ReportContent c = content(report_today() - 200, report_today());
    ASSERT_EQ(c.log.size(), 600u);
    const PdfDocument a4 = report_layout(c, PaperSize::A4);
    const PdfDocument letter = report_layout(c, PaperSize::LETTER);
    EXPECT_DOUBLE_EQ(a4.width, A4_WIDTH_PT);
    EXPECT_DOUBLE_EQ(a4.height, A4_HEIGHT_PT);
    EXPECT_DOUBLE_EQ(letter.width, LETTER_WIDTH_PT);
    EXPECT_DOUBLE_EQ(letter.height, LETTER_HEIGHT_PT);
    EXPECT_EQ(a4.title, "Medication report");
    EXPECT_EQ(a4.creator, "Dosanova");
    // Letter is shorter: at least as many pages.
    EXPECT_GE(letter.pages.size(), a4.pages.size());
    // More than eight pages, so the header, footer and repeated heading are each checked on many
    // pages.
    ASSERT_GT(a4.pages.size(), 8u);
    const std::string of = " of " + std::to_string(a4.pages.size());
    for (size_t k = 0; k < a4.pages.size(); ++k) {
        const std::vector<std::string> texts = texts_of(a4.pages[k]);
        // The footer reads "Page k of N", with k counted from 1.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Page " + std::to_string(k + 1) + of), texts.end()) << k;
        // The period is repeated as a running header on every page.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.period), texts.end()) << k;
        // Every text lies on the page.
        for (const PdfText& t : a4.pages[k].texts) {
            EXPECT_GT(t.y, 0);
            EXPECT_LT(t.y, a4.height);
        }
        // The log's heading again on every page it runs onto.
        if (k > 1) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Medication"), texts.end()) << k;
        }
    }
    // Every entry has its row: 600 dates in the log's first column.
    size_t dates = 0;
    for (const PdfPage& page : a4.pages)
        for (const PdfText& t : page.texts) dates += t.x == 42 && t.size == 8 && t.text.find('/') != std::string::npos ? 1 : 0;
    EXPECT_EQ(dates, 600u);
}

TEST_F(ReportTest, ChartHasAColumnForEachDayWithEntriesAndAMarkWhereNoneWasTaken) {
    const ReportContent c = sample();
    const PdfDocument doc = report_layout(c, PaperSize::A4);
    size_t slots = 0, none_taken = 0, bars = 0;
    for (const PdfPage& page : doc.pages) {
        for (const PdfRect& r : page.rects) {
            // Rectangles are told apart by fill colour; each matching comparison adds 1.
            slots += r.fill_rgb == CHART_SLOT_RGB;
            none_taken += r.fill_rgb == CHART_NONE_TAKEN_RGB;
            bars += r.fill_rgb == CHART_BAR_RGB;
        }
    }
    // Nine of the ten days have entries; today - 5 has none, so it gets no column.
    EXPECT_EQ(slots, 9u);       // ten days, one with nothing logged
    EXPECT_EQ(none_taken, 1u);  // today - 3
    // The none-taken day (today - 3) gets its mark instead of a bar, so 9 - 1 = 8 bars.
    EXPECT_EQ(bars, 8u);
}

}  // namespace
}  // namespace dnv
