// Folder listings through std::filesystem, without exceptions.
#include "platform/folder.h"

#include <filesystem>
#include <system_error>

namespace dnv {

namespace fs = std::filesystem;

std::vector<std::string> regular_files(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code kind_ec;
        if (it->is_regular_file(kind_ec)) names.push_back(it->path().filename().string());
    }
    return names;
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace dnv
