// Shared by the tests of the medication's and the to-do's screens: the
// screen tests' base (a fresh data folder with the clock fixed at Sunday
// 1 March 2026, 12:00, and the driver), a person's day from 8:00 A to
// 10:00 P in the preferences file and a fresh item to edit. Helpers read
// what the screens paint.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/geometry.h"
#include "kit/kit_fixture.h"
#include "prefs/preferences.h"
#include "schedule/item.h"
#include "schedule/schedule_fixtures.h"
#include "support/screen_test.h"
#include "support/test_support.h"

namespace dnv::test {

class TimesScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Preferences day;
        day.day_start = static_cast<float>(tod(8, 0));
        day.day_end = static_cast<float>(tod(22, 0));
        ASSERT_EQ(prefs_save(day), 1);
        preferences = Preferences{};
        item = ItemRecord{};
    }

    ItemRecord item;  // what the screens edit
};

// Whether `shown` holds, in device pixels `area`, exactly what painting
// `paint` on a white device gives there.
inline ::testing::AssertionResult paints_as(const kit::Image& shown, kit::Rect area,
                                           const std::function<void(kit::Canvas&)>& paint, const std::string& what) {
    const kit::Image want = kit::paint_image(kit::DEVICE_WIDTH, kit::DEVICE_HEIGHT, paint);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (!(shown.at(x, y) == want.at(x, y)))
                return ::testing::AssertionFailure() << "not " << what << ": pixel " << x << "," << y << " differs";
    return ::testing::AssertionSuccess();
}

// A dashed box with `text` centred in `text_rect` (device pixels).
inline ::testing::AssertionResult shows_box(const kit::Image& shown, kit::Rect box, kit::Rect text_rect,
                                            const std::string& text) {
    return paints_as(
        shown, box,
        [&](kit::Canvas& c) {
            kit::draw_dashed_box(c, box);
            kit::draw_text(c, text, text_rect, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE);
        },
        "a box with \"" + text + "\"");
}

// Nothing but white in `area`.
inline bool blank(const kit::Image& shown, kit::Rect area) { return kit::fixture::ink_box(shown, area).empty(); }

inline kit::Rect shifted(kit::Rect r, int dy) { return {r.left, r.top + dy, r.right, r.bottom + dy}; }

}  // namespace dnv::test
