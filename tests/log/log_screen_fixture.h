// Shared by the log screens' tests: the screen tests' base (a fresh data
// folder with the clock fixed at Sunday 1 March 2026, 12:00, and the
// driver), the pick lists in place and a log written entry by entry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/geometry.h"
#include "log/log_entry.h"
#include "log/log_fixture.h"
#include "platform/clock.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "picks/pick_lists.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

namespace dnv::test {

// The day of the fixed clock, 2026-03-01.
constexpr int TODAY = 46082;

inline double clock_time(int hour, int minute = 0) { return (hour * 60 + minute) / 1440.0; }

// A medication's entry of day `day`, due at 8:00 A and recorded at 8:05 A;
// a taken (Y) or corrected (C) one taken at 7:40 A, the others without a
// taken time.
inline LogEntry log_entry(const std::string& name, char status, int day = TODAY, int item_index = 0) {
    LogEntry e;
    e.dose_day = day;
    e.dose_time = static_cast<float>(clock_time(8));
    e.recorded_time = clock_time(8, 5);
    e.taken_time = status == LOG_TAKEN || status == LOG_CORRECTED ? clock_time(7, 40) : NO_TIME;
    e.name = name;
    e.status = status;
    e.item_index = item_index;
    return e;
}

// Whether `shown` holds, in `box` (device pixels), the dashed box with
// `text` centred that the taken-time box paints.
inline ::testing::AssertionResult shows_taken_box(const kit::Image& shown, kit::Rect box, const std::string& text) {
    const kit::Image want = kit::paint_image(kit::DEVICE_WIDTH, kit::DEVICE_HEIGHT, [&](kit::Canvas& c) {
        kit::draw_dashed_box(c, box);
        kit::draw_text(c, text, box, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE);
    });
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (!(shown.at(x, y) == want.at(x, y)))
                return ::testing::AssertionFailure() << "not a box with \"" << text << "\": pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

inline kit::Rect shifted(kit::Rect r, int dy) { return {r.left, r.top + dy, r.right, r.bottom + dy}; }

class LogScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_EQ(ensure_pick_lists(), 1);
    }

    // Appends the entries to the log, oldest first (creating it).
    void write_log(const std::vector<LogEntry>& entries) { append_log_entries(entries); }
    LogEntry logged(int n) {
        LogEntry e;
        EXPECT_EQ(log_read_entry(n, e), 1) << "entry " << n;
        return e;
    }
    // A medication with a supply, stored as the next record of the master file.
    int add_medication(const std::string& name, float pills, float dose) {
        ItemRecord it;
        it.name = name;
        it.is_medication = 1;
        it.pill_count = pills;
        it.dose_amount = dose;
        const int n = master_append(it);
        EXPECT_GT(n, 0);
        return n;
    }
    ItemRecord item(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1);
        return it;
    }
};

}  // namespace dnv::test
