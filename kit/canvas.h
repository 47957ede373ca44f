// Painting what the screens draw themselves: title bars, dashed boxes and
// lines, filled rectangles and toggle cells, text in a rectangle, pictures by
// number, and the shared fonts.
//
// A Canvas is handed to a screen's on_paint (coordinates are the screen's
// client pixels) or made by paint_image() for an off-screen picture. Each
// call is complete in itself: it takes its font and colour as arguments, so
// no drawing state carries from one call to the next.
//
// Text is UTF-8. "\r\n" breaks a line. As on the handheld, a single '&'
// is a mnemonic marker and is not shown, and "&&" shows one '&'; pass
// TEXT_NO_PREFIX to draw the text exactly as given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/geometry.h"

namespace dnv::kit {

struct Canvas;  // opaque; lives only during the call that hands it out

// A font as the screens name it: a face, a height and a weight. height is
// the character cell height in pixels (ascent plus descent, as the
// handheld's positive font heights); weight is 100..900 (400 normal, 700
// bold). A face ending in " Bold" is that face in bold. "Times New Roman"
// resolves to Liberation Serif through fontconfig; the dialog font "Tahoma"
// to Liberation Sans.
struct FontSpec {
    const char* face = "Tahoma";
    int height = 13;
    int weight = 400;
};

// Font A, the program's bold font (title bars, bold labels of the screens).
constexpr FontSpec FONT_A{"Times New Roman Bold", 15, 700};
// Font B, the banner lines of the main screen.
constexpr FontSpec FONT_B{"Times New Roman", 20, 500};
// The default font of the screens' controls and of painted text.
constexpr FontSpec FONT_DIALOG{"Tahoma", 13, 400};
constexpr FontSpec FONT_DIALOG_BOLD{"Tahoma", 13, 700};
// Rows of the item lists.
constexpr FontSpec FONT_LIST{"Times New Roman Bold", 18, 700};

// Text placement flags for draw_text (combine with |).
enum TextFlags : unsigned {
    TEXT_LEFT = 0,
    TEXT_CENTER = 1u << 0,       // centred horizontally
    TEXT_RIGHT = 1u << 1,
    TEXT_VCENTER = 1u << 2,      // centred vertically
    TEXT_BOTTOM = 1u << 3,
    TEXT_SINGLE_LINE = 1u << 4,  // line breaks show as blanks
    TEXT_WORD_BREAK = 1u << 5,   // wrap at word boundaries within the rectangle
    TEXT_NO_CLIP = 1u << 6,      // may draw outside the rectangle
    TEXT_NO_PREFIX = 1u << 7,    // '&' is an ordinary character
};

// How a picture meets what is already on the canvas.
enum RasterOp {
    COPY,    // the picture replaces the pixels ("source copy")
    INVERT,  // exclusive or of picture and canvas ("source invert")
};

void fill_rect(Canvas& c, Rect r, Color color);
// The white brush: the screens' background.
void fill_white(Canvas& c, Rect r);
// A one-pixel solid outline along the inside of r, no fill.
void frame_rect(Canvas& c, Rect r, Color color = BLACK);
// A box: white inside, one-pixel solid black outline.
void draw_box(Canvas& c, Rect r);
// A box: white inside, one-pixel dashed black outline.
void draw_dashed_box(Canvas& c, Rect r);
// A one-pixel line from `from` up to, not including, `to`.
void draw_line(Canvas& c, Point from, Point to, Color color = BLACK);
void draw_dashed_line(Canvas& c, Point from, Point to, Color color = BLACK);
// Inverts every pixel of r (exclusive or with white).
void invert_rect(Canvas& c, Rect r);

void draw_text(Canvas& c, std::string_view text, Rect r, unsigned flags = TEXT_LEFT,
               const FontSpec& font = FONT_DIALOG, Color color = BLACK);
// Width in pixels of one line of text in a font.
int text_width(std::string_view text, const FontSpec& font = FONT_DIALOG);

// The title bar: `bar` filled dark blue (red 0, green 0, blue 100) with the
// title centred in white in font A.
void draw_title_bar(Canvas& c, std::string_view title, Rect bar = TITLE_BAR);
// The tips symbol (picture 112) at the right end of the title bar.
void draw_tips_symbol(Canvas& c, Point at = {220, 0});
// One cell of a toggle or button row: when chosen, filled dark blue with the
// label centred in white; otherwise white with the label in black.
void draw_toggle_cell(Canvas& c, Rect cell, std::string_view label, bool chosen,
                      const FontSpec& font = FONT_DIALOG);

// Picture `number` (see kit/pictures.h) copied unscaled with its top-left
// corner at `at`. Unknown numbers draw nothing.
void draw_picture(Canvas& c, int number, Point at, RasterOp op = COPY);
// The part `source` (in the picture's own pixels) of a picture, e.g. one cell
// of a strip, with its top-left corner at `at`.
void draw_picture_part(Canvas& c, int number, Rect source, Point at, RasterOp op = COPY);

// Pixels of a painted picture or of a screenshot, 0xAARRGGBB row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    // Colour at x, y (black outside the image).
    Color at(int x, int y) const;
    Color at(Point p) const { return at(p.x, p.y); }
};

// Paints into a fresh white image of the given size.
Image paint_image(int width, int height, const std::function<void(Canvas&)>& paint);
// Writes an image as a PNG file; false when it cannot be written.
bool save_png(const Image& image, const std::string& path);

}  // namespace dnv::kit
