// The alarm sound list (which files of the sound folder are offered, under
// which names, in which order), finding a stored name in it, the file an
// entry plays, and the built-in clips as WAV files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace dnv {
namespace {

namespace fs = std::filesystem;

// Each row gives sound_entry_of_file a file name and the entry it must yield, where an empty entry
// means the file is not offered. The entry is everything before the first ".", and the file counts
// only when the text after its last "." is "wav" in any case. So "Ding.old.wav" gives "Ding",
// while "Chimes.wav.bak" and "notes.txt" give nothing.
TEST(SoundList, WhichFileNamesAreOfferedAndAs) {
    struct Case {
        const char* file;
        const char* entry;  // "" when not offered
    };
    // These two names sit on either side of the 51-character limit of a stored name.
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
    // The limit counts characters of the 8-bit text, not bytes. Fifty "x" plus one two-byte
    // character is 51 characters, so the file is offered, and the entry comes back still in UTF-8.
    EXPECT_EQ(sound_entry_of_file(std::string(50, 'x') + "\xC3\xA9.wav").size(), 52u) << "51 characters, 52 bytes";
}

// Each test gets a fresh temporary folder, removed again in TearDown. make writes a single byte by
// default, since listing looks only at names.
class SoundFolderTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::make_temp_dir(); }
    void TearDown() override { test::remove_tree(dir_); }
    void make(const std::string& name, const Bytes& bytes = {'x'}) { test::write_bytes(dir_ + "/" + name, bytes); }
    std::string dir_;
};

// The four built-in entries come first in fixed order, then the offered entries sorted without
// regard to case, so "beep" precedes "Chimes". A directory named like a sound is left out, and a
// symlink to a sound file is listed.
TEST_F(SoundFolderTest, ListIsTheBuiltInSoundsThenTheOfferedFilesByName) {
    for (const char* name : {"zoo.wav", "Chimes.wav", "Ding.old.wav", "Alarm5.wav", "beep.WAV", "notes.txt"}) make(name);
    fs::create_directory(dir_ + "/Folder.wav");
    fs::create_symlink(dir_ + "/zoo.wav", dir_ + "/Link.wav");
    const std::vector<std::string> expected = {"Alarm1", "Alarm2", "Alarm3", "Alarm4",
                                               "beep",   "Chimes", "Ding",   "Link",   "zoo"};
    EXPECT_EQ(alarm_sound_list(dir_), expected);
}

// A folder that does not exist is not an error; only the built-in entries remain.
TEST_F(SoundFolderTest, MissingFolderOffersTheBuiltInSoundsOnly) {
    const std::vector<std::string> expected = {"Alarm1", "Alarm2", "Alarm3", "Alarm4"};
    EXPECT_EQ(alarm_sound_list(dir_ + "/none"), expected);
}

// alarm_sound_index returns the row of the first entry that begins with the stored name, compared
// without case, including non-ASCII letters. "Chi" picks row 4 rather than row 5 because row 4
// comes first. A name no entry begins with, such as "Alarm12", falls back to row 0, and so does an
// empty list.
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

// alarm_sound_file maps an entry back to a path in the folder. It gives "" for an entry the list
// would not offer, for a directory, for a missing file and for an empty name.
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
    // Adding "Ding.wav" changes the answer for "Ding", so the file is chosen from the folder as it
    // stands at the call.
    make("Ding.wav");
    EXPECT_EQ(alarm_sound_file(dir_, "Ding"), dir_ + "/Ding.wav") << "the entry's own file comes first";
}

// Each built-in index must be named "Alarm" plus its 1-based number and hold a well-formed mono
// 16-bit clip. Indexes outside 0..3 give an empty clip and an empty name.
TEST(BuiltInSounds, AreFourDistinctShortPcmWavFiles) {
    std::set<Bytes> seen;
    for (int i = 0; i < BUILTIN_SOUND_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(builtin_sound_name(i), "Alarm" + std::to_string(i + 1));
        const Bytes wav = builtin_sound_wav(i);
        // 44 bytes is the plain PCM header: 12 for RIFF/WAVE, 24 for the fmt chunk and 8 for the
        // data chunk header. At least one sample byte must follow it.
        ASSERT_GT(wav.size(), 44u);
        // RIFF / WAVE, a 16-byte PCM fmt chunk: mono, 22050 Hz, 16 bits.
        EXPECT_EQ(test::hex(Bytes(wav.begin(), wav.begin() + 12)).substr(0, 11), "52 49 46 46");
        EXPECT_EQ(test::hex(Bytes(wav.begin() + 8, wav.begin() + 36)),
                  "57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 22 56 00 00 44 AC 00 00 02 00 10 00");
        // Both size fields are little-endian. The top byte is widened to uint32_t before its shift
        // so it cannot land in an int's sign bit.
        const uint32_t riff = wav[4] | wav[5] << 8 | wav[6] << 16 | static_cast<uint32_t>(wav[7]) << 24;
        const uint32_t data = wav[40] | wav[41] << 8 | wav[42] << 16 | static_cast<uint32_t>(wav[43]) << 24;
        // The RIFF size excludes its own 8-byte header. The data size covering everything after
        // byte 44 means no chunk follows the samples.
        EXPECT_EQ(riff, wav.size() - 8);
        EXPECT_EQ(data, wav.size() - 44);
        const int ms = wav_duration_ms(wav);
        EXPECT_GE(ms, 500);
        EXPECT_LE(ms, 1500);
        // Audible but not clipped.
        int peak = 0;
        // Samples are signed 16-bit little-endian, and the bound skips a lone trailing byte. Peak
        // limits: above 8000 is audible, and below 32767 means no sample reaches full scale.
        for (size_t at = 44; at + 1 < wav.size(); at += 2)
            peak = std::max(peak, std::abs(static_cast<int16_t>(wav[at] | wav[at + 1] << 8)));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);
        seen.insert(wav);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(builtin_sound_wav(4).empty());
    EXPECT_TRUE(builtin_sound_wav(-1).empty());
    EXPECT_EQ(builtin_sound_name(4), "");
}

// A WAV file: RIFF/WAVE, a "fmt " chunk (18 or 40 bytes for the
// extensible form) and the data.
struct WavSpec {
    // The test tables fill these fields by position: tag, channels, rate, bits, data, extensible,
    // sub_tag, align, data_claim. Reordering them changes every case.
    unsigned tag = 1;
    unsigned channels = 1;
    uint32_t rate = 8000;
    unsigned bits = 16;
    Bytes data;
    bool extensible = false;
    // sub_tag is written only in the extensible form, as the first two bytes of the sub-format;
    // tag is then replaced by 0xFFFE.
    unsigned sub_tag = 1;
    int align = -1;             // -1: channels x bits / 8
    int64_t data_claim = -1;    // -1: the data's size
};

// put16 and put32 write little-endian. put_tag copies exactly four characters, so its argument
// needs at least four.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// The fmt body is built first so that its length can be written before it. The extensible form
// adds 24 bytes: a size of 22, valid bits, a zero channel mask, the sub-format tag and 14 filler
// bytes.
Bytes make_wav(const WavSpec& w) {
    Bytes fmt;
    put16(fmt, w.extensible ? 0xFFFE : w.tag);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
    // The byte rate is rate × channels × bits / 8, e.g. 8000 × 1 × 16 / 8 = 16000.
    put32(fmt, w.rate * w.channels * w.bits / 8);
    put16(fmt, w.align >= 0 ? static_cast<unsigned>(w.align) : w.channels * w.bits / 8);
    put16(fmt, w.bits);
    if (w.extensible) {
        put16(fmt, 22);
        put16(fmt, w.bits);
        put32(fmt, 0);
        put16(fmt, w.sub_tag);
        for (int i = 0; i < 14; ++i) fmt.push_back(0x11);
    }
    Bytes b;
    put_tag(b, "RIFF");
    // The RIFF size stays 0, and the cases that expect success show the parser does not rely on
    // it.
    put32(b, 0);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, static_cast<uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    put_tag(b, "data");
    // data_claim may state more bytes than follow, as in the truncated case, which claims 1000 but
    // holds 4.
    put32(b, static_cast<uint32_t>(w.data_claim >= 0 ? w.data_claim : static_cast<int64_t>(w.data.size())));
    b.insert(b.end(), w.data.begin(), w.data.end());
    return b;
}

// The 8000 passed to wav_parse_pcm is the most milliseconds kept, far above every clip here.
// 24-bit samples are widened by putting a zero low byte before each: {1,2,3} becomes {0,1,2,3}. A
// 16-bit stereo frame is 4 bytes, so 6 bytes keep 4.
TEST(WavPcm, FormatsThePlayerTakesAndThoseItRefuses) {
    using F = SampleFormat;
    const Bytes six = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        WavSpec wav;
        bool ok;
        F format;
        Bytes frames;
    };
    const Case cases[] = {
        {"8-bit mono", {1, 1, 8000, 8, six}, true, F::UINT8, six},
        {"16-bit stereo", {1, 2, 44100, 16, {1, 2, 3, 4, 5, 6, 7, 8}}, true, F::INT16, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"24-bit widened to 32", {1, 1, 8000, 24, six}, true, F::INT32, {0, 1, 2, 3, 0, 4, 5, 6}},
        {"32-bit integer", {1, 1, 8000, 32, {1, 2, 3, 4}}, true, F::INT32, {1, 2, 3, 4}},
        {"32-bit float", {3, 1, 8000, 32, {1, 2, 3, 4}}, true, F::FLOAT32, {1, 2, 3, 4}},
        {"extensible PCM", {1, 1, 8000, 16, {1, 2}, true, 1}, true, F::INT16, {1, 2}},
        {"extensible float", {1, 1, 8000, 32, {1, 2, 3, 4}, true, 3}, true, F::FLOAT32, {1, 2, 3, 4}},
        {"a partial last frame is dropped", {1, 2, 8000, 16, {1, 2, 3, 4, 5, 6}}, true, F::INT16, {1, 2, 3, 4}},
        {"a truncated file keeps what it holds", {1, 1, 8000, 16, {1, 2, 3, 4}, false, 1, -1, 1000}, true, F::INT16,
         {1, 2, 3, 4}},
        {"64-bit float", {3, 1, 8000, 64, Bytes(8, 1)}, false, F::INT16, {}},
        {"compressed (ADPCM)", {2, 1, 8000, 4, six}, false, F::INT16, {}},
        {"extensible ADPCM", {1, 1, 8000, 16, {1, 2}, true, 2}, false, F::INT16, {}},
        {"12 bits", {1, 1, 8000, 12, six}, false, F::INT16, {}},
        {"no channels", {1, 0, 8000, 16, six}, false, F::INT16, {}},
        {"nine channels", {1, 9, 8000, 8, Bytes(9, 1)}, false, F::INT16, {}},
        {"a rate of 0", {1, 1, 0, 16, six}, false, F::INT16, {}},
        {"frame size not channels x bits", {1, 1, 8000, 16, six, false, 1, 4}, false, F::INT16, {}},
        {"no data", {1, 1, 8000, 16, {}}, false, F::INT16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavPcm pcm;
        // A refused parse returns 0, and its output is not examined.
        ASSERT_EQ(wav_parse_pcm(make_wav(c.wav), 8000, pcm), c.ok ? 1 : 0);
        if (!c.ok) continue;
        EXPECT_EQ(pcm.format, c.format);
        EXPECT_EQ(pcm.channels, static_cast<int>(c.wav.channels));
        EXPECT_EQ(pcm.sample_rate, static_cast<int>(c.wav.rate));
        EXPECT_EQ(pcm.frames, c.frames);
    }
}

TEST(WavPcm, ChunksBeforeTheDataAreSkippedAndTheFormatMustComeFirst) {
    const Bytes clip = builtin_sound_wav(0);
    WavPcm plain;
    ASSERT_EQ(wav_parse_pcm(clip, 8000, plain), 1);
    // A chunk of odd size before "data" is padded to an even size.
    Bytes with_list(clip.begin(), clip.begin() + 36);
    // The LIST chunk states size 3 and carries one pad byte, so 12 bytes go in at offset 36, the
    // end of the fmt chunk. The parser must round 3 up to 4 to find "data".
    for (uint8_t b : Bytes{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}) with_list.push_back(b);
    with_list.insert(with_list.end(), clip.begin() + 36, clip.end());
    WavPcm listed;
    ASSERT_EQ(wav_parse_pcm(with_list, 8000, listed), 1);
    EXPECT_EQ(listed.frames, plain.frames);
    EXPECT_EQ(wav_duration_ms(with_list), wav_duration_ms(clip));

    // "data" before "fmt ".
    Bytes data_first(clip.begin(), clip.begin() + 12);
    // Moving the data chunk ahead of the fmt chunk makes both the parse and the duration fail.
    data_first.insert(data_first.end(), clip.begin() + 36, clip.end());
    data_first.insert(data_first.end(), clip.begin() + 12, clip.begin() + 36);
    EXPECT_EQ(wav_parse_pcm(data_first, 8000, listed), 0);
    EXPECT_EQ(wav_duration_ms(data_first), -1);

    Bytes not_wave = clip;
    not_wave[8] = 'X';
    const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '!'};
    // The rejected inputs are: the WAVE tag altered at offset 8, plain text, empty input, and a
    // clip cut at 30 bytes, inside its fmt chunk.
    for (const Bytes& bad : {not_wave, text, Bytes{}, Bytes(clip.begin(), clip.begin() + 30)}) {
        EXPECT_EQ(wav_parse_pcm(bad, 8000, listed), 0);
        EXPECT_EQ(wav_duration_ms(bad), -1);
    }
}

TEST(WavPcm, KeepsAtMostTheTimeAskedFor) {
    const Bytes clip = builtin_sound_wav(3);  // 1.4 s at 22050 Hz, 16-bit mono
    WavPcm pcm;
    ASSERT_EQ(wav_parse_pcm(clip, 500, pcm), 1);
    // A 500 ms cap at 22050 Hz keeps 11025 frames of 2 bytes, i.e. 22050 bytes. A 60000 ms cap
    // keeps the whole clip.
    EXPECT_EQ(pcm.frames.size(), 22050u / 2 * 2);
    EXPECT_EQ(pcm.duration_ms(), 500);
    ASSERT_EQ(wav_parse_pcm(clip, 60000, pcm), 1);
    EXPECT_EQ(pcm.frames.size(), clip.size() - 44);
    EXPECT_EQ(pcm.duration_ms(), wav_duration_ms(clip));
}

TEST_F(SoundFolderTest, FilesAreReadAsFarAsTheyAreKept) {
    // 20 s claimed and present; 8 s kept.
    WavSpec w{1, 1, 8000, 8, Bytes(8000 * 20, 0x80)};
    make("Long.wav", make_wav(w));
    WavPcm pcm;
    ASSERT_EQ(wav_read_pcm(dir_ + "/Long.wav", 8000, pcm), 1);
    EXPECT_EQ(pcm.duration_ms(), 8000);
    EXPECT_EQ(pcm.format, SampleFormat::UINT8);
    EXPECT_EQ(wav_duration_ms(make_wav(w)), 20000);

    make("Short.wav", builtin_sound_wav(1));
    WavPcm from_memory;
    ASSERT_EQ(wav_parse_pcm(builtin_sound_wav(1), 8000, from_memory), 1);
    ASSERT_EQ(wav_read_pcm(dir_ + "/Short.wav", 8000, pcm), 1);
    // Reading from a file must yield the same frames as parsing the same bytes from memory.
    EXPECT_EQ(pcm.frames, from_memory.frames);

    make("Text.wav", {'h', 'e', 'l', 'l', 'o'});
    // A file that is not a WAV and a file that does not exist both give 0.
    EXPECT_EQ(wav_read_pcm(dir_ + "/Text.wav", 8000, pcm), 0);
    EXPECT_EQ(wav_read_pcm(dir_ + "/None.wav", 8000, pcm), 0);
}

}  // namespace
}  // namespace dnv
