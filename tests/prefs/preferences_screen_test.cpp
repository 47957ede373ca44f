// The Preferences screen driven as a person would: what it shows on opening,
// the sound list, the two time boxes and their pickers, the PIN rules and
// what "OK" writes into "DNVPref.pdb".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/canvas.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "platform/sound_clips.h"
#include "platform/sound_qt.h"
#include "prefs/alarm_sounds.h"
#include "prefs/banner_screen.h"
#include "prefs/preferences_screen.h"
#include "prefs/prefs_screen_fixture.h"
#include "prompts/pick_time_screen.h"

namespace dnv {
namespace {

using kit::fixture::ink_box;

constexpr int DIALOG = PREFERENCES_DIALOG;
constexpr int SOUND_LIST = PREFS_SOUND_LIST;
constexpr int SECURITY = PREFS_SECURITY;
constexpr int PIN_BOX = PREFS_PIN_BOX;
constexpr int OK = PREFS_OK;
constexpr int BANNER = PREFS_BANNER;
constexpr kit::Point PICK_TIME_AM{175, 57};
constexpr kit::Point PICK_TIME_PM{205, 57};

// The time boxes: 97 pixels wide from the sound list's left edge (81).
constexpr kit::Rect START_BOX{81, 55, 178, 74};
constexpr kit::Rect END_BOX{81, 73, 178, 92};
// Where "PIN:", the PIN box and its underline sit, below "Security".
constexpr kit::Rect PIN_AREA{0, 130, 120, 160};

// The screen shows `text` in `box` exactly as a dashed box with the text
// centred in it (compared pixel by pixel with a painting of just that).
::testing::AssertionResult shows_time(const kit::Image& shown, kit::Rect box, const std::string& text) {
    const kit::Image want = kit::paint_image(kit::DEVICE_WIDTH, kit::DEVICE_HEIGHT, [&](kit::Canvas& c) {
        kit::draw_dashed_box(c, box);
        kit::draw_text(c, text, box, kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE);
    });
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (!(shown.at(x, y) == want.at(x, y)))
                return ::testing::AssertionFailure() << "not \"" << text << "\": pixel " << x << "," << y << " differs";
    return ::testing::AssertionSuccess();
}

bool inked(const kit::Image& img, kit::Rect area) { return !ink_box(img, area).empty(); }

class PreferencesScreenTest : public test::PrefsScreenTest {
protected:
    void save(const Preferences& p) { ASSERT_EQ(prefs_save(p), 1); }
    void make_sound(const std::string& name, const Bytes& bytes) {
        std::filesystem::create_directories(path("sounds"));
        test::write_bytes(path("sounds/" + name), bytes);
    }
};

TEST_F(PreferencesScreenTest, FirstStartShowsTheDefaultsAndOkShrinksTheRecordTo53Bytes) {
    ASSERT_EQ(prefs_ensure_file(), 1);
    ASSERT_EQ(record1().size(), 66u + 1) << "the created record, with its end marker";
    driver.on(DIALOG).read(SOUND_LIST, "sound").grab("shown").press(OK);
    preferences_screen();

    EXPECT_EQ(driver.value("sound"), "Alarm1");
    const kit::Image shown = driver.image("shown");
    EXPECT_TRUE(shows_time(shown, START_BOX, "12:00 A"));
    EXPECT_TRUE(shows_time(shown, END_BOX, "12:00 P"));
    EXPECT_FALSE(shows_time(shown, END_BOX, "12:00 A")) << "the comparison tells texts apart";
    EXPECT_FALSE(inked(shown, PIN_AREA)) << "PIN box, label and underline hidden";
    // "Security" was unticked: "OK" asked for no PIN and stored "NIL".
    EXPECT_EQ(test::hex(record1()), test::DEFAULT_SIX_HEX);
    EXPECT_EQ(stored(), Preferences{});
}

TEST_F(PreferencesScreenTest, MissingFileIsCreatedWithTheDefaultsOnOpening) {
    driver.on(DIALOG).read(SOUND_LIST, "sound").end(0);
    preferences_screen();
    EXPECT_EQ(driver.value("sound"), "Alarm1");
    EXPECT_EQ(record1().size(), 66u + 1) << "created, not yet saved";
    EXPECT_EQ(stored(), Preferences{});
}

TEST_F(PreferencesScreenTest, StoredSoundSelectsTheFirstEntryBeginningWithIt) {
    for (const char* f : {"Chimes.wav", "Ding.old.wav", "Alarm5.wav"}) make_sound(f, builtin_sound_wav(0));
    struct Case {
        const char* stored;
        const char* selected;
    };
    const Case cases[] = {
        {"Alarm1", "Alarm1"}, {"Alarm", "Alarm1"},  {"alarm3", "Alarm3"}, {"Chimes", "Chimes"},
        {"Ding", "Ding"},     {"Gong", "Alarm1"},   {"Alarm5", "Alarm1"},  // not listed
    };
    for (const Case& c : cases) {
        Preferences p;
        p.alarm_sound = c.stored;
        save(p);
        driver.on(DIALOG).read(SOUND_LIST, c.stored).end(0);
        preferences_screen();
        EXPECT_EQ(driver.value(c.stored), c.selected) << c.stored;
    }
}

TEST_F(PreferencesScreenTest, ChosenSoundPlaysAndOkStoresIt) {
    // This machine may have no audio device: playing must then neither hang
    // nor fail. A file that is no sound at all is played as nothing.
    make_sound("Chimes.wav", builtin_sound_wav(3));
    make_sound("Ding.old.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    driver.on(DIALOG).pick(SOUND_LIST, "Alarm3").pick(SOUND_LIST, "Ding").pick(SOUND_LIST, "Chimes").press(OK);
    preferences_screen();
    Preferences want;
    want.alarm_sound = "Chimes";
    EXPECT_EQ(stored(), want);
}

TEST_F(PreferencesScreenTest, PlayingAnswersWhetherTheSoundWasPlayed) {
    driver.on(DIALOG).end(0);
    preferences_screen();  // the application now runs
    WavPcm clip;
    ASSERT_EQ(alarm_sound_samples(path("sounds"), 0, "Alarm1", SOUND_PLAY_LIMIT_MS, clip), 1);
    // Played where there is an audio output, not played where there is none.
    EXPECT_EQ(play_sound(clip), audio_output_available() ? 1 : 0);
    EXPECT_EQ(play_sound(WavPcm{}), 0) << "nothing to play";
    WavPcm no_channels = clip;
    no_channels.channels = 0;
    EXPECT_EQ(play_sound(no_channels), 0) << "samples no output takes";
}

TEST_F(PreferencesScreenTest, PinRules) {
    struct Case {
        const char* name;
        const char* stored_pin;
        bool tick;
        const char* typed;    // typed into the PIN box after ticking
        bool message;         // "Pin must be 4 digits"
        const char* saved;    // the PIN stored by "OK" (message: nothing saved)
    };
    const Case cases[] = {
        {"two digits", "NIL", true, "12", true, nullptr},
        {"no digits", "NIL", true, "", true, nullptr},
        {"four digits", "NIL", true, "4071", false, "4071"},
        {"a fifth digit cannot be typed", "NIL", true, "12345", false, "1234"},
        {"only digits can be typed", "NIL", true, "1a2b3c4", false, "1234"},
        {"stored PIN kept", "8642", true, "", false, "8642"},
        {"unticking stores NIL", "8642", false, "", false, "NIL"},
        {"a stored PIN of letters is refused", "ab12", true, "", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p;
        p.pin = c.stored_pin;
        save(p);
        const Bytes before = test::read_bytes(path(PREFS_FILE));
        const size_t first = driver.openings().size();
        kit::Script& s = driver.on(DIALOG).check(SECURITY, c.tick);
        if (*c.typed) s.type(PIN_BOX, c.typed);
        s.press(OK);
        if (c.message) {
            s.end(0);  // the screen stays open after the message; leave it
            driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
        }
        preferences_screen();
        if (c.message) {
            ASSERT_EQ(driver.openings().size(), first + 2);
            EXPECT_EQ(driver.openings()[first + 1].caption, "Preferences");
            EXPECT_EQ(driver.openings()[first + 1].text, "Pin must be 4 digits");
            EXPECT_EQ(test::read_bytes(path(PREFS_FILE)), before) << "nothing saved";
        } else {
            EXPECT_EQ(driver.openings().size(), first + 1);
            EXPECT_EQ(stored().pin, c.saved);
        }
    }
}

TEST_F(PreferencesScreenTest, ThePinBoxHasTheFocusWhenSecurityIsTickedAndAfterARefusedPin) {
    // Typed straight after ticking, and straight after the message: each
    // time the keystrokes land in the PIN box.
    driver.on(DIALOG).check(SECURITY, true).type("12").press(OK).type("34").press(OK);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    preferences_screen();
    ASSERT_EQ(driver.openings().size(), 2u);
    EXPECT_EQ(driver.openings()[1].text, "Pin must be 4 digits");
    EXPECT_EQ(stored().pin, "1234");
}

TEST_F(PreferencesScreenTest, SecurityShowsAndHidesThePinBoxWhichKeepsItsText) {
    driver.on(DIALOG)
        .grab("off")
        .check(SECURITY, true)
        .grab("on")
        .type(PIN_BOX, "9876")
        .check(SECURITY, false)
        .grab("off again")
        .check(SECURITY, true)
        .read(PIN_BOX, "kept")
        .check(SECURITY, false)
        .press(OK);
    preferences_screen();
    EXPECT_FALSE(inked(driver.image("off"), PIN_AREA));
    EXPECT_TRUE(inked(driver.image("on"), PIN_AREA));
    EXPECT_FALSE(inked(driver.image("off again"), PIN_AREA));
    EXPECT_EQ(driver.value("kept"), "9876");
    EXPECT_EQ(stored().pin, "NIL");
}

TEST_F(PreferencesScreenTest, TimesShowAsHourMinutesAndOneLetter) {
    Preferences p;
    p.day_start = 0.25f;
    p.day_end = 0.75f;
    save(p);
    driver.on(DIALOG).grab("shown").press(OK);
    preferences_screen();
    EXPECT_TRUE(shows_time(driver.image("shown"), START_BOX, "6:00 A"));
    EXPECT_TRUE(shows_time(driver.image("shown"), END_BOX, "6:00 P"));
    EXPECT_EQ(stored(), p);
}

TEST_F(PreferencesScreenTest, TappingATimeBoxPicksThatTime) {
    // Each tap opens the time picker, where "PM" then "OK" turns the
    // 6:00 AM start of the day into 6:00 PM. Which of the two times changed
    // tells which box the tap hit; a tap outside both opens nothing.
    struct Case {
        kit::Point tap;
        int field;  // 0 none, 1 start, 2 end
    };
    const Case cases[] = {
        {{81, 55}, 1},  {{178, 74}, 1}, {{130, 64}, 1},  // the start box, edges included
        {{81, 75}, 2},  {{178, 92}, 2}, {{130, 84}, 2},  // the end box below y 74
        {{80, 64}, 0},  {{179, 84}, 0}, {{130, 54}, 0},  {{130, 93}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tap.x << "," << c.tap.y);
        Preferences p;
        p.day_start = 0.25f;
        p.day_end = 0.25f;
        save(p);
        const std::string after = "after " + std::to_string(c.tap.x) + "," + std::to_string(c.tap.y);
        driver.on(DIALOG).tap(c.tap.x, c.tap.y).grab(after).press(OK);
        if (c.field) driver.on(PICK_TIME_DIALOG).tap(PICK_TIME_PM.x, PICK_TIME_PM.y).press(PICK_TIME_OK);
        preferences_screen();
        const Preferences back = stored();
        EXPECT_EQ(back.day_start, c.field == 1 ? 0.75f : 0.25f);
        EXPECT_EQ(back.day_end, c.field == 2 ? 0.75f : 0.25f);
        EXPECT_TRUE(shows_time(driver.image(after), START_BOX, c.field == 1 ? "6:00 P" : "6:00 A"));
        EXPECT_TRUE(shows_time(driver.image(after), END_BOX, c.field == 2 ? "6:00 P" : "6:00 A"));
    }
}

TEST_F(PreferencesScreenTest, CancelledPickerLeavesTheTime) {
    driver.on(DIALOG).tap(130, 64).tap(130, 84).press(OK);
    driver.on(PICK_TIME_DIALOG).tap(PICK_TIME_PM.x, PICK_TIME_PM.y).press(PICK_TIME_CANCEL);
    driver.on(PICK_TIME_DIALOG).tap(PICK_TIME_AM.x, PICK_TIME_AM.y).press(PICK_TIME_CANCEL);
    preferences_screen();
    EXPECT_EQ(stored(), Preferences{});
}

TEST_F(PreferencesScreenTest, MuteAndBannerSurviveAnUnchangedSave) {
    Preferences p;
    p.alarm_sound = "Alarm2";
    p.pin = "1357";
    p.banner = "Take@your@pills";
    p.mute_until = MUTE_ON;
    save(p);
    const Bytes before = record1();
    driver.on(DIALOG).press(OK);
    preferences_screen();
    EXPECT_EQ(record1(), before);
    EXPECT_EQ(stored().mute_until, -2.0);
}

TEST_F(PreferencesScreenTest, TipsSymbolAndBannerButtonOpenTheirScreens) {
    driver.on(DIALOG).tap(205, 10).tap(230, 10).press(BANNER).press(OK);  // 205: the title bar, no tips
    driver.on(TIPS_DIALOG).read(TIPS_TEXT, "tip").press(TIPS_DONE);
    driver.on(BANNER_PASSWORD_DIALOG).type(BANNER_PASSWORD_BOX, "wrong").press(BANNER_OK);
    preferences_screen();
    ASSERT_EQ(driver.openings().size(), 3u);
    EXPECT_EQ(driver.openings()[1].dialog, TIPS_DIALOG);
    EXPECT_EQ(driver.value("tip"), tip_text(TIP_PREFERENCES));
    EXPECT_EQ(driver.openings()[2].dialog, BANNER_PASSWORD_DIALOG);
}

}  // namespace
}  // namespace dnv
