// Playing sound: samples read beforehand (platform/wav.h) go to the default
// audio output, once (play_sound, which waits for the end) or over and over
// while the event loop runs (sound_loop_start, which waits for nothing).
//
// Defined in sound_qt.cpp, which links with the screens (dnv_platform_qt),
// not with the logic; Qt Multimedia is loaded with the sound player's module
// on the first call that may play (platform/sound_module_qt.h), and without
// the module there is no audio output. User-interface thread only, once the
// screens' application object exists.
#pragma once

#include <functional>

#include "platform/wav.h"

namespace dnv {

// The longest sound that is played: callers read at most this much of a
// file (wav_read_pcm's max_ms).
constexpr int SOUND_PLAY_LIMIT_MS = 8000;

// Whether there is an audio output to play on.
bool audio_output_available();

// Plays the samples and returns once they have played: the wait ignores
// the person's input and never lasts much beyond the sound's length. 1 when
// the sound was played; 0 without an application object or an audio
// output, for samples the output cannot take, or for none at all.
int play_sound(const WavPcm& pcm);

// How a loop repeats its sound.
struct SoundLoop {
    int pause_ms = 1000;  // silence between the end of one play and the next
    double volume = 1.0;  // 0..1 of the output's full level (the sound server's own volume on top)
    // Asked before each repeat (not before the first play), from the event
    // loop: false ends the loop there (the play before is heard to its end).
    // It may itself stop the loop or start another. Empty: the loop plays
    // until stopped.
    std::function<bool()> keep_going;
};

// Starts playing the samples over and over, `how.pause_ms` apart, and
// returns at once: the sound plays while the event loop runs, so the
// screens and everything else the loop serves act meanwhile. A loop that
// plays is replaced: there is never more than one. The loop ends when
// stopped, when keep_going answers false, or by itself when the output
// fails or stops taking the sound for a few seconds. 1 when it started; 0
// without an application object or an audio output, for samples the output
// cannot take, or for none at all (a loop that played is stopped all the
// same).
int sound_loop_start(const WavPcm& pcm, const SoundLoop& how);

// Stops the loop at once; nothing when none plays. Loads nothing: a program
// that never played a sound stays without Qt Multimedia.
void sound_loop_stop();

// Whether a loop plays.
bool sound_loop_playing();

}  // namespace dnv
