#include "platform/settings.h"

#include <ini.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/data_dir.h"
#include "platform/file_io.h"

namespace dnv {
namespace {

std::mutex g_settings_mutex;
std::optional<Settings> g_settings;

std::string trim(std::string text) {
    const char* space = " \t\r\n";
    text.erase(0, text.find_first_not_of(space));
    const size_t last = text.find_last_not_of(space);
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// A port number from `lowest` to 65535.
bool parse_port(const char* value, int& port, long lowest) {
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || v < lowest || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

// A scale factor from SCALE_MIN to SCALE_MAX, the whole text a number.
bool parse_scale(const char* value, double& scale) {
    char* end = nullptr;
    const double v = std::strtod(value, &end);
    if (end == value || *end != '\0' || !(v >= SCALE_MIN && v <= SCALE_MAX)) return false;
    scale = v;
    return true;
}

struct ParseState {
    Settings* settings;
    std::string error;
    int line = 0;
};

int on_value(void* user, const char* section, const char* name, const char* value) {
    auto* state = static_cast<ParseState*>(user);
    if (*section && std::strcmp(section, "dosanova") != 0) return 1;  // other sections are not ours
    Settings& s = *state->settings;
    const std::string key = name;
    if (key == "banner_password") {
        s.banner_password = value;
    } else if (key == "share_note_url") {
        s.share_note_url = value;
    } else if (key == "sound_dir") {
        s.sound_dir = value;
    } else if (key == "peers") {
        s.peers.clear();
        std::string list = value;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t comma = list.find(',', start);
            const std::string peer = trim(list.substr(start, comma - start));
            if (!peer.empty()) s.peers.push_back(peer);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    } else if (key == "obex_port") {
        if (!parse_port(value, s.obex_port, 1)) {
            state->error = key + " = \"" + value + "\" is not a port number (1 to 65535)";
            return 0;
        }
    } else if (key == "peer_port") {
        // 0: the receive server listens on whatever port the system gives it
        // (reached by no peer that does not learn it; tests, several copies).
        if (!parse_port(value, s.peer_port, 0)) {
            state->error = key + " = \"" + value + "\" is not a port number (0 to 65535)";
            return 0;
        }
    } else if (key == "listen_address") {
        s.listen_address = value;
    } else if (key == "scale") {
        if (!parse_scale(value, s.scale)) {
            state->error = key + " = \"" + value + "\" is not a scale (0.5 to 8)";
            return 0;
        }
    }
    return 1;  // unknown keys are left for newer versions
}

// The file's lines, each without its line break.
std::vector<std::string> split_lines(const Bytes& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The key a line sets, or "" for a section header, a comment or a blank
// line (the separators inih takes: '=' and ':').
std::string line_key(const std::string& line) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return "";
    const size_t sep = t.find_first_of("=:");
    return sep == std::string::npos ? "" : trim(t.substr(0, sep));
}

// The section a header line opens, or nullopt for any other line.
std::optional<std::string> line_section(const std::string& line) {
    const std::string t = trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    const size_t close = t.find(']');
    return trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The lines with `scale` set to `value`: its first line in a section of
// ours replaced and any later one dropped, else the key added before the
// first section header (outside any section).
std::vector<std::string> with_scale(const std::vector<std::string>& lines, const std::string& value) {
    const std::string setting = "scale = " + value;
    std::vector<std::string> out;
    std::string section;
    bool placed = false;
    for (const std::string& line : lines) {
        if (auto header = line_section(line)) section = *header;
        const bool ours = section.empty() || section == "dosanova";
        if (ours && line_key(line) == "scale") {
            if (!placed) out.push_back(setting);
            placed = true;
            continue;
        }
        out.push_back(line);
    }
    if (placed) return out;
    size_t at = 0;
    while (at < out.size() && !line_section(out[at])) ++at;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), setting);
    return out;
}

}  // namespace

int settings_read(const std::string& path, Settings& out, std::string& error) {
    if (!file_exists(path)) return 1;
    // Only a regular file is read (a named pipe in its place would hold
    // every program at its start); it may be reached through a link.
    int fd = -1;
    std::FILE* file = fd_open_named(path, fd) ? ::fdopen(fd, "r") : nullptr;
    if (!file) {
        const std::string why = file_problem(path, true);
        error = "cannot read " + path + (why.empty() ? "" : ": " + why);
        if (fd >= 0) fd_close(fd);
        return 0;
    }
    ParseState state{&out, {}, 0};
    const int result = ini_parse_file(file, on_value, &state);
    std::fclose(file);
    if (result == 0) return 1;
    if (result < 0)
        error = "cannot read " + path;
    else
        error = path + " line " + std::to_string(result) + (state.error.empty() ? ": not a setting" : ": " + state.error);
    return 0;
}

std::string settings_path() {
    const char* env = std::getenv("DOSANOVA_CONFIG");
    return env && *env ? env : data_path(SETTINGS_FILE);
}

const Settings& settings() {
    std::lock_guard lock(g_settings_mutex);
    if (!g_settings) {
        Settings s;
        const std::string path = settings_path();
        std::string error;
        if (!settings_read(path, s, error)) {
            // A broken file must not stop reminders: defaults stand in, and
            // the reason goes to the terminal.
            std::fprintf(stderr, "dosanova: %s; using the default settings\n", error.c_str());
            s = Settings{};
        }
        g_settings = s;
    }
    return *g_settings;
}

void settings_reset() {
    std::lock_guard lock(g_settings_mutex);
    g_settings.reset();
}

int settings_store_scale(double factor) {
    if (!(factor >= SCALE_MIN && factor <= SCALE_MAX)) return 0;
    std::string path = settings_path();
    // A file reached through a link is changed where it lies; the link stays.
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path target = std::filesystem::canonical(path, ec);
        if (ec) return 0;
        path = target.string();
    }
    const StoreLockGuard lock(data_path(SETTINGS_FILE));
    Bytes bytes;
    if (file_exists(path)) {
        int fd = -1;
        if (!fd_open_named(path, fd)) return 0;
        const int got = read_fd_whole(fd, bytes);
        fd_close(fd);
        if (!got) return 0;
    }
    char value[32];
    std::snprintf(value, sizeof value, "%g", factor);
    std::string text;
    for (const std::string& line : with_scale(split_lines(bytes), value)) text += line + "\n";
    if (!replace_file_atomically(path, Bytes(text.begin(), text.end()))) return 0;
    std::lock_guard hold(g_settings_mutex);
    if (g_settings) g_settings->scale = factor;
    return 1;
}

std::string sound_folder() {
    const Settings& s = settings();
    return s.sound_dir.empty() ? data_path("sounds") : s.sound_dir;
}

}  // namespace dnv
