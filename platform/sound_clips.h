// The four built-in alarm sounds, made in code: each a distinct beep
// pattern between 0.5 and 1.5 seconds long.
#pragma once

#include "platform/file_io.h"

namespace dnv {

constexpr int BUILTIN_SOUND_COUNT = 4;

// Built-in clip `index` (0..3) as a complete WAV file: 16-bit mono PCM at
// 22050 Hz. Empty for other indexes.
Bytes builtin_sound_wav(int index);

}  // namespace dnv
