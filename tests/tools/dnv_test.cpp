// The dnv command-line tool, run as a person runs it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "emergency/emergency_info.h"
#include "ir/beam_send.h"
#include "ir/received_file.h"
#include "platform/transport_tcp.h"
#include "ir/obex_packet.h"
#include "log/log_entry.h"
#include "log/log_export.h"
#include "platform/data_dir.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "schedule/ical_export.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/obex_server.h"
#include "support/store_fixtures.h"
#include "log/log_fixture.h"
#include "support/test_support.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

using json = nlohmann::json;

// Days are whole numbers, and a time is a fraction of a day, so DAY + 0.5 is noon of this day.
// Items, alarms and log rows below are all built relative to DAY.
const int DAY = 46082;  // Sunday 2026-03-01

// A daily item with two doses, at 8.0/24 and 20.0/24 of a day (shown as 8:00A and 8:00P). It
// started ten days before DAY and is next due at the evening dose of DAY; the four unused dose
// slots are zero. Tests change single fields of it to get to-dos, other times or as-needed items,
// and without is_medication = 0 it is listed as a medication.
ItemRecord twice_daily(const std::string& name) {
    ItemRecord it;
    it.name = name;
    // The frequency matches the two dose slots in use.
    it.frequency = 2;
    it.start_day = DAY - 10;
    it.repeat_type = REPEAT_DAILY;
    it.dose_times = {8.0 / 24, 20.0 / 24, 0, 0, 0, 0};
    it.next_due_day = DAY;
    it.next_due_time = 20.0 / 24;
    return it;
}

class DnvTest : public test::DataDirTest {
protected:
    // Every run gets --data-dir appended, and DOSANOVA_REMINDER is set to /bin/true. A command
    // that starts the reminder program therefore starts one that exits at once.
    test::ProgramRun dnv(std::vector<std::string> args) {
        args.push_back("--data-dir");
        args.push_back(dir());
        return test::run_program(test::bin_dir() + "/dnv", args, {"DOSANOVA_REMINDER=/bin/true"});
    }
    // Parses output of one JSON object per line. A missing final newline still yields the last
    // object, because find returns npos and substr takes the rest of the string. An empty output
    // gives an empty vector, and a blank line between objects makes json::parse throw, which fails
    // the test.
    static std::vector<json> lines(const std::string& out) {
        std::vector<json> result;
        size_t start = 0;
        while (start < out.size()) {
            const size_t end = out.find('\n', start);
            result.push_back(json::parse(out.substr(start, end - start)));
            // After the last line, end is npos, and start jumps to the end of the output to stop
            // the loop.
            start = end == std::string::npos ? out.size() : end + 1;
        }
        return result;
    }
};

TEST_F(DnvTest, DumpsItemsAsOneJsonObjectPerRecord) {
    ItemRecord it = twice_daily("Vitamin D 1\xBD"  "000IU");  // 0xBD is one half
    // master_append returning more than 0 is counted as success.
    EXPECT_GT(master_append(it), 0);
    EXPECT_GT(master_append(twice_daily("Zinc")), 0);
    const auto run = dnv({"dump", path(MASTER_FILE), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = lines(run.out);
    ASSERT_EQ(records.size(), 2u);
    // Records are numbered from 1, in the order they were appended.
    EXPECT_EQ(records[0]["record"], 1);
    // The stored single byte for the half sign comes out as the UTF-8 "½" in the JSON.
    EXPECT_EQ(records[0]["name"], "Vitamin D 1½000IU");
    EXPECT_EQ(records[0]["frequency"], 2);
    // The comparison is exact, so the value must pass through the file and the JSON unchanged.
    EXPECT_EQ(records[0]["dose_times"][1], 20.0 / 24);
    EXPECT_EQ(records[0]["next_due_day"], DAY);
    EXPECT_EQ(records[0]["trailing_bytes"], 1) << "the append mark";
    EXPECT_EQ(records[1]["name"], "Zinc");
}

TEST_F(DnvTest, DumpsTheOtherFiles) {
    Preferences p;
    // A PIN is set only so the dump can be checked for hiding it.
    p.pin = "4321";
    ASSERT_EQ(prefs_save(p), 1);
    // A bare file name is read from the data folder given by --data-dir, which is where prefs_save
    // wrote the preferences.
    const auto prefs = dnv({"dump", "DNVPref.pdb", "--json"});
    ASSERT_EQ(prefs.status, 0) << prefs.err;
    EXPECT_EQ(lines(prefs.out)[0]["banner"], "Steady Care@for@Every Day");
    EXPECT_EQ(lines(prefs.out)[0]["pin"], "****") << "the PIN is never printed";
    // The digits appear nowhere in the output, not merely not in the pin field.
    EXPECT_EQ(prefs.out.find("4321"), std::string::npos);

    // access_file_bytes(12) builds a hand-off file that refers to item record 12. The dump, here
    // without --json, prints that as "item_record: 12".
    const std::string access = access_file_bytes(12);
    test::write_bytes(path(ACCESS_FILE), Bytes(access.begin(), access.end()));
    const auto hand_off = dnv({"dump", path(ACCESS_FILE)});
    ASSERT_EQ(hand_off.status, 0) << hand_off.err;
    EXPECT_NE(hand_off.out.find("item_record: 12"), std::string::npos) << hand_off.out;

    // Writes a log record field by field, in the order the JSON lists them: dose day, recorded
    // time, dose time as a float, and taken time as -1 (as the missed entry of the sample log
    // has). Then come the name, status byte 'M', empty reason and notes, the kind byte, and an
    // item index of 3.
    RecordBuilder log;
    put_i32(log, DAY);
    put_double(log, 0.5);
    put_float(log, 0.5f);
    put_double(log, -1.0);
    put_string(log, "Aspirin");
    put_byte(log, 'M');
    put_string(log, "");
    put_string(log, "");
    put_byte(log, 'D');
    put_i32(log, 3);
    // container wraps the one record in a record file, so dump reads it the way it reads a real
    // log.
    test::write_bytes(path("DNV-Log.pdb"), test::container({{std::string(log.bytes.begin(), log.bytes.end())}}));
    const auto entries = dnv({"dump", path("DNV-Log.pdb"), "--json"});
    ASSERT_EQ(entries.status, 0) << entries.err;
    EXPECT_EQ(lines(entries.out)[0]["status"], "M");
    EXPECT_EQ(lines(entries.out)[0]["item_index"], 3);

    // A list of entries stored as one string, with '@' between entries and a closing NUL. The
    // explicit length of 10 keeps the NUL, which constructing from the bare literal would stop
    // before.
    test::write_bytes(path("DNVDwn.pdb"), test::container({{std::string("Take@Give\0", 10)}}));
    const auto picks = dnv({"dump", path("DNVDwn.pdb"), "--json"});
    EXPECT_EQ(lines(picks.out)[0]["entries"], json::array({"Take", "Give"}));
}

TEST_F(DnvTest, DumpsThePendingAlarms) {
    PendingAlarm a;
    a.item_index = 3;
    a.name = "Zinc";
    a.due_day = DAY;
    a.due_time = 0.5;
    // 15/1440 of a day is 15 minutes and 16/1440 is 16 minutes. So due_moment is 12:15 and
    // first_rang is 12:16 of DAY, which are the times the text dump prints below.
    a.due_moment = DAY + 0.5 + 15.0 / 1440;
    a.first_rang = DAY + 0.5 + 16.0 / 1440;
    a.rings = 2;
    ASSERT_EQ(alarm_file_save({a}), 1);
    const auto run = dnv({"dump", path(ALARM_FILE), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = lines(run.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["item_index"], 3);
    EXPECT_EQ(records[0]["name"], "Zinc");
    EXPECT_EQ(records[0]["due_day"], DAY);
    EXPECT_EQ(records[0]["rings"], 2);
    // Alarm records have no trailing_bytes field, unlike the master records with their append
    // mark.
    EXPECT_EQ(records[0].contains("trailing_bytes"), false);

    // Read for people, with the moments beside the numbers; and by --as
    // under another name.
    std::filesystem::copy_file(path(ALARM_FILE), path("copy.pdb"));
    const auto text = dnv({"dump", path("copy.pdb"), "--as", "alarms"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("due_moment: "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("(2026-03-01 12:15:00)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("first_rang: "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("(2026-03-01 12:16:00)"), std::string::npos) << text.out;
}

TEST_F(DnvTest, DumpRefusesWhatItCannotRead) {
    // Status 1 is for a file that cannot be read and status 2 for a usage mistake. For a name dump
    // cannot classify, the message points the user to --as.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"dump", "/nonexistent/DNVMst.pdb"}, 1, "no such file"},
        {{"dump", "notes.txt"}, 1, "--as"},
        {{"dump", "DNVMst.pdb", "--as", "recipes"}, 2, "not a kind"},
        {{"dump"}, 2, "one FILE"},
    };
    for (const auto& c : cases) {
        const auto run = dnv(c.args);
        // The last argument labels a failure, so each case can be told apart.
        EXPECT_EQ(run.status, c.status) << c.args[c.args.size() - 1];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Each refusal is exactly one line on stderr.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    }
    // Thirty '0' characters do not form a record file; dump says so and exits 1.
    test::write_bytes(path(MASTER_FILE), Bytes(30, '0'));
    const auto damaged = dnv({"dump", path(MASTER_FILE)});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("not a well-formed record file"), std::string::npos) << damaged.err;
}

TEST_F(DnvTest, DayListsDoseRowsInTimeOrder) {
    EXPECT_GT(master_append(twice_daily("Aspirin 81mg")), 0);
    // A to-do with the same two times shows that day lists medications only.
    ItemRecord todo = twice_daily("Walk");
    todo.is_medication = 0;
    EXPECT_GT(master_append(todo), 0);
    // A once-daily item at 0.5 of a day, noon, which sorts between the two Aspirin doses.
    ItemRecord noon = twice_daily("Noon pill");
    noon.frequency = 1;
    noon.dose_times = {0.5, 0, 0, 0, 0, 0};
    noon.next_due_time = 0.5;
    EXPECT_GT(master_append(noon), 0);

    const auto run = dnv({"day", "2026-03-01", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = lines(run.out);
    ASSERT_EQ(rows.size(), 3u) << "to-dos are not listed";
    // The time is right-aligned in six characters, hence the leading space before "8:00A" but none
    // before "12:00P".
    EXPECT_EQ(rows[0]["text"], " 8:00A Aspirin 81mg");
    // The dot is 0 on Aspirin's morning row and 1 on its evening row, which is the row at the
    // item's next due time of 20.0/24.
    EXPECT_EQ(rows[0]["dot"], 0);
    EXPECT_EQ(rows[1]["text"], "12:00P Noon pill");
    // record is the item's number in the master file. The noon pill is third, because the to-do
    // was appended before it.
    EXPECT_EQ(rows[1]["record"], 3);
    EXPECT_EQ(rows[2]["text"], " 8:00P Aspirin 81mg");
    EXPECT_EQ(rows[2]["dot"], 1);

    const auto text = dnv({"day", "2026-03-02"});
    EXPECT_EQ(text.status, 0);
    // The text output opens with the day's heading: weekday and short date.
    EXPECT_NE(text.out.find("Mon 3/2/26"), std::string::npos) << text.out;
    // In text, a dot is written as a "* " prefix. On the next day, no row sits at an item's next
    // due moment, so there is none.
    EXPECT_EQ(text.out.find("* "), std::string::npos) << "no dot on tomorrow's page";

    const auto bad = dnv({"day", "2026-02-30"});
    // An impossible date is a usage error.
    EXPECT_EQ(bad.status, 2);
}

TEST_F(DnvTest, TodayListsMedicationAndToDoRowsAsTheTodayListDoes) {
    EXPECT_GT(master_append(twice_daily("Aspirin 81mg")), 0);
    ItemRecord todo = twice_daily("Caf\xe9 walk");  // "Café walk" in Windows-1252
    todo.is_medication = 0;
    todo.dose_times = {9.0 / 24, 21.0 / 24, 0, 0, 0, 0};
    todo.next_due_time = 21.0 / 24;
    // The 9:00P dose plus 3.5/24 of a day falls at 0:30 the next morning. On the next day's list
    // it therefore comes first, as 12:30A with the dot.
    todo.due_offset = static_cast<float>(3.5 / 24);  // postponed to 0:30 A tomorrow
    EXPECT_GT(master_append(todo), 0);

    // today takes a date and prints a single object that holds separate lists for medications and
    // to-dos.
    const auto run = dnv({"today", "2026-03-02", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = lines(run.out);
    ASSERT_EQ(out.size(), 1u) << "one object";
    EXPECT_EQ(out[0]["day"], "2026-03-02");
    const json& meds = out[0]["medications"];
    ASSERT_EQ(meds.size(), 2u);
    EXPECT_EQ(meds[0]["text"], " 8:00A Aspirin 81mg");
    const json& todos = out[0]["todos"];
    // Three to-do rows: the postponed one, plus that day's own 9:00A and 9:00P.
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0]["text"], "12:30A Caf\u00e9 walk");
    EXPECT_EQ(todos[0]["dot"], 1);
    EXPECT_EQ(todos[0]["record"], 2);
    // time holds the clock without padding, while text carries the padded form.
    EXPECT_EQ(todos[1]["time"], "9:00A");
    // The same fields as each row of `dnv day --json`.
    const auto day = lines(dnv({"day", "2026-03-02", "--json"}).out);
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(meds[0], day[0]);

    // Today by the clock, as text: the postponed row is not on today's page.
    const auto text = dnv({"today", "--now", "2026-03-01 10:00"});
    ASSERT_EQ(text.status, 0) << text.err;
    // On DAY itself, the postponed 0:30 slot belongs to the next day, so the to-dos show their
    // plain 9:00A and 9:00P rows. Each row ends with the item's record number in brackets, and
    // Aspirin's evening row carries the "*" dot.
    EXPECT_EQ(text.out,
              "Sun 3/1/26\nMedications\n   8:00A Aspirin 81mg  [#1]\n*  8:00P Aspirin 81mg  [#1]\n"
              "ToDos\n   9:00A Caf\u00e9 walk  [#2]\n   9:00P Caf\u00e9 walk  [#2]\n");
    // A date not written as YYYY-MM-DD is a usage error.
    EXPECT_EQ(dnv({"today", "3/1"}).status, 2);
}

TEST_F(DnvTest, ItemsListsEveryItemWithItsNextDueAndSupply) {
    ItemRecord aspirin = twice_daily("Aspirin 81mg");
    // 31 pills at two doses a day give 15.5 days, and only whole days count, so the supply shows
    // as 15.
    aspirin.pill_count = 31;
    EXPECT_GT(master_append(aspirin), 0);
    ItemRecord walk = twice_daily("Walk");
    walk.is_medication = 0;
    // NO_DAY means there is no next due date; the JSON gives null for it.
    walk.next_due_day = NO_DAY;
    EXPECT_GT(master_append(walk), 0);
    ItemRecord prn = twice_daily("Ibuprofen");
    // An as-needed item has a pill count but no daily rate, so its supply is 0 in JSON and "-" in
    // text.
    prn.frequency = FREQ_AS_NEEDED;
    prn.pill_count = 20;
    prn.next_due_day = NO_DAY;
    EXPECT_GT(master_append(prn), 0);

    const auto run = dnv({"items", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = lines(run.out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], json::parse(R"({"record":1,"kind":"medication","name":"Aspirin 81mg",)"
                                  R"("next_due":"2026-03-01 20:00","pill_count":31,"days_supply":15})"));
    EXPECT_EQ(out[1]["kind"], "todo");
    EXPECT_TRUE(out[1]["next_due"].is_null());
    EXPECT_TRUE(out[1]["days_supply"].is_null());
    EXPECT_EQ(out[2]["days_supply"], 0) << "as needed: no days of supply";

    const auto text = dnv({"items"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text columns are record, kind, next due or "no next due", supply, and name. A to-do
    // leaves the supply column blank.
    EXPECT_EQ(text.out,
              "#1    med   2026-03-01 20:00  15 days   Aspirin 81mg\n"
              "#2    todo  no next due                 Walk\n"
              "#3    med   no next due       -         Ibuprofen\n");
    // items accepts no arguments, so an extra word is a usage error.
    EXPECT_EQ(dnv({"items", "extra"}).status, 2);
}

TEST_F(DnvTest, StoredNamesReachTheTerminalWrittenOut) {
    // An item beamed in with an escape sequence and a line break in its name
    // (or written by anything else) cannot drive the terminal nor forge a line
    // of its own in any text output.
    const std::string hostile = "Zinc\x1b[2J\r\ntaken: Aspirin";
    // Each control byte is written as \x followed by two uppercase hex digits. ESC, CR and LF
    // become visible escapes, while the printable "[2J" stays as it is.
    const std::string shown = "Zinc\\x1B[2J\\x0D\\x0Ataken: Aspirin";
    ItemRecord item = twice_daily(hostile);
    // The item is due at 8:00, so the next-alarm run at 07:00 and the take run at 08:00 find this
    // dose.
    item.next_due_time = 8.0 / 24;
    ASSERT_GT(master_append(item), 0);
    const struct {
        std::vector<std::string> args;
    } cases[] = {{{"items"}}, {{"day", "2026-03-01"}}, {{"today", "--now", "2026-03-01 07:00"}},
                 {{"next-alarm", "--now", "2026-03-01 07:00"}}, {{"take", "1", "--yes", "--now", "2026-03-01 08:00"}},
                 {{"log"}}, {{"delete", "1"}}};
    // stdout and stderr are checked together, so a name printed inside an error message counts as
    // well. delete comes last because it removes the item the other commands print.
    for (const auto& c : cases) {
        const auto run = dnv(c.args);
        const std::string all = run.out + run.err;
        EXPECT_EQ(all.find('\x1b'), std::string::npos) << c.args[0] << ": " << all;
        EXPECT_EQ(all.find('\r'), std::string::npos) << c.args[0] << ": " << all;
        // The escaped name must be present, so a command that simply dropped the name would also
        // fail.
        EXPECT_NE(all.find(shown), std::string::npos) << c.args[0] << ": " << all;
    }
}

TEST_F(DnvTest, ItemsAndTodayOfAnEmptyFolder) {
    EXPECT_EQ(dnv({"items"}).out, "(no items)\n");
    EXPECT_EQ(dnv({"today", "2026-03-01", "--json"}).out,
              "{\"day\":\"2026-03-01\",\"medications\":[],\"todos\":[]}\n");
    // With no entries, compliance is an empty string, not "0%".
    EXPECT_EQ(dnv({"log", "--json"}).out, "{\"compliance\":\"\",\"yes\":0,\"total\":0,\"entries\":[]}\n");
    EXPECT_EQ(dnv({"log"}).out, "(no entries)\n");
    EXPECT_FALSE(std::filesystem::exists(path(MASTER_FILE))) << "reading creates nothing";
    EXPECT_FALSE(std::filesystem::exists(path(LOG_FILE)));
}

// A log of three entries: a dose taken, one missed, a to-do declined.
void write_sample_log() {
    LogEntry taken;
    taken.dose_day = DAY;
    taken.dose_time = static_cast<float>(8.0 / 24);
    // 7.0/24 + 40/1440 is 7:40, twenty minutes before the 8:00 dose. taken_time equals it, so this
    // entry counts as a dose taken.
    taken.recorded_time = 7.0 / 24 + 40.0 / 1440;
    taken.taken_time = taken.recorded_time;
    // The bytes for é and ½ in the log's stored single-byte form; the JSON and CSV show them as
    // "Café ½".
    taken.name = "Caf\xe9 \xbd";
    // Each later entry copies the one before it and changes only what differs. The missed entry
    // has a taken time of -1 and item index 1, and the declined to-do builds on the missed one.
    LogEntry missed = taken;
    missed.status = LOG_MISSED;
    missed.taken_time = -1.0;
    missed.item_index = 1;
    LogEntry declined = missed;
    declined.status = LOG_DECLINED;
    declined.kind = LOG_TODO;
    declined.name = "Walk";
    declined.reason = "Rain";
    test::append_log_entries({taken, missed, declined});
}

TEST_F(DnvTest, LogListsNewestFirstWithTheComplianceRate) {
    write_sample_log();
    const auto run = dnv({"log", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = json::parse(run.out);
    // One entry of three taken: 1/3 is 33.3%, shown as 33%. The missed and declined entries both
    // count in the total.
    EXPECT_EQ(out["compliance"], "33%");
    EXPECT_EQ(out["yes"], 1);
    EXPECT_EQ(out["total"], 3);
    ASSERT_EQ(out["entries"].size(), 3u);
    // Entries come newest first, so the declined to-do, appended last as record 3, is listed
    // first. Times print as HH:MM:SS, and a taken time of -1 prints as null.
    EXPECT_EQ(out["entries"][0], json::parse(R"({"record":3,"dose_day":"2026-03-01","recorded_time":"07:40:00",)"
                                             R"("dose_time":"08:00:00","taken_time":null,"name":"Walk","status":"N",)"
                                             R"("reason":"Rain","notes":"","kind":"T","item_index":1})"));
    EXPECT_EQ(out["entries"][2]["name"], "Caf\u00e9 \u00bd");
    EXPECT_EQ(out["entries"][2]["taken_time"], "07:40:00");

    const auto text = dnv({"log"});
    // Each text line holds the status letter, month/day, a time, the name, and the record. The
    // taken row shows 7:40A, its taken time, while the others show the 8:00A dose time.
    EXPECT_EQ(text.out,
              "Compliance 33% (1 of 3)\n"
              "N  03/01  8:00A  Walk  [#3]\n"
              "M  03/01  8:00A  Caf\u00e9 \u00bd  [#2]\n"
              "Y  03/01  7:40A  Caf\u00e9 \u00bd  [#1]\n");
}

TEST_F(DnvTest, ExportWritesWhatTheExportWrites) {
    // With no log file there is nothing to export, so the status is 1.
    EXPECT_EQ(dnv({"export"}).status, 1) << "no log";
    write_sample_log();
    // --now fixes the date that goes into the default file name.
    const auto own = dnv({"export", "--now", "2026-03-07 23:59"});
    ASSERT_EQ(own.status, 0) << own.err;
    const std::string name = "DNV-Log 3-07-26.xls";
    EXPECT_NE(own.out.find(path(name)), std::string::npos) << own.out;
    std::string text;
    ASSERT_EQ(log_export_text(text), 1);
    const Bytes written = test::read_bytes(path(name));
    EXPECT_EQ(std::string(written.begin(), written.end()), text) << "byte for byte";
    // The tab-separated file keeps the name in the log's own single-byte encoding, unlike the
    // UTF-8 JSON.
    EXPECT_NE(text.find("\tCaf\xe9 \xbd\t"), std::string::npos) << "Windows-1252 as the file stores it";

    const std::string elsewhere = dir() + "/out.xls";
    // Given an explicit path, export writes the same bytes there.
    ASSERT_EQ(dnv({"export", elsewhere}).status, 0);
    EXPECT_EQ(test::read_bytes(elsewhere), written);
    const auto bad = dnv({"export", dir() + "/no-such-folder/out.xls"});
    EXPECT_EQ(bad.status, 1);
    // A missing folder is a failure (status 1), and the message says the file cannot be written.
    EXPECT_NE(bad.err.find("cannot write"), std::string::npos) << bad.err;
}

// The CSV form, read back by Python's csv reader as a spreadsheet would
// read it: the rows are the entries, texts in UTF-8.
TEST_F(DnvTest, ExportCsvIsReadBackByACsvReader) {
    write_sample_log();
    // --csv changes the format and the file extension; the default name still carries the --now
    // date.
    const auto own = dnv({"export", "--csv", "--now", "2026-03-07 23:59"});
    ASSERT_EQ(own.status, 0) << own.err;
    const std::string name = path("DNV-Log 3-07-26.csv");
    EXPECT_NE(own.out.find(name), std::string::npos) << own.out;
    std::string text;
    ASSERT_EQ(log_export_text(text, ExportFormat::CSV), 1);
    const Bytes written = test::read_bytes(name);
    EXPECT_EQ(std::string(written.begin(), written.end()), text) << "byte for byte";

    const std::string elsewhere = dir() + "/log.csv";
    ASSERT_EQ(dnv({"export", elsewhere, "--csv"}).status, 0);
    // strict=True makes Python's csv reader raise an error on bad quoting, so the script exits
    // nonzero. utf-8-sig also accepts a leading byte-order mark.
    const auto read = test::run_program(
        "/usr/bin/python3",
        {"-c",
         "import csv, json, sys\n"
         "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
         "    print(json.dumps(list(csv.reader(f, strict=True))))",
         elsewhere});
    ASSERT_EQ(read.status, 0) << read.err;
    const json rows = json::parse(read.out);
    // One header row plus one row for each of the three entries.
    ASSERT_EQ(rows.size(), 4u) << read.out;
    EXPECT_EQ(rows[0], json({"Entry Time", "Name", "Dose Time", "Taken Time", "Status", "Reason", "Notes", "Type"}));
    // Every row has exactly eight fields, so no value was split by a separator or a line break
    // inside it.
    for (const auto& row : rows) EXPECT_EQ(row.size(), 8u) << row.dump();
    // In the CSV the name comes out in UTF-8, not in the stored single-byte form.
    EXPECT_EQ(rows[2][1], "Caf\u00e9 \u00bd");
    // The entry time starts with the ISO date followed by a space.
    EXPECT_EQ(rows[1][0].get<std::string>().substr(0, 11), "2026-03-01 ");
}

TEST_F(DnvTest, IcalWritesTheScheduleFileAndSaysHowManySeries) {
    const auto empty = dnv({"ical"});
    // A missing master file still succeeds and exports an empty calendar with zero series.
    ASSERT_EQ(empty.status, 0) << empty.err << "a missing master file is an empty calendar";
    EXPECT_EQ(empty.out, "exported 0 series to " + path(ICAL_EXPORT_FILE) + "\n");

    ASSERT_GT(master_append(twice_daily("Aspirin 81mg")), 0);
    const auto own = dnv({"ical", "--now", "2026-03-07 23:59"});
    ASSERT_EQ(own.status, 0) << own.err;
    // The single item has two daily dose times and exports as two series.
    EXPECT_EQ(own.out, "exported 2 series to " + path(ICAL_EXPORT_FILE) + "\n");
    std::string text;
    // The in-process text is built for the same --now moment and has to match the file byte for
    // byte.
    ASSERT_EQ(ical_export_text(text, test::moment_of("2026-03-07 23:59")), 1);
    const Bytes written = test::read_bytes(path(ICAL_EXPORT_FILE));
    EXPECT_EQ(std::string(written.begin(), written.end()), text) << "byte for byte";

    const std::string elsewhere = dir() + "/doses.ics";
    ASSERT_EQ(dnv({"ical", elsewhere, "--now", "2026-03-07 23:59"}).status, 0);
    EXPECT_EQ(test::read_bytes(elsewhere), written);

    // A folder that cannot be written to exits 1, and a second file name is a usage error (status
    // 2); each gives one line on stderr.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refusals[] = {
        {{"ical", dir() + "/no-such-folder/out.ics"}, 1, "cannot write"},
        {{"ical", "a.ics", "b.ics"}, 2, "at most one FILE"},
    };
    for (const auto& r : refusals) {
        const auto run = dnv(r.args);
        EXPECT_EQ(run.status, r.status) << run.err;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The refused run did not create a.ics.
    EXPECT_FALSE(file_exists("a.ics"));

    // A master file that cannot be read is said, and nothing is written.
    ASSERT_EQ(remove_file(path(MASTER_FILE)), 1);
    ASSERT_TRUE(std::filesystem::create_directory(path(MASTER_FILE)));
    const auto unreadable = dnv({"ical", dir() + "/other.ics"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find("cannot read " + path(MASTER_FILE)), std::string::npos) << unreadable.err;
    // When the master cannot be read, the output file is not created.
    EXPECT_FALSE(file_exists(dir() + "/other.ics"));
}

TEST_F(DnvTest, EmergencyPrintsTheViewAndHidesPrivateCategories) {
    EXPECT_EQ(dnv({"emergency"}).out, "(no emergency information)\n");
    // The last argument marks an entry private. The plain view shows only the entry that is not
    // private.
    ASSERT_EQ(emergency_save(4, "Penicillin\r\nPeanuts", false), 1);
    ASSERT_EQ(emergency_save(5, "Anna 555-0100", true), 1);
    const std::string dashes(48, '-');
    const auto run = dnv({"emergency"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The stored CR LF becomes a plain line break. The text is framed by rules of 48 dashes, with
    // blank lines before the closing rule.
    EXPECT_EQ(run.out, "* ALLERGIES *\n" + dashes + "\nPenicillin\nPeanuts\n\n\n" + dashes + "\n");
    // --all includes private entries too, each one carrying its private flag in the JSON.
    const auto all = dnv({"emergency", "--all", "--json"});
    const json out = json::parse(all.out);
    ASSERT_EQ(out["categories"].size(), 2u);
    EXPECT_EQ(out["categories"][1], json::parse(R"({"category":"NEXT OF KIN","text":"Anna 555-0100","private":true})"));
}

TEST_F(DnvTest, NextDueComputesWithoutSaving) {
    EXPECT_GT(master_append(twice_daily("Aspirin")), 0);
    const Bytes before = test::read_bytes(path(MASTER_FILE));
    // --at is 20:01, one minute after the evening dose, so the next dose is 8:00 on the following
    // day, DAY + 1.
    const auto run = dnv({"next-due", "1", "--at", "2026-03-01 20:01", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = lines(run.out)[0];
    EXPECT_EQ(out["next_due_date"], "2026-03-02");
    EXPECT_EQ(out["next_due_day"], DAY + 1);
    // The clock is printed with an unpadded hour and with seconds.
    EXPECT_EQ(out["next_due_clock"], "8:00:00");
    // The master file is compared byte for byte, so next-due saved nothing.
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), before);

    const struct {
        std::vector<std::string> args;
        int status;
    } bad[] = {
        {{"next-due", "2", "--at", "2026-03-01 08:00"}, 1},
        {{"next-due", "1"}, 2},
        {{"next-due", "1", "--at", "soon"}, 2},
        {{"next-due", "one", "--at", "2026-03-01 08:00"}, 2},
    };
    // Record 2 does not exist, which is status 1. A missing or unreadable --at, or a record that
    // is not a number, is a usage error (status 2).
    for (const auto& c : bad) EXPECT_EQ(dnv(c.args).status, c.status) << c.args[1];
}

TEST_F(DnvTest, NextAlarmChoosesAndHandsOver) {
    EXPECT_GT(master_append(twice_daily("Aspirin")), 0);
    // At noon the next alarm is Aspirin's 20:00 dose.
    const auto run = dnv({"next-alarm", "--now", "2026-03-01 12:00", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = lines(run.out)[0];
    EXPECT_EQ(out["record"], 1);
    EXPECT_EQ(out["moment"], "2026-03-01 20:00:00");
    // The hand-off file is written, and its bytes are compared as hex.
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "31 00");
    // That evening is long past on the wall clock: the reminder starts at
    // once, and the tool says so rather than "pending".
    EXPECT_EQ(out["outcome"], "started");
    // Since the reminder has already started, the alarm is not reported as pending.
    EXPECT_EQ(out["pending"], false);
}

// One row of the time-zone table: a label for SCOPED_TRACE, the TZ value, the --now moment, the
// item's due moment, and the text the output must contain.
struct ZoneRun {
    const char* what;
    const char* zone;
    const char* now;
    const char* due;
    const char* says;
};

TEST_F(DnvTest, NextAlarmShowsThePendingStartWithItsOffset) {
    // Each due moment lies at a daylight-saving change. A skipped local 02:30 starts at 03:00, and
    // a repeated one starts in the first pass. An overdue one starts at 02:30:15 in the pass that
    // --now's offset names.
    const ZoneRun cases[] = {
        {"skipped hour", "Europe/Berlin", "2027-03-27 12:00", "2027-03-28 02:30",
         "the reminder starts at 2027-03-28 03:00:00+02:00"},
        {"repeated hour", "Europe/Berlin", "2027-10-30 12:00", "2027-10-31 02:30",
         "the reminder starts at 2027-10-31 02:30:00+02:00"},
        {"overdue in the first pass", "Europe/Berlin", "2027-10-31 02:30+02:00", "2027-10-31 02:30",
         "the reminder starts at 2027-10-31 02:30:15+02:00"},
        {"overdue in the second pass", "Europe/Berlin", "2027-10-31 02:30+01:00", "2027-10-31 02:30",
         "the reminder starts at 2027-10-31 02:30:15+01:00"},
        {"New York, repeated hour", "America/New_York", "2027-11-06 12:00", "2027-11-07 01:30",
         "the reminder starts at 2027-11-07 01:30:00-04:00"},
    };
    for (const ZoneRun& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty master, so the new item is record 1.
        std::remove(path(MASTER_FILE).c_str());
        VariantTime due = 0;
        ASSERT_EQ(parse_moment(c.due, due), 1);
        ItemRecord it = twice_daily("Aspirin");
        // whole_day splits the due moment into the item's day and its fraction-of-day time.
        it.next_due_day = whole_day(due);
        it.next_due_time = due - whole_day(due);
        EXPECT_GT(master_append(it), 0);
        // TZ is given only to the child process, so only dnv sees the zone; the test itself does
        // not.
        const auto run = test::run_program(test::bin_dir() + "/dnv",
                                           {"next-alarm", "--data-dir", dir(), "--now", c.now},
                                           {"DOSANOVA_REMINDER=/bin/true", std::string("TZ=") + c.zone});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        const Bytes state = test::read_bytes(path("DNVRemind.state"));
        // The state file records the same start: "at=" followed by the part of the expected text
        // after its fixed prefix, which is the time with its offset.
        const std::string at = std::string("at=") + (c.says + std::string("the reminder starts at ").size());
        // The newline makes the match end exactly at the offset.
        EXPECT_NE(std::string(state.begin(), state.end()).find(at + "\n"), std::string::npos);
    }
}

TEST_F(DnvTest, NextAlarmThatCannotBeScheduledSaysSoAndFails) {
    EXPECT_GT(master_append(twice_daily("Aspirin")), 0);
    // The reminder path points at a file that does not exist, so the hand-off fails.
    const auto run = test::run_program(test::bin_dir() + "/dnv",
                                       {"next-alarm", "--data-dir", dir(), "--now", "2026-03-01 12:00"},
                                       {"DOSANOVA_REMINDER=" + path("no-reminder-here")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("could not be scheduled; nothing is pending"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Nothing on stdout claims that an alarm is pending.
    EXPECT_EQ(run.out.find("pending"), std::string::npos) << run.out;
    // No state file is left behind that would suggest a pending alarm.
    EXPECT_FALSE(file_exists(path("DNVRemind.state")));
}

TEST_F(DnvTest, AMissingDataFolderIsAnErrorAndStaysMissing) {
    const std::string missing = dir() + "/no-such-folder";
    // Every command that needs the folder fails in the same way, including those that take their
    // own arguments.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"day"}, {"today"}, {"items"}, {"log"}, {"export"}, {"ical"}, {"emergency"}, {"next-due", "1", "--at", "2026-03-01 08:00"}, {"next-alarm"},
             {"dump", "DNVMst.pdb"}}) {
        std::vector<std::string> words = args;
        // --data-dir comes after the command's own words, the same place dnv() puts it.
        words.insert(words.end(), {"--data-dir", missing});
        const auto run = test::run_program(test::bin_dir() + "/dnv", words, {"DOSANOVA_REMINDER=/bin/true"});
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find("no data folder " + missing), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The failing run must not create the missing folder.
        EXPECT_FALSE(std::filesystem::exists(missing)) << args[0] << " created the folder";
    }
}

// Permissions bind only people who are not root: these runs drop to an
// unprivileged user first when the tests run as root.
class DnvPermissionTest : public DnvTest {
protected:
    void SetUp() override {
        DnvTest::SetUp();
        ::chmod(dir().c_str(), 0755);
        // Probing with --help, with no data folder added, checks that the unprivileged user can
        // run the binary at all. If the build folder is closed to that user, the test is skipped
        // instead of failing for that reason.
        if (unprivileged({"--help"}).status != 0) GTEST_SKIP() << "the unprivileged user cannot run " << test::bin_dir();
    }
    // The first word of the prefix becomes the program to run, and the prefix's remaining words,
    // the dnv path and the arguments follow it.
    test::ProgramRun unprivileged(std::vector<std::string> args) {
        std::vector<std::string> words = test::unprivileged_prefix();
        words.push_back(test::bin_dir() + "/dnv");
        words.insert(words.end(), args.begin(), args.end());
        // --data-dir is added to every run except a lone --help, which matches the probe in SetUp.
        if (args.size() > 1 || (args.size() == 1 && args[0] != "--help")) {
            words.push_back("--data-dir");
            words.push_back(dir());
        }
        const std::string program = words.front();
        words.erase(words.begin());
        return test::run_program(program, words, {"DOSANOVA_REMINDER=/bin/true"});
    }
};

TEST_F(DnvPermissionTest, AnUnreadableMasterIsAnError) {
    EXPECT_GT(master_append(twice_daily("Aspirin")), 0);
    ::chmod(path(MASTER_FILE).c_str(), 0);
    ::chmod(dir().c_str(), 0777);
    // The master's mode is 0 and the folder is open to everyone, so only the file's own missing
    // read permission stops each run.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"day", "2026-03-01"}, {"today", "2026-03-01"}, {"items"}, {"next-due", "1", "--at", "2026-03-01 08:00"},
             {"next-alarm"}, {"dump", "DNVMst.pdb"}}) {
        const auto run = unprivileged(args);
        EXPECT_EQ(run.status, 1) << args[0] << ": " << run.out;
        // Every message names the master file.
        EXPECT_NE(run.err.find(MASTER_FILE), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(file_exists(path(ACCESS_FILE))) << "next-alarm changed nothing";
}

TEST_F(DnvPermissionTest, NextAlarmInAFolderThatCannotBeWrittenChangesNothing) {
    EXPECT_GT(master_append(twice_daily("Aspirin")), 0);
    ::chmod(dir().c_str(), 0555);
    // The folder listing from before the run, used to show that next-alarm added no file.
    const auto before = test::list_dir(dir());
    // The run happens between the two chmod calls. The folder is opened again before any check, so
    // cleanup still works if a check fails.
    const auto run = unprivileged({"next-alarm"});
    ::chmod(dir().c_str(), 0700);
    EXPECT_EQ(run.status, 1);
    // The message says the folder cannot be written, on one line.
    EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(test::list_dir(dir()), before);
}

TEST_F(DnvTest, TakeLogsAnEarlyDoseAndSavesTheItem) {
    ItemRecord it = twice_daily("Aspirin 81mg");
    it.pill_count = 30;
    EXPECT_GT(master_append(it), 0);
    // 19:30 is half an hour before the 8:00P dose, and --yes answers the question about taking the
    // dose early.
    const auto run = dnv({"take", "1", "--now", "2026-03-01 19:30", "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = lines(run.out)[0];
    EXPECT_EQ(out["entry"]["status"], "Y");
    EXPECT_EQ(out["entry"]["dose_day"], DAY);
    // The log stores dose_time as a float, so it is compared with the float of 20.0/24 and not the
    // double.
    EXPECT_EQ(out["entry"]["dose_time"], static_cast<float>(20.0 / 24));
    EXPECT_EQ(out["entry"]["name"], "Aspirin 81mg");
    // This is the first entry written to the log.
    EXPECT_EQ(out["log_record"], 1);
    EXPECT_EQ(out["next_due"], "2026-03-02 08:00");
    ItemRecord saved;
    ASSERT_EQ(master_read(1, saved), 1);
    EXPECT_EQ(saved.next_due_day, DAY + 1);
    // Taking one dose removes one pill, so 30 becomes 29.
    EXPECT_EQ(saved.pill_count, 29.0f);
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "31 00") << "the alarm was handed off";

    // 07:30 the next day is half an hour before the morning dose. After taking it, the next due
    // time moves to that evening.
    const auto text = dnv({"take", "1", "--now", "2026-03-02 07:30", "--yes"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("taken: Aspirin 81mg (Mon 3/2/26 8:00 AM), logged as entry 2"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("next due: 2026-03-02 20:00"), std::string::npos) << text.out;
}

TEST_F(DnvTest, TakeRefusesAndAsksAsTheScreenDoes) {
    EXPECT_GT(master_append(twice_daily("Aspirin 81mg")), 0);
    ItemRecord walk = twice_daily("Walk");
    walk.is_medication = 0;
    EXPECT_GT(master_append(walk), 0);
    const Bytes before = test::read_bytes(path(MASTER_FILE));
    // 18:30 is 90 minutes before the 20:00 dose, past the one-hour limit, so it is refused even
    // with --yes. 19:30 is within the hour, but without --yes nothing is taken and the message
    // asks for it.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"take", "1", "--now", "2026-03-01 18:30", "--yes"}, 1,
         "DaZovi: It is too early to take this dose. More than 1 hour is not allowed."},
        {{"take", "1", "--now", "2026-03-01 19:30"}, 1,
         "DaZovi Are you sure you want to take this dose early? -- nothing was taken; answer yes with --yes"},
        {{"take", "2", "--yes"}, 1, "item 2 is a to-do"},
        {{"take", "3", "--yes"}, 1, "no item record 3"},
        {{"take", "1", "--alarm", "--no-alarm"}, 2, "not both"},
        {{"take"}, 2, "one RECORD"},
    };
    for (const auto& c : cases) {
        const auto run = dnv(c.args);
        EXPECT_EQ(run.status, c.status) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // None of the refusals changed the master file.
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), before);
    EXPECT_FALSE(file_exists(path("DNV-Log.pdb"))) << "nothing was logged";
}

TEST_F(DnvTest, TakeAnswersTheHourlyAlarmQuestion) {
    ItemRecord prn;
    prn.name = "Ibuprofen";
    prn.frequency = FREQ_HOURLY;
    prn.as_needed = 1;
    // For an hourly item, the dose slots hold values other than clock times. The runs below show
    // the next allowed dose four hours after the last one taken.
    prn.dose_times = {10.0 / 24, 4.0, static_cast<double>(DAY - 1), 0, 0, 0};
    EXPECT_GT(master_append(prn), 0);
    // --alarm answers yes to setting an alarm for the next allowed dose. The answer shows as
    // alarm_set, and the next due time is 18:00.
    const auto with_alarm = dnv({"take", "1", "--now", "2026-03-01 14:00", "--yes", "--alarm", "--json"});
    ASSERT_EQ(with_alarm.status, 0) << with_alarm.err;
    EXPECT_EQ(lines(with_alarm.out)[0]["next_due"], "2026-03-01 18:00");
    EXPECT_EQ(lines(with_alarm.out)[0]["alarm_set"], true);

    // 17:00 is before the next allowed 18:00, so the dose is refused.
    const auto too_early = dnv({"take", "1", "--now", "2026-03-01 17:00", "--yes"});
    EXPECT_EQ(too_early.status, 1);
    EXPECT_NE(too_early.err.find("Hourly PRN: It is too early to take this Dose"), std::string::npos);

    // Without --alarm, no alarm is set, and this as-needed item has no next due time.
    const auto without = dnv({"take", "1", "--now", "2026-03-01 18:30", "--yes"});
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_NE(without.out.find("no alarm set for the next allowed dose (--alarm sets one)"), std::string::npos)
        << without.out;
    EXPECT_NE(without.out.find("next due: none"), std::string::npos) << without.out;
}

TEST_F(DnvTest, BeamSendsAFileAndPrintsEachStatus) {
    Bytes file(25000);
    // Filler bytes that cycle through 0 to 252, so any dropped or misplaced part of the transfer
    // changes the body the server receives.
    for (std::size_t k = 0; k < file.size(); ++k) file[k] = static_cast<std::uint8_t>(k % 253);
    test::write_bytes(path("notes.bin"), file);
    {  // to the first device of the peers setting, as an OBEX push
        test::ObexTestServer server;
        // The peers setting lists the test server first and a second address after it; the send
        // goes to the first entry.
        std::ofstream(path("Dosanova.ini")) << "[dosanova]\npeers = 127.0.0.1:" << server.port() << ", 127.0.0.1:9\n";
        const auto run = dnv({"beam", path("notes.bin")});
        server.finish();
        ASSERT_EQ(run.status, 0) << run.err;
        // Each status the send reports is printed on its own line.
        EXPECT_EQ(run.out, "Preparing...\nSearching...\nSending...\nDone\n");
        EXPECT_EQ(server.name(), "notes.bin");
        EXPECT_EQ(server.body(), file);
    }
    {  // to another copy of the program, named on the command line
        test::ObexServerScript script;
        // connect_flags makes the test server answer the way another copy of the program would.
        // The peer send then adds a Connecting step and names the file with its size after '@'.
        script.connect_flags = PEER_MARKER;
        test::ObexTestServer server(script);
        const auto run = dnv({"beam", path("notes.bin"), "--peer", "--to", "127.0.0.1:" + std::to_string(server.port())});
        server.finish();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Preparing...\nSearching...\nConnecting...\nSending...\nDone\n");
        EXPECT_EQ(server.name(), "notes.bin@25000");
        EXPECT_EQ(server.body(), file);
    }
}

TEST_F(DnvTest, BeamFailsWithOneLineWhy) {
    test::write_bytes(path("notes.bin"), Bytes(10, 'x'));
    {
        test::ObexTestServer plain;  // an OBEX server, not the program
        const auto run = dnv({"beam", path("notes.bin"), "--peer", "--to", "127.0.0.1:" + std::to_string(plain.port())});
        plain.finish();
        EXPECT_EQ(run.status, 1);
        // Without the marker, the send fails after Sending. The not-a-peer text goes to stdout,
        // and one line mentioning the marker goes to stderr.
        EXPECT_EQ(run.out, std::string("Preparing...\nSearching...\nConnecting...\nSending...\n") + BEAM_NOT_A_PEER + "\n");
        EXPECT_NE(run.err.find("marker"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    {
        test::ObexTestServer server;
        const auto run = dnv({"beam", path("missing.txt"), "--to", "127.0.0.1:" + std::to_string(server.port())});
        server.finish();
        EXPECT_EQ(run.status, 1);
        // A missing source file fails after Searching and prints the error status lines.
        EXPECT_EQ(run.out, "Preparing...\nSearching...\nError: File not Available\nFailed\n");
    }
    const auto nobody = dnv({"beam", path("notes.bin")});  // no peers setting: nothing in range
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.out, "Preparing...\nSearching...\nFailed\n");
    // The reason goes to stderr as one line, apart from the statuses on stdout.
    EXPECT_EQ(nobody.err, "dnv: beam: no device in range\n");

    // Argument mistakes exit 2 before anything is tried. Port 0, and a bracketed address with no
    // colon before its port, are not HOST:PORT.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } bad[] = {
        {{"beam"}, "one FILE"},
        {{"beam", "a", "b"}, "one FILE"},
        {{"beam", "a", "--to", "host:0"}, "HOST:PORT"},
        {{"beam", "a", "--to", "[::1]7000"}, "HOST:PORT"},
        {{"beam", "a", "--over", "ir"}, "unknown option"},
    };
    for (const auto& c : bad) {
        const auto run = dnv(c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Nothing on stdout means no status was reached.
        EXPECT_EQ(run.out, "") << "nothing was tried";
    }
}

TEST_F(DnvTest, BadArgumentsGetOneLineAndStatus2) {
    // An unknown command, an unknown option, an unreadable --now, and --now with no value after
    // it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"frobnicate"}, {"day", "--colour"}, {"day", "--now", "yesterday"}, {"day", "--now"}}) {
        const auto run = dnv(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(run.err.find("dnv: "), std::string::npos) << run.err;
    }
}

// A port another program holds: `dnv receive` says so in one line a person
// can act on (not the system's error number) and exits 1.
TEST_F(DnvTest, ReceiveOnATakenPortSaysSoInWords) {
    // Port 0 lets the system choose a free port. The listener keeps that port held for the rest of
    // the test.
    Settings held;
    held.listen_address = "127.0.0.1";
    held.peer_port = 0;
    TcpTransport holder(held);
    LinkFailure why;
    auto listener = holder.listen(PEER_SERVICE, 2, why);
    ASSERT_TRUE(listener) << why.text;
    const int port = listener->port();
    // The configuration points receive at the port that is already held.
    std::ofstream(path("Dosanova.ini")) << "[dosanova]\npeer_port = " << port << "\n";

    const test::ProgramRun run = dnv({"receive", "--once", "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The message names the port and the setting to change, and nothing goes to stdout.
    EXPECT_EQ(run.err, "dnv: Receiving is off: port " + std::to_string(port) +
                           " is in use, likely by another Dosanova. Set a free peer_port in Dosanova.ini.\n");
}

// `dnv receive --once --yes` takes one beamed file, prints each status as
// the progress screen shows it and the question it answered, and exits 0
// only when the file was received; a beamed log replaces the local one
// only with --replace-log, and the sender learns of a refusal.
TEST_F(DnvTest, ReceiveTakesOneFileAndPrintsEachStatus) {
    // A free loopback port for the receiver; the configuration tells dnv to listen on it.
    const int port = test::free_loopback_port();
    ASSERT_GT(port, 0);
    std::ofstream(path("Dosanova.ini")) << "[dosanova]\npeer_port = " << port << "\n";
    const std::string outbox = path("outbox");
    // The outbox holds each case's file under the name it is sent by.
    ASSERT_EQ(::mkdir(outbox.c_str(), 0755), 0);
    LogEntry e;
    e.name = "Theirs";
    RecordBuilder b1, b2;
    ItemRecord aspirin, walk;
    aspirin.name = "Aspirin";
    walk.name = "Walk";
    walk.is_medication = 0;
    // record_bytes turns each item into its stored record bytes, and container joins the two into
    // a master file.
    b1.bytes = record_bytes(ITEM_FIELDS, aspirin);
    b2.bytes = record_bytes(ITEM_FIELDS, walk);
    const Bytes master = test::container({{std::string(b1.bytes.begin(), b1.bytes.end())},
                                          {std::string(b2.bytes.begin(), b2.bytes.end())}});
    // A one-entry log, to be sent in place of the local log.
    const Bytes entry = record_bytes(LOG_FIELDS, e);
    const Bytes log = test::container({{std::string(entry.begin(), entry.end())}});
    const std::string listening = "listening on 127.0.0.1:" + std::to_string(port) + "\n";
    const std::string question = std::string(LOG_QUESTION_TEXT);

    // A master file is added after the question it prints. A log is refused, and the sender sees
    // REFUSED, unless --replace-log is given. An unknown file name is refused with status 1, and
    // the message shows the name with its size.
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<std::string> flags;
        int status;
        std::string out;
        BeamResult sent;
        std::string err;
    } cases[] = {
        {MASTER_FILE, master, {}, 0,
         "Receivng...\nAdd 1 medication and 1 to-do from 127.0.0.1?\n  Aspirin\n  Walk\n[y/N] y (--yes)\n"
         "Updating...\nMeds & ToDos Received\n2 items added\n",
         BeamResult::DONE, ""},
        {LOG_FILE, log, {}, 0, "Receivng...\n" + question + " No\nlog kept\n", BeamResult::REFUSED, ""},
        {LOG_FILE, log, {"--replace-log"}, 0, "Receivng...\n" + question + " Yes\nlog replaced\n", BeamResult::DONE,
         ""},
        {"notes.txt", log, {}, 1, "", BeamResult::REFUSED,
         "dnv: receive: refused the file \"notes.txt@" + std::to_string(log.size()) + "\" (from 127.0.0.1)\n"},
    };
    for (const auto& c : cases) {
        test::write_bytes(outbox + "/" + c.name, c.bytes);
        std::vector<std::string> args{"receive", "--once", "--yes"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        test::ProgramRun run;
        // dnv runs in a thread because it waits for the file while this thread sends it.
        std::thread receiver([&] { run = dnv(args); });
        // The sender tries until the receiver listens.
        Settings s;
        s.peers = {"127.0.0.1:" + std::to_string(port)};
        TcpTransport transport(s);
        BeamTiming timing;
        timing.start_delay = 0;
        // Many tries with a pause between them give the receiver time to start listening before
        // the send gives up.
        timing.connect_tries = 400;
        timing.peer_connect_pause = 50;
        // A flag that is never set, passed as the send's stop flag, so the send is never stopped.
        std::atomic<bool> never{false};
        const BeamOutcome sent = beam_to_peer(transport, outbox + "/" + c.name, {}, never, timing);
        // The join comes before the checks, so run holds the finished result.
        receiver.join();
        EXPECT_EQ(sent.result, c.sent) << c.name << ": " << sent.reason;
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, listening + c.out) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
    // After all cases, the master holds only the two beamed items, and the log equals the one
    // accepted with --replace-log.
    EXPECT_EQ(master_count(), 2);
    EXPECT_EQ(test::read_bytes(path(LOG_FILE)), log);
}

}  // namespace
}  // namespace dnv
