// Points, rectangles, colours and dialog units of the 240 x 320 device.
//
// Rectangles are written as the screens' layouts and tap tables give them:
// left, top, right, bottom, with right and bottom just outside (the title
// bar 0,0,240,20 is 240 x 20 pixels). Control positions come as x, y, width,
// height in dialog units; du() turns them into pixels: 137 x 169 units fill
// the 240-pixel width, 1 unit = 1.75 pixels in both directions, and every
// number is rounded on its own (half away from zero).
//
// No Qt here: screens include this header without including any Qt header.
#pragma once

#include <cstdint>

namespace dnv::kit {

constexpr int DEVICE_WIDTH = 240;
constexpr int DEVICE_HEIGHT = 320;
constexpr double PIXELS_PER_DIALOG_UNIT = 1.75;

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    // The pixels of the rectangle: left <= x < right, top <= y < bottom.
    constexpr bool contains(Point p) const {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    // "Bounds inclusive", as the tap tables of most screens: left <= x <= right.
    constexpr bool contains_inclusive(Point p) const {
        return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
    }
    // Strictly inside, as the main screen's regions: left < x < right.
    constexpr bool contains_strict(Point p) const {
        return left < p.x && p.x < right && top < p.y && p.y < bottom;
    }
    constexpr Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle from its top-left corner and size, in pixels.
constexpr Rect px(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

// Dialog units to pixels: round(units x 1.75), half away from zero.
constexpr int du(double units) {
    const double v = units * PIXELS_PER_DIALOG_UNIT;
    return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(-v + 0.5);
}

// A control's rectangle given in dialog units (x, y, width, height), in pixels.
constexpr Rect du(double x, double y, double width, double height) {
    return px(du(x), du(y), du(width), du(height));
}

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(Color, Color) = default;
};

constexpr Color BLACK{0, 0, 0};
constexpr Color WHITE{255, 255, 255};
// The title bars: red 0, green 0, blue 100.
constexpr Color TITLE_BLUE{0, 0, 100};
// Rows of the item lists: red 0, green 0, blue 156.
constexpr Color LIST_BLUE{0, 0, 156};
constexpr Color GREY{192, 192, 192};

// The title bar every screen paints at the top of its client area.
constexpr Rect TITLE_BAR{0, 0, 240, 20};

}  // namespace dnv::kit
