// Playing sound through the sound player's module
// (platform/sound_module_qt.h), loaded on the first question about sound:
// a program that never plays one never loads Qt Multimedia. Without the
// module (a library of it missing, say) the program goes on as on a
// machine without an audio output.
//
// Here the samples are checked and made ready for the output; the module
// only plays them.
#include "platform/sound_qt.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

#include "platform/module_loader.h"
#include "platform/sound_module_qt.h"

namespace dnv {
namespace {

// Silence behind the sound: the output holds some audio in its own buffer
// when the sink has handed on the last bytes, and stopping it then would
// cut the end of the sound rather than this.
constexpr int TAIL_SILENCE_MS = 250;

// The module's table, or nullptr without the module; looked for once.
const SoundModule* player() {
    static const SoundModule* const loaded = []() -> const SoundModule* {
        using Entry = const SoundModule* (*)();
        const auto entry = reinterpret_cast<Entry>(module_entry(SOUND_MODULE, SOUND_MODULE_ENTRY));
        return entry ? entry() : nullptr;
    }();
    return loaded;
}

void add_silence(WavPcm& pcm, int ms) {
    const size_t frames = static_cast<size_t>(pcm.sample_rate) * ms / 1000;
    const std::uint8_t zero = pcm.format == SampleFormat::UINT8 ? 0x80 : 0x00;  // 8-bit PCM is unsigned
    pcm.frames.insert(pcm.frames.end(), frames * pcm.bytes_per_frame(), zero);
}

}  // namespace

bool audio_output_available() {
    if (!QCoreApplication::instance()) return false;
    const SoundModule* module = player();
    return module && module->output_available();
}

int play_sound(const WavPcm& samples) {
    if (!QCoreApplication::instance()) return 0;
    if (samples.bytes_per_frame() <= 0 || samples.sample_rate <= 0 || samples.frames.empty()) return 0;
    const SoundModule* module = player();
    if (!module) return 0;

    WavPcm pcm = samples;
    add_silence(pcm, TAIL_SILENCE_MS);
    SoundClip clip;
    clip.channels = pcm.channels;
    clip.sample_rate = pcm.sample_rate;
    clip.format = pcm.format;
    clip.bytes_per_frame = pcm.bytes_per_frame();
    clip.duration_ms = pcm.duration_ms();
    clip.bytes = pcm.frames.data();
    clip.size = pcm.frames.size();
    return module->play(clip);
}

}  // namespace dnv
