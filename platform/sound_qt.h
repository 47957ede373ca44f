// Playing sound: samples read beforehand (platform/wav.h) go to the default
// audio output.
//
// Defined in sound_qt.cpp, which links with the screens (dnv_platform_qt),
// not with the logic; Qt Multimedia is loaded with the sound player's module
// on the first call (platform/sound_module_qt.h), and without the module
// there is no audio output. User-interface thread only, once the screens'
// application object exists.
#pragma once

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

}  // namespace dnv
