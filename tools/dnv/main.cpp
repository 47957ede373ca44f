// dnv: the command-line tool over Dosanova's data files.
//
//   dnv dump FILE [--as KIND] [--json]
//   dnv day [YYYY-MM-DD] [--json]
//   dnv today [YYYY-MM-DD] [--json]
//   dnv items [--json]
//   dnv log [--json]
//   dnv export [FILE] [--csv]
//   dnv report FILE.pdf [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--emergency]
//   dnv ical [FILE]
//   dnv emergency [--all] [--json]
//   dnv next-due RECORD --at "YYYY-MM-DD HH:MM" [--json]
//   dnv next-alarm [--json]
//   dnv take RECORD [--yes] [--alarm | --no-alarm] [--json]
//   dnv delete RECORD [--yes] [--json]
//   dnv beam FILE [--peer] [--to HOST[:PORT]]
//   dnv receive [--once] [--replace-log] [--yes]
//   dnv --help | --version
//
// Every subcommand takes --data-dir DIR and --now "YYYY-MM-DD HH:MM[:SS]"
// (optionally with a UTC offset, "+01:00", naming one pass of a repeated
// hour). Exit codes: 0 done, 1 refused or failed (one line saying why),
// 2 bad arguments. A data folder that does not exist is an error: nothing
// is created.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "emergency/emergency_info.h"
#include "ir/beam_receive.h"
#include "ir/receive_state.h"
#include "ir/received_words.h"
#include "ir/beam_send.h"
#include "log/log_entry.h"
#include "log/log_file.h"
#include "log/log_export.h"
#include "log/log_view.h"
#include "meds/drug_fields.h"
#include "meds/take_now.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "platform/timed_start.h"
#include "platform/transport_tcp.h"
#include "platform/version.h"
#include "report/report.h"
#include "schedule/ical_export.h"
#include "schedule/item.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/occurrence.h"
#include "store/record_file.h"
#include "tools/dnv/dump.h"
#include "views/day_list.h"
#include "views/item_list.h"
#include "meds/supply.h"

namespace {

using json = nlohmann::ordered_json;
using namespace dnv;

constexpr int EXIT_DATA = 1;
constexpr int EXIT_USAGE = 2;

const char* const USAGE =
    "usage: dnv COMMAND [ARGS] [--data-dir DIR] [--now \"YYYY-MM-DD HH:MM[+HH:MM]\"]\n"
    "       dnv --help | --version\n"
    "  dump FILE [--as items|log|prefs|picks|emergency|alarms|access] [--json]\n"
    "                      decode a data file field by field\n"
    "  day [YYYY-MM-DD] [--json]\n"
    "                      the day's medication dose rows, earliest first\n"
    "  today [YYYY-MM-DD] [--json]\n"
    "                      the day's medication rows and to-do rows, as the today list shows them\n"
    "  items [--json]      every medication and to-do: record, kind, name, next due, days of supply\n"
    "  log [--json]        the log newest first with the compliance rate\n"
    "  export [FILE] [--csv]\n"
    "                      write the log as the spreadsheet export, or with --csv as CSV (UTF-8,\n"
    "                      ISO dates); default: its own name in the data folder\n"
    "  report FILE.pdf [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--emergency]\n"
    "                      write the doctor's report of the period (default: the last 30 days ending\n"
    "                      today) as a PDF: medications, adherence, the daily rate, the log entries;\n"
    "                      --emergency adds the emergency information that is not private\n"
    "  ical [FILE]         write the schedule as an iCalendar file for other calendars\n"
    "                      (default: DNV-Schedule.ics in the data folder)\n"
    "  emergency [--all] [--json]\n"
    "                      the emergency information as the 911 view shows it (--all: private ones too)\n"
    "  next-due RECORD --at \"YYYY-MM-DD HH:MM\" [--json]\n"
    "                      when a stored item is next due from that moment (not saved)\n"
    "  next-alarm [--json] choose the next alarm and hand it to the reminder\n"
    "  take RECORD [--yes] [--alarm | --no-alarm] [--json]\n"
    "                      take a dose of a stored medication now, as \"Take Now\" does\n"
    "  delete RECORD [--yes] [--json]\n"
    "                      delete a stored medication or to-do as its entry screen does: the log's\n"
    "                      entries follow the renumbered items and the next alarm is handed off\n"
    "  beam FILE [--peer] [--to HOST[:PORT]]\n"
    "                      send a file to an OBEX device, or with --peer to another Dosanova's\n"
    "                      receive server; without --to to the first device of the peers setting\n"
    "  receive [--once] [--replace-log] [--yes]\n"
    "                      run the receive server: merge beamed medications and to-dos, add a beamed\n"
    "                      item, each once you answer \"y\" to its question (--yes: without asking;\n"
    "                      without a terminal --yes is needed); a beamed log replaces the local one\n"
    "                      only with --replace-log; --once: end after one transfer; Ctrl-C stops\n";

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // --name value
    bool json = false;
    // --yes, --alarm, --no-alarm, --all, --peer, --once, --replace-log, --csv, --emergency
    std::set<std::string> flags;
};

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "dnv: %s\n", message.c_str());
    return code;
}

// Splits argv into the command, positional words and options. Options with
// a value are named in `with_value`.
bool parse_args(int argc, char** argv, Args& args, std::string& error) {
    static const char* const WITH_VALUE[] = {"--data-dir", "--now", "--at", "--as", "--to", "--from"};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--json") {
            args.json = true;
        } else if (word == "--yes" || word == "--alarm" || word == "--no-alarm" || word == "--all" || word == "--peer" ||
                   word == "--once" || word == "--replace-log" || word == "--csv" ||
                   word == "--emergency") {
            args.flags.insert(word);
        } else if (word == "-h" || word == "--help") {
            args.command = "help";
            return true;
        } else if (word == "--version") {
            args.command = "version";
            return true;
        } else if (word.rfind("--", 0) == 0) {
            std::string name = word, value;
            const size_t eq = word.find('=');
            if (eq != std::string::npos) {
                name = word.substr(0, eq);
                value = word.substr(eq + 1);
            }
            bool known = false;
            for (const char* w : WITH_VALUE) known = known || name == w;
            if (!known) {
                error = "unknown option " + name;
                return false;
            }
            if (eq == std::string::npos) {
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            args.options[name] = value;
        } else if (args.command.empty()) {
            args.command = word;
        } else {
            args.positional.push_back(word);
        }
    }
    return true;
}

std::string day_text(int day) { return day == NO_DAY ? "none" : format_day(day); }

std::string clock_text(double fraction) {
    if (fraction < 0) return "none";
    return format_picture(fraction, "H:mm:ss");
}

// A data file that exists but cannot be read (permissions, a folder in its
// place): an error, not an empty file.
bool unreadable(const std::string& path) {
    if (!file_exists(path)) return false;
    Bytes bytes;
    return !read_whole_file(path, bytes);
}

// The data folder must exist for every command that works on it; a wrong
// --data-dir is reported instead of being created.
bool data_folder_exists(std::string& why) {
    const std::string dir = chosen_data_dir();
    if (std::filesystem::is_directory(dir)) return true;
    why = "no data folder " + dir;
    return false;
}

int cmd_dump(const Args& args) {
    if (args.positional.size() != 1) return fail(EXIT_USAGE, "dump needs one FILE");
    std::string path = args.positional[0];
    // A bare file name means the one in the data folder.
    if (path.find('/') == std::string::npos && !file_exists(path)) {
        std::string why;
        if (!data_folder_exists(why)) return fail(EXIT_DATA, why);
        path = data_path(path);
    }
    tool::FileKind kind = tool::kind_from_name(path);
    if (auto as = args.options.find("--as"); as != args.options.end()) {
        kind = tool::kind_from_option(as->second);
        if (kind == tool::FileKind::UNKNOWN) return fail(EXIT_USAGE, "--as " + as->second + " is not a kind of data file");
    }
    std::vector<tool::DumpedRecord> records;
    std::string error;
    if (!tool::dump_file(path, kind, records, error)) return fail(EXIT_DATA, error);
    for (const tool::DumpedRecord& r : records) {
        if (args.json) {
            std::cout << tool::dump_json(r).dump() << "\n";
        } else {
            if (!r.empty() && r.front().name == "record") std::cout << "record " << r.front().value << "\n";
            std::cout << tool::dump_text(r);
        }
    }
    if (!args.json && records.empty()) std::cout << "(no records)\n";
    return 0;
}

// The day a command names ("YYYY-MM-DD"), or today; false for anything else.
bool day_argument(const Args& args, const char* command, int& day, std::string& error) {
    day = whole_day(now_variant());
    if (args.positional.size() > 1) {
        error = std::string(command) + " takes at most one date";
        return false;
    }
    if (args.positional.empty()) return true;
    VariantTime v;
    if (!parse_moment(args.positional[0], v) || args.positional[0].size() != 10) {
        error = "\"" + args.positional[0] + "\" is not a date (YYYY-MM-DD)";
        return false;
    }
    day = whole_day(v);
    return true;
}

// Fills rows by one of the day lists; a missing master file is a day without
// rows, one that cannot be read an error.
bool day_rows(int (*fill)(int, std::vector<DayEntry>&), int day, std::vector<DayEntry>& rows) {
    if (fill(day, rows)) return true;
    rows.clear();
    return !unreadable(data_path(MASTER_FILE));
}

json day_row_json(const DayEntry& row) {
    json out;
    out["text"] = cp1252_to_utf8(day_row_text(row));
    out["time_of_day"] = row.time_of_day;
    out["time"] = format_picture(row.time_of_day, "h:mmt");
    out["name"] = cp1252_to_utf8(row.name);
    out["dot"] = row.dot;
    out["record"] = row.record;
    return out;
}

void print_day_rows(const std::vector<DayEntry>& rows, const char* none) {
    if (rows.empty()) std::cout << "  " << none << "\n";
    for (const DayEntry& row : rows)
        std::cout << (row.dot ? "* " : "  ") << shown_item_name(day_row_text(row)) << "  [#" << row.record << "]\n";
}

int cmd_day(const Args& args) {
    int day = 0;
    std::string error;
    if (!day_argument(args, "day", day, error)) return fail(EXIT_USAGE, error);
    std::vector<DayEntry> rows;
    if (!day_rows(fill_day_med_rows, day, rows)) return fail(EXIT_DATA, "cannot read " + data_path(MASTER_FILE));
    if (args.json) {
        for (const DayEntry& row : rows) std::cout << day_row_json(row).dump() << "\n";
        return 0;
    }
    std::cout << format_picture(day, "ddd M/d/yy") << "\n";
    print_day_rows(rows, "(no doses)");
    return 0;
}

int cmd_today(const Args& args) {
    int day = 0;
    std::string error;
    if (!day_argument(args, "today", day, error)) return fail(EXIT_USAGE, error);
    std::vector<DayEntry> meds, todos;
    if (!day_rows(fill_day_med_rows, day, meds) || !day_rows(fill_day_task_rows, day, todos))
        return fail(EXIT_DATA, "cannot read " + data_path(MASTER_FILE));
    if (args.json) {
        json out;
        out["day"] = format_day(day);
        out["medications"] = json::array();
        for (const DayEntry& row : meds) out["medications"].push_back(day_row_json(row));
        out["todos"] = json::array();
        for (const DayEntry& row : todos) out["todos"].push_back(day_row_json(row));
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::cout << format_picture(day, "ddd M/d/yy") << "\nMedications\n";
    print_day_rows(meds, "(no doses)");
    std::cout << "ToDos\n";
    print_day_rows(todos, "(no to-dos)");
    return 0;
}

// The RECORD word of a command: 1 and the number, or 0 with why (a usage
// error: status 2).
int record_argument(const Args& args, const char* command, int& record, std::string& error) {
    if (args.positional.size() != 1) {
        error = std::string(command) + " needs one RECORD number";
        return 0;
    }
    char* end = nullptr;
    const long n = std::strtol(args.positional[0].c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > MAX_RECORD_COUNT) {
        error = "\"" + args.positional[0] + "\" is not a record number";
        return 0;
    }
    record = static_cast<int>(n);
    return 1;
}

// The draft of stored item `record`, read under the caller's hold of the
// store lock: 1, or 0 with the line saying why (status 1).
int stored_item(int record, ItemDraft& draft, std::string& error) {
    if (unreadable(master_path())) {
        error = "cannot read " + master_path();
        return 0;
    }
    if (!draft_load(record, draft)) {
        error = "no item record " + std::to_string(record) + " in " + master_path();
        return 0;
    }
    return 1;
}

int cmd_next_due(const Args& args) {
    int record = 0;
    std::string error;
    if (!record_argument(args, "next-due", record, error)) return fail(EXIT_USAGE, error);
    auto at = args.options.find("--at");
    if (at == args.options.end()) return fail(EXIT_USAGE, "next-due needs --at \"YYYY-MM-DD HH:MM\"");
    VariantTime moment;
    if (!parse_moment(at->second, moment)) return fail(EXIT_USAGE, "\"" + at->second + "\" is not a moment");
    ItemDraft draft;
    if (!stored_item(record, draft, error)) return fail(EXIT_DATA, error);
    ItemRecord item = draft.item;
    compute_next_due(item, moment);
    const bool by_rule = !(item.as_needed == 1 || item.frequency == FREQ_AS_NEEDED);
    if (args.json) {
        json out;
        out["record"] = record;
        out["name"] = cp1252_to_utf8(item.name);
        out["next_due_day"] = item.next_due_day;
        out["next_due_date"] = item.next_due_day == NO_DAY ? json(nullptr) : json(format_day(item.next_due_day));
        out["next_due_time"] = item.next_due_time;
        out["next_due_clock"] = item.next_due_time < 0 ? json(nullptr) : json(clock_text(item.next_due_time));
        out["scheduled_by_rule"] = by_rule;
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::cout << "item " << record << ": " << shown_item_name(item.name) << "\n";
    if (!by_rule) std::cout << "  taken as needed: its timing follows the doses taken, not a rule\n";
    std::cout << "  next due day:  " << day_text(item.next_due_day) << " (" << item.next_due_day << ")\n"
              << "  next due time: " << clock_text(item.next_due_time) << " (" << item.next_due_time << ")\n";
    return 0;
}

const char* outcome_name(HandOff outcome) {
    switch (outcome) {
        case HandOff::NOTHING_DUE: return "nothing_due";
        case HandOff::PENDING: return "pending";
        case HandOff::STARTED: return "started";
        case HandOff::NOT_SCHEDULED: return "not_scheduled";
        case HandOff::NOT_CANCELLED: return "not_cancelled";
        case HandOff::UNREADABLE: return "unreadable";
        case HandOff::READ_ONLY: return "read_only";
    }
    return "";
}

int cmd_next_alarm(const Args& args) {
    if (!args.positional.empty()) return fail(EXIT_USAGE, "next-alarm takes no arguments");
    const AlarmChoice choice = schedule_next_alarm();
    const bool done = choice.outcome == HandOff::NOTHING_DUE || choice.outcome == HandOff::PENDING ||
                      choice.outcome == HandOff::STARTED;
    // A run that changed nothing says why in one line, like every refusal.
    if (choice.outcome == HandOff::UNREADABLE)
        return fail(EXIT_DATA, "cannot read " + data_path(MASTER_FILE) + "; nothing was changed");
    if (choice.outcome == HandOff::READ_ONLY)
        return fail(EXIT_DATA, "the data folder " + data_dir() + " cannot be written; nothing was changed");
    if (args.json) {
        json out;
        out["record"] = choice.record;
        out["name"] = choice.record ? json(cp1252_to_utf8(choice.name)) : json(nullptr);
        out["moment"] = choice.record ? json(format_moment(choice.moment)) : json(nullptr);
        out["variant_time"] = choice.moment;
        out["wake"] = choice.record ? json(format_instant(choice.wake)) : json(nullptr);
        out["outcome"] = outcome_name(choice.outcome);
        out["pending"] = choice.outcome == HandOff::PENDING;
        out["access_written"] = choice.access_written;
        std::cout << out.dump() << "\n";
    } else {
        if (choice.record != 0)
            std::cout << "record " << choice.record << " (" << shown_item_name(choice.name) << ") due "
                      << format_moment(choice.moment) << "\n";
        if (done) std::cout << hand_off_text(choice) << "\n";
    }
    if (!done) return fail(EXIT_DATA, hand_off_text(choice));
    return choice.access_written ? 0 : fail(EXIT_DATA, std::string(ACCESS_FILE) + " could not be written");
}

// "YYYY-MM-DD HH:MM" of a next due moment, or nothing.
json next_due_json(const ItemRecord& item) {
    if (item.next_due_day == NO_DAY) return nullptr;
    return format_moment(item.next_due_day + item.next_due_time).substr(0, 16);
}

// Every item in record order: its kind, name, next due moment and, for a
// medication, the days its pills last (what the supply screen shows; 0
// when it shows nothing).
int cmd_items(const Args& args) {
    if (!args.positional.empty()) return fail(EXIT_USAGE, "items takes no arguments");
    std::vector<std::pair<int, ItemRecord>> items;
    const FileRead read = master_scan([&](int i, const ItemRecord& item) { items.emplace_back(i, item); });
    if (read == FileRead::UNREADABLE) return fail(EXIT_DATA, "cannot read " + data_path(MASTER_FILE));
    for (const auto& [record, item] : items) {
        const bool medication = item.is_medication == KIND_MEDICATION;
        const int supply = medication ? days_supply(item) : 0;
        json next = next_due_json(item);
        // A to-do the reminder has postponed is next due that much later.
        if (!medication && item.next_due_day != NO_DAY && item.due_offset > 0.0f)
            next = format_moment(item.next_due_day + item.next_due_time + item.due_offset).substr(0, 16);
        if (args.json) {
            json out;
            out["record"] = record;
            out["kind"] = medication ? "medication" : "todo";
            out["name"] = cp1252_to_utf8(item.name);
            out["next_due"] = next;
            out["pill_count"] = medication ? json(static_cast<int>(item.pill_count)) : json(nullptr);
            out["days_supply"] = medication ? json(supply) : json(nullptr);
            std::cout << out.dump() << "\n";
            continue;
        }
        char head[32];
        std::snprintf(head, sizeof head, "#%-4d %-5s ", record, medication ? "med" : "todo");
        std::string supply_text = !medication ? "" : supply > 0 ? std::to_string(supply) + " days" : "-";
        supply_text.resize(10, ' ');
        std::cout << head << (next.is_null() ? std::string("no next due     ") : next.get<std::string>()) << "  "
                  << supply_text << shown_item_name(item.name) << "\n";
    }
    if (!args.json && items.empty()) std::cout << "(no items)\n";
    return 0;
}

// A log entry as JSON: its record number, then its fields by name; days as
// "YYYY-MM-DD", times of day as "HH:MM:SS" (null where none is set).
json log_entry_json(int record, const LogEntry& entry) {
    json out;
    out["record"] = record;
    for (const tool::DumpedField& f : tool::decode_record(tool::FileKind::LOG, record_bytes(LOG_FIELDS, entry))) {
        if (f.meaning == FieldMeaning::DAY) {
            out[f.name] = format_day(f.value.get<int>());
        } else if (f.meaning == FieldMeaning::TIME_OF_DAY) {
            const double t = f.value.get<double>();
            out[f.name] = t < 0 ? json(nullptr) : json(format_picture(t, "HH:mm:ss"));
        } else {
            out[f.name] = f.value;
        }
    }
    return out;
}

int cmd_log(const Args& args) {
    if (!args.positional.empty()) return fail(EXIT_USAGE, "log takes no arguments");
    std::vector<LogRow> rows;
    std::vector<LogEntry> entries;
    int yes = 0;
    switch (log_state()) {
        case LogState::UNREADABLE: return fail(EXIT_DATA, "cannot read " + data_path(LOG_FILE));
        case LogState::DAMAGED:
            return fail(EXIT_DATA, "the log " + data_path(LOG_FILE) +
                                       " is damaged; the next entry logged keeps it as " + LOG_FILE +
                                       ".damaged-YYYYMMDD-HHMMSS and starts a new log");
        case LogState::MISSING:
        case LogState::SOUND: break;
    }
    if (!log_rows(rows, yes, &entries)) return fail(EXIT_DATA, "cannot read " + data_path(LOG_FILE));
    const int total = static_cast<int>(rows.size());
    if (args.json) {
        json out;
        out["compliance"] = compliance_rate(yes, total);
        out["yes"] = yes;
        out["total"] = total;
        out["entries"] = json::array();
        for (size_t k = 0; k < rows.size(); ++k) out["entries"].push_back(log_entry_json(rows[k].record, entries[k]));
        std::cout << out.dump() << "\n";
        return 0;
    }
    if (rows.empty()) {
        std::cout << "(no entries)\n";
        return 0;
    }
    std::cout << "Compliance " << compliance_rate(yes, total) << " (" << yes << " of " << total << ")\n";
    for (const LogRow& row : rows)
        std::cout << row.status << "  " << shown_item_name(row.text) << "  [#" << row.record << "]\n";
    return 0;
}

int cmd_export(const Args& args) {
    if (args.positional.size() > 1) return fail(EXIT_USAGE, "export takes at most one FILE");
    if (unreadable(data_path(LOG_FILE))) return fail(EXIT_DATA, "cannot read " + data_path(LOG_FILE));
    if (log_entry_count() == 0) return fail(EXIT_DATA, "the log has no entries; nothing was exported");
    const ExportFormat format = args.flags.count("--csv") ? ExportFormat::CSV : ExportFormat::SPREADSHEET;
    std::string written;
    if (args.positional.empty()) {
        // The export's own name in the data folder, made from the day.
        const VariantTime now = now_variant();
        std::string name;
        if (!log_export(name, now, format))
            return fail(EXIT_DATA, "cannot write " + data_path(log_export_name(now, format)));
        written = data_path(name);
    } else {
        written = args.positional[0];
        if (!log_export_to(written, format)) return fail(EXIT_DATA, "cannot write " + written);
    }
    std::cout << "exported " << log_entry_count() << " entries to " << written << "\n";
    return 0;
}

// A day given as "YYYY-MM-DD": true and its number.
bool parse_day(const std::string& text, int& day) {
    VariantTime moment = 0;
    if (text.size() != 10 || !parse_moment(text, moment)) return false;
    day = whole_day(moment);
    return true;
}

// The doctor's report as a PDF, for the period given or the last 30 days.
int cmd_report(const Args& args) {
    if (args.positional.size() != 1) return fail(EXIT_USAGE, "report takes one FILE.pdf");
    const VariantTime now = now_variant();
    ReportOptions options = report_period_days(30, now);
    const auto from = args.options.find("--from");
    const auto to = args.options.find("--to");
    if (to != args.options.end()) {
        if (!parse_day(to->second, options.to_day))
            return fail(EXIT_USAGE, "--to \"" + to->second + "\" is not a date (YYYY-MM-DD)");
        options.from_day = options.to_day - 29;
    }
    if (from != args.options.end() && !parse_day(from->second, options.from_day))
        return fail(EXIT_USAGE, "--from \"" + from->second + "\" is not a date (YYYY-MM-DD)");
    if (options.from_day > options.to_day)
        return fail(EXIT_USAGE, to == args.options.end() ? "--from is after today" : "--from is after --to");
    if (options.to_day - options.from_day + 1 > REPORT_MAX_DAYS)
        return fail(EXIT_USAGE, "the period is longer than a century");
    options.include_emergency = args.flags.count("--emergency") > 0;
    const std::string& file = args.positional[0];
    int pages = 0;
    std::string why;
    if (!report_write_counted(file, options, now, pages, &why)) return fail(EXIT_DATA, why);
    std::cout << "wrote " << file << " (" << pages << (pages == 1 ? " page" : " pages") << ")\n";
    return 0;
}

// The schedule as an iCalendar file: FILE, or its own name in the data
// folder.
int cmd_ical(const Args& args) {
    if (args.positional.size() > 1) return fail(EXIT_USAGE, "ical takes at most one FILE");
    if (unreadable(data_path(MASTER_FILE))) return fail(EXIT_DATA, "cannot read " + data_path(MASTER_FILE));
    const std::string written = args.positional.empty() ? data_path(ical_export_name()) : args.positional[0];
    int series = 0;
    if (!ical_export_to(written, now_variant(), &series)) return fail(EXIT_DATA, "cannot write " + written);
    std::cout << "exported " << series << " series to " << written << "\n";
    return 0;
}

// The 911 view's text, lines ended for a terminal.
int cmd_emergency(const Args& args) {
    if (!args.positional.empty()) return fail(EXIT_USAGE, "emergency takes no arguments");
    if (unreadable(data_path(EMERGENCY_FILE))) return fail(EXIT_DATA, "cannot read " + data_path(EMERGENCY_FILE));
    const bool all = args.flags.count("--all") > 0;
    std::string text = cp1252_to_utf8(emergency_view_text(all));
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
    if (args.json) {
        json out;
        out["text"] = text;
        out["categories"] = json::array();
        for (int k = 0; k < EMERGENCY_CATEGORY_COUNT; ++k) {
            EmergencyCategory c;
            if (!emergency_read(k, c) || c.text.empty()) continue;
            const bool is_private = c.private_flag != PRIVATE_NO;
            if (is_private && !all) continue;
            json one;
            one["category"] = EMERGENCY_CATEGORIES[static_cast<size_t>(k)];
            std::string body = cp1252_to_utf8(c.text);
            for (size_t at = 0; (at = body.find("\r\n", at)) != std::string::npos;) body.erase(at, 1);
            one["text"] = body;
            one["private"] = is_private;
            out["categories"].push_back(one);
        }
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::cout << (text.empty() ? "(no emergency information)\n" : text);
    return 0;
}

// One line of a prompt's message (its lines joined by " / ").
std::string one_line(const std::string& message) {
    std::string out;
    for (size_t at = 0;;) {
        const size_t eol = message.find("\r\n", at);
        out += message.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        if (eol == std::string::npos) return out;
        out += " / ";
        at = eol + 2;
    }
}

int cmd_take(const Args& args) {
    if (args.flags.count("--alarm") && args.flags.count("--no-alarm"))
        return fail(EXIT_USAGE, "take takes --alarm or --no-alarm, not both");
    int record = 0;
    std::string error;
    if (!record_argument(args, "take", record, error)) return fail(EXIT_USAGE, error);
    // One take at a time in the whole data folder: a second take of the same
    // dose started together finds it taken and is refused, as one started
    // after it is. The rules ask nothing that waits for a person here.
    StoreLockGuard guard(master_path());
    ItemDraft draft;
    if (!stored_item(record, draft, error)) return fail(EXIT_DATA, error);
    if (draft.item.is_medication != 1)
        return fail(EXIT_DATA, "item " + std::to_string(record) + " is a to-do, not a medication");

    // The stored choices stand for the screen's; the person's answers come
    // from the options.
    DrugEntryState st = drug_state_of(draft.item, draft.record);
    const std::string name = cp1252_to_utf8(draft.item.name);
    std::string refusal, unanswered, alarm_note;
    const TakeAsk ask = [&](const TakePrompt& p) {
        if (p.second.empty()) {
            refusal = p.caption + ": " + one_line(p.message);
            return 1;
        }
        if (p.offers_alarm) {
            if (args.flags.count("--alarm")) return 1;
            if (!args.flags.count("--no-alarm"))
                alarm_note = "no alarm set for the next allowed dose (--alarm sets one)";
            return 0;
        }
        if (args.flags.count("--yes")) return 1;
        unanswered = p.caption + " " + one_line(p.message);
        return 0;
    };
    const TakeResult taken = take_now(draft, st, name, now_variant(), ask);
    switch (taken.end) {
        case TakeEnd::REFUSED:
        case TakeEnd::SETTLED_ELSEWHERE:
        case TakeEnd::NOT_LOGGED: return fail(EXIT_DATA, refusal);
        case TakeEnd::SILENT:
            return fail(EXIT_DATA, "the dose count of item " + std::to_string(record) +
                                       " belongs to a later day (was the clock set back?); nothing was taken");
        case TakeEnd::DECLINED:
            if (!unanswered.empty())
                return fail(EXIT_DATA, unanswered + " -- nothing was taken; answer yes with --yes");
            return fail(EXIT_DATA, "nothing was taken");
        case TakeEnd::NOT_SAVED:
        case TakeEnd::TAKEN: break;
    }
    const bool saved = taken.end == TakeEnd::TAKEN;
    const AlarmChoice& alarm = taken.hand_off;
    const DoseLogged& logged = taken.logged;
    const std::string set_aside = logged.log_set_aside.empty()
                                      ? ""
                                      : "the log was damaged: it is kept as " + data_path(logged.log_set_aside) +
                                            " and a new log was started";
    if (args.json) {
        json out;
        out["record"] = record;
        out["name"] = name;
        out["entry"] = tool::dump_json(tool::decode_record(tool::FileKind::LOG, record_bytes(LOG_FIELDS, taken.entry)));
        out["log_record"] = logged.record;
        out["already_logged"] = logged.already;
        out["log_set_aside"] = logged.log_set_aside.empty() ? json(nullptr) : json(data_path(logged.log_set_aside));
        out["pill_count"] = draft.item.pill_count;
        out["next_due"] = next_due_json(draft.item);
        out["alarm_set"] = taken.alarm_set;
        out["saved"] = saved;
        out["hand_off"] = saved ? hand_off_text(alarm) : "";
        std::cout << out.dump() << "\n";
    } else {
        const LogEntry& e = taken.entry;
        if (!set_aside.empty()) std::cout << set_aside << "\n";
        std::cout << "taken: " << shown_item_name(draft.item.name) << " (" << format_picture(e.dose_day + static_cast<double>(e.dose_time), "ddd M/d/yy h:mm tt")
                  << (logged.already ? "), logged already as entry " : "), logged as entry ") << logged.record
                  << "\n";
        if (!alarm_note.empty()) std::cout << alarm_note << "\n";
        const json next = next_due_json(draft.item);
        std::cout << "next due: " << (next.is_null() ? std::string("none") : next.get<std::string>()) << "\n";
        if (saved) std::cout << hand_off_text(alarm) << "\n";
    }
    return saved ? 0 : fail(EXIT_DATA, refusal);
}

int cmd_delete(const Args& args) {
    int record = 0;
    std::string error;
    if (!record_argument(args, "delete", record, error)) return fail(EXIT_USAGE, error);
    // The record is read and deleted under one hold of the store lock: the
    // item named is the one deleted.
    StoreLockGuard guard(master_path());
    ItemDraft draft;
    if (!stored_item(record, draft, error)) return fail(EXIT_DATA, error);
    const std::string name = cp1252_to_utf8(draft.item.name);
    const char* kind = draft.item.is_medication == 1 ? "medication" : "to-do";
    if (!args.flags.count("--yes"))
        return fail(EXIT_DATA, "record " + std::to_string(record) + " is the " + kind + " \"" + shown_item_name(draft.item.name) +
                                   "\"; nothing was deleted; delete it with --yes");
    if (!draft_delete(draft)) return fail(EXIT_DATA, "cannot write " + master_path() + "; nothing was deleted");
    if (args.json) {
        json out;
        out["record"] = record;
        out["name"] = name;
        out["kind"] = kind;
        out["items_left"] = master_count();
        std::cout << out.dump() << "\n";
    } else {
        std::cout << "deleted: " << kind << " \"" << shown_item_name(draft.item.name) << "\" (record " << record << "); "
                  << master_count() << " items left\n";
    }
    return 0;
}

// Raised by Ctrl-C while a file is being beamed: the transfer stops as
// the progress screen's "Cancel" stops it.
std::atomic<bool> g_beam_cancel{false};

void cancel_beam(int) { g_beam_cancel = true; }

// Sends a file as the program's beam commands do, printing each status as
// it changes.
int cmd_beam(const Args& args) {
    if (args.positional.size() != 1) return fail(EXIT_USAGE, "beam needs one FILE");
    Settings link = settings();
    if (auto to = args.options.find("--to"); to != args.options.end()) {
        Device device;
        if (!parse_peer(to->second, device))
            return fail(EXIT_USAGE, "--to \"" + to->second + "\" is not HOST or HOST:PORT");
        link.peers = {to->second};
    }
    TcpTransport transport(link);
    BeamReport report;
    report.status = [](const std::string& status) {
        std::cout << status << std::endl;
    };
    report.message = [](const std::string& caption, const std::string& text) {
        std::cout << caption << ": " << text << std::endl;
    };
    std::signal(SIGINT, cancel_beam);
    const bool peer = args.flags.count("--peer") > 0;
    const BeamOutcome outcome = peer ? beam_to_peer(transport, args.positional[0], report, g_beam_cancel)
                                     : beam_to_obex(transport, args.positional[0], report, g_beam_cancel);
    std::signal(SIGINT, SIG_DFL);
    return outcome.result == BeamResult::DONE ? 0 : fail(EXIT_DATA, "beam: " + outcome.reason);
}

// Raised by Ctrl-C while the receive server runs: a transfer under way
// stops as the progress screen's "Cancel" stops it, and the server ends.
std::atomic<bool> g_receive_stop{false};

void stop_receiving(int) { g_receive_stop = true; }

// A status as the screen shows it: "&&" is one "&".
std::string shown_status(const std::string& status) {
    std::string out;
    for (size_t i = 0; i < status.size(); ++i) {
        out.push_back(status[i]);
        if (status[i] == '&' && i + 1 < status.size() && status[i + 1] == '&') ++i;
    }
    return out;
}

// The receive server serves each connection on a thread of its own: each
// line goes out whole, and one question at a time holds the terminal.
std::mutex g_receive_lines;
std::mutex g_receive_question;

void print_line(std::ostream& to, const std::string& line) {
    const std::lock_guard<std::mutex> hold(g_receive_lines);
    to << line << std::endl;
}

// The most names a question lists on the terminal; "and N more" for the rest.
constexpr size_t QUESTION_NAMES = 50;

// One line typed on the terminal, looked for while Ctrl-C has not stopped
// the server: true with the line (without its line feed); false at the end
// of the input or on Ctrl-C.
bool read_answer(std::string& line) {
    line.clear();
    while (!g_receive_stop) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return !line.empty();
        if (c == '\n') return true;
        if (c != '\r') line.push_back(c);
    }
    return false;
}

// The question before received items are added, on the terminal: the
// heading, the names (written out, so no name can drive the terminal), then
// "[y/N]". `yes`: answered "y" without asking.
bool ask_add_items(const ReceivedOffer& offer, bool yes) {
    const std::lock_guard<std::mutex> one_at_a_time(g_receive_question);
    {
        const std::lock_guard<std::mutex> hold(g_receive_lines);
        std::cout << add_items_heading(offer) << "\n";
        for (size_t i = 0; i < offer.names.size() && i < QUESTION_NAMES; ++i)
            std::cout << "  " << shown_item_name(offer.names[i]) << "\n";
        if (offer.names.size() > QUESTION_NAMES)
            std::cout << "  and " << offer.names.size() - QUESTION_NAMES << " more\n";
        std::cout << "[y/N] " << (yes ? "y (--yes)\n" : "") << std::flush;
    }
    if (yes) return true;
    std::string answer;
    const bool answered = read_answer(answer);
    if (!answered) print_line(std::cout, "");
    return answered && (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES");
}

// Runs the receive server without screens, printing each status as it
// changes. Before received items are added it asks on the terminal, or
// with --yes adds them without asking; without a terminal to ask on and
// without --yes it refuses to start. Exit 0 when every transfer was
// received (with --once: the one transfer) and the server ended by Ctrl-C
// or --once.
int cmd_receive(const Args& args) {
    const bool once = args.flags.count("--once") > 0;
    const bool replace_log = args.flags.count("--replace-log") > 0;
    const bool yes = args.flags.count("--yes") > 0;
    if (!yes && !::isatty(STDIN_FILENO))
        return fail(EXIT_DATA,
                    "receive asks before it adds what comes, and standard input is not a terminal to ask on; "
                    "give --yes to add without asking");
    TcpTransport transport(settings());
    std::atomic<int> received{0}, failed{0};
    ReceiveServerHooks hooks;
    hooks.listening = [](int port) {
        print_line(std::cout, "listening on " + settings().listen_address + ":" + std::to_string(port));
    };
    // A server that cannot listen says why in words a person can act on;
    // any other failure in the server's own.
    bool said = false;
    hooks.failed = [&said](const LinkFailure& failure, bool listening) {
        print_line(std::cerr, "dnv: " + receive_off_text(failure, receive_place(settings()), listening));
        said = true;
    };
    hooks.error = [&said](const std::string& caption, const std::string& text) {
        if (!said) print_line(std::cerr, "dnv: " + caption + ": " + text);
    };
    hooks.turned_away = [&](IncomingTransfer& transfer, const TransferOutcome& ending) {
        if (ending.result != TransferResult::FAILED) return;
        ++failed;
        const std::string from = transfer.from().empty() ? "" : " (from " + shown_text(transfer.from()) + ")";
        print_line(std::cerr, "dnv: receive: " + ending.reason + from);
    };
    hooks.serve = [&](IncomingTransfer& transfer) {
        ReceiveReport report;
        report.status = [](const std::string& status) { print_line(std::cout, shown_status(status)); };
        report.replace_log = [&] {
            print_line(std::cout,
                       std::string(LOG_QUESTION_TEXT) + " " + (replace_log ? LOG_QUESTION_YES : LOG_QUESTION_NO));
            return replace_log;
        };
        report.add_items = [yes](const ReceivedOffer& offer) { return ask_add_items(offer, yes); };
        const TransferOutcome outcome = transfer.finish(report, g_receive_stop);
        if (outcome.outcome == ReceiveOutcome::LOG_REPLACED) print_line(std::cout, "log replaced");
        if (outcome.outcome == ReceiveOutcome::LOG_KEPT) print_line(std::cout, "log kept");
        if (outcome.outcome == ReceiveOutcome::ITEMS_DECLINED) print_line(std::cout, "nothing added");
        if (outcome.added > 0)
            print_line(std::cout, std::to_string(outcome.added) + (outcome.added == 1 ? " item" : " items") + " added");
        if (outcome.result == TransferResult::RECEIVED) {
            ++received;
        } else {
            ++failed;
            print_line(std::cerr, "dnv: receive: " + outcome.reason);
        }
    };
    std::signal(SIGINT, stop_receiving);
    const int ran = receive_server(transport, hooks, g_receive_stop, once);
    std::signal(SIGINT, SIG_DFL);
    if (!ran) return EXIT_DATA;
    if (failed > 0 || (once && received == 0)) return EXIT_DATA;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    std::string error;
    if (!parse_args(argc, argv, args, error)) {
        std::fputs(USAGE, stderr);
        return fail(EXIT_USAGE, error);
    }
    if (args.command == "version") {
        std::printf("dnv %s\n", dnv_version());
        return 0;
    }
    if (args.command.empty() || args.command == "help") {
        std::fputs(USAGE, args.command.empty() ? stderr : stdout);
        return args.command.empty() ? EXIT_USAGE : 0;
    }
    if (auto dir = args.options.find("--data-dir"); dir != args.options.end()) {
        if (dir->second.empty()) return fail(EXIT_USAGE, "--data-dir needs a folder");
        set_data_dir(dir->second);
    }
    if (auto now = args.options.find("--now"); now != args.options.end()) {
        ClockMoment m;
        if (!parse_clock_moment(now->second, m))
            return fail(EXIT_USAGE, "--now \"" + now->second + "\" is not a moment (YYYY-MM-DD HH:MM[:SS][+HH:MM])");
        set_fixed_now(m);
    }
    // Commands that work on the data folder need it to exist.
    if (args.command == "day" || args.command == "today" || args.command == "items" || args.command == "log" ||
        args.command == "export" || args.command == "report" || args.command == "ical" || args.command == "emergency" ||
        args.command == "next-due" || args.command == "next-alarm" || args.command == "take" ||
        args.command == "delete" ||
        args.command == "beam" || args.command == "receive") {
        std::string why;
        if (!data_folder_exists(why)) return fail(EXIT_DATA, why);
    }
    if (args.command == "dump") return cmd_dump(args);
    if (args.command == "day") return cmd_day(args);
    if (args.command == "today") return cmd_today(args);
    if (args.command == "items") return cmd_items(args);
    if (args.command == "log") return cmd_log(args);
    if (args.command == "export") return cmd_export(args);
    if (args.command == "report") return cmd_report(args);
    if (args.command == "ical") return cmd_ical(args);
    if (args.command == "emergency") return cmd_emergency(args);
    if (args.command == "next-due") return cmd_next_due(args);
    if (args.command == "next-alarm") return cmd_next_alarm(args);
    if (args.command == "take") return cmd_take(args);
    if (args.command == "delete") return cmd_delete(args);
    if (args.command == "beam") return cmd_beam(args);
    if (args.command == "receive") return cmd_receive(args);
    std::fputs(USAGE, stderr);
    return fail(EXIT_USAGE, "unknown command \"" + args.command + "\"");
}
