// WAV files: the samples of one, as an audio output takes them, and a
// WAV file made of 16-bit samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace dnv {

// The samples of a WAV file: interleaved, little-endian frames.
enum class SampleFormat { UINT8, INT16, INT32, FLOAT32 };
struct WavPcm {
    int channels = 0;
    int sample_rate = 0;
    SampleFormat format = SampleFormat::INT16;
    Bytes frames;

    int bytes_per_frame() const;
    int duration_ms() const;
};

// Reads the samples of a WAV file from its bytes: integer PCM of 8, 16, 24
// or 32 bits (24 is widened to 32) or 32-bit float, 1 to 8 channels, in the
// plain or the extensible format header. At most `max_ms` of sound is kept;
// a data chunk that claims more than the bytes hold keeps what is there.
// 1 on success, 0 for anything else (no RIFF/WAVE, a compressed or unknown
// format, no data).
int wav_parse_pcm(const Bytes& wav, int max_ms, WavPcm& out);
// The same for a file, reading only what it keeps.
int wav_read_pcm(const std::string& path, int max_ms, WavPcm& out);

// Playing time of a WAV file that wav_parse_pcm accepts, from its header
// (the whole data chunk, as the header states it), in milliseconds; -1 for
// anything else.
int wav_duration_ms(const Bytes& wav);

// A complete WAV file of 16-bit mono PCM samples at `sample_rate` Hz.
Bytes wav_from_mono16(const std::vector<std::int16_t>& samples, int sample_rate);

}  // namespace dnv
