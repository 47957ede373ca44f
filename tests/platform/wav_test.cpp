// WAV files: the formats read and refused, the chunks walked, the time
// kept, files read only as far as kept, and the files written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound_clips.h"
#include "platform/wav.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// A WAV file: RIFF/WAVE, a "fmt " chunk (18 or 40 bytes for the
// extensible form) and the data.
struct WavSpec {
    // The fields are in the order the braced cases fill them: tag, channels, rate, bits, data,
    // then the extensible form with its sub_tag, a forced block align and a forced data size.
    unsigned tag = 1;
    unsigned channels = 1;
    uint32_t rate = 8000;
    unsigned bits = 16;
    Bytes data;
    bool extensible = false;
    unsigned sub_tag = 1;
    int align = -1;             // -1: channels x bits / 8
    int64_t data_claim = -1;    // -1: the data's size
};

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

// The RIFF size field is left 0 and the byte rate is worked out as rate x channels x bits / 8; in
// the extensible form the 0xFFFE tag takes the place of tag and a 22-byte extension follows,
// holding the bits again, a zero mask, sub_tag and 14 filler bytes, for a 40-byte chunk.
Bytes make_wav(const WavSpec& w) {
    Bytes fmt;
    put16(fmt, w.extensible ? 0xFFFE : w.tag);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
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
    put32(b, 0);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, static_cast<uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    put_tag(b, "data");
    // data_claim lets a case declare more data than the bytes that follow, which is how a
    // truncated file is built.
    put32(b, static_cast<uint32_t>(w.data_claim >= 0 ? w.data_claim : static_cast<int64_t>(w.data.size())));
    b.insert(b.end(), w.data.begin(), w.data.end());
    return b;
}

// Each case is parsed with a limit of 8000 ms, and accepted ones must report the format, channels,
// rate and frame bytes. 24-bit samples are widened by putting a zero low byte before each 3-byte
// sample, so {1,2,3,4,5,6} becomes {0,1,2,3,0,4,5,6}.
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
    // A partial last frame is cut: stereo 16-bit frames are 4 bytes, so 6 data bytes keep 4. A
    // claimed size of 1000 with 4 bytes present also keeps those 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavPcm pcm;
        ASSERT_EQ(wav_parse_pcm(make_wav(c.wav), 8000, pcm), c.ok ? 1 : 0);
        if (!c.ok) continue;
        EXPECT_EQ(pcm.format, c.format);
        EXPECT_EQ(pcm.channels, static_cast<int>(c.wav.channels));
        EXPECT_EQ(pcm.sample_rate, static_cast<int>(c.wav.rate));
        EXPECT_EQ(pcm.frames, c.frames);
    }
}

// The splicing below takes the clip as having its "fmt " chunk at bytes 12 to 36 and "data" from
// byte 36 on.
TEST(WavPcm, ChunksBeforeTheDataAreSkippedAndTheFormatMustComeFirst) {
    const Bytes clip = builtin_sound_wav(0);
    WavPcm plain;
    ASSERT_EQ(wav_parse_pcm(clip, 8000, plain), 1);
    // A chunk of odd size before "data" is padded to an even size.
    Bytes with_list(clip.begin(), clip.begin() + 36);
    // A LIST chunk declaring 3 bytes is followed by one pad byte, 12 bytes in all, so the parser
    // must skip 8 + 3 + 1 bytes to reach "data".
    for (uint8_t b : Bytes{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}) with_list.push_back(b);
    with_list.insert(with_list.end(), clip.begin() + 36, clip.end());
    WavPcm listed;
    ASSERT_EQ(wav_parse_pcm(with_list, 8000, listed), 1);
    EXPECT_EQ(listed.frames, plain.frames);
    EXPECT_EQ(wav_duration_ms(with_list), wav_duration_ms(clip));

    // "data" before "fmt ".
    Bytes data_first(clip.begin(), clip.begin() + 12);
    data_first.insert(data_first.end(), clip.begin() + 36, clip.end());
    data_first.insert(data_first.end(), clip.begin() + 12, clip.begin() + 36);
    EXPECT_EQ(wav_parse_pcm(data_first, 8000, listed), 0);
    EXPECT_EQ(wav_duration_ms(data_first), -1);

    Bytes not_wave = clip;
    // Byte 8 starts the WAVE tag, so this leaves a RIFF file that is not WAVE; the last bad input
    // is cut off at 30 bytes, inside the format chunk.
    not_wave[8] = 'X';
    const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '!'};
    for (const Bytes& bad : {not_wave, text, Bytes{}, Bytes(clip.begin(), clip.begin() + 30)}) {
        EXPECT_EQ(wav_parse_pcm(bad, 8000, listed), 0);
        EXPECT_EQ(wav_duration_ms(bad), -1);
    }
}

TEST(WavPcm, KeepsAtMostTheTimeAskedFor) {
    // At 22050 Hz, 500 ms is 11025 frames of 2 bytes, which is 22050 bytes; a limit longer than
    // the clip keeps every data byte after the 44-byte header.
    const Bytes clip = builtin_sound_wav(3);  // 1.4 s at 22050 Hz, 16-bit mono
    WavPcm pcm;
    ASSERT_EQ(wav_parse_pcm(clip, 500, pcm), 1);
    EXPECT_EQ(pcm.frames.size(), 22050u / 2 * 2);
    EXPECT_EQ(pcm.duration_ms(), 500);
    ASSERT_EQ(wav_parse_pcm(clip, 60000, pcm), 1);
    EXPECT_EQ(pcm.frames.size(), clip.size() - 44);
    EXPECT_EQ(pcm.duration_ms(), wav_duration_ms(clip));
}

class WavFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory, removed again afterwards.
    void SetUp() override { dir_ = test::make_temp_dir(); }
    void TearDown() override { test::remove_tree(dir_); }
    void make(const std::string& name, const Bytes& bytes) { test::write_bytes(dir_ + "/" + name, bytes); }
    std::string dir_;
};

TEST_F(WavFileTest, FilesAreReadAsFarAsTheyAreKept) {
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
    // For a clip within the limit, reading the file and parsing the same bytes in memory give the
    // same frames.
    EXPECT_EQ(pcm.frames, from_memory.frames);

    make("Text.wav", {'h', 'e', 'l', 'l', 'o'});
    // A file that is not WAV and a file that does not exist both return 0.
    EXPECT_EQ(wav_read_pcm(dir_ + "/Text.wav", 8000, pcm), 0);
    EXPECT_EQ(wav_read_pcm(dir_ + "/None.wav", 8000, pcm), 0);
}

TEST(WavWrite, MonoSixteenBitSamplesReadBackAsWritten) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1000};
    const Bytes wav = wav_from_mono16(samples, 11025);
    // Six samples of 2 bytes make 12 data bytes after the 44-byte header.
    ASSERT_EQ(wav.size(), 44u + 12);
    EXPECT_EQ(test::hex(Bytes(wav.begin(), wav.begin() + 44)),
              "52 49 46 46 30 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 "
              "11 2B 00 00 22 56 00 00 02 00 10 00 64 61 74 61 0C 00 00 00");
    WavPcm pcm;
    ASSERT_EQ(wav_parse_pcm(wav, 1000, pcm), 1);
    EXPECT_EQ(pcm.sample_rate, 11025);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.format, SampleFormat::INT16);
    // The 1000 ms limit keeps all six samples, as their little-endian bytes in the order written.
    EXPECT_EQ(test::hex(pcm.frames), "00 00 01 00 FF FF FF 7F 00 80 E8 03");
    // 11025 samples at 11025 Hz make exactly 1000 ms.
    EXPECT_EQ(wav_duration_ms(wav_from_mono16(std::vector<int16_t>(11025), 11025)), 1000);
}

}  // namespace
}  // namespace dnv
