// Installation settings: "Dosanova.ini" in the data folder, or the file
// named by DOSANOVA_CONFIG. A missing file or key means the default.
//
//   [dosanova]
//   banner_password = Brindlewox7   ; opens the banner editor
//   share_note_url  =               ; web address in the share note
//   sound_dir       =               ; folder of extra .wav alarm sounds
//                                   ; (default: "sounds" in the data folder)
//   peers           =               ; host or host:port, comma-separated
//   obex_port       = 650
//   peer_port       = 6650          ; the program-to-program service
//                                   ; (0: any free port the system gives)
//                                   ; a port another program holds leaves
//                                   ; receiving off, said in the beam
//                                   ; screens; there is no moving to the
//                                   ; next port, since a peer dials this one
//   listen_address  = 127.0.0.1
//   scale           =               ; the window's size the person last
//                                   ; chose (Larger / Smaller Text,
//                                   ; Ctrl+plus / Ctrl+minus), 0.5 to 8;
//                                   ; none: the size that suits the screen
//
// Keys may also stand outside any section. The program writes one key, the
// scale (settings_store_scale); everything else is the installer's, and a
// rewrite leaves it as written, comments included. The scale is kept here,
// not in the preferences record: it belongs to this desktop and its screen,
// not to the person's medication data, and the preferences record keeps the
// handheld's layout, which the reminder reads as stored.
#pragma once

#include <string>
#include <vector>

namespace dnv {

constexpr const char* SETTINGS_FILE = "Dosanova.ini";

struct Settings {
    std::string banner_password = "Brindlewox7";
    std::string share_note_url;
    std::string sound_dir;  // empty: data folder + "/sounds"
    std::vector<std::string> peers;
    int obex_port = 650;
    int peer_port = 6650;
    std::string listen_address = "127.0.0.1";
    double scale = 0.0;  // 0: none chosen
};

// The range of a scale factor, here and for --scale.
constexpr double SCALE_MIN = 0.5;
constexpr double SCALE_MAX = 8.0;

// Reads the settings from a file over the defaults. 1 when the file was read
// (or is missing: defaults), 0 when it exists but cannot be parsed; `error`
// then says where.
int settings_read(const std::string& path, Settings& out, std::string& error);

// The settings in force: read once from DOSANOVA_CONFIG or the data folder.
const Settings& settings();
// The file they are read from: DOSANOVA_CONFIG, else Dosanova.ini in the
// data folder (whether it exists or not).
std::string settings_path();
// Forgets what was read, so the next settings() reads again (tests).
void settings_reset();

// Remembers the scale the person chose: sets the key `scale` of the file in
// force (settings_path(); a symbolic link is followed), in its place when
// it is there (in the [dosanova] section or outside any section), else
// before the first section header (at the end of a file without one),
// where it stands outside any section; every other line stays as it was.
// A missing file is made with that one line. Written whole and atomically
// under the data folder's store lock; the settings in force take the new
// value. 1 on success; 0 (file unchanged) when the factor lies outside
// SCALE_MIN..SCALE_MAX or the file cannot be read or replaced.
[[nodiscard]] int settings_store_scale(double factor);

// The folder whose .wav files are offered as alarm sounds.
std::string sound_folder();

}  // namespace dnv
