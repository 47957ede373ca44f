// What every benchmark needs: a data folder of its own, and record files
// written whole at once.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/timed_start.h"
#include "store/record_file.h"

namespace dnv::bench {

// A fresh data folder for one benchmark, removed afterwards; the clock fixed
// at `now` when given, and reminder starts that do nothing.
struct DataFolder {
    std::string path;
    explicit DataFolder(double now = 0.0) {
        std::string pattern = (std::filesystem::temp_directory_path() / "dnv-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : "/tmp";
        set_data_dir(path);
        ::setenv("DOSANOVA_REMINDER", "/bin/true", 1);
        if (now > 0.0) set_fixed_now(now);
    }
    ~DataFolder() {
        timed_start_cancel();
        set_data_dir("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
};

// A record file of these records, laid out as the writers lay it out.
inline Bytes container(const std::vector<Bytes>& records) {
    Bytes out(RECORD_HEADER_SIZE, RECORD_FILLER);
    set_header_record_count(out, records.size());
    std::uint32_t offset = static_cast<std::uint32_t>(RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * records.size());
    for (const Bytes& r : records) {
        std::uint8_t entry[RECORD_ENTRY_SIZE] = {};
        store_be32(entry, offset);
        out.insert(out.end(), entry, entry + RECORD_ENTRY_SIZE);
        offset += static_cast<std::uint32_t>(r.size());
    }
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

}  // namespace dnv::bench
