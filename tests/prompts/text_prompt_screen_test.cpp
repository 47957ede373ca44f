// The two text prompts, driven as a person would: the text selected on
// opening, typing limits, what "Done" answers, and no cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/input_panel.h"
#include "kit/kit_fixture.h"
#include "kit/screen.h"
#include "prompts/text_prompt_screen.h"
#include "support/screen_test.h"
#include "testkit/driver.h"

namespace dnv {
namespace {

// The text prompt and the notes prompt share this fixture; each case sets up its script before the
// prompt opens.
class TextPromptTest : public test::ScreenTest {};

TEST_F(TextPromptTest, OpensWithTheFocusInTheBoxAndAllItsTextSelected) {
    // What is typed first replaces the whole text: the keystrokes land in
    // the box, and the box's text was all selected.
    std::string name = "Aspirin 81mg";
    // The box is read into "typed" before Done is pressed, so the value checked is what the box
    // held, not only what the prompt answered.
    driver.on(TEXT_PROMPT_DIALOG)
        .type(TEXT_PROMPT_BOX, "Ibuprofen 200mg")
        .read(TEXT_PROMPT_BOX, "typed")
        .press(TEXT_PROMPT_DONE);
    // Both scripts are set up before either prompt runs; each one waits for its own dialog.
    driver.on(NOTES_PROMPT_DIALOG).type(NOTES_PROMPT_BOX, "Only this").press(NOTES_PROMPT_DONE);
    std::string notes = "Take with food.\r\nNo milk.";
    text_prompt("Drug Name && Strength", name, 45);
    notes_prompt("ToDo Notes", notes);
    // The typed text alone, with no trace of "Aspirin 81mg", shows that the old text was all
    // selected and was replaced by the first keystroke.
    EXPECT_EQ(driver.value("typed"), "Ibuprofen 200mg");
    EXPECT_EQ(name, "Ibuprofen 200mg");
    EXPECT_EQ(notes, "Only this");
    // The input panel must be down once both prompts have closed.
    EXPECT_FALSE(kit::input_panel_up()) << "lowered when the prompts closed";
}

TEST_F(TextPromptTest, TextPromptAnswers) {
    using Step = std::function<void(kit::Script&)>;
    struct Case {
        const char* what;
        std::string text;
        int limit;
        Step steps;
        std::string answer;
    };
    // 55 characters against a limit of 60: the box still keeps at most 49.
    const std::string long_text(55, 'x');
    // Traced: with limit 20, "Twice a day with food and water" (31 characters) is cut to its first
    // 20, "Twice a day with foo"; End moves the caret past the selection, so typing appends
    // instead of replacing; Backspace on the selected text empties the box.
    const Case cases[] = {
        {"Done at once keeps the text", "Aspirin 81mg", 45, [](kit::Script&) {}, "Aspirin 81mg"},
        {"an emptied box answers empty", "Aspirin 81mg", 45, [](kit::Script& s) { s.key(TEXT_PROMPT_BOX, "Backspace"); },
         ""},
        {"typing stops at the limit", "", 5, [](kit::Script& s) { s.type(TEXT_PROMPT_BOX, "abcdefgh"); }, "abcde"},
        {"pick-list items: 20", "Old", 20,
         [](kit::Script& s) { s.type(TEXT_PROMPT_BOX, "Twice a day with food and water"); }, "Twice a day with foo"},
        {"at most 49 kept", "", 60, [&](kit::Script& s) { s.type(TEXT_PROMPT_BOX, long_text); }, std::string(49, 'x')},
        {"the caret after the selection adds", "Aspirin", 45,
         [](kit::Script& s) { s.key(TEXT_PROMPT_BOX, "End").type(TEXT_PROMPT_BOX, " 81mg"); }, "Aspirin 81mg"},
        {"UTF-8 kept whole", "", 45, [](kit::Script& s) { s.type(TEXT_PROMPT_BOX, "Caf\u00e9 \u00bd tab"); },
         "Caf\u00e9 \u00bd tab"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, since text_prompt writes its answer back into the string it
        // is given.
        std::string text = c.text;
        kit::Script& script = driver.on(TEXT_PROMPT_DIALOG);
        c.steps(script);
        script.press(TEXT_PROMPT_DONE);
        text_prompt("Enter New Item", text, c.limit);
        EXPECT_EQ(text, c.answer) << c.what;
    }
}

TEST_F(TextPromptTest, TextPromptClosedAnyWayAnswersTheBox) {
    // There is no cancel: the box's content is the answer however it closed.
    std::string text = "Aspirin";
    // The dialog is ended without Done; the typed text is still the answer.
    driver.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Tylenol").end(kit::END_CLOSED);
    text_prompt("Rename Item", text, 20);
    EXPECT_EQ(text, "Tylenol");
    EXPECT_FALSE(kit::input_panel_up());
}

// ---- notes_prompt ----

TEST_F(TextPromptTest, NotesPromptAnswers) {
    using Step = std::function<void(kit::Script&)>;
    struct Case {
        const char* what;
        std::string text;
        Step steps;
        std::string answer;
    };
    // An Enter in the box is stored as "\r\n", two characters. With 97 "a" the break fits (99) and
    // "bc" doesn't; with 98 "a" the break would make 100, so it is dropped, and the "b" after it
    // is not kept either; 120 typed keeps 99.
    const Case cases[] = {
        {"typing replaces, Enter breaks the line", "Take with food.",
         [](kit::Script& s) { s.type(NOTES_PROMPT_BOX, "Line one\nLine two"); }, "Line one\r\nLine two"},
        {"Done at once keeps the notes", "Take with food.\r\nNo milk.", [](kit::Script&) {},
         "Take with food.\r\nNo milk."},
        {"an emptied box answers empty", "Take with food.", [](kit::Script& s) { s.key(NOTES_PROMPT_BOX, "Backspace"); },
         ""},
        {"100 typed, 99 kept", "", [](kit::Script& s) { s.type(NOTES_PROMPT_BOX, std::string(120, 'a')); },
         std::string(99, 'a')},
        {"a line break counts two", "",
         [](kit::Script& s) { s.type(NOTES_PROMPT_BOX, std::string(97, 'a') + "\nbc"); }, std::string(97, 'a') + "\r\n"},
        {"a line break cut in half is dropped", "",
         [](kit::Script& s) { s.type(NOTES_PROMPT_BOX, std::string(98, 'a') + "\nb"); }, std::string(98, 'a')},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        kit::Script& script = driver.on(NOTES_PROMPT_DIALOG);
        c.steps(script);
        script.press(NOTES_PROMPT_DONE);
        notes_prompt("ToDo Notes", text);
        EXPECT_EQ(text, c.answer) << c.what;
    }
    // The panel is checked once, after all the notes prompts have closed.
    EXPECT_FALSE(kit::input_panel_up());
}

}  // namespace
}  // namespace dnv
