// The sound player's module ("sound_qt", platform/module_loader.h): Qt
// Multimedia behind a table of plain functions. platform/sound_qt.cpp loads
// it on the first question about sound, so Qt Multimedia, the sound
// server's client and the codecs it pulls in are loaded only by a program
// that plays sound, when it first does.
//
// The table's entry carries its layout's version in its name: a module of
// another layout has no such entry and is not loaded. (Version 2 added the
// loop: loop_start, loop_stop, loop_playing.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wav.h"

namespace dnv {

constexpr const char* SOUND_MODULE = "sound_qt";
constexpr const char* SOUND_MODULE_ENTRY = "dnv_sound_module_v2";

// Samples ready for the output: complete, in a layout the output may take.
// For play, the silence behind the sound is already added; for a loop,
// the pause between repeats is the module's.
struct SoundClip {
    int channels = 0;
    int sample_rate = 0;
    SampleFormat format = SampleFormat::INT16;
    int bytes_per_frame = 0;
    int duration_ms = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// How a loop repeats its clip.
struct SoundRepeat {
    int pause_ms = 0;      // silence between the end of one play and the next
    double volume = 1.0;   // 0..1 of the output's full level
    // Asked on the user-interface thread before each repeat (not before the
    // first play): false ends the loop there, once the play before has been
    // heard to its end. May stop or replace the loop itself. nullptr: the
    // loop goes on until stopped.
    bool (*keep_going)(void* context) = nullptr;
    void* context = nullptr;
};

struct SoundModule {
    // Whether there is a default audio output.
    bool (*output_available)();
    // Plays the clip on the default output and returns once it has played
    // (sound_qt.h's play_sound): 1 when it was played, 0 when it was not.
    int (*play)(const SoundClip& clip);
    // Starts playing a copy of the clip over and over on the default output
    // and returns at once, replacing a loop that plays (sound_qt.h's
    // sound_loop_start): 1 when it started, 0 when it could not.
    int (*loop_start)(const SoundClip& clip, const SoundRepeat& repeat);
    // Stops the loop at once; nothing when none plays.
    void (*loop_stop)();
    // Whether a loop plays (it has not been stopped, asked to end, or
    // stopped itself for an output that failed).
    bool (*loop_playing)();
};

}  // namespace dnv

// The module's table.
extern "C" const dnv::SoundModule* dnv_sound_module_v2();
