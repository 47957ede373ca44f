// Every writer of the store at once, each a process of its own, for a
// bounded time: the receiver merging beamed items and log entries, the
// entry screen saving and deleting items, the reminder settling the doses
// that ring, and `dnv take` taking an as-needed medication over and over.
// Afterwards every item written is there exactly once (none deleted),
// every log entry written is there exactly once, each dose taken came off
// the supply once, every file decodes, and "Access.pdb" names the item due
// first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/log_file.h"
#include "platform/file_io.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

constexpr const char* NOW = "2026-03-01 20:05";
const int D = 46082;  // 2026-03-01
// How long the writers run together, and how many doses ring for the
// reminder to settle meanwhile.
constexpr int TOGETHER_MS = 8000;
constexpr int RINGING = 30;

std::vector<std::string> lines_starting(const std::string& text, const std::string& head) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size()));
    return out;
}

class ConcurrentWritersTest : public test::DataDirTest {};

TEST_F(ConcurrentWritersTest, EveryRecordWrittenIsThereOnceAndTheFilesAgree) {
    // Doses that ring now, for the reminder; an as-needed medication for the takes.
    for (int i = 0; i < RINGING; ++i) {
        ItemRecord it = test::fixed_item({REPEAT_DAILY, 1, 0, 0, D - 10, 0}, {test::tod(19, 30 + i)});
        it.name = "Ringing " + std::to_string(i);
        it.next_due_day = D;
        it.next_due_time = test::tod(19, 30 + i);
        ASSERT_EQ(master_append(it), i + 1);
    }
    ItemRecord prn;
    prn.name = "Antacid";
    prn.frequency = FREQ_AS_NEEDED;
    prn.as_needed = 1;
    prn.pill_count = 5000;
    const int antacid = master_append(prn);
    ASSERT_GT(antacid, 0);

    const std::vector<std::string> env{std::string("DOSANOVA_NOW=") + NOW, "DOSANOVA_REMINDER=/bin/true"};
    const std::string worker = test::bin_dir() + "/dnv_store_worker";
    std::map<std::string, test::ProgramRun> runs;
    for (const char* op : {"save-loop", "merge-loop", "settle-loop"}) runs[op];  // each thread fills its own
    std::vector<std::thread> threads;
    for (const char* op : {"save-loop", "merge-loop", "settle-loop"})
        threads.emplace_back([&, op] {
            runs[op] = test::run_program(worker, {dir(), op, std::to_string(TOGETHER_MS), op}, env, 60000);
        });
    int takes = 0, take_runs = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TOGETHER_MS);
    while (std::chrono::steady_clock::now() < end) {
        const test::ProgramRun r = test::run_program(
            test::bin_dir() + "/dnv", {"take", std::to_string(antacid), "--yes", "--data-dir", dir()}, env, 60000);
        ++take_runs;
        if (r.status == 0) ++takes;
    }
    for (std::thread& t : threads) t.join();
    for (const auto& [op, r] : runs) ASSERT_EQ(r.status, 0) << op << ": " << r.err;

    // What the writers say they did.
    std::map<std::string, int> expected_items;  // name -> times it should be there
    for (int i = 0; i < RINGING; ++i) expected_items["Ringing " + std::to_string(i)] = 1;
    expected_items["Antacid"] = 1;
    for (const auto& [op, r] : runs) {
        for (const std::string& name : lines_starting(r.out, "created ")) ++expected_items[name];
        for (const std::string& name : lines_starting(r.out, "deleted ")) --expected_items[name];
    }
    const std::vector<std::string> logged = lines_starting(runs["merge-loop"].out, "logged ");
    const std::vector<std::string> settled = lines_starting(runs["settle-loop"].out, "settled ");

    // What the files hold.
    std::map<std::string, int> items;
    ItemRecord stored_antacid;
    ASSERT_EQ(master_scan([&](int, const ItemRecord& it) {
                  ++items[it.name];
                  if (it.name == "Antacid") stored_antacid = it;
              }),
              FileRead::READ);
    std::map<std::string, int> entries;
    int antacid_entries = 0;
    ASSERT_EQ(log_scan([&](int, const LogEntry& e) {
                  ++entries[e.name + " " + std::to_string(e.dose_day) + " " + std::to_string(e.dose_time)];
                  if (e.name == "Antacid") ++antacid_entries;
              }),
              FileRead::READ);

    for (const auto& [name, times] : expected_items) {
        if (times > 0) {
            EXPECT_EQ(items[name], times) << name;
        }
    }
    for (const auto& [name, times] : items) EXPECT_EQ(expected_items[name], times) << name << " is there";
    for (const std::string& name : logged) {
        size_t n = 0;
        for (const auto& [key, times] : entries)
            if (key.rfind(name + " ", 0) == 0) n += static_cast<size_t>(times);
        EXPECT_EQ(n, 1u) << name;
    }
    std::map<std::string, int> settled_names;
    for (const std::string& s : settled) ++settled_names[s.substr(0, s.find(' ', s.find(' ') + 1))];
    for (const auto& [name, times] : settled_names) EXPECT_EQ(times, 1) << name << " settled more than once";
    EXPECT_EQ(antacid_entries, takes) << "every take logged once";
    EXPECT_EQ(stored_antacid.pill_count, 5000.0f - static_cast<float>(takes)) << "every take's pill came off once";

    AlarmChoice first;
    ASSERT_EQ(choose_next_alarm(first), 1);
    int handed = -1;
    ASSERT_EQ(access_file_read(path(ACCESS_FILE), handed), 1);
    EXPECT_EQ(handed, first.record) << "Access.pdb names the item due first";

    std::printf("together for %d ms: %zu items created, %zu log entries added, %zu doses settled, %d of %d takes\n",
                TOGETHER_MS, expected_items.size(), logged.size(), settled.size(), takes, take_runs);
}

}  // namespace
}  // namespace dnv
