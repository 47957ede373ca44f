// The alarm sound list and the samples of its entries.
#include "prefs/alarm_sounds.h"

#include <algorithm>
#include <cctype>

#include "platform/folder.h"
#include "platform/sound_clips.h"
#include "platform/text.h"

namespace dnv {
namespace {

bool ends_with_wav(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".wav";
}

// One Windows-1252 byte in lower case: ASCII, the accented letters
// 0xC0..0xDE (but 0xD7, the multiplication sign) and the four letters
// among 0x8A..0x9F (S caron, OE, Z caron, Y diaeresis).
unsigned char fold_cp1252(unsigned char ch) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch + 32);
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return static_cast<unsigned char>(ch + 32);
    switch (ch) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return ch;
    }
}

std::string folded(const std::string& utf8) {
    std::string s = utf8_to_cp1252(utf8);
    for (char& ch : s) ch = static_cast<char>(fold_cp1252(static_cast<unsigned char>(ch)));
    return s;
}

std::string lower_ascii(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// File names ignoring ASCII letter case; names equal that way by their bytes.
bool name_before(const std::string& a, const std::string& b) {
    const std::string la = lower_ascii(a), lb = lower_ascii(b);
    return la != lb ? la < lb : a < b;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string builtin_sound_name(int index) {
    if (index < 0 || index >= BUILTIN_SOUND_COUNT) return {};
    return "Alarm" + std::to_string(index + 1);
}

std::string sound_entry_of_file(const std::string& file_name) {
    if (!ends_with_wav(file_name)) return {};
    if (file_name.find("Alarm") != std::string::npos) return {};
    const std::string entry = file_name.substr(0, file_name.find('.'));
    if (entry.empty()) return {};
    const std::string stored = utf8_to_cp1252(entry);
    if (cp1252_to_utf8(stored) != entry) return {};  // not writable in 8-bit text
    if (stored.size() > ALARM_SOUND_NAME_MAX) return {};
    return entry;
}

std::vector<SoundFile> sound_folder_files(const std::string& folder) {
    // Regular files only: a directory named "x.wav" is no sound, and a pipe
    // or device would block the player.
    std::vector<std::string> names = regular_files(folder);
    std::sort(names.begin(), names.end(), name_before);
    std::vector<SoundFile> files;
    for (const std::string& name : names) {
        const std::string entry = sound_entry_of_file(name);
        if (!entry.empty()) files.push_back({entry, in_folder(folder, name)});
    }
    return files;
}

std::vector<std::string> alarm_sound_list(const std::string& folder) {
    std::vector<std::string> list;
    for (int i = 0; i < BUILTIN_SOUND_COUNT; ++i) list.push_back(builtin_sound_name(i));
    for (const SoundFile& f : sound_folder_files(folder)) list.push_back(f.entry);
    return list;
}

int alarm_sound_index(const std::vector<std::string>& list, const std::string& name) {
    const std::string want = folded(name);
    for (size_t i = 0; i < list.size(); ++i)
        if (folded(list[i]).starts_with(want)) return static_cast<int>(i);
    return 0;
}

std::string alarm_sound_file(const std::string& folder, const std::string& entry) {
    if (entry.empty()) return {};
    const std::string direct = in_folder(folder, entry + ".wav");
    // The entry's own file, when the list would offer it under this entry.
    if (entry.find('/') == std::string::npos && sound_entry_of_file(entry + ".wav") == entry &&
        is_regular_file(direct))
        return direct;
    for (const SoundFile& f : sound_folder_files(folder))
        if (f.entry == entry) return f.path;
    return {};
}

int alarm_sound_samples(const std::string& folder, int index, const std::string& entry, int max_ms, WavPcm& out) {
    if (index >= 0 && index < BUILTIN_SOUND_COUNT) return wav_parse_pcm(builtin_sound_wav(index), max_ms, out);
    const std::string path = alarm_sound_file(folder, entry);
    return path.empty() ? 0 : wav_read_pcm(path, max_ms, out);
}

}  // namespace dnv
