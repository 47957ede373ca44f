#include "log/log_view.h"

#include "meds/drug_fields.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/time_format.h"
#include "schedule/item.h"
#include "store/record_file.h"

namespace dnv {
namespace {

// Visits every entry of one version of the log, oldest first. 1 when read
// or missing, 0 when it cannot be read.
template <typename Visit>
int each_entry(Visit visit) {
    const std::string path = data_path(LOG_FILE);
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return file_exists(path) ? 0 : 1;
    if (!record_file_content(*file)) return 0;
    const int count = record_file_count(*file);
    LogEntry entry;
    for (int n = 1; n <= count; ++n) {
        const Bytes record = record_file_read(*file, n);
        if (record.empty()) continue;
        entry = LogEntry{};
        log_entry_decode(record, entry);
        visit(n, entry);
    }
    record_file_close(file);
    return 1;
}

}  // namespace

int compliance_percent(int yes, int total) {
    if (total <= 0) return 0;
    float rate = static_cast<float>(yes) / static_cast<float>(total);
    rate = rate * 100.0f;
    return static_cast<int>(rate);
}

std::string compliance_rate(int yes, int total) {
    if (total <= 0) return "";
    return std::to_string(compliance_percent(yes, total)) + "%";
}

bool counts_as_yes(char status) { return status == LOG_TAKEN || status == LOG_CORRECTED; }

std::string log_row_text(const LogEntry& entry) {
    const bool taken = counts_as_yes(entry.status) && entry.taken_time >= 0.0;
    const double time = taken ? static_cast<double>(static_cast<float>(entry.taken_time))
                              : static_cast<double>(entry.dose_time);
    return format_picture(entry.dose_day, "MM/dd ") + format_picture(time, " h:mmt  ") + entry.name;
}

std::string log_status_word(char status) {
    switch (status) {
        case LOG_TAKEN: return "Yes";
        case LOG_DECLINED: return "No";
        case LOG_MISSED: return "Missed";
        default: return "Changed";
    }
}

int log_rows(std::vector<LogRow>& rows, int& yes, std::vector<LogEntry>* entries) {
    std::vector<LogRow> found;
    std::vector<LogEntry> read;
    int counted = 0;
    if (!each_entry([&](int n, const LogEntry& e) {
            found.push_back({n, log_row_text(e), e.status});
            if (entries) read.push_back(e);
            counted += counts_as_yes(e.status);
        }))
        return 0;
    rows.assign(found.rbegin(), found.rend());
    if (entries) entries->assign(read.rbegin(), read.rend());
    yes = counted;
    return 1;
}

Tally item_tally(const std::string& name) {
    Tally t;
    each_entry([&](int, const LogEntry& e) {
        if (e.name != name) return;
        ++t.total;
        t.yes += counts_as_yes(e.status);
    });
    return t;
}

bool settle_log_status(LogEntry& entry) {
    if ((entry.status == LOG_DECLINED || entry.status == LOG_MISSED) && entry.taken_time != -1.0) {
        entry.status = LOG_CORRECTED;
        return true;
    }
    return false;
}

int correct_supply(const LogEntry& entry) {
    if (entry.item_index < 1) return 0;
    // Read, lower and write back under one hold of the store lock.
    StoreLockGuard guard(data_path(MASTER_FILE));
    if (!item_read(entry.item_index)) return 0;
    if (current_item.name != entry.name || current_item.is_medication != 1) return 0;
    current_item.pill_count -= current_item.dose_amount;
    if (current_item.pill_count < 0.0f) current_item.pill_count = 0.0f;
    return store_item_at(entry.item_index);
}

}  // namespace dnv
