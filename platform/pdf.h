// Writing a PDF from a neutral description of its pages: text runs, filled
// rectangles and lines, placed in points (1/72 inch) from the page's top
// left corner. Whoever lays the pages out needs no drawing library; the
// drawing is the PDF module's (platform/pdf_module_qt.h: Qt's QPdfWriter),
// loaded on the first write, so a program that never writes a PDF never
// loads Qt's GUI library.
//
// The file is written whole or not at all (a scratch file renamed over it),
// and the same description gives the same bytes but for the creation date
// the PDF's information carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dnv {

// Page sizes in points.
constexpr double A4_WIDTH_PT = 595.28;
constexpr double A4_HEIGHT_PT = 841.89;
constexpr double LETTER_WIDTH_PT = 612.0;
constexpr double LETTER_HEIGHT_PT = 792.0;

enum class TextAlign { LEFT, RIGHT, CENTER };

// One line of text. `x` is where it is anchored (its left end, right end or
// middle, by `align`), `y` its baseline. A text wider than `max_width`
// (when that is above 0) is cut to it with an ellipsis. UTF-8.
struct PdfText {
    double x = 0;
    double y = 0;
    double size = 10;  // in points
    bool bold = false;
    TextAlign align = TextAlign::LEFT;
    double max_width = 0;
    std::string text;
};

// A rectangle filled with one colour (0xRRGGBB), its outline drawn in
// `stroke_rgb` when `stroked`.
struct PdfRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::uint32_t fill_rgb = 0;
    bool filled = true;
    bool stroked = false;
    std::uint32_t stroke_rgb = 0;
};

struct PdfLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double width = 0.5;  // in points
    std::uint32_t rgb = 0;
};

struct PdfPage {
    std::vector<PdfRect> rects;  // drawn first
    std::vector<PdfLine> lines;
    std::vector<PdfText> texts;  // drawn last
};

struct PdfDocument {
    double width = A4_WIDTH_PT;
    double height = A4_HEIGHT_PT;
    std::string title;    // the document's title in its information (UTF-8)
    std::string creator;  // the program that made it
    std::vector<PdfPage> pages;
};

// The PDF of the description, in memory. 1, or 0 with `why` a one-line
// reason (the PDF module cannot be loaded, the drawing failed).
[[nodiscard]] int pdf_render(const PdfDocument& document, std::string& bytes, std::string* why = nullptr);

// Renders the description and replaces (or creates) `path` with it in one
// step. 1 when written; 0 with `why` a one-line reason, the file as it was.
[[nodiscard]] int pdf_write(const std::string& path, const PdfDocument& document, std::string* why = nullptr);

}  // namespace dnv
