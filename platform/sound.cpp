#include "platform/sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <utility>

#include "platform/text.h"

namespace dnv {
namespace {

namespace fs = std::filesystem;

// ---- Text ----

bool ends_with_wav(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".wav";
}

// One Windows-1252 byte in lower case: ASCII, the accented letters
// 0xC0..0xDE (but 0xD7, the multiplication sign) and the four letters
// among 0x8A..0x9F (S caron, OE, Z caron, Y diaeresis).
unsigned char fold_cp1252(unsigned char ch) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch + 32);
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return static_cast<unsigned char>(ch + 32);
    switch (ch) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return ch;
    }
}

std::string folded(const std::string& utf8) {
    std::string s = utf8_to_cp1252(utf8);
    for (char& ch : s) ch = static_cast<char>(fold_cp1252(static_cast<unsigned char>(ch)));
    return s;
}

bool name_before(const SoundFile& a, const SoundFile& b) {
    const std::string fa = fs::path(a.path).filename().string();
    const std::string fb = fs::path(b.path).filename().string();
    std::string la = fa, lb = fb;
    for (char& ch : la) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : lb) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return la != lb ? la < lb : fa < fb;
}

// ---- WAV ----

constexpr int SAMPLE_RATE = 22050;

void put_u16le(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put_u32le(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void put_tag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

uint32_t get_u32le(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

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

unsigned get_u16le(const Bytes& b, size_t at) { return b[at] | static_cast<unsigned>(b[at + 1]) << 8; }

// Walks the chunks up to "data". A "fmt " chunk must come first and name a
// format the player can take.
bool parse_header(const Bytes& wav, WavHeader& h) {
    if (!tag_at(wav, 0, "RIFF") || !tag_at(wav, 8, "WAVE")) return false;
    bool have_format = false;
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        const uint32_t size = get_u32le(wav, at + 4);
        const size_t body = at + 8;
        if (tag_at(wav, at, "fmt ")) {
            if (size < 16 || body + 16 > wav.size()) return false;
            unsigned tag = get_u16le(wav, body);
            h.channels = static_cast<int>(get_u16le(wav, body + 2));
            h.sample_rate = get_u32le(wav, body + 4);
            const unsigned align = get_u16le(wav, body + 12);
            h.bits = static_cast<int>(get_u16le(wav, body + 14));
            if (tag == FORMAT_EXTENSIBLE) {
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
            if (align != static_cast<unsigned>(h.channels * h.bits / 8)) return false;
            have_format = true;
        } else if (tag_at(wav, at, "data")) {
            if (!have_format) return false;
            h.data_offset = body;
            h.data_size = size;
            return true;
        }
        at = body + static_cast<size_t>(size) + (size & 1);  // chunks are padded to even sizes
    }
    return false;
}

// One part of a clip: a tone gliding from `from` to `to` Hz (0: silence)
// for `ms` milliseconds. A `decay` above 0 lets it die away like a struck
// bell (that many e-foldings over the part); otherwise it starts and ends
// with a short ramp so that no click is heard.
struct Tone {
    double from;
    double to;
    int ms;
    double decay = 0.0;
};

// The four built-in clips, each told apart by its rhythm and pitch.
const std::vector<Tone>& clip(int index) {
    static const std::vector<Tone> clips[BUILTIN_SOUND_COUNT] = {
        // Alarm1: three short high beeps.
        {{880, 880, 140}, {0, 0, 90}, {880, 880, 140}, {0, 0, 90}, {880, 880, 140}, {0, 0, 150}},
        // Alarm2: a two-tone call, low-high four times.
        {{660, 660, 125}, {990, 990, 125}, {660, 660, 125}, {990, 990, 125},
         {660, 660, 125}, {990, 990, 125}, {660, 660, 125}, {990, 990, 125}, {0, 0, 100}},
        // Alarm3: two rising sweeps.
        {{400, 1200, 420}, {0, 0, 110}, {400, 1200, 420}, {0, 0, 100}},
        // Alarm4: a falling two-note chime.
        {{1047, 1047, 600, 4.0}, {784, 784, 800, 5.0}},
    };
    return clips[index];
}

void synthesise(const std::vector<Tone>& tones, std::vector<int16_t>& out) {
    constexpr double AMPLITUDE = 0.45 * 32767;
    constexpr double RAMP_S = 0.006;
    double phase = 0.0;
    for (const Tone& t : tones) {
        const int n = SAMPLE_RATE * t.ms / 1000;
        for (int i = 0; i < n; ++i) {
            if (t.from <= 0) {
                out.push_back(0);
                continue;
            }
            const double x = static_cast<double>(i) / n;  // 0..1 through the part
            const double secs = static_cast<double>(i) / SAMPLE_RATE;
            const double freq = t.from + (t.to - t.from) * x;
            phase += 2 * std::numbers::pi * freq / SAMPLE_RATE;
            double envelope = 1.0;
            if (t.decay > 0) {
                envelope = std::exp(-t.decay * x) * std::min(1.0, secs / 0.002);
            } else {
                const double left = static_cast<double>(n - i) / SAMPLE_RATE;
                envelope = std::min({1.0, secs / RAMP_S, left / RAMP_S});
            }
            // A little of the octave above gives the beeps some edge.
            const double v = std::sin(phase) * 0.8 + std::sin(2 * phase) * 0.2;
            out.push_back(static_cast<int16_t>(std::lround(AMPLITUDE * envelope * v)));
        }
    }
}

}  // namespace

std::string builtin_sound_name(int index) {
    if (index < 0 || index >= BUILTIN_SOUND_COUNT) return {};
    return "Alarm" + std::to_string(index + 1);
}

std::string sound_entry_of_file(const std::string& file_name) {
    if (!ends_with_wav(file_name)) return {};
    if (file_name.find("Alarm") != std::string::npos) return {};
    const std::string entry = file_name.substr(0, file_name.find('.'));
    if (entry.empty()) return {};
    const std::string stored = utf8_to_cp1252(entry);
    if (cp1252_to_utf8(stored) != entry) return {};  // not writable in 8-bit text
    if (stored.size() > ALARM_SOUND_NAME_MAX) return {};
    return entry;
}

std::vector<SoundFile> sound_folder_files(const std::string& folder) {
    std::vector<SoundFile> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& e = *it;
        std::error_code kind_ec;
        // Regular files only: a directory named "x.wav" is no sound, and a
        // pipe or device would block the player.
        if (!e.is_regular_file(kind_ec)) continue;
        const std::string entry = sound_entry_of_file(e.path().filename().string());
        if (!entry.empty()) files.push_back({entry, e.path().string()});
    }
    std::sort(files.begin(), files.end(), name_before);
    return files;
}

std::vector<std::string> alarm_sound_list(const std::string& folder) {
    std::vector<std::string> list;
    for (int i = 0; i < BUILTIN_SOUND_COUNT; ++i) list.push_back(builtin_sound_name(i));
    for (const SoundFile& f : sound_folder_files(folder)) list.push_back(f.entry);
    return list;
}

int alarm_sound_index(const std::vector<std::string>& list, const std::string& name) {
    const std::string want = folded(name);
    for (size_t i = 0; i < list.size(); ++i)
        if (folded(list[i]).starts_with(want)) return static_cast<int>(i);
    return 0;
}

std::string alarm_sound_file(const std::string& folder, const std::string& entry) {
    if (entry.empty()) return {};
    const fs::path direct = fs::path(folder) / (entry + ".wav");
    std::error_code ec;
    // The entry's own file, when the list would offer it under this entry.
    if (entry.find('/') == std::string::npos && sound_entry_of_file(entry + ".wav") == entry &&
        fs::is_regular_file(direct, ec))
        return direct.string();
    for (const SoundFile& f : sound_folder_files(folder))
        if (f.entry == entry) return f.path;
    return {};
}

Bytes builtin_sound_wav(int index) {
    if (index < 0 || index >= BUILTIN_SOUND_COUNT) return {};
    std::vector<int16_t> samples;
    synthesise(clip(index), samples);
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    Bytes wav;
    wav.reserve(44 + data_bytes);
    put_tag(wav, "RIFF");
    put_u32le(wav, 36 + data_bytes);
    put_tag(wav, "WAVE");
    put_tag(wav, "fmt ");
    put_u32le(wav, 16);
    put_u16le(wav, 1);  // PCM
    put_u16le(wav, 1);  // mono
    put_u32le(wav, SAMPLE_RATE);
    put_u32le(wav, SAMPLE_RATE * 2);  // bytes per second
    put_u16le(wav, 2);                // bytes per frame
    put_u16le(wav, 16);               // bits per sample
    put_tag(wav, "data");
    put_u32le(wav, data_bytes);
    for (int16_t s : samples) put_u16le(wav, static_cast<uint16_t>(s));
    return wav;
}

int WavPcm::bytes_per_frame() const {
    const int sample = format == SampleFormat::UINT8 ? 1 : format == SampleFormat::INT16 ? 2 : 4;
    return channels * sample;
}

int WavPcm::duration_ms() const {
    const int frame = bytes_per_frame();
    if (frame <= 0 || sample_rate <= 0) return 0;
    return static_cast<int>(static_cast<uint64_t>(frames.size() / frame) * 1000 / sample_rate);
}

int wav_parse_pcm(const Bytes& wav, int max_ms, WavPcm& out) {
    WavHeader h;
    if (!parse_header(wav, h)) return 0;
    const size_t in_frame = static_cast<size_t>(h.channels) * h.bits / 8;
    uint64_t keep = std::min<uint64_t>(h.data_size, wav.size() - h.data_offset);
    keep = std::min<uint64_t>(keep, static_cast<uint64_t>(std::max(max_ms, 0)) * h.sample_rate / 1000 * in_frame);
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
        for (uint64_t i = 0; i + 2 < keep; i += 3) {
            pcm.frames.push_back(0);
            pcm.frames.insert(pcm.frames.end(), first + static_cast<long>(i), first + static_cast<long>(i + 3));
        }
    } else {
        pcm.frames.assign(first, first + static_cast<long>(keep));
    }
    out = std::move(pcm);
    return 1;
}

int wav_read_pcm(const std::string& path, int max_ms, WavPcm& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    auto read_prefix = [&in](size_t n) {
        Bytes b(n);
        in.clear();
        in.seekg(0);
        in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(n));
        b.resize(static_cast<size_t>(in.gcount()));
        return b;
    };
    constexpr size_t HEAD = 64 * 1024;
    Bytes bytes = read_prefix(HEAD);
    WavHeader h;
    if (!parse_header(bytes, h)) return 0;
    // Only as much of the data as is kept.
    const uint64_t wanted = h.data_offset + std::min<uint64_t>(h.data_size, static_cast<uint64_t>(std::max(max_ms, 0)) *
                                                                              h.sample_rate / 1000 * h.channels *
                                                                              h.bits / 8);
    if (wanted > bytes.size()) bytes = read_prefix(static_cast<size_t>(wanted));
    return wav_parse_pcm(bytes, max_ms, out);
}

int wav_duration_ms(const Bytes& wav) {
    WavHeader h;
    if (!parse_header(wav, h)) return -1;
    const uint64_t byte_rate = static_cast<uint64_t>(h.sample_rate) * h.channels * h.bits / 8;
    return static_cast<int>(static_cast<uint64_t>(h.data_size) * 1000 / byte_rate);
}

}  // namespace dnv
