// The PDF module in a program that has its application object already (the
// screens' program, where it makes none of its own): the texts land where the
// description puts them, and a text too wide for its room is cut with an
// ellipsis. Read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <utility>
#include <string>

#include "kit/app.h"
#include "platform/pdf.h"
#include "support/test_support.h"

namespace dnv {
namespace {

constexpr const char* PDFTOTEXT = "/usr/bin/pdftotext";

// The program's application object, on the offscreen platform unless the
// run says otherwise: the module draws in a process that has one.
void start_app() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::init_app();
}

PdfText text_at(double x, double y, const std::string& s, double max_width = 0, TextAlign align = TextAlign::LEFT) {
    PdfText t;
    t.x = x;
    t.y = y;
    t.size = 12;
    t.text = s;
    t.max_width = max_width;
    t.align = align;
    return t;
}

TEST(PdfModule, DrawsWithTheProgramsApplicationAndCutsTooWideTexts) {
    start_app();
    ASSERT_TRUE(std::filesystem::exists(PDFTOTEXT)) << "poppler-utils is not installed (scripts/setup)";

    PdfDocument doc;
    doc.width = LETTER_WIDTH_PT;
    doc.height = LETTER_HEIGHT_PT;
    doc.title = "Two pages";
    doc.creator = "Dosanova";
    PdfPage first;
    first.texts.push_back(text_at(72, 100, "Left text \u00BD and \u00BC"));
    first.texts.push_back(text_at(540, 100, "Right text", 0, TextAlign::RIGHT));
    first.texts.push_back(text_at(72, 200, "Supercalifragilistic expialidocious", 80));
    first.rects.push_back({72, 300, 100, 20, 0x2E7D32, true, true, 0});
    first.lines.push_back({72, 330, 540, 330, 1, 0x000000});
    PdfPage second;
    second.texts.push_back(text_at(306, 400, "Second page", 0, TextAlign::CENTER));
    doc.pages = {first, second};

    const std::string dir = test::make_temp_dir();
    const std::string file = dir + "/two.pdf";
    std::string why;
    ASSERT_EQ(pdf_write(file, doc, &why), 1) << why;

    const test::ProgramRun run = test::run_program(PDFTOTEXT, {"-layout", file, "-"});
    test::remove_tree(dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Left text \u00BD and \u00BC"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Right text"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Second page"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("expialidocious"), std::string::npos) << "cut to its 80 points: " << run.out;
    EXPECT_NE(run.out.find("Supercali"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\u2026"), std::string::npos) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\f'), 2) << "two pages";
}

// Where a word was drawn, from pdftotext's boxes: its left and right ends
// in points, or -1 when it is not there.
std::pair<double, double> word_box(const std::string& boxes, const std::string& word) {
    const std::regex pattern("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">" +
                             word + "</word>");
    std::smatch m;
    if (!std::regex_search(boxes, m, pattern)) return {-1, -1};
    return {std::stod(m[1].str()), std::stod(m[2].str())};
}

TEST(PdfModule, TextsAnchorWhereTheirAlignmentSays) {
    start_app();
    PdfDocument doc;
    doc.width = A4_WIDTH_PT;
    doc.height = A4_HEIGHT_PT;
    PdfPage page;
    page.texts.push_back(text_at(72, 100, "Leftmost"));
    page.texts.push_back(text_at(500, 200, "Rightmost", 0, TextAlign::RIGHT));
    page.texts.push_back(text_at(300, 300, "Middle", 0, TextAlign::CENTER));
    doc.pages = {page};
    const std::string dir = test::make_temp_dir();
    const std::string file = dir + "/anchors.pdf";
    ASSERT_EQ(pdf_write(file, doc), 1);
    const test::ProgramRun run = test::run_program(PDFTOTEXT, {"-bbox", file, "-"});
    test::remove_tree(dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto left = word_box(run.out, "Leftmost");
    const auto right = word_box(run.out, "Rightmost");
    const auto middle = word_box(run.out, "Middle");
    EXPECT_NEAR(left.first, 72, 1.5) << run.out;
    EXPECT_NEAR(right.second, 500, 1.5) << run.out;
    EXPECT_NEAR((middle.first + middle.second) / 2, 300, 1.5) << run.out;
}

}  // namespace
}  // namespace dnv
