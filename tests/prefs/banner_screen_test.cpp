// The banner's password prompt and editor: which passwords open the editor,
// what the editor shows and saves, and the boxes' limits ("@", 20
// characters).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "prefs/banner_screen.h"
#include "prefs/prefs_screen_fixture.h"

namespace dnv {
namespace {

constexpr int PROMPT = BANNER_PASSWORD_DIALOG;
constexpr int EDITOR = BANNER_EDITOR_DIALOG;
constexpr int PASSWORD = BANNER_PASSWORD_BOX;
constexpr int OK = BANNER_OK;
constexpr int LINES[3] = {BANNER_LINE_1, BANNER_LINE_2, BANNER_LINE_3};

// Every test starts with the default record saved and loaded, so record 1 exists and can be
// compared byte for byte.
class BannerScreenTest : public test::PrefsScreenTest {
protected:
    void SetUp() override {
        test::PrefsScreenTest::SetUp();
        ASSERT_EQ(prefs_save(preferences), 1);  // the 53-byte record
        ASSERT_EQ(prefs_load(), 1);
    }
    // Scripts the prompt to type the given password and press OK, then returns the editor's script
    // for the caller to extend.
    kit::Script& editor_behind(const std::string& password) {
        driver.on(PROMPT).type(PASSWORD, password).press(OK);
        return driver.on(EDITOR);
    }
};

TEST_F(BannerScreenTest, OnlyTheExactPasswordOpensTheEditor) {
    const Bytes before = record1();
    // With no script for the editor, its opening would be a failure.
    for (const char* wrong : {"wrong", "", "brindlewox7", "BRINDLEWOX7", "Brindlewox", "Brindlewox7 "}) {
        // The wrong tries cover an empty text, a case change, a missing character and a trailing
        // space; each opens only the prompt.
        driver.on(PROMPT).type(PASSWORD, wrong).press(OK);
        banner_password_prompt();
    }
    for (const kit::Opening& o : driver.openings()) EXPECT_EQ(o.dialog, PROMPT);
    EXPECT_EQ(driver.openings().size(), 6u);
    // A refused password writes nothing.
    EXPECT_EQ(record1(), before);

    // The right password adds two openings, the prompt and then the editor, so there are 8 and the
    // editor is the last.
    editor_behind("Brindlewox7").press(OK);
    banner_password_prompt();
    ASSERT_EQ(driver.openings().size(), 8u);
    EXPECT_EQ(driver.openings()[7].dialog, EDITOR);
}

TEST_F(BannerScreenTest, ThePromptOpensWithTheFocusInItsBoxAndTheEditorInItsFirstLine) {
    // Typed at once, with no tap: the keystrokes land in the password box,
    // then in the editor's first line.
    driver.on(PROMPT).type("Brindlewox7").press(OK);
    // "End" moves the caret to the end of the first line, so "!" is appended there; the stored
    // banner joins the three lines with "@".
    driver.on(EDITOR).key("End").type("!").press(OK);
    banner_password_prompt();
    EXPECT_EQ(stored().banner, "Steady Care!@for@Every Day");
}

TEST_F(BannerScreenTest, PasswordIsTheInstallationSetting) {
    {
        std::ofstream ini(path("Dosanova.ini"));
        ini << "[dosanova]\nbanner_password = Tulip42\n";
    }
    // The installation settings are reread, so the password from the new ini file replaces the
    // default one.
    settings_reset();
    driver.on(PROMPT).type(PASSWORD, "Brindlewox7").press(OK);
    banner_password_prompt();
    editor_behind("Tulip42").press(OK);
    banner_password_prompt();
    // The old password opens only the prompt (opening 0); the new one opens the prompt and then
    // the editor (openings 1 and 2).
    ASSERT_EQ(driver.openings().size(), 3u);
    EXPECT_EQ(driver.openings()[2].dialog, EDITOR);
}

TEST_F(BannerScreenTest, AConfiguredPasswordLongerThanTheBoxCanStillBeTyped) {
    // At 28 characters this is longer than the box's limit, yet it must still be accepted.
    const std::string long_password = "correct horse battery staple";  // 28 characters
    {
        std::ofstream ini(path("Dosanova.ini"));
        ini << "[dosanova]\nbanner_password = " << long_password << "\n";
    }
    settings_reset();
    editor_behind(long_password).press(OK);
    banner_password_prompt();
    ASSERT_EQ(driver.openings().size(), 2u);
    EXPECT_EQ(driver.openings()[1].dialog, EDITOR);
}

TEST_F(BannerScreenTest, UnchangedOkRewritesTheSameBanner) {
    const Bytes before = record1();
    // OK is pressed with all three lines read but not edited.
    editor_behind("Brindlewox7").read(LINES[0], "1").read(LINES[1], "2").read(LINES[2], "3").press(OK);
    banner_password_prompt();
    EXPECT_EQ(driver.value("1"), "Steady Care");
    EXPECT_EQ(driver.value("2"), "for");
    EXPECT_EQ(driver.value("3"), "Every Day");
    // An unchanged OK rewrites the record to the very same bytes as the default one.
    EXPECT_EQ(record1(), before);
    EXPECT_EQ(test::hex(record1()), test::DEFAULT_SIX_HEX);
}

TEST_F(BannerScreenTest, LinesAreSavedWithTheWholeRecord) {
    // A start of day picked in memory before "Banner" is saved with it.
    preferences.day_start = 0.25f;
    editor_behind("Brindlewox7")
        .select_text(LINES[0], 0)
        .type(LINES[0], "Morning")
        .select_text(LINES[1], 0)
        .key(LINES[1], "Backspace")
        .select_text(LINES[2], 0)
        .type(LINES[2], "Caf\xC3\xA9 & tea")
        .press(OK);
    banner_password_prompt();
    const Preferences back = stored();
    // The second line was emptied, giving "@@"; the two-byte UTF-8 "é" typed in is stored as the
    // single 8-bit byte E9.
    EXPECT_EQ(back.banner, "Morning@@Caf\xE9 & tea") << "8-bit text in the file";
    EXPECT_EQ(back.day_start, 0.25f);
}

TEST_F(BannerScreenTest, BoxesRefuseTheAtSignAndKeepTwentyCharacters) {
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    // Typing "@" is refused, so "a@b@" then "c" leaves "abc"; 23 characters typed into the second
    // line keep only the first 20.
    editor_behind("Brindlewox7")
        .select_text(LINES[0], 0)
        .type(LINES[0], "a@b@")
        .type(LINES[0], "c")
        .read(LINES[0], "at")
        .select_text(LINES[1], 0)
        .type(LINES[1], twenty + "UVW")
        .read(LINES[1], "long")
        .select_text(LINES[2], 0)
        .type(LINES[2], twenty)
        .press(OK);
    banner_password_prompt();
    EXPECT_EQ(driver.value("at"), "abc") << "the caret stays where typing left it";
    EXPECT_EQ(driver.value("long"), twenty);
    const std::string banner = "abc@" + twenty + "@" + twenty;
    EXPECT_EQ(stored().banner, banner);
    // Splitting the stored banner at "@" gives back the three lines as typed.
    EXPECT_EQ(banner_lines(stored().banner), (std::array<std::string, 3>{"abc", twenty, twenty}));
}

// Three lines of 20 characters plus two "@" separators make 62 characters, all stored.
TEST_F(BannerScreenTest, ThreeFullLinesMakeA62CharacterBannerStoredWhole) {
    const std::string a(20, 'a'), b(20, 'b'), c(20, 'c');
    editor_behind("Brindlewox7")
        .select_text(LINES[0], 0)
        .type(LINES[0], a)
        .select_text(LINES[1], 0)
        .type(LINES[1], b)
        .select_text(LINES[2], 0)
        .type(LINES[2], c)
        .press(OK);
    banner_password_prompt();
    EXPECT_EQ(stored().banner.size(), 62u);
    EXPECT_EQ(stored().banner, a + "@" + b + "@" + c);
}

// A stored banner with more than two "@" shows its extra parts run together in the third line, and
// saving then stores that joined form.
TEST_F(BannerScreenTest, ExtraAtSignsOfAStoredBannerAreDroppedOnShowing) {
    Preferences p;
    p.banner = "one@two@three@four";
    ASSERT_EQ(prefs_save(p), 1);
    ASSERT_EQ(prefs_load(), 1);
    driver.on(EDITOR).read(LINES[2], "third").press(OK);
    // The editor is opened directly here, without the password prompt.
    banner_editor();
    EXPECT_EQ(driver.value("third"), "threefour");
    EXPECT_EQ(stored().banner, "one@two@threefour");
}

}  // namespace
}  // namespace dnv
