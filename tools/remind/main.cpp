// dosanova-remind: the stand-in for the reminder.
//
// The timed start runs it at the due moment of the next alarm. It reads the
// record number the program left in "Access.pdb" and records the start:
// one line "YYYY-MM-DD HH:MM:SS record=N" appended to "DNVRemind.log" in the
// data directory and printed on standard output. Exit status 0; 1 when
// "Access.pdb" is missing or holds no record number (the start is still
// logged, as "YYYY-MM-DD HH:MM:SS error=no record number in Access.pdb") or
// when the log cannot be written.
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/variant_time.h"
#include "schedule/next_alarm.h"

namespace {

constexpr const char* LOG_FILE = "DNVRemind.log";

// Appends one line to the log under the store lock, replacing the file
// atomically like every other data file.
bool append_log_line(const std::string& line) {
    const std::string path = dnv::data_path(LOG_FILE);
    dnv::StoreLockGuard guard(path);
    dnv::Bytes bytes;
    if (dnv::file_exists(path) && !dnv::read_whole_file(path, bytes)) return false;
    if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\n');
    return dnv::replace_file_atomically(path, bytes) == 1;
}

}  // namespace

int main() {
    const std::string stamp = dnv::format_moment(dnv::now_variant());
    const std::string access_path = dnv::data_path(dnv::ACCESS_FILE);
    int record = 0;
    const bool have_record = dnv::access_file_read(access_path, record) == 1;
    const std::string line = have_record ? stamp + " record=" + std::to_string(record)
                                         : stamp + " error=no record number in " + dnv::ACCESS_FILE;
    const bool logged = append_log_line(line);
    if (!have_record) {
        std::fprintf(stderr, "dosanova-remind: %s is missing or holds no record number\n", access_path.c_str());
        return 1;
    }
    std::printf("%s\n", line.c_str());
    if (!logged) {
        std::fprintf(stderr, "dosanova-remind: cannot write %s\n", dnv::data_path(LOG_FILE).c_str());
        return 1;
    }
    return 0;
}
