// Every write of the store killed (SIGKILL) at each of its kill points: the
// n-th call of each system call that writes or names a file, for every n
// the write makes (strace's fault injection stops the process at exactly
// that call; nothing in the programs knows of it). After each kill every
// data file decodes whole and holds its old or its new content, and once
// the folder is next written no scratch file is left.
#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "emergency/emergency_info.h"
#include "log/log_file.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/timed_start.h"
#include "platform/clock.h"
#include "remind/alarm_file.h"
#include "remind/alarm_state.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "store/record_file.h"
#include "support/test_support.h"

namespace dnv {
namespace {

namespace fs = std::filesystem;

constexpr const char* NOW = "2026-03-01 20:05";  // the 8:00 P dose of record 1 rings
const int D = 46082;                             // 2026-03-01

// The calls a write is killed at, and how many of each a write may make
// at most (a bound for a broken loop, not a measurement).
const char* const KILL_CALLS[] = {"openat", "fchmod", "write", "fdatasync", "linkat", "rename", "fsync", "unlink"};
constexpr int MOST_CALLS = 200;

using Snapshot = std::map<std::string, Bytes>;

// The files that change with every run whatever the data: the timed start's
// record of its waiter and the reminder's own log.
bool varies(const std::string& name) { return name.rfind("DNVRemind.", 0) == 0 || name.rfind("Dosanova", 0) == 0; }
bool scratch(const std::string& name) { return name.find(".tmp-") != std::string::npos || name.rfind("Temp_", 0) == 0; }

Snapshot snapshot(const std::string& dir) {
    Snapshot s;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name == STORE_LOCK_FILE || varies(name)) continue;
        s[name] = test::read_bytes(e.path().string());
    }
    return s;
}

// `to` made a copy of `from`; a start the last write left pending in `to`
// is cancelled first (its waiter would outlive the test).
void copy_folder(const std::string& from, const std::string& to) {
    if (fs::exists(to)) {
        const std::string back = data_dir();
        set_data_dir(to);
        (void)timed_start_cancel();
        set_data_dir(back);
    }
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), to + "/" + e.path().filename().string());
}

struct Operation {
    const char* name;
    std::vector<std::string> command;  // {} for the worker with `name`
};

class KillPointsTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        // strace needs ptrace, which a container may forbid.
        if (test::run_program("/usr/bin/strace", {"-qq", "-o", "/dev/null", "/bin/true"}).status != 0)
            GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace forbidden)";
        // The fixture: three items (the first rang at 8:00 P), a log of ten
        // entries, the emergency information, a pending alarm.
        ItemRecord aspirin = test::twice_daily_aspirin(D);
        ASSERT_EQ(master_append(aspirin), 1);
        ItemRecord zinc = test::fixed_item({REPEAT_DAILY, 1, 0, 0, D - 10, 0}, {test::tod(9, 0)});
        zinc.name = "Zinc";
        zinc.next_due_day = D + 1;
        zinc.next_due_time = test::tod(9, 0);
        ASSERT_EQ(master_append(zinc), 2);
        ItemRecord call = zinc;
        call.name = "Call the pharmacy";
        call.is_medication = 0;
        ASSERT_EQ(master_append(call), 3);
        std::vector<LogEntry> entries;
        for (int i = 0; i < 10; ++i) {
            LogEntry e;
            e.dose_day = D - i;
            e.dose_time = static_cast<float>(test::tod(8, 0));
            e.recorded_time = test::tod(8, 2);
            e.name = i % 2 ? "Aspirin 81mg" : "Zinc";
            e.item_index = i % 2 ? 1 : 2;
            entries.push_back(e);
        }
        ASSERT_EQ(log_append(entries), 1);
        ASSERT_EQ(emergency_ensure_file(), 1);
        // The dose rang at 8:00 P and waits for its answer.
        set_fixed_now(test::moment_of("2026-03-01 20:00"));
        AlarmTick tick;
        ASSERT_EQ(alarm_tick(tick), 1);
        ASSERT_EQ(tick.ringing.size(), 1u);
        set_fixed_now(std::nullopt);
        fixture_ = dir() + "/fixture";
        work_ = dir() + "/work";
        fs::create_directories(fixture_);
        for (const fs::directory_entry& e : fs::directory_iterator(dir()))
            if (e.is_regular_file() && e.path().filename() != STORE_LOCK_FILE)
                fs::copy_file(e.path(), fixture_ + "/" + e.path().filename().string());
    }

    test::ProgramRun run(const Operation& op, const std::string& folder, const std::vector<std::string>& before = {}) {
        std::vector<std::string> args = before;
        if (op.command.empty()) {
            args.push_back(test::bin_dir() + "/dnv_store_worker");
            args.push_back(folder);
            args.push_back(op.name);
        } else {
            args.push_back(test::bin_dir() + "/dnv");
            args.insert(args.end(), op.command.begin(), op.command.end());
            args.insert(args.end(), {"--data-dir", folder});
        }
        const std::string program = args.front();
        args.erase(args.begin());
        std::vector<std::string> env = {std::string("DOSANOVA_NOW=") + NOW, "DOSANOVA_REMINDER=/bin/true"};
        // Under the sanitizer build the leak check cannot work in a traced
        // program and would end it with status 1; it runs in the untraced ones.
        if (!before.empty()) env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return test::run_program(program, args, env, 30000);
    }

    // Whether every data file of `folder` decodes whole and is as it was
    // or as the write leaves it; what is wrong otherwise.
    static std::string check(const std::string& folder, const Snapshot& old_files, const Snapshot& new_files) {
        std::string wrong;
        const Snapshot now = snapshot(folder);
        std::map<std::string, bool> names;
        for (const auto& [n, b] : old_files) names[n] = true;
        for (const auto& [n, b] : new_files) names[n] = true;
        for (const auto& [n, b] : now) names[n] = true;
        for (const auto& [name, unused] : names) {
            if (scratch(name)) continue;  // checked after the next write
            const auto at = now.find(name);
            const auto was = old_files.find(name);
            const auto will = new_files.find(name);
            const bool as_old = at == now.end() ? was == old_files.end() : was != old_files.end() && was->second == at->second;
            const bool as_new = at == now.end() ? will == new_files.end() : will != new_files.end() && will->second == at->second;
            if (!as_old && !as_new) wrong += " " + name + " is neither old nor new;";
            std::vector<RecordSpan> spans;
            if (at != now.end() && name.size() > 4 && name.substr(name.size() - 4) == ".pdb" && name != ACCESS_FILE &&
                record_layout_parse(at->second, spans) != 1)
                wrong += " " + name + " does not decode;";
        }
        return wrong;
    }

    std::string fixture_, work_;
};

TEST_F(KillPointsTest, AWriteKilledAtAnyPointLeavesEveryFileOldOrNewAndNoScratchBehind) {
    const std::vector<Operation> operations = {
        {"master-append", {}}, {"master-update", {}}, {"log-append", {}},   {"log-purge", {}},
        {"log-relink", {}},    {"merge", {}},         {"settle", {}},       {"emergency-save", {}},
        {"take", {"take", "1", "--yes"}},           {"delete", {"delete", "2", "--yes"}},
        {"next-alarm", {"next-alarm"}},
    };
    int kill_points = 0;
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        copy_folder(fixture_, work_);
        const Snapshot old_files = snapshot(work_);
        const test::ProgramRun whole = run(op, work_);
        ASSERT_EQ(whole.status, 0) << "the write itself fails: " << whole.err;
        const Snapshot new_files = snapshot(work_);
        ASSERT_NE(old_files, new_files) << "the write changes nothing";

        for (const char* call : KILL_CALLS) {
            for (int n = 1; n <= MOST_CALLS; ++n) {
                copy_folder(fixture_, work_);
                const std::string inject = std::string(call) + ":signal=KILL:when=" + std::to_string(n);
                const test::ProgramRun r =
                    run(op, work_, {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", std::string("trace=") + call,
                                    "-e", "inject=" + inject});
                ASSERT_FALSE(r.timed_out);
                if (r.status == 0) break;  // the write made fewer such calls: done
                ASSERT_EQ(r.status, -1) << call << " #" << n << ": " << r.err;  // killed
                ++kill_points;
                const std::string wrong = check(work_, old_files, new_files);
                EXPECT_EQ(wrong, "") << "killed at " << call << " #" << n;
                // The folder written again: no scratch file of the killed write stays.
                EXPECT_EQ(run({"master-update", {}}, work_).status, 0);
                for (const fs::directory_entry& e : fs::directory_iterator(work_))
                    EXPECT_FALSE(scratch(e.path().filename().string()))
                        << e.path().filename() << " left after a kill at " << call << " #" << n;
            }
        }
    }
    copy_folder(fixture_, work_);  // its pending start cancelled
    std::printf("kill points tried: %d\n", kill_points);
    EXPECT_GT(kill_points, 100);
}

}  // namespace
}  // namespace dnv
