// The words for what was beamed: received names written out so that no
// name can drive a terminal or forge a line, and the question before
// received items are added.
#include "ir/received_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace dnv {
namespace {

using namespace std::string_literals;

// Whether the text holds no control character at all: what a terminal
// would act on.
bool printable(const std::string& text) {
    // Only C0 controls and DEL are caught here, byte by byte; multi-byte controls such as U+0085
    // (C2 85) pass this check, so the cases below pin their escaped form explicitly instead.
    for (const char c : text) {
        // The cast makes bytes 0x80 and above compare as 128 to 255; with a signed char, a byte
        // such as 0xE9 would be negative, fall below 0x20 and wrongly count as a control.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

TEST(ShownText, ControlsAndStrayBytesAreWrittenOut) {
    // Where the input holds zero bytes it is built with the s suffix, so the NULs stay inside the
    // std::string instead of ending the literal.
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "DNVMst.pdb@812", "DNVMst.pdb@812"},
        {"letters beyond ASCII stay", "Caf\xC3\xA9 \xE2\x82\xAC 5", "Caf\xC3\xA9 \xE2\x82\xAC 5"},
        {"a character of four bytes stays", "\xF0\x9F\x92\x8A pill", "\xF0\x9F\x92\x8A pill"},
        {"escape sequence", "\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"a forged status line", "x\r\nMeds & ToDos Received", "x\\x0D\\x0AMeds & ToDos Received"},
        {"zero bytes", "DNV\0Mst\0"s, "DNV\\x00Mst\\x00"},
        {"tab and delete", "a\tb\x7F", "a\\x09b\\x7F"},
        {"a backslash cannot forge the above", "a\\x1B", "a\\\\x1B"},
        {"Latin-1 byte, not UTF-8", "caf\xE9", "caf\\xE9"},
        {"stray continuation byte", "\x80x", "\\x80x"},
        {"cut sequence at the end", "ok\xE2\x82", "ok\\xE2\\x82"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate in UTF-8", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"C1 control (next line)", "a\xC2\x85" "b", "a\\u0085b"},
        {"C1 control sequence introducer", "\xC2\x9B" "31m", "\\u009B31m"},
        {"right-to-left override", "txt.\xE2\x80\xAE" "fdp", "txt.\\u202Efdp"},
        {"line separator", "a\xE2\x80\xA8" "b", "a\\u2028b"},
        {"zero width space", "a\xE2\x80\x8B" "b", "a\\u200Bb"},
        {"byte order mark", "\xEF\xBB\xBFx", "\\uFEFFx"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        const std::string shown = shown_text(c.text);
        EXPECT_EQ(shown, c.shown) << c.what;
        // Whatever the input, the shown text must hold no C0 control or DEL a terminal would act
        // on.
        EXPECT_TRUE(printable(shown)) << c.what;
    }
}

// Stored names are read as Windows-1252 before escaping: 0xBD becomes C2 BD (one half) and 0x80
// becomes E2 82 AC (euro), while controls are still written out as \xHH.
TEST(ShownText, ItemNamesAreWindows1252) {
    const struct {
        const char* what;
        std::string stored;
        std::string shown;
    } cases[] = {
        {"plain", "Aspirin 81mg", "Aspirin 81mg"},
        {"one half", "Vitamin D 1\xBD", "Vitamin D 1\xC2\xBD"},
        {"euro sign", "\x80 5", "\xE2\x82\xAC 5"},
        {"escape", "A\x1B[31mB", "A\\x1B[31mB"},
        {"CR LF", "A\r\nB", "A\\x0D\\x0AB"},
        {"delete", "A\x7F", "A\\x7F"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_item_name(c.stored), c.shown) << c.what;
}

// Every offer built here is of kind MASTER; only the counts, names and sender vary between cases.
ReceivedOffer offer_of(int medications, int todos, std::vector<std::string> names, const std::string& from) {
    ReceivedOffer offer;
    offer.kind = ReceivedKind::MASTER;
    offer.medications = medications;
    offer.todos = todos;
    offer.names = std::move(names);
    offer.from = from;
    return offer;
}

// The expected headings show singular and plural per count, "and" only when both counts are
// non-zero, DNVMst.pdb when the sender is empty, and the sender escaped like any other shown text.
TEST(AddItemsQuestion, SaysHowManyOfEachAndFromWhom) {
    const struct {
        ReceivedOffer offer;
        std::string heading;
    } cases[] = {
        {offer_of(3, 2, {}, "127.0.0.1"), "Add 3 medications and 2 to-dos from 127.0.0.1?"},
        {offer_of(1, 0, {}, "127.0.0.1"), "Add 1 medication from 127.0.0.1?"},
        {offer_of(0, 1, {}, "::1"), "Add 1 to-do from ::1?"},
        {offer_of(0, 2, {}, ""), "Add 2 to-dos from DNVMst.pdb?"},
        {offer_of(1, 1, {}, "host\x1B[2J"), "Add 1 medication and 1 to-do from host\\x1B[2J?"},
    };
    for (const auto& c : cases) EXPECT_EQ(add_items_heading(c.offer), c.heading);
}

// The names go one a line under the heading, as many as the box has room
// for, each written out and cut; "and N more" tells of the rest.
TEST(AddItemsQuestion, ListsTheNamesThatFit) {
    // This heading is 33 characters.
    const std::string heading = "Add 3 medications from 127.0.0.1?";
    const struct {
        const char* what;
        std::vector<std::string> names;
        size_t max_chars;
        std::string text;
    } cases[] = {
        {"all fit", {"Aspirin 81mg", "Zinc", "Vitamin D 1\xBD"}, 150,
         heading + "\r\nAspirin 81mg\r\nZinc\r\nVitamin D 1\xC2\xBD"},
        {"room for one and the rest counted", {"Aspirin 81mg", "Zinc", "Metformin"}, 62,
         heading + "\r\nAspirin 81mg\r\nand 2 more"},
        {"room for none", {"Aspirin 81mg", "Zinc", "Metformin"}, 40, heading + "\r\nand 3 more"},
        {"a name written out", {"A\x1B[2J\r\nDone", "B", "C"}, 150, heading + "\r\nA\\x1B[2J\\x0D\\x0ADone\r\nB\r\nC"},
        {"a long name cut", {std::string(49, 'n'), "B", "C"}, 150,
         heading + "\r\n" + std::string(29, 'n') + "...\r\nB\r\nC"},
    };
    for (const auto& c : cases) {
        // With 62 the expected text is heading, CR LF and "Aspirin 81mg" (47) plus "\r\nand 2
        // more" (12), 59 in all; a second name would bring it to 53 + 12 = 65, over the limit.
        const std::string text = add_items_question(offer_of(3, 0, c.names, "127.0.0.1"), c.max_chars);
        EXPECT_EQ(text, c.text) << c.what;
        // The text stays within max_chars unless even the heading with "\r\nand 3 more" (45
        // characters) does not fit, as in the case with 40, where that 45 is the bound.
        EXPECT_LE(utf8_length(text), std::max(c.max_chars, utf8_length(heading + "\r\nand 3 more"))) << c.what;
    }
}

}  // namespace
}  // namespace dnv
