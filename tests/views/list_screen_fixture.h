// Shared by the tests of the item list screens (day schedule, medication
// list, to-do list, today): the screen tests' base (a fresh data folder
// with the clock at Sunday 1 March 2026, 12:00, and the driver), the pick
// lists in place, items written to the master file, and ways to see
// what a list shows as a person does: its rows read one by one with the
// arrow keys, the green dots and the title strip on a grab of the device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/geometry.h"
#include "kit/kit_fixture.h"
#include "kit/modal.h"
#include "kit/observer.h"
#include "kit/pictures.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/schedule_fixtures.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "testkit/driver.h"
#include "meds/drug_entry_screen.h"
#include "picks/pick_lists.h"
#include "todo/todo_entry_screen.h"
#include "schedule/master_file.h"

namespace dnv::test {

// The tests' today: Sunday 1 March 2026.
inline const int TODAY = day(2026, 3, 1);

// A routine medication taken daily since 1 February at the given times,
// next due at `next_time` of `next_day` (NO_DAY: none).
inline ItemRecord medication(const std::string& name, std::initializer_list<double> times = {},
                             int next_day = NO_DAY, double next_time = NO_TIME) {
    ItemRecord it;
    it.name = name;
    it.frequency = times.size() ? static_cast<int>(times.size()) : 1;
    size_t k = 0;
    for (double t : times) it.dose_times[k++] = t;
    it.start_day = day(2026, 2, 1);
    it.repeat_type = REPEAT_DAILY;
    it.next_due_day = next_day;
    it.next_due_time = next_time;
    return it;
}

// The same as a to-do.
inline ItemRecord todo(const std::string& name, std::initializer_list<double> times = {}, int next_day = NO_DAY,
                       double next_time = NO_TIME) {
    ItemRecord it = medication(name, times, next_day, next_time);
    it.is_medication = 0;
    return it;
}

// Pixels of the green dot: the colours of cell 1 of the image strip
// (picture 110) that the blank cell 0 does not have.
inline std::vector<kit::Color> dot_colours() {
    const kit::Image strip = kit::picture_image(110);
    std::vector<kit::Color> blank, dot;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < 15; ++x) blank.push_back(strip.at(x, y));
    for (int y = 0; y < strip.height; ++y)
        for (int x = 15; x < 30; ++x) {
            const kit::Color c = strip.at(x, y);
            if (std::find(blank.begin(), blank.end(), c) == blank.end() &&
                std::find(dot.begin(), dot.end(), c) == dot.end())
                dot.push_back(c);
        }
    return dot;
}

// Per row of text a list shows in `list` (device pixels) on a grab, whether
// the row carries the green dot. Rows are told apart by their text: the
// bands of lines holding the list's dark blue ink (grey-free blue on white)
// right of the image column.
inline std::vector<int> row_dots(const kit::Image& img, kit::Rect list) {
    const std::vector<kit::Color> dot = dot_colours();
    std::vector<std::pair<int, int>> bands;  // [top, bottom)
    std::vector<int> dotted_lines;
    for (int y = list.top; y < list.bottom; ++y) {
        bool ink = false;
        for (int x = list.left + 20; x < list.right - 12 && !ink; ++x) {
            const kit::Color c = img.at(x, y);
            ink = c.red == c.green && c.blue > c.red + 20;
        }
        if (ink) {
            if (!bands.empty() && bands.back().second == y)
                bands.back().second = y + 1;
            else
                bands.push_back({y, y + 1});
        }
        for (int x = list.left; x < list.left + 24; ++x)
            if (std::find(dot.begin(), dot.end(), img.at(x, y)) != dot.end()) {
                dotted_lines.push_back(y);
                break;
            }
    }
    std::vector<int> dots(bands.size(), 0);
    for (int y : dotted_lines) {
        // The band nearest the dotted line.
        size_t best = 0;
        int distance = 1 << 30;
        for (size_t i = 0; i < bands.size(); ++i) {
            const int d = y < bands[i].first ? bands[i].first - y : y >= bands[i].second ? y - bands[i].second + 1 : 0;
            if (d < distance) {
                distance = d;
                best = i;
            }
        }
        if (!bands.empty()) dots[best] = 1;
    }
    return dots;
}

// Watches the screens beside the driver: each time a screen of `dialog` is
// covered by another, notes the dialog that opened over it, which of `ids`
// were shown on it at that moment and the name of the item the new screen
// opened with. Lives within the driver's life.
class ShownWhenCovered : public kit::ScreenObserver {
public:
    struct Cover {
        int dialog = 0;              // the screen that opened over it
        std::vector<int> shown;      // the ids of `ids` shown then
        std::string name;            // the item's name in the entry screen that opened
                                     // ("" for a new one)
    };
    ShownWhenCovered(int dialog, std::vector<int> ids)
        : dialog_(dialog), ids_(std::move(ids)), next_(kit::observe_screens(this)) {}
    ~ShownWhenCovered() override { kit::observe_screens(next_); }
    ShownWhenCovered(const ShownWhenCovered&) = delete;
    ShownWhenCovered& operator=(const ShownWhenCovered&) = delete;

    const std::vector<Cover>& covers() const { return covers_; }
    std::vector<int> dialogs() const {
        std::vector<int> out;
        for (const Cover& c : covers_) out.push_back(c.dialog);
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Cover& c : covers_) out.push_back(c.name);
        return out;
    }

    void opening(kit::Screen& s) override {
        if (pending_) {
            pending_ = false;
            covers_.push_back({kit::screen_dialog(s), shown_, ""});
            named_ = true;
        }
        if (next_) next_->opening(s);
    }
    void ready(kit::Screen& s) override {
        // The entry screen shows the name of the item it opened with.
        if (named_) {
            named_ = false;
            for (int box : {DRUG_NAME, TODO_TEXT})
                if (kit::has_control(s, box)) covers_.back().name = kit::text(s, box);
        }
        if (next_) next_->ready(s);
    }
    void covered(kit::Screen& s) override {
        if (kit::screen_dialog(s) == dialog_) {
            pending_ = true;
            shown_.clear();
            for (int id : ids_)
                if (kit::control_shown(s, id)) shown_.push_back(id);
        }
        if (next_) next_->covered(s);
    }
    void uncovered(kit::Screen& s) override {
        if (next_) next_->uncovered(s);
    }
    void closed(kit::Screen& s, int code) override {
        if (next_) next_->closed(s, code);
    }

private:
    int dialog_;
    std::vector<int> ids_;
    kit::ScreenObserver* next_;
    bool pending_ = false;
    bool named_ = false;
    std::vector<int> shown_;
    std::vector<Cover> covers_;
};

class ListScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_EQ(ensure_pick_lists(), 1);
    }
    int add(const ItemRecord& it) {
        const int n = master_append(it);
        EXPECT_GT(n, 0);
        return n;
    }

    // Gives a list the focus as a person does: a tap on its blank part below
    // the rows (`list` in client pixels), which opens no row.
    static kit::Script& focus(kit::Script& s, kit::Rect list) {
        return s.tap(list.centre().x, list.bottom - 4);
    }
    // Reads the rows of `list` as a person does with the keyboard (the list
    // has the focus): Home to the first row, then Down row by row; `count` + 1
    // reads, so one past the rows expected. rows() gives them back.
    static kit::Script& read_rows(kit::Script& s, int list, const std::string& label, int count) {
        s.key(list, "Home").read(list, label + "#0");
        for (int k = 1; k <= count; ++k) s.key(list, "Down").read(list, label + "#" + std::to_string(k));
        return s;
    }
    // The rows read by read_rows(), checked to end where expected: the read
    // past the last row finds the last row still chosen.
    std::vector<std::string> rows(const std::string& label, int count) const {
        std::vector<std::string> out;
        for (int k = 0; k <= count; ++k) out.push_back(driver.value(label + "#" + std::to_string(k)));
        if (count > 0) {
            EXPECT_EQ(out[static_cast<size_t>(count)], out[static_cast<size_t>(count - 1)])
                << label << ": more than " << count << " rows";
            out.pop_back();
        } else {
            EXPECT_EQ(out[0], "") << label << ": rows where none were expected";
            out.clear();
        }
        return out;
    }
};

// The title strip 0,0,140,20 as it shows `title`.
inline ::testing::AssertionResult shows_title(const kit::Image& shown, const std::string& title) {
    const kit::Rect strip{0, 0, 140, 20};
    const kit::Image want = kit::paint_image(kit::DEVICE_WIDTH, kit::DEVICE_HEIGHT,
                                             [&](kit::Canvas& c) { kit::draw_title_bar(c, title, strip); });
    for (int y = strip.top; y < strip.bottom; ++y)
        for (int x = strip.left; x < strip.right; ++x)
            if (!(shown.at(x, y) == want.at(x, y)))
                return ::testing::AssertionFailure() << "the title is not \"" << title << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace dnv::test
