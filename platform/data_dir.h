// Where the data files live.
//
// By default the folder of the running executable, as on the handheld. Two
// additions for Linux: DOSANOVA_DATA_DIR overrides it (tests always use a
// fresh temporary folder), and when the executable's folder cannot be
// written (an installed program) the per-user data folder
// $XDG_DATA_HOME/dosanova (default ~/.local/share/dosanova) is used.
#pragma once

#include <string>

namespace dnv {

// Full path of a data file: the data directory, a '/', then the name.
std::string data_path(const std::string& name);

// The data directory itself, without a trailing separator. Created on first
// use when it does not exist yet.
std::string data_dir();

// The data directory the rules choose, without creating it (for tools that
// must not leave a folder behind when given a wrong one).
std::string chosen_data_dir();

// Sets the data directory for this process (tests, --data-dir); an empty
// string returns to the default rules. Overrides DOSANOVA_DATA_DIR.
void set_data_dir(const std::string& dir);

// Folder of the running executable, without a trailing separator.
std::string executable_dir();

// The rule itself, on its inputs: an in-process override, DOSANOVA_DATA_DIR,
// the executable's folder and whether it can be written, XDG_DATA_HOME and
// HOME (empty strings for unset values).
std::string choose_data_dir(const std::string& override_dir, const std::string& env_dir,
                            const std::string& exe_dir, bool exe_dir_writable,
                            const std::string& xdg_data_home, const std::string& home);

}  // namespace dnv
