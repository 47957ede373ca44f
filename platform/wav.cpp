// WAV files: the chunks up to the samples, read and written.
#include "platform/wav.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/file_io.h"

namespace dnv {
namespace {

// Writes the low byte first (little-endian), as every WAV field is stored; bits above the
// sixteenth are dropped.
void put_u16le(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Writes the least significant byte first.
void put_u32le(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// Copies exactly four characters and no terminator, so `tag` must hold at least four.
void put_tag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// Reads without a bounds check, so the caller must make sure that at + 4 <= b.size().
uint32_t get_u32le(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Checks the bounds itself, so a tag that would run past the end reads as absent rather than
// reading outside the bytes.
bool tag_at(const Bytes& b, size_t at, const char* tag) {
    return at + 4 <= b.size() && std::equal(tag, tag + 4, b.begin() + static_cast<long>(at));
}

// What the header of a PCM WAV file says.
struct WavHeader {
    int channels = 0;
    uint32_t sample_rate = 0;
    int bits = 0;
    bool is_float = false;
    size_t data_offset = 0;
    uint32_t data_size = 0;  // as claimed; the bytes may hold less
};

constexpr unsigned FORMAT_PCM = 1;
constexpr unsigned FORMAT_FLOAT = 3;
constexpr unsigned FORMAT_EXTENSIBLE = 0xFFFE;

// Like get_u32le, this has no bounds check and needs at + 2 <= b.size().
unsigned get_u16le(const Bytes& b, size_t at) { return b[at] | static_cast<unsigned>(b[at + 1]) << 8; }

// Walks the chunks up to "data". A "fmt " chunk must come first and name a
// format the player can take.
bool parse_header(const Bytes& wav, WavHeader& h) {
    // The RIFF size at bytes 4..7 is not checked; the chunk walk relies on the bytes actually
    // present.
    if (!tag_at(wav, 0, "RIFF") || !tag_at(wav, 8, "WAVE")) return false;
    bool have_format = false;
    size_t at = 12;
    // A chunk is read only when its whole 8-byte header (tag and size) fits, so a cut-off chunk
    // ends the walk.
    while (at + 8 <= wav.size()) {
        const uint32_t size = get_u32le(wav, at + 4);
        const size_t body = at + 8;
        if (tag_at(wav, at, "fmt ")) {
            // The basic format body is 16 bytes: format code, channels, rate, byte rate, block
            // align and bits.
            if (size < 16 || body + 16 > wav.size()) return false;
            unsigned tag = get_u16le(wav, body);
            h.channels = static_cast<int>(get_u16le(wav, body + 2));
            h.sample_rate = get_u32le(wav, body + 4);
            const unsigned align = get_u16le(wav, body + 12);
            h.bits = static_cast<int>(get_u16le(wav, body + 14));
            if (tag == FORMAT_EXTENSIBLE) {
                // In the extensible header the sub-format begins at body + 24, and its first two
                // bytes repeat a plain format code, so 26 bytes of the body are read.
                if (size < 40 || body + 26 > wav.size()) return false;
                tag = get_u16le(wav, body + 24);  // the sub-format's first two bytes
            }
            if (tag == FORMAT_FLOAT) {
                if (h.bits != 32) return false;
                h.is_float = true;
            } else if (tag != FORMAT_PCM || (h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)) {
                return false;
            }
            if (h.channels < 1 || h.channels > 8) return false;
            if (h.sample_rate < 1000 || h.sample_rate > 384000) return false;
            // The block align must equal one frame, for example 2 channels of 16 bits gives 4.
            if (align != static_cast<unsigned>(h.channels * h.bits / 8)) return false;
            have_format = true;
        } else if (tag_at(wav, at, "data")) {
            // A data chunk that comes before any "fmt " chunk is refused.
            if (!have_format) return false;
            h.data_offset = body;
            h.data_size = size;
            return true;
        }
        // A chunk at 12 with size 5 puts the next one at 12 + 8 + 5 + 1 = 26.
        at = body + static_cast<size_t>(size) + (size & 1);  // chunks are padded to even sizes
    }
    // No data chunk was found in the bytes given, which includes a data chunk lying beyond a
    // prefix that was read.
    return false;
}

}  // namespace

int WavPcm::bytes_per_frame() const {
    // 24-bit input is stored widened to INT32, so it also counts 4 bytes per sample.
    const int sample = format == SampleFormat::UINT8 ? 1 : format == SampleFormat::INT16 ? 2 : 4;
    return channels * sample;
}

int WavPcm::duration_ms() const {
    const int frame = bytes_per_frame();
    if (frame <= 0 || sample_rate <= 0) return 0;
    // Counts whole frames only, for example 88200 bytes of mono 16-bit sound at 44100 Hz gives
    // 44100 frames and 1000 ms.
    return static_cast<int>(static_cast<uint64_t>(frames.size() / frame) * 1000 / sample_rate);
}

int wav_parse_pcm(const Bytes& wav, int max_ms, WavPcm& out) {
    WavHeader h;
    if (!parse_header(wav, h)) return 0;
    const size_t in_frame = static_cast<size_t>(h.channels) * h.bits / 8;
    uint64_t keep = std::min<uint64_t>(h.data_size, wav.size() - h.data_offset);
    // A negative max_ms counts as 0, which leaves nothing to keep and fails. For 500 ms at 8000 Hz
    // with 2-byte frames the cap is 500 * 8000 / 1000 * 2 = 8000 bytes.
    keep = std::min<uint64_t>(keep, static_cast<uint64_t>(std::max(max_ms, 0)) * h.sample_rate / 1000 * in_frame);
    // Drops any partial frame at the end.
    keep -= keep % in_frame;
    if (keep == 0) return 0;
    WavPcm pcm;
    pcm.channels = h.channels;
    pcm.sample_rate = static_cast<int>(h.sample_rate);
    pcm.format = h.is_float ? SampleFormat::FLOAT32
                 : h.bits == 8 ? SampleFormat::UINT8
                 : h.bits == 16 ? SampleFormat::INT16
                                : SampleFormat::INT32;
    const auto first = wav.begin() + static_cast<long>(h.data_offset);
    if (h.bits == 24) {
        // Widened to 32 bits: the three bytes become the upper three.
        pcm.frames.reserve(keep / 3 * 4);
        // Because the samples are little-endian, putting the zero byte first makes it the low byte
        // of the 32-bit sample.
        for (uint64_t i = 0; i + 2 < keep; i += 3) {
            pcm.frames.push_back(0);
            pcm.frames.insert(pcm.frames.end(), first + static_cast<long>(i), first + static_cast<long>(i + 3));
        }
    } else {
        pcm.frames.assign(first, first + static_cast<long>(keep));
    }
    // `out` changes only on success.
    out = std::move(pcm);
    return 1;
}

int wav_read_pcm(const std::string& path, int max_ms, WavPcm& out) {
    // Only a regular file is read: a named pipe in a sound's place would
    // hold the player until something writes to it.
    int fd = -1;
    if (!fd_open_named(path, fd)) return 0;
    // Each read starts at offset 0 of the file. A read interrupted by a signal is retried, and end
    // of file or an error leaves a shorter buffer.
    auto read_prefix = [fd](size_t n) {
        Bytes b(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, b.data() + got, n - got, static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        b.resize(got);
        return b;
    };
    // The header and any chunks before "data" must lie within this first block.
    constexpr size_t HEAD = 64 * 1024;
    Bytes bytes = read_prefix(HEAD);
    WavHeader h;
    const bool ok = parse_header(bytes, h);
    if (ok) {
        // Only as much of the data as is kept.
        const uint64_t wanted =
            h.data_offset + std::min<uint64_t>(h.data_size, static_cast<uint64_t>(std::max(max_ms, 0)) *
                                                                h.sample_rate / 1000 * h.channels * h.bits / 8);
        if (wanted > bytes.size()) bytes = read_prefix(static_cast<size_t>(wanted));
    }
    fd_close(fd);
    return ok ? wav_parse_pcm(bytes, max_ms, out) : 0;
}

int wav_duration_ms(const Bytes& wav) {
    WavHeader h;
    if (!parse_header(wav, h)) return -1;
    // parse_header has already bounded channels, rate and bits, so the byte rate cannot be zero.
    // The claimed size is used even when the file holds less.
    const uint64_t byte_rate = static_cast<uint64_t>(h.sample_rate) * h.channels * h.bits / 8;
    return static_cast<int>(static_cast<uint64_t>(h.data_size) * 1000 / byte_rate);
}

Bytes wav_from_mono16(const std::vector<int16_t>& samples, int sample_rate) {
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    const uint32_t rate = static_cast<uint32_t>(sample_rate);
    Bytes wav;
    // The header is 44 bytes: 12 for RIFF/WAVE, 24 for the format chunk and 8 for the data chunk
    // header.
    wav.reserve(44 + data_bytes);
    put_tag(wav, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 4 + 24 + 8 header bytes plus the
    // data.
    put_u32le(wav, 36 + data_bytes);
    put_tag(wav, "WAVE");
    put_tag(wav, "fmt ");
    put_u32le(wav, 16);
    put_u16le(wav, FORMAT_PCM);
    put_u16le(wav, 1);         // mono
    put_u32le(wav, rate);
    put_u32le(wav, rate * 2);  // bytes per second
    put_u16le(wav, 2);         // bytes per frame
    put_u16le(wav, 16);        // bits per sample
    put_tag(wav, "data");
    put_u32le(wav, data_bytes);
    // Each sample's two's-complement bits are written unchanged.
    for (int16_t s : samples) put_u16le(wav, static_cast<uint16_t>(s));
    return wav;
}

}  // namespace dnv
