// The built-in clips, synthesised: tones gliding or decaying, with short
// ramps so that no click is heard.
#include "platform/sound_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/wav.h"

namespace dnv {
namespace {

constexpr int SAMPLE_RATE = 22050;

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

Bytes builtin_sound_wav(int index) {
    if (index < 0 || index >= BUILTIN_SOUND_COUNT) return {};
    std::vector<int16_t> samples;
    synthesise(clip(index), samples);
    return wav_from_mono16(samples, SAMPLE_RATE);
}

}  // namespace dnv
