// The alarm sounds the Preferences screen offers, named as the preferences
// store them, and the sound each one plays.
//
// The list is the four built-in sounds "Alarm1".."Alarm4", then one entry
// per sound file of the sound folder (settings' sound_folder()):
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
#pragma once

#include <string>
#include <vector>

#include "platform/wav.h"

namespace dnv {

// Longest entry text, in characters of the 8-bit text: the preferences'
// alarm_sound field holds 51.
constexpr size_t ALARM_SOUND_NAME_MAX = 51;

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

// The samples entry `index` of the list (text `entry`) plays, at most
// `max_ms` of them: 0..3 the built-in clips, later entries the file
// alarm_sound_file(folder, entry). 1 on success; 0 when there is no such
// file or wav_read_pcm refuses it.
int alarm_sound_samples(const std::string& folder, int index, const std::string& entry, int max_ms, WavPcm& out);

}  // namespace dnv
