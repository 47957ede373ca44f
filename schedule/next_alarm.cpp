#include "schedule/next_alarm.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/timed_start.h"
#include "schedule/item.h"
#include "store/record_file.h"

namespace dnv {

namespace {

// Bytewise comparison of two names as unsigned 8-bit characters.
bool sorts_below(const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

}  // namespace

AlarmChoice choose_next_alarm(VariantTime now) {
    AlarmChoice best;
    best.moment = FAR_FUTURE_DAY;
    auto file = record_file_open(data_path(MASTER_FILE), OPEN_READ);
    if (file) {
        // One open for the whole scan: every record comes from one version
        // of the file, even if a writer replaces it meanwhile.
        const int count = record_file_count(*file);
        ItemRecord item;
        for (int i = 1; i <= count; ++i) {
            Bytes record = record_file_read(*file, i);
            if (record.empty()) continue;
            item_decode(record.data(), record.size(), item);
            if (item.next_due_day == NO_DAY) continue;
            const double due = static_cast<double>(item.due_offset) + item.next_due_day + item.next_due_time;
            if (due < best.moment || (due == best.moment && sorts_below(best.name, item.name))) {
                best.moment = due;
                best.record = i;
                best.name = item.name;
            }
        }
        record_file_close(file);
    }
    if (best.record != 0 && best.moment - now <= MIN_LEAD) best.moment = now + MIN_LEAD;
    return best;
}

std::string access_file_bytes(int record) {
    std::string digits = std::to_string(record < 0 ? 0 : record);
    std::string bytes;
    for (char d : digits) {
        bytes.push_back(d);
        bytes.push_back('\0');
    }
    return bytes;
}

int access_file_read(const std::string& path, int& record) {
    Bytes bytes;
    if (!read_whole_file(path, bytes) || bytes.empty() || bytes.size() % 2 != 0 || bytes.size() > 20)
        return 0;
    long long value = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i] < '0' || bytes[i] > '9' || bytes[i + 1] != 0) return 0;
        value = value * 10 + (bytes[i] - '0');
        if (value > INT32_MAX) return 0;
    }
    record = static_cast<int>(value);
    return 1;
}

std::string reminder_program_path() {
    if (const char* env = std::getenv("DOSANOVA_REMINDER"); env && *env) return env;
    return executable_dir() + "/" + REMINDER_PROGRAM;
}

AlarmChoice schedule_next_alarm() {
    const AlarmChoice choice = choose_next_alarm(now_variant());
    const std::string bytes = access_file_bytes(choice.record);
    // A hand-off file that cannot be written still leaves the start scheduled.
    replace_file_atomically(data_path(ACCESS_FILE), Bytes(bytes.begin(), bytes.end()));
    if (choice.record != 0)
        timed_start_request(reminder_program_path(), choice.moment);
    else
        timed_start_cancel();
    return choice;
}

}  // namespace dnv
