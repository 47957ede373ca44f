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
//
// Keys may also stand outside any section.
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
};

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

// The folder whose .wav files are offered as alarm sounds.
std::string sound_folder();

}  // namespace dnv
