// The files of a folder.
#pragma once

#include <string>
#include <vector>

namespace dnv {

// The names (without the folder) of the regular files of `folder`, a
// symbolic link to one included, in no particular order: no directories,
// pipes or devices. A missing or unreadable folder has none.
std::vector<std::string> regular_files(const std::string& folder);

// Whether `path` is a regular file (or a symbolic link to one).
bool is_regular_file(const std::string& path);

}  // namespace dnv
