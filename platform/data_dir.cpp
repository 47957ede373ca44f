/*
 * Finds the data folder once per process and keeps it under a mutex. data_dir() runs resolve(),
 * which gathers the executable's folder, whether the marker lies there and can be written, and the
 * environment values, then passes them to choose_data_dir and creates the chosen folder.
 * set_data_dir clears the cached answer, so the next call resolves again. chosen_data_dir resolves
 * without caching or creating anything.
 */
#include "platform/data_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace dnv {
namespace {

// Guards g_override and g_resolved; each public accessor takes it.
std::mutex g_dir_mutex;
std::string g_override;
// Empty means not yet resolved: choose_data_dir never returns an empty path, so a resolved value
// is never mistaken for none.
std::string g_resolved;

std::string strip_trailing_slash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string resolve() {
    const std::string exe = executable_dir();
    const bool marked = !exe.empty() && ::access((exe + "/" + PORTABLE_MARKER).c_str(), F_OK) == 0;
    // Writability is asked only of a marked folder, since an unmarked one is never chosen.
    const bool writable = marked && ::access(exe.c_str(), W_OK) == 0;
    return choose_data_dir(g_override, env_or_empty("DOSANOVA_DATA_DIR"), exe, marked, writable,
                           env_or_empty("XDG_DATA_HOME"), env_or_empty("HOME"));
}

}  // namespace

bool prepare_data_dir(const std::string& text, std::string& out) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(text, ec);
    // The empty check runs after absolute() so that "" is refused rather than taken as the working
    // folder.
    if (ec || text.empty()) return false;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) return false;
    // Search permission as well as write is needed to create files inside the folder.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return false;
    out = dir.lexically_normal().string();
    return true;
}

std::string executable_dir() {
    std::error_code ec;
    // When the link cannot be read, the result is empty, and resolve() then treats the folder as
    // unmarked.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string choose_data_dir(const std::string& override_dir, const std::string& env_dir,
                            const std::string& exe_dir, bool exe_dir_marked, bool exe_dir_writable,
                            const std::string& xdg_data_home, const std::string& home) {
    if (!override_dir.empty()) return override_dir;
    if (!env_dir.empty()) return strip_trailing_slash(env_dir);
    // A marked folder that cannot be written (a portable copy on a
    // read-only medium) falls back to the per-user folder rather than
    // failing every save.
    if (!exe_dir.empty() && exe_dir_marked && exe_dir_writable) return exe_dir;
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (!xdg_data_home.empty() && xdg_data_home[0] == '/')
        return strip_trailing_slash(xdg_data_home) + "/dosanova";
    return (home.empty() ? std::string("/tmp") : strip_trailing_slash(home)) + "/.local/share/dosanova";
}

void set_data_dir(const std::string& dir) {
    std::lock_guard lock(g_dir_mutex);
    g_override = dir.empty() ? std::string() : strip_trailing_slash(dir);
    // Dropping the cached folder makes the next data_dir() apply the new override.
    g_resolved.clear();
}

std::string data_dir() {
    std::lock_guard lock(g_dir_mutex);
    if (g_resolved.empty()) {
        g_resolved = resolve();
        std::error_code ec;
        // A failure to create is ignored here; it shows when a file is written.
        std::filesystem::create_directories(g_resolved, ec);
    }
    return g_resolved;
}

std::string chosen_data_dir() {
    std::lock_guard lock(g_dir_mutex);
    // Resolves afresh each time until data_dir() has cached a folder, and never creates one.
    return g_resolved.empty() ? resolve() : g_resolved;
}

std::string data_path(const std::string& name) { return data_dir() + "/" + name; }

}  // namespace dnv
