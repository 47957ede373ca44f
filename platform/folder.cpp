// Folder listings through std::filesystem, without exceptions; making,
// removing and checking folders through the system calls.
#include "platform/folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace dnv {

namespace fs = std::filesystem;

std::vector<std::string> regular_files(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload does not throw: a missing or unreadable folder sets ec, and the list
    // comes back empty.
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    // increment(ec) stands in for ++ so that a read failing mid-listing ends the loop with the
    // names gathered so far.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // A code of its own, so a failed type check skips just that entry.
        std::error_code kind_ec;
        if (it->is_regular_file(kind_ec)) names.push_back(it->path().filename().string());
    }
    return names;
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool folder_is_writable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

int make_private_folder(std::string& pattern) {
    // mkdtemp fills the X's in place in pattern's buffer, so on success the caller's string names
    // the new folder.
    return ::mkdtemp(pattern.data()) ? 1 : 0;
}

int remove_empty_folder(const std::string& folder) { return ::rmdir(folder.c_str()) == 0 ? 1 : 0; }

}  // namespace dnv
