#include "schedule/next_alarm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/folder.h"
#include "platform/single_instance.h"
#include "platform/timed_start.h"
#include "schedule/master_file.h"

namespace dnv {

namespace {

// Bytewise comparison of two names as unsigned 8-bit characters.
bool sorts_below(const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

// A due moment the calendar can place (a damaged record may hold NaN or a
// moment thousands of years away).
bool has_date(double moment) {
    SystemTime st;
    return variant_to_system_time(moment, st) == 1;
}

}  // namespace

int choose_next_alarm(AlarmChoice& best) {
    best = AlarmChoice{};
    const FileRead read = master_scan([&](int i, const ItemRecord& item) {
        if (item.next_due_day == NO_DAY) return;
        const double due = static_cast<double>(item.due_offset) + item.next_due_day + item.next_due_time;
        if (!has_date(due)) return;
        if (due < best.moment || (due == best.moment && sorts_below(best.name, item.name))) {
            best.moment = due;
            best.record = i;
            best.name = item.name;
        }
    });
    // No master file: nothing is due. One that cannot be read says nothing.
    if (read == FileRead::UNREADABLE) {
        best = AlarmChoice{};
        return 0;
    }
    return 1;
}

Instant alarm_wake_instant(VariantTime due, Instant now) {
    Instant at = 0;
    // A moment that cannot be placed on the time line is treated as due now:
    // an early alarm is better than none.
    if (!local_moment_to_epoch(due, at)) return now + MIN_LEAD_SECONDS;
    if (static_cast<double>(at - now) <= MIN_LEAD * 86400.0) return now + MIN_LEAD_SECONDS;
    return at;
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
    return read_whole_file(path, bytes) ? access_bytes_decode(bytes, record) : 0;
}

int access_bytes_decode(const Bytes& bytes, int& record) {
    if (bytes.empty() || bytes.size() % 2 != 0 || bytes.size() > 20) return 0;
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

namespace {

AlarmChoice hand_off() {
    AlarmChoice choice;
    // A folder that cannot be written could take neither the hand-off file
    // nor the record of the pending start: change nothing rather than half.
    if (!folder_is_writable(data_dir())) {
        choice.outcome = HandOff::READ_ONLY;
        return choice;
    }
    const std::string master = data_path(MASTER_FILE);
    StoreLockGuard guard(master);
    if (!choose_next_alarm(choice)) {
        // Counting an unreadable master as empty would cancel a pending
        // alarm that may well be right: leave everything as it is.
        choice.outcome = HandOff::UNREADABLE;
        return choice;
    }
    const std::string bytes = access_file_bytes(choice.record);
    // A hand-off file that cannot be written still leaves the start scheduled.
    // A file that already names this record is left as it is: most saves do
    // not change which item is due first, and a durable rewrite of the same
    // bytes would cost as much as the save itself.
    const std::string access = data_path(ACCESS_FILE);
    const Bytes wanted(bytes.begin(), bytes.end());
    Bytes stored;
    choice.access_written = (read_whole_file(access, stored) && stored == wanted) ||
                            replace_file_atomically(access, wanted) == 1;
    if (choice.record == 0) {
        choice.outcome = timed_start_cancel() ? HandOff::NOTHING_DUE : HandOff::NOT_CANCELLED;
        return choice;
    }
    choice.wake = alarm_wake_instant(choice.moment, now_instant());
    if (timed_start_request(reminder_program_path(), choice.wake)) {
        choice.outcome = choice.wake <= wall_clock_instant() ? HandOff::STARTED : HandOff::PENDING;
    } else {
        // A refused request may have left the previous start in place, and
        // it would wake the reminder for a record "Access.pdb" no longer names.
        choice.outcome = timed_start_cancel() ? HandOff::NOT_SCHEDULED : HandOff::NOT_CANCELLED;
    }
    return choice;
}

}  // namespace

AlarmChoice schedule_next_alarm() {
    const AlarmChoice choice = hand_off();
    // Whatever the hand-off's outcome, the items may have changed under a
    // running reminder.
    (void)single_instance_ask_check(data_dir(), REMINDER_INSTANCE_NAME);
    return choice;
}

std::string hand_off_text(const AlarmChoice& c) {
    switch (c.outcome) {
        case HandOff::NOTHING_DUE: return "nothing is due; no reminder start is pending";
        case HandOff::PENDING: return "the reminder starts at " + format_instant(c.wake);
        case HandOff::STARTED: return "the moment has passed; the reminder was started at once";
        case HandOff::NOT_SCHEDULED: return "the reminder start could not be scheduled; nothing is pending";
        case HandOff::NOT_CANCELLED: return "an earlier reminder start could not be stopped";
        case HandOff::UNREADABLE: return "the master file cannot be read; nothing was changed";
        case HandOff::READ_ONLY: return "the data folder cannot be written; nothing was changed";
    }
    return {};
}

}  // namespace dnv
