// Dialog units and rectangles.
#include <gtest/gtest.h>

#include "kit/geometry.h"
#include "kit_fixture.h"

namespace dnv::kit {
namespace {

// One dialog unit is 1.75 pixels: 3 units give 5.25, which rounds to 5, and -2 gives -3.5, which
// rounds to -4.
TEST(DialogUnits, RoundEachNumberHalfAwayFromZero) {
    struct Case {
        double units;
        int pixels;
    };
    const Case cases[] = {
        {0, 0},     {1, 2},       // 1.75
        {2, 4},     {3, 5},       // 3.5 -> 4, 5.25 -> 5
        {26, 46},   {30, 53},     // 45.5 -> 46, 52.5 -> 53
        {102, 179}, {137, 240},   // 178.5 -> 179, 239.75 -> 240
        {169, 296}, {-2, -4},     // 295.75, -3.5 -> -4
    };
    for (const Case& c : cases) EXPECT_EQ(du(c.units), c.pixels) << c.units << " units";
}

// The result is left, top, right, bottom: right is 7 + 53 = 60 and bottom is 89 + 19 = 108, each
// size rounded before it is added.
TEST(DialogUnits, ControlRectangleRoundsPositionAndSizeSeparately) {
    // x 4 -> 7, y 51 -> 89.25 -> 89, width 30 -> 52.5 -> 53, height 11 -> 19.25 -> 19.
    EXPECT_EQ(du(4, 51, 30, 11), (Rect{7, 89, 60, 108}));
    // The full width of a screen: 137 units.
    EXPECT_EQ(du(0, 0, 137, 169), (Rect{0, 0, 240, 296}));
    // du is usable at compile time: 66 units give 115.5, which rounds to 116, so the bottom is 179
    // + 116 = 295.
    static_assert(du(0, 102, 140, 66) == Rect{0, 179, 245, 295});
}

// contains takes left and top but not right and bottom; contains_inclusive takes all four edges;
// contains_strict takes none of them.
TEST(Rectangles, TheThreeHitTestsDifferOnlyOnTheEdges) {
    const Rect r{2, 200, 77, 219};
    struct Case {
        Point p;
        bool half_open, inclusive, strict;
    };
    const Case cases[] = {
        {{2, 210}, true, true, false},    // left edge
        {{77, 210}, false, true, false},  // right edge
        {{40, 200}, true, true, false},   // top edge
        {{40, 219}, false, true, false},  // bottom edge
        {{3, 201}, true, true, true},     // just inside
        {{76, 218}, true, true, true},
        {{1, 210}, false, false, false},  // outside
        {{40, 220}, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.contains(c.p), c.half_open) << c.p;
        EXPECT_EQ(r.contains_inclusive(c.p), c.inclusive) << c.p;
        EXPECT_EQ(r.contains_strict(c.p), c.strict) << c.p;
    }
    EXPECT_EQ(r.width(), 75);
    EXPECT_EQ(r.height(), 19);
    // px takes pixel x, y, width and height, so the bottom is 25 + 300 = 325.
    EXPECT_EQ(px(0, 25, 240, 300), (Rect{0, 25, 240, 325}));
    // The left and right edges are equal, so the width is zero and the rectangle is empty even
    // though its height is 4.
    EXPECT_TRUE((Rect{5, 5, 5, 9}).empty());
}

}  // namespace
}  // namespace dnv::kit
