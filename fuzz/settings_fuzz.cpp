// Fuzz target: the installation settings file ("Dosanova.ini"), read from
// a file as the programs read it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/settings.h"

using namespace dnv;

namespace {

// A file of this run's own, in memory (/dev/shm) where there is such a
// folder: a file system on disk writes every truncated file back, which
// slows each run twenty-fold. Removed at exit.
std::filesystem::path scratch_folder() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                           : std::filesystem::temp_directory_path();
}

struct ScratchFile {
    std::filesystem::path path =
        scratch_folder() / ("dnv-settings-fuzz-" + std::to_string(std::random_device{}()) + ".ini");
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const ScratchFile file;
    {
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return 0;
    }
    Settings settings;
    std::string error;
    (void)settings_read(file.path.string(), settings, error);
    return 0;
}
