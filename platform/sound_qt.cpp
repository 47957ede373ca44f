// Playing sound through the sound player's module
// (platform/sound_module_qt.h), loaded on the first question about sound:
// a program that never plays one never loads Qt Multimedia (stopping a
// loop, or asking whether one plays, loads nothing). Without the module (a
// library of it missing, say) the program goes on as on a machine without
// an audio output.
//
// Here the samples are checked and made ready for the output; the module
// only plays them.
#include "platform/sound_qt.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/module_loader.h"
#include "platform/sound_module_qt.h"

namespace dnv {
namespace {

// Silence behind the sound: the output holds some audio in its own buffer
// when the sink has handed on the last bytes, and stopping it then would
// cut the end of the sound rather than this.
constexpr int TAIL_SILENCE_MS = 250;

// The module as looked for: once, on the first call that may play.
struct Player {
    bool looked = false;
    const SoundModule* module = nullptr;  // nullptr without the module
};
Player& player_state() {
    static Player p;
    return p;
}

// The module's table, or nullptr without the module; looked for once.
const SoundModule* player() {
    Player& p = player_state();
    if (!p.looked) {
        p.looked = true;
        using Entry = const SoundModule* (*)();
        const auto entry = reinterpret_cast<Entry>(module_entry(SOUND_MODULE, SOUND_MODULE_ENTRY));
        p.module = entry ? entry() : nullptr;
    }
    return p.module;
}

// The module when it was loaded already, else nullptr (loads nothing).
const SoundModule* player_if_loaded() { return player_state().module; }

// The running loop's question before each repeat. Held by a shared pointer
// that each asking copies, so the question may replace itself (a loop
// started from within it) without ending while it runs.
std::shared_ptr<const std::function<bool()>>& loop_question() {
    static std::shared_ptr<const std::function<bool()>> q;
    return q;
}

bool ask_loop_question(void*) {
    const std::shared_ptr<const std::function<bool()>> q = loop_question();
    return !q || !*q || (*q)();
}

// Samples an output could take at all, with an application object to play them.
bool playable(const WavPcm& samples) {
    return QCoreApplication::instance() && samples.bytes_per_frame() > 0 && samples.sample_rate > 0 &&
           !samples.frames.empty();
}

void add_silence(WavPcm& pcm, int ms) {
    const size_t frames = static_cast<size_t>(pcm.sample_rate) * ms / 1000;
    const std::uint8_t zero = pcm.format == SampleFormat::UINT8 ? 0x80 : 0x00;  // 8-bit PCM is unsigned
    pcm.frames.insert(pcm.frames.end(), frames * pcm.bytes_per_frame(), zero);
}

// The module's view of the samples (which stay the caller's).
SoundClip clip_of(const WavPcm& pcm) {
    SoundClip clip;
    clip.channels = pcm.channels;
    clip.sample_rate = pcm.sample_rate;
    clip.format = pcm.format;
    clip.bytes_per_frame = pcm.bytes_per_frame();
    clip.duration_ms = pcm.duration_ms();
    clip.bytes = pcm.frames.data();
    clip.size = pcm.frames.size();
    return clip;
}

}  // namespace

bool audio_output_available() {
    if (!QCoreApplication::instance()) return false;
    const SoundModule* module = player();
    return module && module->output_available();
}

int play_sound(const WavPcm& samples) {
    if (!playable(samples)) return 0;
    const SoundModule* module = player();
    if (!module) return 0;
    WavPcm pcm = samples;
    add_silence(pcm, TAIL_SILENCE_MS);
    return module->play(clip_of(pcm));
}

int sound_loop_start(const WavPcm& pcm, const SoundLoop& how) {
    if (!playable(pcm)) {
        sound_loop_stop();
        return 0;
    }
    const SoundModule* module = player();
    if (!module) return 0;
    // The old loop goes before it could ask again (the module stops it
    // first), and a question running now holds its own copy.
    loop_question() = std::make_shared<const std::function<bool()>>(how.keep_going);
    SoundRepeat repeat;
    repeat.pause_ms = how.pause_ms;
    repeat.volume = how.volume;
    repeat.keep_going = ask_loop_question;
    return module->loop_start(clip_of(pcm), repeat);
}

void sound_loop_stop() {
    if (!QCoreApplication::instance()) return;
    if (const SoundModule* module = player_if_loaded()) module->loop_stop();
}

bool sound_loop_playing() {
    if (!QCoreApplication::instance()) return false;
    const SoundModule* module = player_if_loaded();
    return module && module->loop_playing();
}

}  // namespace dnv
