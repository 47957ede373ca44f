// Painting helpers and pictures, checked on the pixels they produce.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/canvas.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "kit_fixture.h"
#include "support/test_support.h"

namespace dnv::kit {
namespace {

using fixture::count_pixels;
using fixture::ink_box;

// A mid grey background tells untouched pixels apart from ones a call painted WHITE or BLACK.
constexpr Color kGreyish{128, 128, 128};

TEST(CanvasFill, FillsExactlyTheHalfOpenRectangle) {
    // The rectangle is left, top, right, bottom with right and bottom excluded, so columns 2 to 4
    // and rows 3 to 6 are filled: 3 × 4 = 12 pixels.
    const Image img = paint_image(10, 10, [](Canvas& c) { fill_rect(c, {2, 3, 5, 7}, BLACK); });
    EXPECT_EQ(img.at(2, 3), BLACK);
    EXPECT_EQ(img.at(4, 6), BLACK);
    // Pixels a call does not paint read WHITE, so a fresh image from paint_image starts white.
    EXPECT_EQ(img.at(5, 3), WHITE);
    EXPECT_EQ(img.at(2, 7), WHITE);
    EXPECT_EQ(img.at(1, 3), WHITE);
    EXPECT_EQ(count_pixels(img, {0, 0, 10, 10}, BLACK), 3 * 4);
}

// A frame on {1,1,11,11} lands on columns and rows 1 and 10, the last ones inside the rectangle;
// row and column 11 stay grey and the inside is left as it was.
TEST(CanvasFrames, OutlinesLieInsideTheRectangle) {
    const Image img = paint_image(12, 12, [](Canvas& c) {
        fill_rect(c, {0, 0, 12, 12}, kGreyish);
        frame_rect(c, {1, 1, 11, 11}, BLACK);
    });
    EXPECT_EQ(img.at(1, 1), BLACK);
    EXPECT_EQ(img.at(10, 10), BLACK);
    EXPECT_EQ(img.at(10, 5), BLACK);
    EXPECT_EQ(img.at(5, 5), kGreyish);  // no fill
    EXPECT_EQ(img.at(11, 11), kGreyish);

    const Image boxed = paint_image(12, 12, [](Canvas& c) {
        fill_rect(c, {0, 0, 12, 12}, kGreyish);
        draw_box(c, {1, 1, 11, 11});
    });
    // Unlike frame_rect, draw_box also paints the inside white.
    EXPECT_EQ(boxed.at(5, 5), WHITE);  // a box clears its inside
    EXPECT_EQ(boxed.at(1, 1), BLACK);
}

TEST(CanvasDashes, DashesThreeOnTwoOffAndStopBeforeTheEnd) {
    const Image img = paint_image(40, 20, [](Canvas& c) { draw_dashed_line(c, {5, 10}, {30, 10}); });
    // The pattern repeats every 5 pixels from the start: x 5 to 7 black, 8 and 9 white, 10 black
    // again; at x 29, (29 − 5) % 5 = 4, so the last pixel is white.
    for (int x = 5; x < 30; ++x) EXPECT_EQ(img.at(x, 10), (x - 5) % 5 < 3 ? BLACK : WHITE) << "x " << x;
    EXPECT_EQ(img.at(30, 10), WHITE);
    EXPECT_EQ(img.at(4, 10), WHITE);
    // Rows 0 to 9 all stay white, so the line is one pixel thick and stays on row 10.
    EXPECT_EQ(count_pixels(img, {0, 0, 40, 10}, WHITE), 40 * 10);  // nothing above the line
}

TEST(CanvasDashes, DashedBoxHasSolidCornersAndAWhiteInside) {
    const Rect r{131, 59, 233, 79};  // the dose amount box of the drug entry
    const Image img = paint_image(240, 100, [&](Canvas& c) {
        fill_rect(c, {0, 0, 240, 100}, kGreyish);
        draw_dashed_box(c, r);
    });
    // Corners sit on right − 1 and bottom − 1 (232 and 78); column 233 is outside and stays grey.
    for (Point p : {Point{131, 59}, Point{232, 59}, Point{131, 78}, Point{232, 78}}) EXPECT_EQ(img.at(p), BLACK) << p;
    EXPECT_EQ(img.at(180, 69), WHITE);
    EXPECT_EQ(img.at(233, 59), kGreyish);
    // The top edge of a 102-wide box must hold more than 51 but fewer than 102 black pixels:
    // dashed, yet not solid.
    const int top_black = count_pixels(img, {r.left, r.top, r.right, r.top + 1}, BLACK);
    EXPECT_GT(top_black, r.width() / 2);
    EXPECT_LT(top_black, r.width());
}

TEST(CanvasLines, SolidLineExcludesItsEndPoint) {
    const Image img = paint_image(20, 20, [](Canvas& c) { draw_line(c, {2, 4}, {12, 4}); });
    // From x 2 up to but not including 12: ten pixels.
    EXPECT_EQ(count_pixels(img, {0, 0, 20, 20}, BLACK), 10);
    EXPECT_EQ(img.at(2, 4), BLACK);
    EXPECT_EQ(img.at(12, 4), WHITE);
}

// Inverting turns each channel into 255 minus its value: white becomes black, blue becomes
// (255,255,155), and rows 5 to 9 below the inverted band keep their fill.
TEST(CanvasInvert, InvertIsExclusiveOrWithWhite) {
    const Image img = paint_image(20, 10, [](Canvas& c) {
        fill_rect(c, {10, 0, 20, 10}, TITLE_BLUE);
        invert_rect(c, {0, 0, 20, 5});
    });
    EXPECT_EQ(img.at(3, 2), BLACK);
    EXPECT_EQ(img.at(13, 2), (Color{255, 255, 155}));
    EXPECT_EQ(img.at(13, 7), TITLE_BLUE);
}

TEST(CanvasTitleBar, DarkBlueBarWithWhiteTitleCentred) {
    // The bar covers rows 0 to 19 across the full width; row 20 is left white.
    const Image img = paint_image(240, 40, [](Canvas& c) { draw_title_bar(c, "Preferences"); });
    EXPECT_EQ(img.at(5, 5), TITLE_BLUE);
    EXPECT_EQ(img.at(0, 0), TITLE_BLUE);
    EXPECT_EQ(img.at(239, 19), TITLE_BLUE);
    EXPECT_EQ(img.at(120, 20), WHITE);  // the bar ends at 20
    const Rect ink = ink_box(img, TITLE_BAR, TITLE_BLUE);
    ASSERT_FALSE(ink.empty());
    // The title ink is centred on x 120 within 2 pixels and stays inside rows 1 to 18.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 120, 2);
    EXPECT_GE(ink.top, 1);
    EXPECT_LE(ink.bottom, 19);
    EXPECT_GT(count_pixels(img, ink, WHITE), 20);
}

TEST(CanvasText, PlacementFlags) {
    const Rect r{10, 10, 110, 40};
    struct Case {
        const char* what;
        unsigned flags;
        double centre_x;  // of the ink; < 0: not checked
        double centre_y;
    };
    // The rectangle's centre is (60,25); a centre of −1 leaves that axis unchecked, as for
    // TEXT_CENTER alone.
    const Case cases[] = {
        {"centred both ways", TEXT_CENTER | TEXT_VCENTER | TEXT_SINGLE_LINE, 60, 25},
        {"centred, top", TEXT_CENTER, 60, -1},
    };
    for (const Case& c : cases) {
        const Image img = paint_image(120, 50, [&](Canvas& cv) { draw_text(cv, "8:00 A", r, c.flags); });
        const Rect ink = ink_box(img, {0, 0, 120, 50});
        ASSERT_FALSE(ink.empty()) << c.what;
        if (c.centre_x >= 0) {
            EXPECT_NEAR((ink.left + ink.right) / 2.0, c.centre_x, 2) << c.what;
        }
        if (c.centre_y >= 0) {
            EXPECT_NEAR((ink.top + ink.bottom) / 2.0, c.centre_y, 3) << c.what;
        }
    }
    // With no flags the text starts at the top left, within 2 pixels of left 10 and 4 of top 10;
    // TEXT_RIGHT brings its ink within 3 pixels of right 110.
    const Image left = paint_image(120, 50, [&](Canvas& c) { draw_text(c, "8:00 A", r); });
    EXPECT_LE(ink_box(left, {0, 0, 120, 50}).left, 12);
    EXPECT_LE(ink_box(left, {0, 0, 120, 50}).top, 14);
    const Image right = paint_image(120, 50, [&](Canvas& c) { draw_text(c, "8:00 A", r, TEXT_RIGHT); });
    EXPECT_GE(ink_box(right, {0, 0, 120, 50}).right, 107);
}

TEST(CanvasText, WordBreakWrapsAndSingleLineDoesNot) {
    // The CR LF and the spaces both give break points in the 60-pixel width.
    const char* text = "Alarm\r\nMute: one two three four";
    const Rect r{0, 0, 60, 100};
    const Image wrapped = paint_image(60, 100, [&](Canvas& c) { draw_text(c, text, r, TEXT_WORD_BREAK); });
    const Image single = paint_image(60, 100, [&](Canvas& c) { draw_text(c, text, r, TEXT_SINGLE_LINE); });
    // Word break gives more than three 12-pixel lines; single line keeps the ink under 16 pixels
    // tall, so even the CR LF starts no new line.
    EXPECT_GT(ink_box(wrapped, r).height(), 3 * 12);
    EXPECT_LT(ink_box(single, r).height(), 16);
}

TEST(CanvasText, ClipsToTheRectangleUnlessToldNot) {
    const Rect r{0, 0, 20, 20};
    const Image clipped = paint_image(100, 20, [&](Canvas& c) { draw_text(c, "Wednesday", r, TEXT_SINGLE_LINE); });
    const Image free = paint_image(100, 20, [&](Canvas& c) {
        draw_text(c, "Wednesday", r, TEXT_SINGLE_LINE | TEXT_NO_CLIP);
    });
    // The clipped text ends by x 20; with TEXT_NO_CLIP the same word runs past x 30.
    EXPECT_LE(ink_box(clipped, {0, 0, 100, 20}).right, 20);
    EXPECT_GT(ink_box(free, {0, 0, 100, 20}).right, 30);
}

TEST(CanvasText, AmpersandsFollowTheMnemonicConvention) {
    const Rect r{0, 0, 200, 20};
    auto draw = [&](const char* text, unsigned flags) {
        return paint_image(200, 20, [&](Canvas& c) { draw_text(c, text, r, flags | TEXT_SINGLE_LINE); }).pixels;
    };
    // A doubled ampersand draws one literal "&"; a single one is dropped and leaves pixels
    // identical to the plain word, so it draws no mark of its own.
    EXPECT_EQ(draw("Supply && Refill", 0), draw("Supply & Refill", TEXT_NO_PREFIX));
    EXPECT_EQ(draw("&Save", 0), draw("Save", 0));
    // With TEXT_NO_PREFIX the ampersand is drawn as a character, so the pixels differ.
    EXPECT_NE(draw("&Save", TEXT_NO_PREFIX), draw("Save", 0));
}

TEST(CanvasFonts, SharedFontsFitTheirCellHeights) {
    for (const FontSpec& f : {FONT_A, FONT_B, FONT_DIALOG, FONT_LIST}) {
        const Image img = paint_image(200, 40, [&](Canvas& c) {
            // "Hgjy" holds tall capitals and descenders, so the ink spans the font's full height.
            draw_text(c, "Hgjy Steady", {0, 10, 200, 10 + f.height}, TEXT_SINGLE_LINE | TEXT_NO_CLIP, f);
        });
        const Rect ink = ink_box(img, {0, 0, 200, 40});
        // Each shared font's ink must lie inside its cell of f.height rows starting at 10 and fill
        // more than half of it.
        EXPECT_GE(ink.top, 10) << f.face << " " << f.height;
        EXPECT_LE(ink.bottom, 10 + f.height) << f.face << " " << f.height;
        EXPECT_GT(ink.height(), f.height / 2) << f.face << " " << f.height;
    }
    // FONT_B sets the same words wider than FONT_DIALOG.
    EXPECT_GT(text_width("Steady Care", FONT_B), text_width("Steady Care", FONT_DIALOG));
}

TEST(CanvasToggle, ChosenCellIsDarkBlueWithWhiteText) {
    const Image img = paint_image(60, 20, [](Canvas& c) {
        draw_toggle_cell(c, {0, 0, 23, 20}, "Rx", true);
        draw_toggle_cell(c, {23, 0, 55, 20}, "OTC", false);
    });
    EXPECT_EQ(img.at(1, 1), TITLE_BLUE);
    // The white word is antialiased on blue, so pixels with red above 180 are counted instead of
    // pure WHITE ones.
    int light = 0;  // the white word, antialiased on blue
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 23; ++x) light += img.at(x, y).red > 180;
    EXPECT_GT(light, 5);
    // The cell not chosen has a white background with dark text on it.
    EXPECT_EQ(img.at(24, 1), WHITE);
    EXPECT_FALSE(ink_box(img, {23, 0, 55, 20}).empty());
}

// ---- Pictures ----

TEST(Pictures, EachHasItsSizeAndSomethingOnIt) {
    struct Case {
        int number;
        Size size;
    };
    const Case cases[] = {
        {104, {75, 19}}, {105, {75, 18}}, {106, {75, 18}}, {107, {75, 19}}, {142, {75, 19}}, {143, {75, 18}},
        {144, {75, 19}}, {145, {75, 19}}, {146, {75, 18}}, {110, {30, 17}}, {111, {160, 1}}, {112, {20, 20}},
        {114, {16, 16}}, {115, {23, 16}}, {118, {16, 14}}, {120, {16, 14}}, {123, {20, 20}}, {130, {209, 41}},
        {131, {184, 81}}, {133, {62, 62}}, {147, {18, 18}}, {150, {64, 64}}, {151, {136, 34}},
    };
    // Each number is collected to compare against picture_numbers afterwards.
    std::vector<int> listed;
    for (const Case& c : cases) {
        listed.push_back(c.number);
        EXPECT_EQ(picture_size(c.number), c.size) << c.number;
        const Image img = picture_image(c.number);
        EXPECT_EQ(img.width, c.size.width) << c.number;
        EXPECT_EQ(img.height, c.size.height) << c.number;
        // A picture that is entirely white counts as nothing drawn.
        EXPECT_LT(count_pixels(img, {0, 0, img.width, img.height}, WHITE), img.width * img.height) << c.number;
    }
    // picture_numbers is expected in ascending order and to hold exactly the listed numbers, so a
    // picture without a case here fails.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(picture_numbers(), listed);
}

TEST(Pictures, UnknownNumbersHaveNoPictureAndDrawNothing) {
    // Number 999 has no picture: zero size, an empty image, and drawing it leaves all 100 pixels
    // white.
    EXPECT_EQ(picture_size(999), (Size{0, 0}));
    EXPECT_TRUE(picture_image(999).empty());
    const Image img = paint_image(10, 10, [](Canvas& c) { draw_picture(c, 999, {0, 0}); });
    EXPECT_EQ(count_pixels(img, {0, 0, 10, 10}, WHITE), 100);
}

TEST(Pictures, TheirLooksWhereScreensRelyOnThem) {
    EXPECT_EQ(picture_image(112).at(0, 0), TITLE_BLUE);  // merges into the title bar
    EXPECT_EQ(picture_image(123).at(0, 0), WHITE);       // sits on white
    // Picture 110 is 30 by 17, two cells of 15 columns each; (25,11) lies in the second cell.
    const Image dots = picture_image(110);
    EXPECT_EQ(count_pixels(dots, {0, 0, 15, 17}, WHITE), 15 * 17);  // cell 0 blank
    const Color centre = dots.at(25, 11);                            // cell 1: a green dot
    EXPECT_GT(centre.green, 100);
    EXPECT_LT(centre.red, 100);
    EXPECT_NE(picture_image(104).pixels, picture_image(142).pixels);  // pressed differs
}

// Pixels are sampled every third row and column of the 62 by 62 picture at offset (4,3).
TEST(Pictures, CopyAndInvertRasterOperations) {
    const Image pic = picture_image(133);
    const Image copied = paint_image(70, 70, [](Canvas& c) { draw_picture(c, 133, {4, 3}); });
    const Image inverted = paint_image(70, 70, [](Canvas& c) { draw_picture(c, 133, {4, 3}, INVERT); });
    const Image twice = paint_image(70, 70, [](Canvas& c) {
        draw_picture(c, 133, {4, 3}, INVERT);
        draw_picture(c, 133, {4, 3}, INVERT);
    });
    for (int y = 0; y < pic.height; y += 3)
        for (int x = 0; x < pic.width; x += 3) {
            const Color p = pic.at(x, y);
            ASSERT_EQ(copied.at(x + 4, y + 3), p) << x << "," << y;
            // On a white canvas an inverted draw gives 255 minus each picture channel.
            ASSERT_EQ(inverted.at(x + 4, y + 3),
                      (Color{uint8_t(255 - p.red), uint8_t(255 - p.green), uint8_t(255 - p.blue)}))
                << x << "," << y;
        }
    // A second inverted draw undoes the first, leaving the whole canvas white.
    EXPECT_EQ(count_pixels(twice, {0, 0, 70, 70}, WHITE), 70 * 70);
}

TEST(Pictures, PartOfAStripDrawsOneCell) {
    const Image strip = picture_image(151);
    const Image img = paint_image(40, 40, [](Canvas& c) {
        // The source rectangle picks the fourth cell, columns 3 × PROMPT_ICON_SIZE up to 4 ×
        // PROMPT_ICON_SIZE of the strip, drawn with its top left at (5,2).
        draw_picture_part(c, 151, {3 * PROMPT_ICON_SIZE, 0, 4 * PROMPT_ICON_SIZE, PROMPT_ICON_SIZE}, {5, 2});
    });
    for (int y = 0; y < PROMPT_ICON_SIZE; ++y)
        for (int x = 0; x < PROMPT_ICON_SIZE; ++x)
            ASSERT_EQ(img.at(x + 5, y + 2), strip.at(x + 3 * PROMPT_ICON_SIZE, y)) << x << "," << y;
    // Column 4, just left of where the cell is drawn, stays white.
    EXPECT_EQ(img.at(4, 2), WHITE);
}

// ---- Files ----

TEST(Png, WritesAPngOfTheImageSize) {
    const std::string dir = dnv::test::make_temp_dir();
    const std::string path = dir + "/out.png";
    const Image img = paint_image(12, 7, [](Canvas& c) { fill_rect(c, {0, 0, 6, 7}, TITLE_BLUE); });
    ASSERT_TRUE(save_png(img, path));
    const Bytes bytes = dnv::test::read_bytes(path);
    ASSERT_GE(bytes.size(), 24u);
    // These are the eight bytes of the PNG signature.
    EXPECT_EQ(dnv::test::hex(Bytes(bytes.begin(), bytes.begin() + 8)), "89 50 4E 47 0D 0A 1A 0A");
    // Bytes 16 to 23 are the IHDR width and height, big-endian: 12 is 0x0C and 7 is 0x07.
    EXPECT_EQ(dnv::test::hex(Bytes(bytes.begin() + 16, bytes.begin() + 24)), "00 00 00 0C 00 00 00 07");
    // save_png returns false when the folder does not exist, and also for an empty image.
    EXPECT_FALSE(save_png(img, dir + "/no/such/folder/out.png"));
    EXPECT_FALSE(save_png(Image{}, dir + "/empty.png"));
    dnv::test::remove_tree(dir);
}

}  // namespace
}  // namespace dnv::kit
