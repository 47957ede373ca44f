// Alarm sounds: the list offered in the Preferences screen, the four
// built-in clips, and playing one entry of the list.
//
// The list is the four built-in sounds "Alarm1".."Alarm4", then one entry per
// sound file of the sound folder (settings' sound_folder()):
//
//   - a regular file (a symbolic link to one counts) whose name ends in
//     ".wav", in any letter case;
//   - whose name does not contain "Alarm" (exact case): those names belong to
//     the built-in sounds;
//   - entry text: the file name cut at its first ".", so "Chimes.wav" gives
//     "Chimes" and "Ding.old.wav" gives "Ding";
//   - left out when that text is empty (".wav", ".hidden.wav"), cannot be
//     written in the data files' 8-bit text (Windows-1252), or is longer than
//     ALARM_SOUND_NAME_MAX characters: the preferences store the chosen name
//     in a 51-character field, and a shortened name would name no file, so
//     the reminder could not find the sound;
//   - sorted by file name, ignoring letter case (a directory listing has no
//     useful order of its own on Linux, and the stored name is found again by
//     "first entry beginning with it", which needs a stable order).
//
// Everything here but play_alarm_sound() is plain C++; play_alarm_sound()
// lives in sound_qt.cpp (Qt Multimedia) and is linked with the screens. The
// WAV files are read here, so the player is handed plain samples.
#pragma once

#include <string>
#include <vector>

#include "platform/file_io.h"

namespace dnv {

constexpr int BUILTIN_SOUND_COUNT = 4;
// Longest entry text, in characters of the 8-bit text: the preferences'
// alarm_sound field holds 51.
constexpr size_t ALARM_SOUND_NAME_MAX = 51;
// The longest play_alarm_sound() waits for a sound before it stops it.
constexpr int SOUND_WAIT_LIMIT_MS = 8000;

// "Alarm1".."Alarm4" for 0..3, "" otherwise.
std::string builtin_sound_name(int index);

// The list entry a file of the sound folder gives (its name, UTF-8, without
// the folder), or "" when the file name is not offered (see above).
std::string sound_entry_of_file(const std::string& file_name);

// The offered files of a folder, in list order. A missing or unreadable
// folder offers none.
struct SoundFile {
    std::string entry;  // the list text
    std::string path;   // the file
};
std::vector<SoundFile> sound_folder_files(const std::string& folder);

// The whole list: the four built-in names, then the entries of `folder`.
std::vector<std::string> alarm_sound_list(const std::string& folder);

// The entry a stored alarm sound selects: the first whose text begins with
// `name`, ignoring letter case (Windows-1252 letters included); 0 when none
// does. Texts are UTF-8.
int alarm_sound_index(const std::vector<std::string>& list, const std::string& name);

// The file an entry beyond the built-in ones plays: folder/entry.wav when it
// is a regular file, otherwise the first offered file whose entry is `entry`
// ("Ding" from "Ding.old.wav", "Chimes" from "Chimes.WAV"); "" when none.
std::string alarm_sound_file(const std::string& folder, const std::string& entry);

// Built-in clip `index` (0..3) as a complete WAV file: 16-bit mono PCM at
// 22050 Hz, each a distinct beep pattern between 0.5 and 1.5 seconds long.
// Empty for other indexes.
Bytes builtin_sound_wav(int index);

// The samples of a WAV file, as an audio output takes them: interleaved,
// little-endian frames.
enum class SampleFormat { UINT8, INT16, INT32, FLOAT32 };
struct WavPcm {
    int channels = 0;
    int sample_rate = 0;
    SampleFormat format = SampleFormat::INT16;
    Bytes frames;

    int bytes_per_frame() const;
    int duration_ms() const;
};

// Reads the samples of a WAV file from its bytes: integer PCM of 8, 16, 24
// or 32 bits (24 is widened to 32) or 32-bit float, 1 to 8 channels, in the
// plain or the extensible format header. At most `max_ms` of sound is kept;
// a data chunk that claims more than the bytes hold keeps what is there.
// 1 on success, 0 for anything else (no RIFF/WAVE, a compressed or unknown
// format, no data).
int wav_parse_pcm(const Bytes& wav, int max_ms, WavPcm& out);
// The same for a file, reading only what it keeps.
int wav_read_pcm(const std::string& path, int max_ms, WavPcm& out);

// Playing time of a WAV file that wav_parse_pcm accepts, from its header
// (the whole data chunk, as the header states it), in milliseconds; -1 for
// anything else.
int wav_duration_ms(const Bytes& wav);

// Plays entry `index` of the alarm sound list, whose text is `entry`: 0..3
// the built-in clips, later entries the file alarm_sound_file(sound_folder(),
// entry). Returns once the sound has played; sounds longer than
// SOUND_WAIT_LIMIT_MS are cut there, and the wait never lasts much beyond
// it. Without an audio device, without the file, or with a file that
// wav_read_pcm refuses, it plays nothing and returns at once. 1 when the sound was played, 0 otherwise. Needs the
// screens' application object; user-interface thread only.
int play_alarm_sound(int index, const std::string& entry);

}  // namespace dnv
