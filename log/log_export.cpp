#include "log/log_export.h"

#include <cstdio>
#include <vector>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/time_format.h"
#include "store/record_file.h"
#include "store/typed_records.h"

namespace dnv {
namespace {

constexpr const char* HEADER = "Entry Time\tName\tDose Time\tTaken Time\tStatus\tReason\tNotes\tType";
constexpr const char* LINE_END = "\r\n";

std::string status_text(char status) {
    switch (status) {
        case LOG_TAKEN: return "Yes";
        case LOG_DECLINED: return "No";
        case LOG_MISSED: return "Missed";
        case LOG_CORRECTED: return "Changed";
        default: return "";
    }
}

std::string kind_text(char kind) {
    if (kind == LOG_TODO) return "ToDo";
    if (kind == LOG_DRUG) return "Drug";
    return "";
}

double single(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

std::string log_export_name(VariantTime now) { return "DNV-Log " + format_picture(whole_day(now), "M-dd-yy") + ".xls"; }

std::string log_export_line(const LogEntry& e) {
    const double taken = single(e.taken_time);
    std::string line = format_picture(e.dose_day, "M/dd/yyyy") + format_picture(single(e.recorded_time), " H:mm");
    for (const std::string& field :
         {e.name, format_picture(static_cast<double>(e.dose_time), "h:mm t"),
          taken == -1.0 ? std::string() : format_picture(taken, "h:mm t"), status_text(e.status), e.reason, e.notes,
          kind_text(e.kind)})
        line += "\t" + field;
    return line;
}

int log_export_text(std::string& text) {
    auto file = record_file_open(data_path(LOG_FILE), OPEN_READ);
    if (!file || !record_file_content(*file)) return 0;
    const int count = record_file_count(*file);
    if (count == 0) return 0;
    std::string out = std::string(HEADER) + LINE_END;
    for (int n = count; n >= 1; --n) {
        const Bytes record = record_file_read(*file, n);
        if (record.empty()) continue;  // a damaged record gives no line
        LogEntry e;
        record_read(LOG_FIELDS, record, e);
        out += log_export_line(e) + LINE_END;
    }
    record_file_close(file);
    text = std::move(out);
    return 1;
}

int log_export_to(const std::string& path) {
    std::string text;
    if (!log_export_text(text)) return 0;
    return replace_file_atomically(path, Bytes(text.begin(), text.end())) ? 1 : 0;
}

int log_export(std::string& name, VariantTime now) {
    const std::string made = log_export_name(now);
    if (!log_export_to(data_path(made))) return 0;
    name = made;
    return 1;
}

Purge log_purge_old(VariantTime now, int* removed) {
    return log_remove_before(whole_day(now) - PURGE_KEEP_DAYS, removed);
}

Purge log_purge_all() { return log_remove_all(); }

Purge log_purge(bool whole, VariantTime now, int* removed) {
    if (!whole) return log_purge_old(now, removed);
    if (removed) *removed = log_entry_count();
    return log_purge_all();
}

}  // namespace dnv
