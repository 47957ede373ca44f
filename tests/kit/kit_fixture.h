// Shared by the kit's tests and the screens' tests: the screen tests' base
// (tests/support/screen_test.h) under the kit's name, and image helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "kit/canvas.h"
#include "kit/geometry.h"
#include "support/screen_test.h"

namespace dnv::kit::fixture {

// The kit's tests driving screens share the screen tests' base.
using DriverTest = dnv::test::ScreenTest;

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Smallest rectangle holding every pixel of `area` that differs from `background`.
inline Rect ink_box(const Image& img, Rect area, Color background = WHITE) {
    Rect box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (!(img.at(x, y) == background)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// Runs of rows of `area` that hold a pixel other than `background`: the
// lines of text shown there, when they do not touch.
inline int ink_bands(const Image& img, Rect area, Color background = WHITE) {
    int bands = 0;
    bool in_band = false;
    for (int y = area.top; y < area.bottom; ++y) {
        bool inked = false;
        for (int x = area.left; x < area.right && !inked; ++x) inked = !(img.at(x, y) == background);
        bands += inked && !in_band;
        in_band = inked;
    }
    return bands;
}

inline int count_pixels(const Image& img, Rect area, Color c) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += img.at(x, y) == c;
    return n;
}

}  // namespace dnv::kit::fixture

namespace dnv::kit {
inline std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "rgb(" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
inline std::ostream& operator<<(std::ostream& os, Point p) { return os << "(" << p.x << "," << p.y << ")"; }
inline std::ostream& operator<<(std::ostream& os, Size s) { return os << s.width << "x" << s.height; }
}  // namespace dnv::kit
