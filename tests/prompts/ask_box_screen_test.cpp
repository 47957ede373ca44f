// The prompt box: answers, texts, the hidden second button, the icon, the
// tips symbol and the way the box grows with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/kit_fixture.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "prompts/ask_box_screen.h"
#include "support/screen_test.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

using kit::fixture::contains;
using kit::Rect;

constexpr int BOX = ASK_BOX_DIALOG;
constexpr int MESSAGE = ASK_BOX_MESSAGE;
constexpr int FIRST = ASK_BOX_FIRST;
constexpr int SECOND = ASK_BOX_SECOND;
constexpr int LINE_HEIGHT = 14;

class AskBoxTest : public test::ScreenTest {
protected:
    // Where the last box opened sat (device pixels).
    Rect last_box() const { return driver.openings().back().rect; }
};

TEST_F(AskBoxTest, FirstButtonAnswersOneSecondZero) {
    struct Case {
        int press;
        int answer;
    };
    for (const Case c : {Case{FIRST, 1}, Case{SECOND, 0}}) {
        driver.on(BOX).read(MESSAGE, "message").read(FIRST, "first").read(SECOND, "second").press(c.press);
        EXPECT_EQ(ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true),
                  c.answer);
        EXPECT_EQ(driver.value("message"), "Are you sure you want to take this dose early?");
        EXPECT_EQ(driver.value("first"), "Yes");
        EXPECT_EQ(driver.value("second"), "No");
        EXPECT_EQ(driver.openings().back().caption, "DaZovi");
        EXPECT_EQ(driver.openings().back().text, "Are you sure you want to take this dose early?");
    }
}

TEST_F(AskBoxTest, EmptySecondTextHidesTheSecondButton) {
    driver.on(BOX).press(SECOND);
    EXPECT_EQ(ask_box("PRN", "No more doses allowed today.", ASK_WARNING, "OK", "", false), 0);
    EXPECT_TRUE(contains(take_failures(), "control 1099 is hidden"));

    driver.on(BOX).press(FIRST);
    EXPECT_EQ(ask_box("PRN", "No more doses allowed today.", ASK_WARNING, "OK", "", false), 1);
}

TEST_F(AskBoxTest, TextsAreCutToTheirRoom) {
    const std::string caption(30, 'C');
    std::string message;
    for (int i = 0; i < 20; ++i) message += "word word ";  // 200 characters
    driver.on(BOX).read(MESSAGE, "message").read(FIRST, "first").read(SECOND, "second").press(FIRST);
    EXPECT_EQ(ask_box(caption, message, ASK_INFORMATION, "Take Now Please", "Not now, thanks", false), 1);
    EXPECT_EQ(driver.openings().back().caption, std::string(24, 'C'));
    EXPECT_EQ(driver.value("message"), message.substr(0, 150));
    EXPECT_EQ(driver.value("first"), "Take Now ");
    EXPECT_EQ(driver.value("second"), "Not now, ");
    // Cut by characters, not bytes: "½" is one character.
    driver.on(BOX).read(FIRST, "first").press(FIRST);
    ask_box("PRN", "x", ASK_INFORMATION, "Take 1\u00bd tab", "No", false);
    EXPECT_EQ(driver.value("first"), "Take 1\u00bd t");
}

// A message of n lines, each short enough for one line of the box.
std::string lines_of(int n) {
    std::string m;
    for (int i = 1; i <= n; ++i) m += (i > 1 ? "\r\n" : "") + std::string("Line ") + std::to_string(i);
    return m;
}

TEST_F(AskBoxTest, BoxGrowsUpwardForMoreThanThreeLines) {
    // The box is 140 x 66 dialog units from 100 units down (245 x 116 pixels
    // from y 175); beyond three lines it grows upward 14 pixels a line, at
    // most 11 lines. Every line of text it holds is shown; a longer message
    // shows its first eleven (the top of the next may show beneath them).
    // The buttons keep their place above the bottom edge, 8 pixels clear
    // of it. (Their widths are checked with their captions, below.)
    struct Case {
        std::string message;
        int lines;
        int shown;  // lines with ink; at least this many for the longer message
        Rect box, message_area;
        int buttons_top;
    };
    const Case cases[] = {
        {"", 1, 0, {0, 175, 245, 291}, {54, 39, 234, 53}, 89},
        {lines_of(1), 1, 1, {0, 175, 245, 291}, {54, 39, 234, 53}, 89},
        {lines_of(3), 3, 3, {0, 175, 245, 291}, {54, 39, 234, 81}, 89},
        {lines_of(4), 4, 4, {0, 161, 245, 291}, {54, 25, 234, 81}, 103},
        {lines_of(6), 6, 6, {0, 133, 245, 291}, {54, 25, 234, 109}, 131},
        {lines_of(11), 11, 11, {0, 63, 245, 291}, {54, 25, 234, 179}, 201},
        {lines_of(14), 11, 11, {0, 63, 245, 291}, {54, 25, 234, 179}, 201},
        // A name with empty directions: the second line is empty but counts.
        {"Aspirin 81mg\r\n", 2, 1, {0, 175, 245, 291}, {54, 39, 234, 67}, 89},
    };
    for (const Case& c : cases) {
        driver.on(BOX).grab("box").locate(MESSAGE, "message").locate(FIRST, "first").locate(SECOND, "second").press(
            FIRST);
        ASSERT_EQ(ask_box("Take PRN Dose Now?", c.message, ASK_QUESTION, "Take Now", "No", false), 1);
        SCOPED_TRACE(c.message);
        const Rect box = last_box();
        const Rect area = driver.rect("message");
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(area, c.message_area);
        EXPECT_EQ(area.height(), LINE_HEIGHT * c.lines);
        for (const char* label : {"first", "second"}) {
            const Rect b = driver.rect(label);
            EXPECT_EQ(b.top, c.buttons_top) << label;
            EXPECT_EQ(b.height(), 19) << label;
            EXPECT_EQ(box.height() - b.bottom, 8) << label;
        }
        EXPECT_EQ(driver.rect("first").left, 54);
        EXPECT_EQ(driver.rect("second").left, 136);
        const kit::Image img = driver.image("box");
        const Rect on_device{box.left + area.left, box.top + area.top, box.left + area.right, box.top + area.bottom};
        if (c.message == lines_of(14)) {
            EXPECT_GE(kit::fixture::ink_bands(img, on_device), c.shown);
        } else {
            EXPECT_EQ(kit::fixture::ink_bands(img, on_device), c.shown);
        }
        // The title bar starts at the box's top edge.
        EXPECT_EQ(img.at(100, c.box.top), kit::TITLE_BLUE);
        EXPECT_EQ(img.at(100, c.box.top + 19), kit::TITLE_BLUE);
        EXPECT_NE(img.at(100, c.box.top + 20), kit::TITLE_BLUE);
        EXPECT_NE(img.at(100, c.box.top - 1), kit::TITLE_BLUE);
    }
}

// Ink of a button's frame and caption as drawn: for each column of the
// button (device pixels), whether its middle rows, clear of the rounded
// corners and the frame's top and bottom lines, hold any ink.
std::vector<bool> inked_columns(const kit::Image& img, Rect b) {
    std::vector<bool> inked;
    for (int x = b.left; x < b.right; ++x) {
        bool any = false;
        for (int y = b.top + 3; y < b.bottom - 3; ++y) any = any || !(img.at(x, y) == kit::WHITE);
        inked.push_back(any);
    }
    return inked;
}

TEST_F(AskBoxTest, ButtonsLieWhollyInsideTheBoxWithTheirCaptionsClearOfTheirFrames) {
    // Whatever the message's length: each button's frame is drawn whole,
    // white rows between its bottom line and the box's bottom edge, and its
    // caption keeps clear of the frame at both ends, "Take Now" (the
    // widest caption the program gives) as much as "OK".
    struct Case {
        std::string message;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {lines_of(1), "Take Now", "No"},
        {lines_of(3), "Yes", "No"},
        {lines_of(6), "Take Now", "No"},
        {lines_of(11), "OK", "No"},
    };
    for (const Case& c : cases) {
        driver.on(BOX).grab("box").locate(FIRST, "first").locate(SECOND, "second").press(FIRST);
        ASSERT_EQ(ask_box("Take PRN Dose Now?", c.message, ASK_QUESTION, c.first, c.second, false), 1);
        SCOPED_TRACE(c.message + " / " + c.first);
        const Rect box = last_box();
        const kit::Image img = driver.image("box");
        Rect buttons[2];
        int n = 0;
        for (const char* label : {"first", "second"}) {
            const Rect r = driver.rect(label);
            const Rect b{box.left + r.left, box.top + r.top, box.left + r.right, box.top + r.bottom};
            buttons[n++] = b;
            SCOPED_TRACE(label);
            // Within the box and clear of its frame.
            EXPECT_GT(b.top, box.top + 20);
            EXPECT_LE(b.bottom, box.bottom - 4);
            EXPECT_LE(b.right, 240 - 4);
            // The button's bottom line is drawn, the box's white beneath it.
            const int mid = (b.left + b.right) / 2;
            EXPECT_NE(img.at(mid, b.bottom - 1), kit::WHITE);
            for (int y = b.bottom; y < box.bottom - 1; ++y) EXPECT_EQ(img.at(mid, y), kit::WHITE) << "row " << y;
            // Frame, then at least three clear columns, then the caption,
            // the same on the right.
            const std::vector<bool> inked = inked_columns(img, b);
            ASSERT_GE(inked.size(), 10u);
            EXPECT_TRUE(inked.front());
            EXPECT_TRUE(inked.back());
            for (int i = 1; i <= 3; ++i) {
                EXPECT_FALSE(inked[static_cast<size_t>(i)]) << "column " << i << " from the left";
                EXPECT_FALSE(inked[inked.size() - 1 - static_cast<size_t>(i)]) << "column " << i << " from the right";
            }
        }
        EXPECT_LT(buttons[0].right + 4, buttons[1].left);
    }
    // Captions wider than the room (nine wide letters) widen their buttons
    // only as far as it goes: the first stops short of the second, the
    // second of the device's edge.
    driver.on(BOX).locate(FIRST, "first").locate(SECOND, "second").press(FIRST);
    ASSERT_EQ(ask_box("PRN", "x", ASK_QUESTION, "WWWWWWWWW", "MMMMMMMMM", false), 1);
    EXPECT_LE(driver.rect("first").right + 4, driver.rect("second").left);
    EXPECT_LE(last_box().left + driver.rect("second").right, 240 - 4);
}

// The lines a message wraps to in a read-only box as wide as the prompt
// box's (180 pixels) in its message font (the dialog font at 12 pixels),
// with room for all of them.
int lines_in_a_tall_box(const std::string& message, kit::Driver& driver) {
    int lines = 0;
    kit::ScreenDef def;
    def.dialog = 964;
    def.controls = {kit::edit(1, kit::px(0, 20, 180, 290), kit::MULTILINE | kit::READ_ONLY)};
    def.on_init = [&](kit::Screen& s) {
        kit::set_control_font(s, 1, kit::FontSpec{"Tahoma", 12, 400});
        kit::set_text(s, 1, message);
        lines = kit::text_lines(s, 1);
        kit::end_screen(s, 0);
    };
    driver.on(964);
    kit::run_screen(def);
    return lines;
}

TEST_F(AskBoxTest, LongLinesCountAsTheLinesTheyWrapTo) {
    // Paragraphs that wrap, some of them to just one more line than their
    // words would need with a few pixels more room: the box is exactly as
    // tall as the lines it wraps them to, and shows each of them.
    std::string early;
    for (int i = 0; i < 14; ++i) early += "early dose ";  // 154 characters, cut to 150
    const std::string messages[] = {
        early,
        "It is too early to take this dose. More than 1 hour is not allowed.",
        "Hourly drugs taken one hour apart cannot be taken early.",
        "Aspirin 81mg\r\nTake with a full glass of water and do not lie down for thirty minutes afterwards.",
        std::string(150, 'W'),  // no blank to wrap at: broken between letters
    };
    for (const std::string& message : messages) {
        const int expected = std::min(lines_in_a_tall_box(message, driver), 11);
        driver.on(BOX).grab("box").locate(MESSAGE, "message").locate(FIRST, "first").press(FIRST);
        ask_box("DaZovi", message, ASK_QUESTION, "Yes", "No", false);
        SCOPED_TRACE(message);
        const Rect box = last_box();
        const Rect area = driver.rect("message");
        EXPECT_GE(expected, 2);
        EXPECT_EQ(area.height(), LINE_HEIGHT * expected);
        EXPECT_EQ(box.top, 175 - LINE_HEIGHT * std::max(0, expected - 3));
        if (expected > 3) {
            EXPECT_EQ(driver.rect("first").top, area.bottom + 22);
        }
        const Rect on_device{box.left + area.left, box.top + area.top, box.left + area.right, box.top + area.bottom};
        EXPECT_EQ(kit::fixture::ink_bands(driver.image("box"), on_device), expected);
    }
}

TEST_F(AskBoxTest, IconIsTheChosenCellOfThePromptIcons) {
    const kit::Image icons = kit::picture_image(151);
    ASSERT_EQ(icons.width, 4 * kit::PROMPT_ICON_SIZE);
    for (int icon = ASK_ERROR; icon <= ASK_QUESTION; ++icon) {
        driver.on(BOX).grab("box").press(FIRST);
        ask_box("Caption", "Message", icon, "OK", "", false);
        const kit::Image img = driver.image("box");
        const Rect box = last_box();
        int same = 0;
        for (int y = 0; y < kit::PROMPT_ICON_SIZE; ++y)
            for (int x = 0; x < kit::PROMPT_ICON_SIZE; ++x)
                same += img.at(box.left + 5 + x, box.top + 30 + y) == icons.at(icon * kit::PROMPT_ICON_SIZE + x, y);
        EXPECT_EQ(same, kit::PROMPT_ICON_SIZE * kit::PROMPT_ICON_SIZE) << "icon " << icon;
    }
}

TEST_F(AskBoxTest, TipsSymbolOpensTheTakeNowTips) {
    // With the flag: the symbol is drawn, and a tap on it opens the tips
    // (its corners included); the box stays open and answers afterwards.
    driver.on(BOX).grab("box").tap(221, 1).tap(239, 19).press(FIRST);
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tips").press(TIPS_DONE);
    driver.on(TIPS_DIALOG).press(TIPS_DONE);
    EXPECT_EQ(ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true), 1);
    EXPECT_EQ(driver.value("tips"), tip_text(TIP_TAKE_NOW));
    ASSERT_EQ(driver.openings().size(), 3u);
    const kit::Image img = driver.image("box");
    const kit::Image symbol = kit::picture_image(112);
    const Rect box = driver.openings()[0].rect;
    int same = 0;
    for (int y = 0; y < symbol.height; ++y)
        for (int x = 0; x < symbol.width; ++x) same += img.at(box.left + 220 + x, box.top + y) == symbol.at(x, y);
    EXPECT_EQ(same, symbol.width * symbol.height);

    // Without it: no symbol, and the same taps open nothing (an opening
    // without a script would fail the test).
    driver.on(BOX).grab("plain").tap(230, 10).press(SECOND);
    EXPECT_EQ(ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", false), 0);
    EXPECT_EQ(driver.openings().size(), 4u);
    EXPECT_EQ(driver.image("plain").at(box.left + 230, box.top + 10), kit::TITLE_BLUE);

    // Just outside the tap area: nothing.
    driver.on(BOX).tap(220, 10).tap(230, 20).press(FIRST);
    EXPECT_EQ(ask_box("DaZovi", "Early?", ASK_QUESTION, "Yes", "No", true), 1);
    EXPECT_EQ(driver.openings().size(), 5u);
}

TEST_F(AskBoxTest, MessageCannotBeEdited) {
    driver.on(BOX).press(MESSAGE).type(MESSAGE, "xyz").read(MESSAGE, "message").press(FIRST);
    ask_box("DaZovi", "The drug time must be set before taking this dose.", ASK_ERROR, "OK", "", false);
    EXPECT_EQ(driver.value("message"), "The drug time must be set before taking this dose.");
}

TEST_F(AskBoxTest, ClosedWithoutAnAnswerCountsAsTheSecond) {
    driver.on(BOX).end(kit::END_CLOSED);
    EXPECT_EQ(ask_box("Hourly PRN", "Set an alarm for the next allowed dose of Aspirin?", ASK_QUESTION, "OK", "No",
                      false),
              0);
}

}  // namespace
}  // namespace dnv
