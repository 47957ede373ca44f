// The sound player's module ("sound_qt", platform/module_loader.h): Qt
// Multimedia behind a table of plain functions. platform/sound_qt.cpp loads
// it on the first question about sound, so Qt Multimedia, the sound
// server's client and the codecs it pulls in are loaded only by a program
// that plays sound, when it first does.
//
// The table's entry carries its layout's version in its name: a module of
// another layout has no such entry and is not loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wav.h"

namespace dnv {

constexpr const char* SOUND_MODULE = "sound_qt";
constexpr const char* SOUND_MODULE_ENTRY = "dnv_sound_module_v1";

// Samples ready for the output: complete, with the silence behind the
// sound already added, and a layout the output may take.
struct SoundClip {
    int channels = 0;
    int sample_rate = 0;
    SampleFormat format = SampleFormat::INT16;
    int bytes_per_frame = 0;
    int duration_ms = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

struct SoundModule {
    // Whether there is a default audio output.
    bool (*output_available)();
    // Plays the clip on the default output and returns once it has played
    // (sound_qt.h's play_sound): 1 when it was played, 0 when it was not.
    int (*play)(const SoundClip& clip);
};

}  // namespace dnv

// The module's table.
extern "C" const dnv::SoundModule* dnv_sound_module_v1();
