// The alarm sound list (which files of the sound folder are offered, under
// which names, in which order), finding a stored name in it, and the file
// and the samples an entry plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound_clips.h"
#include "platform/wav.h"
#include "prefs/alarm_sounds.h"
#include "support/test_support.h"

namespace dnv {
namespace {

namespace fs = std::filesystem;

TEST(SoundList, WhichFileNamesAreOfferedAndAs) {
    struct Case {
        const char* file;
        const char* entry;  // "" when not offered
    };
    const std::string fifty_one(51, 'x');
    const std::string fifty_two(52, 'x');
    const Case cases[] = {
        {"Chimes.wav", "Chimes"},
        {"Ding.old.wav", "Ding"},      // cut at the first "."
        {"Beep.WAV", "Beep"},          // the ending in any case
        {"Alarm5.wav", ""},            // "Alarm" belongs to the built-in sounds
        {"MyAlarmClock.wav", ""},
        {"alarm9.wav", "alarm9"},      // ...in exact case only
        {"notes.txt", ""},
        {"Chimes.wav.bak", ""},
        {"wav", ""},
        {".wav", ""},                  // nothing before the first "."
        {".hidden.wav", ""},
        {"Caf\xC3\xA9.wav", "Caf\xC3\xA9"},  // "Café": written as one 8-bit character
        {"\xE6\x97\xA5\xE6\x9C\xAC.wav", ""},  // not writable in the 8-bit text
    };
    for (const Case& c : cases) EXPECT_EQ(sound_entry_of_file(c.file), c.entry) << c.file;
    // The stored name holds 51 characters; a longer one is left out rather
    // than cut, since a cut name would name no file.
    EXPECT_EQ(sound_entry_of_file(fifty_one + ".wav"), fifty_one);
    EXPECT_EQ(sound_entry_of_file(fifty_two + ".wav"), "");
    EXPECT_EQ(sound_entry_of_file(std::string(50, 'x') + "\xC3\xA9.wav").size(), 52u) << "51 characters, 52 bytes";
}

class SoundFolderTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::make_temp_dir(); }
    void TearDown() override { test::remove_tree(dir_); }
    void make(const std::string& name, const Bytes& bytes = {'x'}) { test::write_bytes(dir_ + "/" + name, bytes); }
    std::string dir_;
};

TEST_F(SoundFolderTest, ListIsTheBuiltInSoundsThenTheOfferedFilesByName) {
    for (const char* name : {"zoo.wav", "Chimes.wav", "Ding.old.wav", "Alarm5.wav", "beep.WAV", "notes.txt"}) make(name);
    fs::create_directory(dir_ + "/Folder.wav");
    fs::create_symlink(dir_ + "/zoo.wav", dir_ + "/Link.wav");
    const std::vector<std::string> expected = {"Alarm1", "Alarm2", "Alarm3", "Alarm4",
                                               "beep",   "Chimes", "Ding",   "Link",   "zoo"};
    EXPECT_EQ(alarm_sound_list(dir_), expected);
}

TEST_F(SoundFolderTest, MissingFolderOffersTheBuiltInSoundsOnly) {
    const std::vector<std::string> expected = {"Alarm1", "Alarm2", "Alarm3", "Alarm4"};
    EXPECT_EQ(alarm_sound_list(dir_ + "/none"), expected);
}

TEST(SoundList, StoredNameSelectsTheFirstEntryBeginningWithItIgnoringCase) {
    const std::vector<std::string> list = {"Alarm1", "Alarm2", "Alarm3", "Alarm4", "Chimes",
                                           "chimes2", "\xC3\x89t\xC3\xA9"};  // "Été"
    struct Case {
        const char* stored;
        int row;
    };
    const Case cases[] = {
        {"Alarm1", 0},  {"Alarm", 0},   {"alarm3", 2}, {"ALARM4", 3},
        {"Chimes", 4},  {"chimes2", 5}, {"Chi", 4},    {"Gong", 0},
        {"Alarm12", 0}, {"", 0},        {"\xC3\xA9T\xC3\x89", 6},  // "éTÉ"
    };
    for (const Case& c : cases) EXPECT_EQ(alarm_sound_index(list, c.stored), c.row) << c.stored;
    EXPECT_EQ(alarm_sound_index({}, "Alarm1"), 0);
}

TEST_F(SoundFolderTest, EntryPlaysItsOwnFileOrTheFileItWasListedFrom) {
    for (const char* name : {"Chimes.wav", "Ding.old.wav", "Beep.WAV", "Alarm5.wav"}) make(name);
    fs::create_directory(dir_ + "/Dir.wav");
    EXPECT_EQ(alarm_sound_file(dir_, "Chimes"), dir_ + "/Chimes.wav");
    EXPECT_EQ(alarm_sound_file(dir_, "Ding"), dir_ + "/Ding.old.wav");
    EXPECT_EQ(alarm_sound_file(dir_, "Beep"), dir_ + "/Beep.WAV");
    EXPECT_EQ(alarm_sound_file(dir_, "Alarm5"), "") << "not offered, so not played";
    EXPECT_EQ(alarm_sound_file(dir_, "Dir"), "");
    EXPECT_EQ(alarm_sound_file(dir_, "Gone"), "");
    EXPECT_EQ(alarm_sound_file(dir_, ""), "");
    make("Ding.wav");
    EXPECT_EQ(alarm_sound_file(dir_, "Ding"), dir_ + "/Ding.wav") << "the entry's own file comes first";
}

TEST(SoundList, TheBuiltInNames) {
    for (int i = 0; i < BUILTIN_SOUND_COUNT; ++i) EXPECT_EQ(builtin_sound_name(i), "Alarm" + std::to_string(i + 1));
    EXPECT_EQ(builtin_sound_name(4), "");
    EXPECT_EQ(builtin_sound_name(-1), "");
}

TEST_F(SoundFolderTest, EachEntryPlaysItsClipOrItsFile) {
    // A sound file: a second of silence at 8000 Hz, told apart from the
    // clips by its rate.
    make("Chimes.wav", wav_from_mono16(std::vector<int16_t>(8000, 0), 8000));
    make("Broken.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    struct Case {
        int index;
        const char* entry;
        int sample_rate;  // 0: nothing to play
    };
    const Case cases[] = {
        {0, "Alarm1", 22050},  {3, "Alarm4", 22050},
        {2, "Chimes", 22050},  // the index decides: entries 0..3 are the clips
        {4, "Chimes", 8000},   {5, "Chimes", 8000},
        {4, "Broken", 0},      // no sound in it
        {4, "Gone", 0},        // no such file
        {4, "Alarm1", 0},      // a built-in name beyond the clips names no file
    };
    for (const Case& c : cases) {
        WavPcm pcm;
        const int read = alarm_sound_samples(dir_, c.index, c.entry, 500, pcm);
        SCOPED_TRACE(::testing::Message() << c.index << " " << c.entry);
        EXPECT_EQ(read, c.sample_rate ? 1 : 0);
        if (!read) continue;
        EXPECT_EQ(pcm.sample_rate, c.sample_rate);
        EXPECT_LE(pcm.duration_ms(), 500) << "no more than asked for";
    }
    WavPcm clip;
    ASSERT_EQ(alarm_sound_samples(dir_, 1, "Alarm2", 60000, clip), 1);
    WavPcm direct;
    ASSERT_EQ(wav_parse_pcm(builtin_sound_wav(1), 60000, direct), 1);
    EXPECT_EQ(clip.frames, direct.frames);
}

}  // namespace
}  // namespace dnv
