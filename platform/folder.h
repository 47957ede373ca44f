// The files of a folder, and folders made and removed.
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

// Whether this process may write into the folder `folder`: create, replace
// and remove its files.
bool folder_is_writable(const std::string& folder);

// Makes a new folder that only its owner may read, write and enter (mode
// 0700) from `pattern`, a path ending in "XXXXXX": the X's become characters that
// no other folder there has, and `pattern` then names the new folder. 1 on
// success, 0 when it cannot be made (the pattern's parent is missing or
// cannot be written, or the pattern does not end in six X's).
int make_private_folder(std::string& pattern);

// Removes an empty folder. 1 on success; 0 when it is missing, not empty or
// cannot be removed.
int remove_empty_folder(const std::string& folder);

}  // namespace dnv
