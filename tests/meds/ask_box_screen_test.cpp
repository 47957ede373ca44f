// The prompt box: answers, texts, the hidden second button, the icon, the
// tips symbol and the way the box grows with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/tips.h"
#include "kit/driver.h"
#include "kit/kit_fixture.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "meds/ask_box.h"

namespace dnv {
namespace {

using kit::fixture::contains;
using kit::Rect;

// The dialog id of the prompt box, then the ids of its message control and its two buttons, as the
// tests drive them.
constexpr int BOX = 147;
constexpr int MESSAGE = 1092;
constexpr int FIRST = 1098;
constexpr int SECOND = 1099;

// Uses the driver fixture unchanged; each test scripts the box before calling ask_box.
class AskBoxTest : public kit::fixture::DriverTest {};

TEST_F(AskBoxTest, FirstButtonAnswersOneSecondZero) {
    struct Case {
        int press;
        int answer;
    };
    // Pressing the first button answers 1 and the second answers 0. Both cases pass true for the
    // tips flag.
    for (const Case c : {Case{FIRST, 1}, Case{SECOND, 0}}) {
        driver.on(BOX).read(MESSAGE, "message").read(FIRST, "first").read(SECOND, "second").press(c.press);
        EXPECT_EQ(ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true),
                  c.answer);
        EXPECT_EQ(driver.value("message"), "Are you sure you want to take this dose early?");
        EXPECT_EQ(driver.value("first"), "Yes");
        EXPECT_EQ(driver.value("second"), "No");
        EXPECT_EQ(driver.openings().back().caption, "DaZovi");
        EXPECT_EQ(driver.openings().back().text, "Are you sure you want to take this dose early?");
        // The second button is shown because its text, "No", is not empty.
        EXPECT_TRUE(last_ask_box_layout().second_shown);
    }
}

TEST_F(AskBoxTest, EmptySecondTextHidesTheSecondButton) {
    // Pressing the hidden button does not go through. The driver records "control 1099 is hidden"
    // as a failure, and the box still answers 0.
    driver.on(BOX).press(SECOND);
    EXPECT_EQ(ask_box("PRN", "No more doses allowed today.", ASK_WARNING, "OK", "", false), 0);
    // take_failures collects the driver's recorded failures, so the hidden-control failure can be
    // checked here.
    EXPECT_TRUE(contains(take_failures(), "control 1099 is hidden"));
    EXPECT_FALSE(last_ask_box_layout().second_shown);

    // With the same empty second text, the first button still answers 1.
    driver.on(BOX).press(FIRST);
    EXPECT_EQ(ask_box("PRN", "No more doses allowed today.", ASK_WARNING, "OK", "", false), 1);
}

TEST_F(AskBoxTest, TextsAreCutToTheirRoom) {
    // A 30-character caption, cut to 24.
    const std::string caption(30, 'C');
    std::string message;
    // The 200-character message is cut to 150. Each 15-character button text is cut to 9, so "Take
    // Now Please" becomes "Take Now " with its trailing space.
    for (int i = 0; i < 20; ++i) message += "word word ";  // 200 characters
    driver.on(BOX).read(MESSAGE, "message").read(FIRST, "first").read(SECOND, "second").press(FIRST);
    EXPECT_EQ(ask_box(caption, message, ASK_INFORMATION, "Take Now Please", "Not now, thanks", false), 1);
    EXPECT_EQ(driver.openings().back().caption, std::string(24, 'C'));
    EXPECT_EQ(driver.value("message"), message.substr(0, 150));
    EXPECT_EQ(driver.value("first"), "Take Now ");
    EXPECT_EQ(driver.value("second"), "Not now, ");
    // Cut by characters, not bytes: "½" is one character.
    driver.on(BOX).read(FIRST, "first").press(FIRST);
    // "Take 1½ tab" cut to 9 characters keeps "Take 1½ t". The ½ takes two bytes in UTF-8 but
    // counts as one character.
    ask_box("PRN", "x", ASK_INFORMATION, "Take 1\u00bd tab", "No", false);
    EXPECT_EQ(driver.value("first"), "Take 1\u00bd t");
}

// A message of n lines, each short enough for one line of the box.
std::string lines_of(int n) {
    std::string m;
    for (int i = 1; i <= n; ++i) m += (i > 1 ? "\r\n" : "") + std::string("Line ") + std::to_string(i);
    return m;
}

// Worked tops: 4 lines give 175 − 14 = 161; 6 lines give 133; 11 give 63. Fourteen lines are
// counted as 11, so they get the same layout as 11. The bottom stays at 291 in every case.
TEST_F(AskBoxTest, BoxGrowsUpwardForMoreThanThreeLines) {
    // The box is 140 x 66 dialog units from 100 units down (245 x 116 pixels
    // from y 175); beyond three lines it grows upward 14 pixels a line, at
    // most 11 lines counted.
    struct Case {
        std::string message;
        int lines;
        Rect box, message_area, first, second;
    };
    // An empty message still counts as one line. Each message area is 14 pixels per line; for
    // example, 39 to 81 holds three.
    const Case cases[] = {
        {"", 1, {0, 175, 245, 291}, {54, 39, 234, 53}, {54, 89, 107, 108}, {136, 89, 189, 108}},
        {lines_of(1), 1, {0, 175, 245, 291}, {54, 39, 234, 53}, {54, 89, 107, 108}, {136, 89, 189, 108}},
        {lines_of(3), 3, {0, 175, 245, 291}, {54, 39, 234, 81}, {54, 89, 107, 108}, {136, 89, 189, 108}},
        {lines_of(4), 4, {0, 161, 245, 291}, {54, 25, 234, 81}, {54, 111, 107, 130}, {136, 111, 189, 130}},
        {lines_of(6), 6, {0, 133, 245, 291}, {54, 25, 234, 109}, {54, 139, 107, 158}, {136, 139, 189, 158}},
        {lines_of(11), 11, {0, 63, 245, 291}, {54, 25, 234, 179}, {54, 209, 107, 228}, {136, 209, 189, 228}},
        {lines_of(14), 11, {0, 63, 245, 291}, {54, 25, 234, 179}, {54, 209, 107, 228}, {136, 209, 189, 228}},
        // A name with empty directions: the second line is empty but counts.
        {"Aspirin 81mg\r\n", 2, {0, 175, 245, 291}, {54, 39, 234, 67}, {54, 89, 107, 108}, {136, 89, 189, 108}},
    };
    for (const Case& c : cases) {
        // "box" is grabbed while the box is shown, so its pixels can be checked against the layout
        // afterwards.
        driver.on(BOX).grab("box").press(FIRST);
        ASSERT_EQ(ask_box("Take PRN Dose Now?", c.message, ASK_QUESTION, "Take Now", "No", false), 1);
        const AskBoxLayout l = last_ask_box_layout();
        SCOPED_TRACE(c.message);
        EXPECT_EQ(l.lines, c.lines);
        EXPECT_EQ(l.box, c.box);
        EXPECT_EQ(l.message, c.message_area);
        EXPECT_EQ(l.first, c.first);
        EXPECT_EQ(l.second, c.second);
        // The title bar starts at the box's top edge.
        const kit::Image img = driver.image("box");
        // The title bar is 20 pixels tall. Rows top through top+19 are title blue, and the rows
        // just below and just above are not.
        EXPECT_EQ(img.at(100, c.box.top), kit::TITLE_BLUE);
        EXPECT_EQ(img.at(100, c.box.top + 19), kit::TITLE_BLUE);
        EXPECT_NE(img.at(100, c.box.top + 20), kit::TITLE_BLUE);
        EXPECT_NE(img.at(100, c.box.top - 1), kit::TITLE_BLUE);
    }
}

TEST_F(AskBoxTest, LongLinesCountAsTheLinesTheyWrapTo) {
    std::string message;
    // 14 × 11 = 154 characters, cut to 150. With no line breaks, the line count comes only from
    // wrapping.
    for (int i = 0; i < 14; ++i) message += "early dose ";  // 154 characters, cut to 150, one paragraph
    driver.on(BOX).press(FIRST);
    ask_box("DaZovi", message, ASK_QUESTION, "Yes", "No", false);
    const AskBoxLayout l = last_ask_box_layout();
    EXPECT_GT(l.lines, 3);
    EXPECT_LE(l.lines, 11);
    // The same rule as the table: each line beyond three moves the top up by 14 pixels. The
    // buttons start 30 pixels below the message area.
    EXPECT_EQ(l.box.top, 175 - 14 * (l.lines - 3));
    EXPECT_EQ(l.message.height(), 14 * l.lines);
    EXPECT_EQ(l.first.top, l.message.bottom + 30);
}

TEST_F(AskBoxTest, IconIsTheChosenCellOfThePromptIcons) {
    // The prompt icons picture is four square cells wide. The icon value picks the cell at x =
    // icon × PROMPT_ICON_SIZE.
    const kit::Image icons = kit::picture_image(151);
    ASSERT_EQ(icons.width, 4 * kit::PROMPT_ICON_SIZE);
    // Walks the icon values from ASK_ERROR to ASK_QUESTION, one box each, and checks every pixel
    // of the icon drawn at 5 pixels right and 30 pixels down from the box's corner.
    for (int icon = ASK_ERROR; icon <= ASK_QUESTION; ++icon) {
        driver.on(BOX).grab("box").press(FIRST);
        ask_box("Caption", "Message", icon, "OK", "", false);
        const kit::Image img = driver.image("box");
        const Rect box = last_ask_box_layout().box;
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
    // Two scripts for the tips dialog, one for each tap. Only the first reads the tips text.
    driver.on(136).read(1036, "tips").press(1030);
    driver.on(136).press(1030);
    EXPECT_EQ(ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true), 1);
    EXPECT_EQ(driver.value("tips"), tip_text(TIP_TAKE_NOW));
    // Three openings: the box and the tips dialog twice.
    ASSERT_EQ(driver.openings().size(), 3u);
    const kit::Image img = driver.image("box");
    const kit::Image symbol = kit::picture_image(112);
    const Rect box = last_ask_box_layout().box;
    int same = 0;
    for (int y = 0; y < symbol.height; ++y)
        for (int x = 0; x < symbol.width; ++x) same += img.at(box.left + 220 + x, box.top + y) == symbol.at(x, y);
    EXPECT_EQ(same, symbol.width * symbol.height);

    // Without it: no symbol, and the same taps open nothing (an opening
    // without a script would fail the test).
    driver.on(BOX).grab("plain").tap(230, 10).press(SECOND);
    EXPECT_EQ(ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", false), 0);
    // The tap on the plain box adds no opening. Its pixel stays title blue, because no symbol is
    // drawn there.
    EXPECT_EQ(driver.openings().size(), 4u);
    EXPECT_EQ(driver.image("plain").at(box.left + 230, box.top + 10), kit::TITLE_BLUE);

    // Just outside the tap area: nothing.
    driver.on(BOX).tap(220, 10).tap(230, 20).press(FIRST);
    EXPECT_EQ(ask_box("DaZovi", "Early?", ASK_QUESTION, "Yes", "No", true), 1);
    EXPECT_EQ(driver.openings().size(), 5u);
}

TEST_F(AskBoxTest, MessageCannotBeEdited) {
    // Text typed into the message control is not kept; reading it back gives the original message.
    driver.on(BOX).type(MESSAGE, "xyz").read(MESSAGE, "message").press(FIRST);
    ask_box("DaZovi", "The drug time must be set before taking this dose.", ASK_ERROR, "OK", "", false);
    EXPECT_EQ(driver.value("message"), "The drug time must be set before taking this dose.");
}

TEST_F(AskBoxTest, ClosedWithoutAnAnswerCountsAsTheSecond) {
    // Closing the box without pressing a button answers 0, the same as the second button.
    driver.on(BOX).end(kit::END_CLOSED);
    EXPECT_EQ(ask_box("Hourly PRN", "Set an alarm for the next allowed dose of Aspirin?", ASK_QUESTION, "OK", "No",
                      false),
              0);
}

}  // namespace
}  // namespace dnv
