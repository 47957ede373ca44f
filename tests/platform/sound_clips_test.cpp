// The built-in alarm sounds as WAV files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/sound_clips.h"
#include "platform/wav.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// Runs over each index below BUILTIN_SOUND_COUNT, then expects four distinct clips and empty bytes
// for indices just outside that range.
TEST(BuiltInSounds, AreFourDistinctShortPcmWavFiles) {
    std::set<Bytes> seen;
    for (int i = 0; i < BUILTIN_SOUND_COUNT; ++i) {
        SCOPED_TRACE(i);
        const Bytes wav = builtin_sound_wav(i);
        ASSERT_GT(wav.size(), 44u);
        // RIFF / WAVE, a 16-byte PCM fmt chunk: mono, 22050 Hz, 16 bits.
        EXPECT_EQ(test::hex(Bytes(wav.begin(), wav.begin() + 12)).substr(0, 11), "52 49 46 46");
        EXPECT_EQ(test::hex(Bytes(wav.begin() + 8, wav.begin() + 36)),
                  "57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 22 56 00 00 44 AC 00 00 02 00 10 00");
        // Both sizes are little-endian 32-bit values. The RIFF size counts every byte after its
        // first eight, and the data size every byte after a 44-byte header. The top byte is cast
        // to uint32_t so that its shift to bit 24 stays unsigned.
        const uint32_t riff = wav[4] | wav[5] << 8 | wav[6] << 16 | static_cast<uint32_t>(wav[7]) << 24;
        const uint32_t data = wav[40] | wav[41] << 8 | wav[42] << 16 | static_cast<uint32_t>(wav[43]) << 24;
        EXPECT_EQ(riff, wav.size() - 8);
        EXPECT_EQ(data, wav.size() - 44);
        const int ms = wav_duration_ms(wav);
        EXPECT_GE(ms, 500);
        EXPECT_LE(ms, 1500);
        // Audible but not clipped.
        int peak = 0;
        // Samples are read as little-endian signed 16-bit pairs starting after the header; the at
        // + 1 bound skips a trailing odd byte.
        for (size_t at = 44; at + 1 < wav.size(); at += 2)
            peak = std::max(peak, std::abs(static_cast<int16_t>(wav[at] | wav[at + 1] << 8)));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);
        seen.insert(wav);
    }
    // Identical clips collapse in the set, so a size of 4 means four different clips.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(builtin_sound_wav(4).empty());
    EXPECT_TRUE(builtin_sound_wav(-1).empty());
}

}  // namespace
}  // namespace dnv
