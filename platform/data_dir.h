// Where the data files live.
//
// On Linux the data files live in the per-user data folder
// $XDG_DATA_HOME/dosanova (default ~/.local/share/dosanova), wherever the
// program is installed: a user install into ~/.local/bin keeps its data in
// ~/.local/share/dosanova, not beside the executable.
//
// The executable's own folder holds the data, as on the handheld, only when
// a marker file "Dosanova.portable" lies beside the executable and the
// folder can be written: the build writes that marker into its bin folder,
// so `make run` keeps its data in build/bin, and a copy of the program on a
// stick is made portable by the same empty file. The installation never
// installs the marker.
//
// DOSANOVA_DATA_DIR and --data-dir (set_data_dir) override both; tests
// always use a fresh temporary folder.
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

// A folder given as --data-dir, made absolute and created when missing:
// true and its normal form in `out`, false when it is empty or not a
// folder this process can write.
bool prepare_data_dir(const std::string& text, std::string& out);

// Folder of the running executable, without a trailing separator.
std::string executable_dir();

// The file whose presence beside the executable keeps the data files there.
constexpr const char* PORTABLE_MARKER = "Dosanova.portable";

// The rule itself, on its inputs: an in-process override, DOSANOVA_DATA_DIR,
// the executable's folder, whether the marker lies in it and whether it can
// be written, XDG_DATA_HOME and HOME (empty strings for unset values).
std::string choose_data_dir(const std::string& override_dir, const std::string& env_dir,
                            const std::string& exe_dir, bool exe_dir_marked, bool exe_dir_writable,
                            const std::string& xdg_data_home, const std::string& home);

}  // namespace dnv
