// dnv on data files that are not what they should be, run as a person runs
// it: something other than a regular file where a data file goes, and time
// fields holding numbers no moment has. Every run is a real process with a
// time limit, and must end by itself: status 0 or 1, and at most one line
// on standard error saying why (a sanitizer's report is more than one).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "emergency/emergency_info.h"
#include "ir/beam_send.h"
#include "log/log_entry.h"
#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/timed_start.h"
#include "platform/transport_tcp.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/typed_records.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// Items and entries are dated relative to DAY, and NOW falls at 9:00 on that day, so Fixed's 20:00
// dose and the to-do's 11:00 entry are still ahead and the pending 8:00 alarm is already past.
const int DAY = 46082;  // Sunday 2026-03-01
const char* const NOW = "2026-03-01 09:00";

// A broken run ends here; not a measurement.
constexpr int RUN_LIMIT_MS = 60000;

// A record file of these records, built by hand.
Bytes container_of(const std::vector<Bytes>& records) {
    // Each record becomes one block, its bytes copied into a string, and the blocks go to
    // test::container in the order given.
    std::vector<test::Block> blocks;
    for (const Bytes& r : records) blocks.push_back({std::string(r.begin(), r.end())});
    return test::container(blocks);
}

// The items every run starts from, one of each way an item is timed.
enum ItemNumber { FIXED = 1, HOURLY, DAILY_LIMIT, HOURLY_PRN, TODO };

// Returned in ItemNumber order, so record number n is list[n - 1]; run_item_rows relies on that to
// find the item a row names.
std::vector<ItemRecord> items() {
    ItemRecord fixed;
    fixed.name = "Fixed";
    fixed.frequency = 2;
    fixed.start_day = DAY - 10;
    fixed.repeat_type = REPEAT_DAILY;
    // Times of day are fractions of a day: 8.0 / 24 is 8:00 and 20.0 / 24 is 20:00, one for each
    // of the two doses that frequency 2 asks for; the unused slots stay 0.
    fixed.dose_times = {8.0 / 24, 20.0 / 24, 0, 0, 0, 0};
    fixed.next_due_day = DAY;
    fixed.next_due_time = 20.0 / 24;
    fixed.pill_count = 30;

    // A copy of Fixed, so start day, repeat type and pill count stay the same and only the timing
    // differs.
    ItemRecord hourly = fixed;
    hourly.name = "Hourly";
    hourly.frequency = FREQ_HOURLY;
    hourly.dose_times = {6.0 / 24, 4, 24, 0, 0, 0};  // from 6:00 every 4 hours over 24
    // From 6:00 every 4 hours the doses fall at 6:00, 10:00, 14:00 and so on; with NOW at 9:00 the
    // next one is 10:00.
    hourly.next_due_time = 10.0 / 24;

    ItemRecord limited = fixed;
    limited.name = "Limited";
    limited.as_needed = 1;
    limited.frequency = 3;
    // Here dose_times holds a day number and a count, not times of day, so the hostile numbers
    // later land in a day field and a count field as well.
    limited.dose_times = {static_cast<double>(DAY), 1, 0, 0, 0, 0};  // one of three taken today
    limited.next_due_day = NO_DAY;
    // An as-needed item has no scheduled dose, so both next-due fields hold the no-value markers.
    limited.next_due_time = NO_TIME;

    ItemRecord hourly_prn = limited;
    hourly_prn.name = "Hourly PRN";
    hourly_prn.frequency = FREQ_HOURLY;
    // Slots 0 and 2 carry the time and the day of the last dose; the hostile rows overwrite each
    // of the three slots in turn.
    hourly_prn.dose_times = {7.0 / 24, 6, static_cast<double>(DAY - 1), 0, 0, 0};  // last dose yesterday 7:00

    ItemRecord todo;
    todo.name = "Call the pharmacy";
    todo.is_medication = 0;
    todo.frequency = 1;
    todo.start_day = DAY - 1;
    todo.repeat_type = REPEAT_DAILY;
    todo.dose_times = {11.0 / 24, 0, 0, 0, 0, 0};
    todo.next_due_day = DAY;
    todo.next_due_time = 11.0 / 24;
    // 0.25f / 24 is a quarter of an hour, 15 minutes, kept as a fraction of a day like the other
    // times.
    todo.due_offset = 0.25f / 24;
    return {fixed, hourly, limited, hourly_prn, todo};
}

// Yesterday's 8:00 dose of Fixed, taken at 8:15 and recorded at 8:30; item_index ties the entry to
// record 1.
LogEntry entry() {
    LogEntry e;
    e.dose_day = DAY - 1;
    e.recorded_time = 8.5 / 24;
    e.dose_time = 8.0f / 24;
    e.taken_time = 8.25 / 24;
    e.name = "Fixed";
    e.status = 'Y';
    e.kind = 'D';
    e.item_index = FIXED;
    return e;
}

// Today's 8:00 dose of Fixed, which rang once at its due moment; due_moment is the day number plus
// the time as a fraction, so 46082 + 8.0 / 24.
PendingAlarm alarm() {
    PendingAlarm a;
    a.item_index = FIXED;
    a.name = "Fixed";
    a.due_day = DAY;
    a.due_time = 8.0 / 24;
    a.due_moment = DAY + 8.0 / 24;
    a.first_rang = DAY + 8.0 / 24;
    a.rings = 1;
    return a;
}

// Records keep the order of list, so each item's record number matches its ItemNumber.
Bytes master_bytes(const std::vector<ItemRecord>& list) {
    std::vector<Bytes> records;
    for (const ItemRecord& it : list) records.push_back(record_bytes(ITEM_FIELDS, it));
    return container_of(records);
}

// One preferences record is made of two field sets, the main fields followed by a default tail,
// appended into one record.
Bytes prefs_bytes(const Preferences& p) {
    Bytes record = record_bytes(PREFERENCE_FIELDS, p);
    const Bytes tail = record_bytes(PREFERENCE_TAIL_FIELDS, PreferenceTail{});
    record.insert(record.end(), tail.begin(), tail.end());
    return container_of({record});
}

// One time field of one item set to each hostile number in turn, and every
// command that reads items run on it.
struct ItemRow {
    // Label used only in failure messages.
    const char* field;
    ItemNumber item;
    // Writes the hostile value into the chosen item; float fields are cast, and 1e20 fits within a
    // float's range.
    std::function<void(ItemRecord&, double)> set;
};

class DnvDataFilesTest : public test::DataDirTest {
protected:
    // The files are written from good_ so that restore later puts back exactly these bytes.
    void SetUp() override {
        test::DataDirTest::SetUp();
        // Every data file the commands read, in good order.
        const std::string access = access_file_bytes(FIXED);
        // The beam test overwrites this file with a real port before it receives.
        const std::string ini = "[dosanova]\npeer_port = 0\n";
        good_ = {
            {MASTER_FILE, master_bytes(items())},
            {LOG_FILE, container_of({record_bytes(LOG_FIELDS, entry())})},
            {ALARM_FILE, container_of({record_bytes(PENDING_ALARM_FIELDS, alarm())})},
            {PREFS_FILE, prefs_bytes(Preferences{})},
            {ACCESS_FILE, Bytes(access.begin(), access.end())},
            {SETTINGS_FILE, Bytes(ini.begin(), ini.end())},
        };
        for (const auto& [name, bytes] : good_) test::write_bytes(path(name), bytes);
        // The emergency file is written through emergency_save, not through good_, so restore
        // cannot put it back: good_.at would throw std::out_of_range for it.
        ASSERT_EQ(emergency_save(0, "Penicillin", false), 1);
    }

    // args is taken by value, so appending the data folder and the fixed clock leaves the caller's
    // command unchanged.
    test::ProgramRun dnv(std::vector<std::string> args) const {
        args.insert(args.end(), {"--data-dir", dir(), "--now", NOW});
        // The reminder is never started; a sanitizer stops at its first report.
        return test::run_program(test::bin_dir() + "/dnv", args,
                                 {"DOSANOVA_REMINDER=/bin/true", "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"},
                                 RUN_LIMIT_MS);
    }

    // The run ended by itself, as the tool ends: 0, or 1 with one line why.
    static void expect_clean_end(const test::ProgramRun& run, const std::string& what) {
        EXPECT_FALSE(run.timed_out) << what << ": still running at the time limit";
        EXPECT_TRUE(run.status == 0 || run.status == 1) << what << ": status " << run.status << "\n" << run.err;
        // Lines are counted by newline, so a one-line reason without a trailing newline counts as
        // 0 and fails the refusal check below.
        const auto lines = std::count(run.err.begin(), run.err.end(), '\n');
        EXPECT_LE(lines, 1) << what << ":\n" << run.err;
        if (run.status == 1) {
            // Status 0 may print nothing or one line; status 1 must print exactly one.
            EXPECT_EQ(lines, 1) << what << ": a refusal says why";
        }
        // An empty stderr passes; otherwise its text must open with one of the two prefixes, so a
        // sanitizer report fails here too.
        EXPECT_TRUE(run.err.empty() || run.err.rfind("dnv: ", 0) == 0 || run.err.rfind("dosanova: ", 0) == 0)
            << what << ":\n" << run.err;
    }

    void run_item_rows(const std::vector<ItemRow>& rows);

    // Puts the file back as SetUp wrote it.
    void restore(const std::string& name) const { test::write_bytes(path(name), good_.at(name)); }

    // Keyed by data file name; holds every file SetUp wrote from bytes.
    std::map<std::string, Bytes> good_;
};

// Puts a space between words only, none at the start: {"take", "1"} becomes "take 1".
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// What stands where a data file goes.
enum class Mutation { PIPE, FOLDER, LINK_TO_FILE, LINK_TO_PIPE };

// Text for failure messages only.
const char* mutation_name(Mutation m) {
    switch (m) {
        case Mutation::PIPE: return "a named pipe";
        case Mutation::FOLDER: return "a folder";
        case Mutation::LINK_TO_FILE: return "a symbolic link to a copy of the file";
        case Mutation::LINK_TO_PIPE: return "a symbolic link to a named pipe";
    }
    // Reached only if m holds a value that is none of the four enumerators.
    return "";
}

// The commands that read a data file, on a folder where that file is
// something other than a regular file: nothing waits on a pipe with no
// writer, and a command that cannot go on without the file says it cannot
// read it, naming it.
TEST_F(DnvDataFilesTest, ADataFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    // Link targets live here, under a name the commands never look for, so the link is the only
    // way to reach them.
    const std::string elsewhere = path("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    const std::string record = std::to_string(FIXED);
    using Command = std::vector<std::string>;
    const Command take = {"take", record, "--yes", "--alarm"};
    const Command next_alarm = {"next-alarm"};
    struct Use {
        Command command;
        // When false the command may go on without the file, so only a clean end is checked.
        bool needs;  // cannot go on without the file
    };
    const struct {
        std::string name;
        std::vector<Use> uses;
    } files[] = {
        {MASTER_FILE,
         {{{"items"}, true},
          {{"today"}, true},
          {{"next-due", record, "--at", "2026-03-01 12:00"}, true},
          {take, true},
          {next_alarm, true},
          {{"dump", MASTER_FILE}, true}}},
        {LOG_FILE, {{{"log"}, true}, {{"export", path("out.xls")}, true}, {take, false}, {{"dump", LOG_FILE}, true}}},
        {EMERGENCY_FILE, {{{"emergency"}, true}, {{"dump", EMERGENCY_FILE}, true}}},
        {ALARM_FILE, {{take, false}, {next_alarm, false}, {{"dump", ALARM_FILE}, true}}},
        {PREFS_FILE, {{take, false}, {next_alarm, false}, {{"dump", PREFS_FILE}, true}}},
        {ACCESS_FILE, {{next_alarm, false}, {{"dump", ACCESS_FILE}, true}}},
        {TIMED_START_PID_FILE, {{next_alarm, false}}},
        {TIMED_START_STATE_FILE, {{next_alarm, false}}},
        {STORE_LOCK_FILE, {{take, false}, {next_alarm, false}}},
    };
    // The file's real bytes are saved first so that LINK_TO_FILE can point at a copy and the file
    // can be put back afterwards; files SetUp never wrote, such as the lock file, leave had false
    // and are not rebuilt.
    for (const auto& f : files) {
        const std::string file = path(f.name);
        const std::string target = elsewhere + "/" + f.name;
        Bytes saved;
        const bool had = file_exists(file);
        if (had) saved = test::read_bytes(file);
        for (Mutation m : {Mutation::PIPE, Mutation::FOLDER, Mutation::LINK_TO_FILE, Mutation::LINK_TO_PIPE}) {
            for (const Use& use : f.uses) {
                // remove_all clears whatever the last round left there, pipe, folder or link
                // alike; removing a link leaves its target, so the target is removed as well.
                std::filesystem::remove_all(file);
                std::filesystem::remove_all(target);
                switch (m) {
                    case Mutation::PIPE: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); break;
                    case Mutation::FOLDER: ASSERT_EQ(::mkdir(file.c_str(), 0755), 0); break;
                    case Mutation::LINK_TO_FILE:
                        // If the file did not exist, saved is empty and the link points to an
                        // empty file.
                        test::write_bytes(target, saved);
                        ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
                        break;
                    case Mutation::LINK_TO_PIPE:
                        // A pipe with no writer: a command that opens it to read could block, and
                        // the run limit turns that into timed_out, which expect_clean_end reports.
                        ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
                        ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
                        break;
                }
                const std::string what = f.name + " as " + mutation_name(m) + ": dnv " + joined(use.command);
                const test::ProgramRun run = dnv(use.command);
                expect_clean_end(run, what);
                // A data file in the data folder is never read through a
                // link; a file given to dump is the person's to name.
                const bool readable = m == Mutation::LINK_TO_FILE && use.command[0] == "dump";
                // A command that needs the file must refuse with status 1 and name the file in its
                // one line.
                if (use.needs && !readable) {
                    EXPECT_EQ(run.status, 1) << what;
                    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << what << ": " << run.err;
                    EXPECT_NE(run.err.find(f.name), std::string::npos) << what << ": " << run.err;
                }
                if (readable) {
                    EXPECT_EQ(run.status, 0) << what << ": " << run.err;
                }
            }
        }
        // After every mutation and use, the original file is put back for the next file's checks.
        std::filesystem::remove_all(file);
        std::filesystem::remove_all(target);
        if (had) test::write_bytes(file, saved);
    }
}

// A number that no moment or time of day is.
const double HOSTILE[] = {1e20, -1e20, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

// Every command that reads the file, with every hostile number in one of
// its time fields: each ends as the tool ends.
using Dnv = std::function<test::ProgramRun(const std::vector<std::string>&)>;
using Check = std::function<void(const test::ProgramRun&, const std::string&)>;
// Values form the outer loop and commands the inner one, so six commands on one field make 5 × 6 =
// 30 runs.
void run_each(const std::vector<std::vector<std::string>>& commands, const std::function<void(double)>& put,
              const std::string& field, const Dnv& dnv, const Check& check) {
    for (double value : HOSTILE) {
        for (const auto& command : commands) {
            // The file is rewritten before every command, because a command such as take may write
            // to it and the next run must see the hostile value again.
            put(value);
            // std::to_string prints the value in fixed notation, for example nan or inf, to name
            // the case in the message.
            check(dnv(command), field + " = " + std::to_string(value) + ": dnv " + joined(command));
        }
    }
}

// Each row's hostile field is tried against every command that reads items, addressed to that
// row's record.
void DnvDataFilesTest::run_item_rows(const std::vector<ItemRow>& rows) {
    for (const ItemRow& row : rows) {
        const std::string record = std::to_string(row.item);
        const std::vector<std::vector<std::string>> commands = {
            {"items"}, {"today"}, {"dump", MASTER_FILE}, {"next-due", record, "--at", "2026-03-01 12:00"},
            {"next-alarm"}, {"take", record, "--yes", "--alarm"},
        };
        run_each(
            commands,
            [&](double v) {
                // A fresh list each time, so only the one field named by the row is hostile.
                std::vector<ItemRecord> list = items();
                // ItemNumber starts at 1 while the list starts at 0.
                row.set(list[static_cast<size_t>(row.item) - 1], v);
                test::write_bytes(path(MASTER_FILE), master_bytes(list));
                // take may add a log entry; restoring the log keeps each run starting from the
                // same history.
                restore(LOG_FILE);
            },
            "item " + record + " " + row.field, [this](const auto& c) { return dnv(c); }, expect_clean_end);
    }
}

// Fixed's times, supply and dose amount, and the to-do's due time and offset.
TEST_F(DnvDataFilesTest, FixedTimesAndToDoTimesThatAreNoMomentEndEveryCommandCleanly) {
    run_item_rows({
        {"next_due_time", FIXED, [](ItemRecord& it, double v) { it.next_due_time = v; }},
        {"dose_times[0]", FIXED, [](ItemRecord& it, double v) { it.dose_times[0] = v; }},
        {"dose_times[1]", FIXED, [](ItemRecord& it, double v) { it.dose_times[1] = v; }},
        {"pill_count", FIXED, [](ItemRecord& it, double v) { it.pill_count = static_cast<float>(v); }},
        {"dose_amount", FIXED, [](ItemRecord& it, double v) { it.dose_amount = static_cast<float>(v); }},
        {"next_due_time", TODO, [](ItemRecord& it, double v) { it.next_due_time = v; }},
        {"due_offset", TODO, [](ItemRecord& it, double v) { it.due_offset = static_cast<float>(v); }},
    });
}

// Hourly's start, interval and span slots, and its next due time.
TEST_F(DnvDataFilesTest, HourlyTimesThatAreNoMomentEndEveryCommandCleanly) {
    run_item_rows({
        {"dose_times[0]", HOURLY, [](ItemRecord& it, double v) { it.dose_times[0] = v; }},
        {"dose_times[1]", HOURLY, [](ItemRecord& it, double v) { it.dose_times[1] = v; }},
        {"dose_times[2]", HOURLY, [](ItemRecord& it, double v) { it.dose_times[2] = v; }},
        {"next_due_time", HOURLY, [](ItemRecord& it, double v) { it.next_due_time = v; }},
    });
}

// The day and count of the limited item, and the last-dose time, interval and day of the hourly
// as-needed item.
TEST_F(DnvDataFilesTest, AsNeededCountsAndTimesThatAreNoMomentEndEveryCommandCleanly) {
    run_item_rows({
        {"dose_times[0]", DAILY_LIMIT, [](ItemRecord& it, double v) { it.dose_times[0] = v; }},
        {"dose_times[1]", DAILY_LIMIT, [](ItemRecord& it, double v) { it.dose_times[1] = v; }},
        {"dose_times[0]", HOURLY_PRN, [](ItemRecord& it, double v) { it.dose_times[0] = v; }},
        {"dose_times[1]", HOURLY_PRN, [](ItemRecord& it, double v) { it.dose_times[1] = v; }},
        {"dose_times[2]", HOURLY_PRN, [](ItemRecord& it, double v) { it.dose_times[2] = v; }},
    });
}

// Each time field of the one log entry, under every command that reads the log.
TEST_F(DnvDataFilesTest, LogTimesThatAreNoMomentEndEveryCommandCleanly) {
    struct Row {
        const char* field;
        std::function<void(LogEntry&, double)> set;
    };
    const Row rows[] = {
        {"recorded_time", [](LogEntry& e, double v) { e.recorded_time = v; }},
        {"dose_time", [](LogEntry& e, double v) { e.dose_time = static_cast<float>(v); }},
        {"taken_time", [](LogEntry& e, double v) { e.taken_time = v; }},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"log"}, {"log", "--json"}, {"export", path("out.xls")}, {"dump", LOG_FILE},
        {"take", std::to_string(FIXED), "--yes"},
    };
    for (const Row& row : rows) {
        run_each(
            commands,
            [&](double v) {
                LogEntry e = entry();
                row.set(e, v);
                test::write_bytes(path(LOG_FILE), container_of({record_bytes(LOG_FIELDS, e)}));
                // take writes the master file, so it is put back before each run.
                restore(MASTER_FILE);
            },
            std::string("log ") + row.field, [this](const auto& c) { return dnv(c); }, expect_clean_end);
    }
}

TEST_F(DnvDataFilesTest, PendingAlarmAndPreferenceTimesThatAreNoMomentEndEveryCommandCleanly) {
    struct Row {
        const char* field;
        std::function<void(double)> put;
        std::vector<std::vector<std::string>> commands;
    };
    const std::string fixed = std::to_string(FIXED);
    // Starts from the good alarm, changes one field, and writes it as the only pending alarm.
    auto put_alarm = [this](const std::function<void(PendingAlarm&)>& change) {
        PendingAlarm a = alarm();
        change(a);
        test::write_bytes(path(ALARM_FILE), container_of({record_bytes(PENDING_ALARM_FIELDS, a)}));
        restore(MASTER_FILE);
    };
    auto put_prefs = [this](const std::function<void(Preferences&)>& change) {
        // Default preferences with only one field changed.
        Preferences p;
        change(p);
        test::write_bytes(path(PREFS_FILE), prefs_bytes(p));
        restore(MASTER_FILE);
    };
    const std::vector<std::vector<std::string>> alarm_commands = {
        {"dump", ALARM_FILE}, {"dump", ALARM_FILE, "--json"}, {"next-alarm"}, {"take", fixed, "--yes"}};
    // day is the only command here that reads preferences but not alarms.
    const std::vector<std::vector<std::string>> prefs_commands = {
        {"dump", PREFS_FILE}, {"dump", PREFS_FILE, "--json"}, {"next-alarm"}, {"take", fixed, "--yes"}, {"day"}};
    const Row rows[] = {
        {"alarm due_time", [&](double v) { put_alarm([v](PendingAlarm& a) { a.due_time = v; }); }, alarm_commands},
        {"alarm due_moment", [&](double v) { put_alarm([v](PendingAlarm& a) { a.due_moment = v; }); }, alarm_commands},
        {"alarm first_rang", [&](double v) { put_alarm([v](PendingAlarm& a) { a.first_rang = v; }); }, alarm_commands},
        {"prefs day_start", [&](double v) { put_prefs([v](Preferences& p) { p.day_start = static_cast<float>(v); }); },
         prefs_commands},
        {"prefs day_end", [&](double v) { put_prefs([v](Preferences& p) { p.day_end = static_cast<float>(v); }); },
         prefs_commands},
        {"prefs mute_until", [&](double v) { put_prefs([v](Preferences& p) { p.mute_until = v; }); }, prefs_commands},
    };
    // Each row brings its own writer and its own commands.
    for (const Row& row : rows)
        run_each(row.commands, row.put, row.field, [this](const auto& c) { return dnv(c); }, expect_clean_end);
}

// A beamed master file whose items carry such numbers: the receiver takes
// the transfer and ends as it ends.
TEST_F(DnvDataFilesTest, ABeamedMasterWithTimesThatAreNoMomentIsReceivedCleanly) {
    // A free loopback port keeps the receiver from clashing with another listener.
    const int port = test::free_loopback_port();
    ASSERT_GT(port, 0);
    // The temporary stream is flushed and closed at the end of this statement, before the receiver
    // starts.
    std::ofstream(path(SETTINGS_FILE)) << "[dosanova]\npeer_port = " << port << "\n";
    // The master file to beam is built here, apart from the data file the receiver merges into.
    const std::string outbox = path("outbox");
    ASSERT_EQ(::mkdir(outbox.c_str(), 0755), 0);
    for (double value : HOSTILE) {
        std::vector<ItemRecord> beamed = items();
        // Every item gets the same hostile value in every time field at once.
        for (ItemRecord& it : beamed) {
            it.next_due_time = value;
            it.due_offset = static_cast<float>(value);
            it.dose_times = {value, value, value, value, value, value};
        }
        test::write_bytes(outbox + "/" + MASTER_FILE, master_bytes(beamed));
        // The receiver merges into the good master file, so each value starts from the same store.
        restore(MASTER_FILE);
        test::ProgramRun run;
        // The receiver runs in its own thread because beam_to_peer blocks until the transfer ends;
        // the connect retries give the receiver time to start listening.
        std::thread receiver([&] { run = dnv({"receive", "--once", "--yes"}); });
        Settings s;
        s.peers = {"127.0.0.1:" + std::to_string(port)};
        TcpTransport transport(s);
        BeamTiming timing;
        timing.start_delay = 0;
        timing.connect_tries = 400;
        timing.peer_connect_pause = 50;
        // A flag that is never set, so the beam is never told to stop.
        std::atomic<bool> never{false};
        const BeamOutcome sent = beam_to_peer(transport, outbox + "/" + MASTER_FILE, {}, never, timing);
        // run is read only after the join, once the receiver thread has written it.
        receiver.join();
        const std::string what = "beamed times = " + std::to_string(value);
        EXPECT_EQ(sent.result, BeamResult::DONE) << what << ": " << sent.reason;
        expect_clean_end(run, what + ": dnv receive --once");
        // What was received is read as any master file is.
        expect_clean_end(dnv({"items"}), what + ": dnv items");
        expect_clean_end(dnv({"next-alarm"}), what + ": dnv next-alarm");
    }
}

}  // namespace
}  // namespace dnv
