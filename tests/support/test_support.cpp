#include "support/test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/timed_start.h"

namespace dnv::test {

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dnv-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed";
        return "/tmp";
    }
    return pattern;
}

void remove_tree(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void DataDirTest::SetUp() {
    dir_ = make_temp_dir();
    set_data_dir(dir_);
    VariantTime noon;
    parse_moment("2026-03-01 12:00", noon);
    set_fixed_now(noon);
}

void DataDirTest::TearDown() {
    timed_start_cancel();
    set_fixed_now(std::nullopt);
    set_data_dir("");
    remove_tree(dir_);
}

Bytes read_bytes(const std::string& path) {
    Bytes out;
    read_whole_file(path, out);
    return out;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string hex(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

Bytes from_hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) out.push_back(static_cast<std::uint8_t>(std::stoi(token, nullptr, 16)));
    return out;
}

std::string bin_dir() {
    if (const char* env = std::getenv("DNV_BIN_DIR"); env && *env) return env;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace dnv::test
