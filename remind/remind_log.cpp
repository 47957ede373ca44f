/*
 * Keeps the reminder's log by reading the whole file under the store lock, adding a line and
 * writing it back whole. Each append therefore rewrites the file. record_list gives the
 * comma-joined record numbers that the log lines use.
 */
#include "remind/remind_log.h"

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/variant_time.h"

namespace dnv {

int remind_log_append(const std::string& line) {
    const std::string path = data_path(REMIND_LOG_FILE);
    StoreLockGuard guard(path);
    Bytes bytes;
    // A missing log starts empty, but one that exists and cannot be read fails, so it is never
    // replaced by a file holding only the new line.
    if (file_exists(path) && !read_whole_file(path, bytes)) return 0;
    if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\n');
    return replace_file_atomically(path, bytes) == 1 ? 1 : 0;
}

int remind_log_event(const std::string& what) { return remind_log_append(format_moment(now_variant()) + " " + what); }

std::string record_list(const std::vector<Alarm>& alarms) {
    std::string out;
    for (const Alarm& a : alarms) out += (out.empty() ? "" : ",") + std::to_string(a.record);
    return out;
}

}  // namespace dnv
