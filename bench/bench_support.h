// What every benchmark needs: a data folder of its own, and record files
// written whole at once.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/timed_start.h"
#include "store/record_file.h"
#include "store/record_writer.h"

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
        // A start left pending by a benchmark's hand-off runs /bin/true.
        (void)timed_start_cancel();
        set_data_dir("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
};

// Writes a file a benchmark reads or changes; a benchmark without its file
// measures nothing, so a failure ends the program.
inline void put_file(const std::string& path, const Bytes& bytes) {
    if (!replace_file_atomically(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// A record file of these records, laid out as the writers lay it out.
inline Bytes container(const std::vector<Bytes>& records) { return record_file_bytes(records); }

}  // namespace dnv::bench
