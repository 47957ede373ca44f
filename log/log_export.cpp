#include "log/log_export.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "log/log_file.h"

namespace dnv {
namespace {

constexpr std::string_view HEADER = "Entry Time\tName\tDose Time\tTaken Time\tStatus\tReason\tNotes\tType";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view CSV_HEADER = "Entry Time,Name,Dose Time,Taken Time,Status,Reason,Notes,Type";
// Spreadsheets read a CSV file as UTF-8 without asking when it begins with
// the byte-order mark.
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

std::string_view status_text(char status) {
    switch (status) {
        case LOG_TAKEN: return "Yes";
        case LOG_DECLINED: return "No";
        case LOG_MISSED: return "Missed";
        case LOG_CORRECTED: return "Changed";
        default: return "";
    }
}

std::string_view kind_text(char kind) {
    if (kind == LOG_TODO) return "ToDo";
    if (kind == LOG_DRUG) return "Drug";
    return "";
}

double single(double v) { return static_cast<double>(static_cast<float>(v)); }

// A number in decimal with at least `digits` digits (zeros in front), as
// "%d" (digits 1) and "%02d" (digits 2) print the calendar's numbers, which
// are never negative.
void put_number(std::string& out, int value, int digits) {
    char buf[12];
    char* at = buf + sizeof buf;
    unsigned rest = static_cast<unsigned>(value);
    do {
        *--at = static_cast<char>('0' + rest % 10);
        rest /= 10;
        --digits;
    } while (rest != 0 || digits > 0);
    out.append(at, buf + sizeof buf);
}

// The calendar time of a moment, as variant_to_system_time gives it: 1, or
// 0 for a moment without one. A bare time of day (0 <= moment < 1, nearly
// every time the log holds) is split here by the same rule, rounded to the
// nearest second, without the calendar's date arithmetic it does not need.
int clock_of(double moment, int& hour, int& minute) {
    if (moment >= 0.0 && moment < 1.0) {
        long long seconds = std::llround(std::fabs(moment - std::trunc(moment)) * 86400.0);
        if (seconds >= 86400) seconds -= 86400;  // midnight of day 1: in the calendar
        hour = static_cast<int>(seconds / 3600);
        minute = static_cast<int>(seconds / 60 % 60);
        return 1;
    }
    SystemTime st;
    if (!variant_to_system_time(moment, st)) return 0;
    hour = st.hour;
    minute = st.minute;
    return 1;
}

// Writes the export's lines. The pictures are those format_picture writes
// (nothing for a moment without a calendar time), made without parsing a
// picture each time: the date "M/dd/yyyy", the time " H:mm" with its
// space, and "h:mm t". Entries follow each other by day, so the date of
// the last day is kept.
struct LineWriter {
    int date_day = 0;
    bool date_known = false;
    std::string date;

    void put_date(std::string& out, int day) {
        if (!date_known || day != date_day) {
            date.clear();
            SystemTime st;
            if (variant_to_system_time(day, st)) {
                put_number(date, st.month, 1);
                date += '/';
                put_number(date, st.day, 2);
                date += '/';
                put_number(date, st.year, 1);
            }
            date_day = day;
            date_known = true;
        }
        out += date;
    }

    static void put_clock_24(std::string& out, double moment) {
        int hour = 0, minute = 0;
        if (!clock_of(moment, hour, minute)) return;
        out += ' ';
        put_number(out, hour, 1);
        out += ':';
        put_number(out, minute, 2);
    }

    static void put_clock_12(std::string& out, double moment) {
        int hour = 0, minute = 0;
        if (!clock_of(moment, hour, minute)) return;
        put_number(out, hour % 12 == 0 ? 12 : hour % 12, 1);
        out += ':';
        put_number(out, minute, 2);
        out += hour < 12 ? " A" : " P";
    }

    // The line of one entry, appended to out without its line end.
    void put_line(std::string& out, const LogEntry& e) {
        const double taken = single(e.taken_time);
        put_date(out, e.dose_day);
        put_clock_24(out, single(e.recorded_time));
        out += '\t';
        out += e.name;
        out += '\t';
        put_clock_12(out, static_cast<double>(e.dose_time));
        out += '\t';
        if (taken != -1.0) put_clock_12(out, taken);
        out += '\t';
        out += status_text(e.status);
        out += '\t';
        out += e.reason;
        out += '\t';
        out += e.notes;
        out += '\t';
        out += kind_text(e.kind);
    }
};

// Writes the lines of the CSV export (RFC 4180): the same eight columns,
// texts in UTF-8, dates and times in ISO 8601 ("2005-03-07 14:05",
// "14:05"), each field quoted when it holds a comma, a quote or a line
// break, with its quotes doubled.
struct CsvLineWriter {
    static void put_clock(std::string& out, double moment) {
        int hour = 0, minute = 0;
        if (!clock_of(moment, hour, minute)) return;
        put_number(out, hour, 2);
        out += ':';
        put_number(out, minute, 2);
    }

    // A text field. One that begins with a character a spreadsheet takes
    // for the start of a formula (=, +, -, @, a tab or a carriage return)
    // gets a ' in front, so that a name beamed in from another device can
    // never run as a formula in the spreadsheet that opens the file.
    static void put_text(std::string& out, std::string_view cp1252) {
        const std::string text = cp1252_to_utf8(cp1252);
        const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
        const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string::npos;
        if (!quoted) {
            out += text;
            return;
        }
        out += '"';
        if (formula) out += '\'';
        for (char c : text) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }

    void put_line(std::string& out, const LogEntry& e) {
        const double taken = single(e.taken_time);
        SystemTime st;
        if (variant_to_system_time(e.dose_day, st)) {
            put_number(out, st.year, 4);
            out += '-';
            put_number(out, st.month, 2);
            out += '-';
            put_number(out, st.day, 2);
            out += ' ';
            put_clock(out, single(e.recorded_time));
        }
        out += ',';
        put_text(out, e.name);
        out += ',';
        put_clock(out, static_cast<double>(e.dose_time));
        out += ',';
        if (taken != -1.0) put_clock(out, taken);
        out += ',';
        out += status_text(e.status);
        out += ',';
        put_text(out, e.reason);
        out += ',';
        put_text(out, e.notes);
        out += ',';
        out += kind_text(e.kind);
    }
};

void put(std::string& out, std::string_view text) { out += text; }
void put(Bytes& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    out.insert(out.end(), bytes, bytes + text.size());
}

// The whole export into out, a text or bytes: 1, or 0 (out untouched) as
// log_export_text.
template <class Writer, class Out>
int export_into(Out& out, std::string_view header, std::string_view start = {}) {
    Out text;
    Writer writer;
    std::string line;
    int lines = 0;
    const FileRead read = log_scan_newest_first([&](int, const LogEntry& e, size_t file_bytes) {
        if (lines++ == 0) {
            // A line takes about as many bytes as its record; room for a few
            // more spares growing the buffer again and again.
            text.reserve(file_bytes + file_bytes / 4 + 256);
            put(text, start);
            put(text, header);
            put(text, LINE_END);
        }
        line.clear();
        writer.put_line(line, e);
        line += LINE_END;
        put(text, line);
    });
    // No log, one that cannot be read, or one without a readable entry.
    if (read != FileRead::READ || lines == 0) return 0;
    out = std::move(text);
    return 1;
}

}  // namespace

std::string log_export_name(VariantTime now, ExportFormat format) {
    return "DNV-Log " + format_picture(whole_day(now), "M-dd-yy") + (format == ExportFormat::CSV ? ".csv" : ".xls");
}

std::string log_export_line(const LogEntry& e) {
    std::string line;
    LineWriter().put_line(line, e);
    return line;
}

std::string log_csv_line(const LogEntry& e) {
    std::string line;
    CsvLineWriter().put_line(line, e);
    return line;
}

int log_export_text(std::string& text, ExportFormat format) {
    if (format == ExportFormat::CSV) return export_into<CsvLineWriter>(text, CSV_HEADER, UTF8_BOM);
    return export_into<LineWriter>(text, HEADER);
}

int log_export_to(const std::string& path, ExportFormat format) {
    Bytes bytes;
    const int made = format == ExportFormat::CSV ? export_into<CsvLineWriter>(bytes, CSV_HEADER, UTF8_BOM)
                                                 : export_into<LineWriter>(bytes, HEADER);
    if (!made) return 0;
    return replace_file_atomically(path, bytes) ? 1 : 0;
}

int log_export(std::string& name, VariantTime now, ExportFormat format) {
    const std::string made = log_export_name(now, format);
    if (!log_export_to(data_path(made), format)) return 0;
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
