// `dnv report`, run as a person runs it, and its PDF read back with
// poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "report/report.h"
#include "report/report_fixture.h"
#include "report/report_layout.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// Absolute paths to the poppler tools. SetUp asserts only that pdftotext exists, so a missing
// pdfinfo shows up later as a nonzero status in info_of.
constexpr const char* PDFTOTEXT = "/usr/bin/pdftotext";
constexpr const char* PDFINFO = "/usr/bin/pdfinfo";
// Every report run gets this as --now, so the default period, the "Made on" line and the "after
// today" check all measure from this fixed moment and not from the wall clock.
constexpr const char* NOW = "2026-03-30 09:15";  // the sample's day

// Each test gets its own data folder through the inherited dir() and path(). The helpers here run
// the report command and read its PDF back, both as laid-out text and as pdfinfo fields.
class DnvReportTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        // A fatal assertion in SetUp stops the test before its body runs. On a machine without
        // pdftotext, every test here then fails with the install hint rather than with puzzling
        // text mismatches.
        ASSERT_TRUE(std::filesystem::exists(PDFTOTEXT)) << "poppler-utils is not installed (scripts/setup)";
    }
    // dnv report with the sample's clock; the paper's locale as given
    // (the others cleared, so the test's own locale plays no part).
    test::ProgramRun report(std::vector<std::string> args, std::vector<std::string> env = {"LANG=C.UTF-8"}) {
        // The subcommand word goes first and the caller's file and flags follow it.
        args.insert(args.begin(), "report");
        // --data-dir and --now are appended after the caller's words, so a case that passes its
        // own options still reads this test's folder at the sample's moment.
        for (const char* w : {"--data-dir", dir().c_str(), "--now", NOW}) args.push_back(w);
        // Each locale variable the caller did not set gets an empty assignment. For example, with
        // env {"LANG=en_US.UTF-8"}, "LC_ALL=" and "LC_PAPER=" are appended and LANG stays as
        // given.
        for (const char* name : {"LC_ALL=", "LC_PAPER=", "LANG="}) {
            // Drops the trailing '=' to get the bare name, for example "LC_PAPER".
            const std::string key = std::string(name).substr(0, std::string(name).size() - 1);
            bool given = false;
            // rfind(..., 0) == 0 is a prefix test that includes the '='. So "LC_PAPER=de_DE.UTF-8"
            // counts as given, while "LANGUAGE=..." does not count as LANG.
            for (const std::string& e : env) given = given || e.rfind(key + "=", 0) == 0;
            if (!given) env.push_back(name);
        }
        return test::run_program(test::bin_dir() + "/dnv", args, env);
    }
    // -layout keeps each table row's columns on one line, separated by runs of spaces, which the "
    // +" regexes below rely on. The trailing "-" sends the text to stdout. A failed conversion is
    // only a non-fatal EXPECT, so the caller still receives whatever output there was.
    static std::string text_of(const std::string& pdf) {
        const test::ProgramRun run = test::run_program(PDFTOTEXT, {"-layout", pdf, "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    // pdfinfo prints one "Field: value" line per document property; info_field picks single values
    // out of that output.
    static std::string info_of(const std::string& pdf) {
        const test::ProgramRun run = test::run_program(PDFINFO, {pdf});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    static std::string info_field(const std::string& info, const std::string& field) {
        std::smatch m;
        // The field must start the text or follow a newline, so a name cannot match inside another
        // field's line. \s* skips the padding after the colon, and group 2 takes the rest of the
        // line. A field that is not found gives "", which then fails the caller's EXPECT_EQ.
        const std::regex line("(^|\n)" + field + ":\\s*([^\n]*)");
        return std::regex_search(info, m, line) ? m[2].str() : "";
    }
};

// A plain substring test, so a failure message can print the expected piece next to the whole
// text.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(DnvReportTest, ReportShowsMedicationsRatesEntriesAndThePeriod) {
    // Fills the data folder with the shared report sample. The names, rates and log rows checked
    // below are quoted from it.
    test::write_report_sample();
    const std::string pdf = path("report.pdf");
    // No display and no platform chosen: the PDF module starts Qt offscreen itself.
    const auto run = report({pdf, "--from", "2026-03-21", "--to", "2026-03-30"},
                            {"LANG=C.UTF-8", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    // Blanking DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM makes the run behave as on a machine
    // with no graphical session at all.
    ASSERT_EQ(run.status, 0) << run.err;
    // The single stdout line names the file and its page count. Under LANG=C.UTF-8 the paper is A4
    // (see PaperFollowsTheLocale), and the sample fills two pages of it.
    EXPECT_EQ(run.out, "wrote " + pdf + " (2 pages)\n");
    // stderr must be empty, so any warning printed while starting without a display fails the
    // test.
    EXPECT_EQ(run.err, "");

    const std::string text = text_of(pdf);
    // Each piece is searched for on its own, so neither their order nor the line breaks pdftotext
    // chooses matter. Dates and times come out in the program's month/day and AM/PM wording even
    // though the locale is C.UTF-8.
    for (const char* expected :
         {"Medication report", test::PATIENT_NAME, "Period: 3/21/2026 to 3/30/2026 (10 days)", "Made on 3/30/2026 9:15 AM",
          // the medication list, as the program words it
          "Albuterol", "Inhale 1 Puffs", "Every 4 hours from 8:00 AM", "Lisinopril 10mg", "Take 1 Tablet",
          "Times: 8:00 AM", "Repeat: Every day", "With: Water", "For: Blood pressure", "Rx number: RX-4411",
          "Doctor: Dr. Ames (555-0100)", "Pharmacy: 555-0199", "Pill count: 28", "Days of supply: 28",
          "Refill by: 4/19/26", "Times: 8:00 AM, 8:00 PM", "Every week on Mon and Fri", "Zyrtec \u00BDdose",
          "Use by: Not set",
          // the log entries
          "3/28/26", "Old cough syrup", "Forgot", "Taken late / after dinner", "Missed", "Changed",
          "Page 1 of 2", "Page 2 of 2"})
        EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text;
    // The rates: Lisinopril 8 of 9, Metformin 11 of 18, the total 20 of 28.
    EXPECT_TRUE(std::regex_search(text, std::regex("Lisinopril 10mg +8 +9 +88%"))) << text;
    // The percentages are truncated, not rounded. 8/9 is 88.9% and shows as 88%; 11/18 is 61.1%
    // and shows as 61%; 20/28 is 71.4% and shows as 71%.
    EXPECT_TRUE(std::regex_search(text, std::regex("Metformin 500mg +11 +18 +61%"))) << text;
    // A medication with no doses due in the period shows 0 of 0, with a dash where a percentage
    // would need a division by zero.
    EXPECT_TRUE(std::regex_search(text, std::regex("Albuterol +0 +0 +-"))) << text;
    // The total row counts doses across all medications in the period, including ones whose own
    // rows are not checked here.
    EXPECT_TRUE(std::regex_search(text, std::regex("Total: All medications +20 +28 +71%"))) << text;
    // A log row: date, due, taken, name, status.
    EXPECT_TRUE(std::regex_search(text, std::regex("3/21/26 +8:00 AM +8:14 AM +Lisinopril 10mg +Yes"))) << text;
    // Without --emergency, none of the emergency information; the name is in the header.
    EXPECT_FALSE(contains(text, test::ALLERGY_TEXT));
    // The private emergency text must stay out even of the ordinary report.
    EXPECT_FALSE(contains(text, test::PRIVATE_TEXT));
    // To-dos are left out of the medication report altogether, not only out of its emergency part.
    EXPECT_FALSE(contains(text, "Evening walk"));  // a to-do

    // The document properties are read separately from the visible text: the title carries the
    // patient's name, and the creator field is checked too.
    const std::string info = info_of(pdf);
    EXPECT_EQ(info_field(info, "Title"), std::string("Medication report - ") + test::PATIENT_NAME);
    EXPECT_EQ(info_field(info, "Creator"), "Dosanova");
    // pdfinfo's page count agrees with the count printed on stdout.
    EXPECT_EQ(info_field(info, "Pages"), "2");
}

TEST_F(DnvReportTest, EmergencyInformationOnlyWithTheTickAndNeverPrivate) {
    test::write_report_sample();
    const std::string without = path("without.pdf"), with = path("with.pdf");
    // With no --from or --to, both runs cover the default period, so the two texts differ only by
    // the flag.
    ASSERT_EQ(report({without}).status, 0);
    const auto run = report({with, "--emergency"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string plain = text_of(without), full = text_of(with);
    EXPECT_FALSE(contains(plain, test::ALLERGY_TEXT));
    EXPECT_FALSE(contains(plain, "Emergency information"));
    // The heading and its allergies block appear only in the run made with --emergency.
    EXPECT_TRUE(contains(full, "Emergency information")) << full;
    EXPECT_TRUE(contains(full, "* ALLERGIES *")) << full;
    EXPECT_TRUE(contains(full, test::ALLERGY_TEXT)) << full;
    // The address belongs to the emergency section, so it is printed only when that section is
    // printed.
    EXPECT_TRUE(contains(full, "12 Elm Street")) << full;
    // Even with --emergency, the private text stays out of the report.
    EXPECT_FALSE(contains(full, test::PRIVATE_TEXT)) << full;
    EXPECT_FALSE(contains(full, "MEDICAL CONDITIONS")) << full;
}

TEST_F(DnvReportTest, LongLogRunsOverPagesEachNumbered) {
    // log_append returns 1 on success. The two thousand generated entries must all fall inside the
    // period, because the content built below has to hold all 2000 of them as log rows.
    ASSERT_EQ(log_append(test::long_log(2000)), 1);
    const std::string pdf = path("long.pdf");
    // --from without --to runs up to the --now day.
    const auto run = report({pdf, "--from", "2024-01-01"});
    ASSERT_EQ(run.status, 0) << run.err;

    // As many pages as the layout makes of the same content.
    ReportContent content;
    // The same content is built in-process: the same period, no emergency section, and a made-on
    // moment of today plus 9.25/24 of a day. Nine and a quarter hours is 9:15, which matches NOW's
    // time.
    ASSERT_EQ(report_content({day_from_civil(2024, 1, 1), test::report_today(), false},
                             test::report_today() + 9.25 / 24, content), 1);
    // The layout is run on A4, the paper that the default LANG=C.UTF-8 picks. Its page count is
    // therefore the one the program must report.
    const size_t pages = report_layout(content, PaperSize::A4).pages.size();
    ASSERT_EQ(content.log.size(), 2000u);
    // More than 30 pages makes sure the log really spans many pages, so both numbering and page
    // breaks are exercised.
    ASSERT_GT(pages, 30u);
    EXPECT_EQ(info_field(info_of(pdf), "Pages"), std::to_string(pages));
    EXPECT_EQ(run.out, "wrote " + pdf + " (" + std::to_string(pages) + " pages)\n");

    const std::string text = text_of(pdf);
    // Every footer from "Page 1 of N" to "Page N of N" must appear.
    for (size_t k = 1; k <= pages; ++k)
        EXPECT_TRUE(contains(text, "Page " + std::to_string(k) + " of " + std::to_string(pages))) << k;
    // The oldest entry of the period, on the last page; the newest, on an early one.
    const size_t last_page = text.rfind('\f', text.size() - 2);
    // The log is ordered newest first, so its last row holds the oldest entry of the period.
    const std::string oldest = content.log.back().date;
    EXPECT_EQ(oldest, "11/16/24");
    EXPECT_TRUE(contains(text.substr(last_page == std::string::npos ? 0 : last_page), oldest));
    // The newest entry, on the --now day, must also appear somewhere in the text.
    EXPECT_TRUE(contains(text, "3/30/26"));
}

TEST_F(DnvReportTest, PaperFollowsTheLocale) {
    struct Case {
        std::vector<std::string> env;
        const char* size;
    };
    // The rows show which setting decides the paper. LC_PAPER overrides LANG, and LC_ALL overrides
    // LC_PAPER. A US or Mexican paper locale gives letter; the others here give A4.
    const std::vector<Case> cases = {
        {{"LANG=en_US.UTF-8"}, "612 x 792 pts (letter)"},
        {{"LANG=C.UTF-8"}, "595.28 x 841.89 pts (A4)"},
        {{"LANG=en_US.UTF-8", "LC_PAPER=de_DE.UTF-8"}, "595.28 x 841.89 pts (A4)"},
        {{"LANG=de_DE.UTF-8", "LC_PAPER=es_MX.UTF-8"}, "612 x 792 pts (letter)"},
        {{"LC_ALL=C.UTF-8", "LC_PAPER=en_CA.UTF-8"}, "595.28 x 841.89 pts (A4)"},
    };
    for (const Case& k : cases) {
        // Every case overwrites the same file, and each check reads it right after its own run.
        const std::string pdf = path("paper.pdf");
        const auto run = report({pdf}, k.env);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string size = info_field(info_of(pdf), "Page size");
        // pdfinfo rounds A4 to whole points on some versions.
        const bool a4 = std::string(k.size).find("A4") != std::string::npos;
        EXPECT_TRUE(contains(size, a4 ? "(A4)" : "(letter)")) << k.env.back() << ": " << size;
    }
}

TEST_F(DnvReportTest, SameDataAndClockGiveTheSameBytesButTheCreationDate) {
    test::write_report_sample();
    const std::string a = path("a.pdf"), b = path("b.pdf");
    ASSERT_EQ(report({a, "--emergency"}).status, 0);
    // PDF dates are written in whole seconds. Waiting just over a second makes the two creation
    // dates differ, so the test shows that only that field changes between runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(report({b, "--emergency"}).status, 0);
    auto stripped = [](const std::string& file) {
        const Bytes bytes = test::read_bytes(file);
        const std::string s(bytes.begin(), bytes.end());
        // In the raw bytes, the value from "(D:" up to the closing bracket is blanked. Any other
        // difference between the files therefore survives into the comparison.
        return std::regex_replace(s, std::regex("/CreationDate \\(D:[^)]*\\)"), "/CreationDate ()");
    };
    const std::string first = stripped(a), second = stripped(b);
    ASSERT_FALSE(first.empty());
    // Checks that the replacement actually happened, so the comparison cannot pass just because
    // both files lack the field.
    EXPECT_TRUE(contains(first, "/CreationDate ()"));
    EXPECT_TRUE(first == second) << "the two reports differ beyond their creation dates";
}

TEST_F(DnvReportTest, EmptyDataIsAReport) {
    const std::string pdf = path("empty.pdf");
    // With no data at all, even --emergency still produces a report.
    const auto run = report({pdf, "--emergency"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With one page, the message says "page" in the singular.
    EXPECT_EQ(run.out, "wrote " + pdf + " (1 page)\n");
    const std::string text = text_of(pdf);
    EXPECT_TRUE(contains(text, "No medications in the list.")) << text;
    EXPECT_TRUE(contains(text, "No doses were logged in this period.")) << text;
    // With no period given, the 30 days end on the --now day and include both ends, counted as day
    // 1 through day 30.
    EXPECT_TRUE(contains(text, "Period: 3/1/2026 to 3/30/2026 (30 days)")) << text;  // the last 30 days
}

TEST_F(DnvReportTest, BadArgumentsAndFailuresSayWhyInOneLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* why;
    };
    const std::string pdf = path("r.pdf");
    // Usage mistakes exit 2 and a failure to write exits 1. The message is compared in full except
    // for the missing-folder case, whose text contains the temporary path and is checked after the
    // loop.
    const std::vector<Case> cases = {
        {{}, 2, "dnv: report takes one FILE.pdf\n"},
        {{pdf, "extra.pdf"}, 2, "dnv: report takes one FILE.pdf\n"},
        {{pdf, "--from", "2026-3-1"}, 2, "dnv: --from \"2026-3-1\" is not a date (YYYY-MM-DD)\n"},
        {{pdf, "--to", "2026-02-30"}, 2, "dnv: --to \"2026-02-30\" is not a date (YYYY-MM-DD)\n"},
        {{pdf, "--from", "2026-03-10", "--to", "2026-03-09"}, 2, "dnv: --from is after --to\n"},
        {{pdf, "--from", "2026-04-01"}, 2, "dnv: --from is after today\n"},
        {{pdf, "--from", "1900-01-01"}, 2, "dnv: the period is longer than a century\n"},
        {{path("no/such/folder/r.pdf")}, 1, ""},
    };
    for (const Case& k : cases) {
        const auto run = report(k.args);
        EXPECT_EQ(run.status, k.status) << run.err;
        // An empty message in the table skips the stderr comparison.
        if (*k.why) {
            EXPECT_EQ(run.err, k.why);
        }
        // No failing run may leave r.pdf behind, including the runs whose arguments named it.
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    const auto missing = report({path("no/such/folder/r.pdf")});
    EXPECT_EQ(missing.err, "dnv: cannot write " + path("no/such/folder/r.pdf") + " (no folder " +
                               path("no/such/folder") + ")\n");

    // A file that cannot be written leaves the one there as it was.
    test::write_bytes(pdf, {'o', 'l', 'd'});
    // Removes write permission from the folder. The run then happens in an unprivileged child,
    // because root is not bound by permission bits.
    std::filesystem::permissions(dir(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    const int status = test::in_unprivileged_child([&] {
        const auto run = report({pdf});
        // The child's return value is the verdict: 0 when the run failed with status 1 and a
        // message that begins "cannot write" followed by the path.
        return run.status == 1 && run.err.rfind("dnv: cannot write " + pdf, 0) == 0 ? 0 : 1;
    });
    // Write permission is restored before any check, so the fixture can clean up the folder even
    // when a check fails.
    std::filesystem::permissions(dir(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(status, 0);
    // The old three bytes are still there, so the failed report neither truncated nor replaced the
    // file.
    EXPECT_EQ(test::read_bytes(pdf), (Bytes{'o', 'l', 'd'}));
}

TEST_F(DnvReportTest, WithoutThePdfModuleTheReportFailsAndSaysSo) {
    // A copy of dnv with no modules' folder beside it.
    const std::string lone = test::make_temp_dir();
    std::filesystem::create_directory(lone + "/bin");
    std::filesystem::copy_file(test::bin_dir() + "/dnv", lone + "/bin/dnv");
    const std::string pdf = path("r.pdf");
    // The run is made directly rather than through report(), because report() always runs the copy
    // in bin_dir().
    const auto run = test::run_program(lone + "/bin/dnv", {"report", pdf, "--data-dir", dir(), "--now", NOW});
    // The tree is removed right after the run, before any check.
    test::remove_tree(lone);
    EXPECT_EQ(run.status, 1);
    // Only the start of the message is fixed; the reason given inside the brackets comes from the
    // loader and can vary.
    EXPECT_TRUE(contains(run.err, "dnv: the PDF writer cannot be loaded (")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
}  // namespace dnv
