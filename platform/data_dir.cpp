#include "platform/data_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace dnv {
namespace {

std::mutex g_dir_mutex;
std::string g_override;
std::string g_resolved;

std::string strip_trailing_slash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string user_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/dosanova";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/dosanova";
}

std::string resolve() {
    if (!g_override.empty()) return g_override;
    if (const char* env = std::getenv("DOSANOVA_DATA_DIR"); env && *env)
        return strip_trailing_slash(env);
    std::string exe = executable_dir();
    if (!exe.empty() && ::access(exe.c_str(), W_OK) == 0) return exe;
    return user_data_dir();
}

}  // namespace

std::string executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

void set_data_dir(const std::string& dir) {
    std::lock_guard lock(g_dir_mutex);
    g_override = dir.empty() ? std::string() : strip_trailing_slash(dir);
    g_resolved.clear();
}

std::string data_dir() {
    std::lock_guard lock(g_dir_mutex);
    if (g_resolved.empty()) {
        g_resolved = resolve();
        std::error_code ec;
        std::filesystem::create_directories(g_resolved, ec);
    }
    return g_resolved;
}

std::string data_path(const std::string& name) { return data_dir() + "/" + name; }

}  // namespace dnv
