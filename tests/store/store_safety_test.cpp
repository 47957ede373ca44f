// Writers under stress: killed mid-write, and racing from two processes or
// two threads. Real processes, real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "store/record_file.h"
#include "store/record_writer.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using test::Block;

// Opens the store, creating it if absent, and appends one record holding the text's bytes. It
// returns the append result, or 0 when the open fails, so callers treat 0 as a failed write.
int append_text(const std::string& path, const std::string& text) {
    auto f = record_file_open_or_create(path);
    if (!f) return 0;
    RecordBuilder b;
    b.bytes.assign(text.begin(), text.end());
    const int n = record_file_append(*f, b);
    record_file_close(f);
    return n;
}

// A fixed mix of every kind of write, applied to the file or to a model.
struct Op {
    // For REPLACE and DELETE, n is a 1-based record number; APPEND ignores it and carries -1.
    enum Kind { APPEND, REPLACE, DELETE } kind;
    int n;
    std::string data;
};

// Builds 40 appends, with a REPLACE where i % 3 == 1 and a DELETE where i % 4 == 3. For example, i
// = 3 appends 26 'd's (5 + 21) and then deletes record 1 (1 + 3 % 3).
std::vector<Op> op_sequence() {
    std::vector<Op> ops;
    for (int i = 0; i < 40; ++i) {
        const std::string data(static_cast<size_t>(5 + (i * 7) % 23), static_cast<char>('a' + i % 26));
        ops.push_back({Op::APPEND, -1, data});
        if (i % 3 == 1) ops.push_back({Op::REPLACE, 1 + i % 4, data + data});
        if (i % 4 == 3) ops.push_back({Op::DELETE, 1 + i % 3, ""});
    }
    return ops;
}

// Mirrors each op on a list of blocks; n - 1 converts the record number to an index. Appended
// blocks gain a trailing 0x1A, while replaced blocks take op.data as it stands.
void apply_model(std::vector<Block>& model, const Op& op) {
    switch (op.kind) {
        case Op::APPEND: model.push_back({op.data + "\x1A"}); break;
        case Op::REPLACE: model[static_cast<size_t>(op.n) - 1].data = op.data; break;
        case Op::DELETE: model.erase(model.begin() + op.n - 1); break;
    }
}

// Each op opens, writes and closes the store on its own, so a kill lands inside one op's
// open-write-close cycle.
void apply_file(const std::string& path, const Op& op) {
    auto f = record_file_open(path, OPEN_READ_WRITE);
    RecordBuilder b;
    b.bytes.assign(op.data.begin(), op.data.end());
    switch (op.kind) {
        case Op::APPEND: (void)record_file_append(*f, b); break;  // killed or not, what counts is the file
        case Op::REPLACE: (void)record_file_write(*f, op.n, b); break;
        case Op::DELETE: (void)record_file_delete(*f, op.n); break;
    }
    record_file_close(f);
}

class StoreSafetyTest : public test::DataDirTest {};

TEST_F(StoreSafetyTest, AKilledWriterLeavesTheFileBeforeOrAfterAWrite) {
    // Every model state after each op, plus the empty start, goes into valid; a file surviving a
    // kill must match one of these exactly.
    const std::string file = path("DNVMst.pdb");
    const std::vector<Op> ops = op_sequence();
    std::set<Bytes> valid;
    std::vector<Block> model;
    valid.insert(test::container(model));
    for (const Op& op : ops) {
        apply_model(model, op);
        valid.insert(test::container(model));
    }

    // The child applies the whole sequence and leaves through _exit, so it never runs the test
    // framework's exit handling.
    auto run_child = [&] {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (const Op& op : ops) apply_file(file, op);
            ::_exit(0);
        }
        return pid;
    };

    // One undisturbed run: the writers must reach the model's final state,
    // and its length tells how long to wait before the kills.
    test::write_bytes(file, test::container({}));
    // The timed clean run sets the range of kill delays.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = run_child();
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto full_run = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(test::read_bytes(file), test::container(model));

    // A fixed seed makes each round's delays repeat from run to run.
    std::mt19937 rng(20261215);
    const auto span_us = std::chrono::duration_cast<std::chrono::microseconds>(full_run).count();
    // The 1000 µs floor keeps the delay range nonzero when the clean run is very fast.
    std::uniform_int_distribution<long> delay(0, std::max<long>(span_us, 1000));
    int killed_midway = 0;
    for (int round = 0; round < 40; ++round) {
        test::write_bytes(file, test::container({}));
        pid = run_child();
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // WIFSIGNALED is true only when the child was still running when SIGKILL arrived; rounds
        // where it had already finished do not count.
        if (WIFSIGNALED(status)) ++killed_midway;
        const Bytes now = test::read_bytes(file);
        ASSERT_TRUE(valid.count(now)) << "round " << round << ": a torn file of " << now.size() << " bytes";
        // The next writer carries on from whatever the kill left.
        auto f = record_file_open(file, OPEN_READ_WRITE);
        ASSERT_TRUE(f) << "the store lock died with the writer";
    }
    EXPECT_GT(killed_midway, 0) << "no kill landed during the writes";
    // A kill between a scratch file's naming and its rename leaves it; the
    // next write clears whatever the kills left.
    ASSERT_GT(append_text(file, "after"), 0);
    // After one more write, only the store and its lock file may remain in the directory.
    EXPECT_EQ(test::list_dir(dir()), (std::vector<std::string>{"DNVMst.pdb", STORE_LOCK_FILE}));
}

// Each forked child's exit status is its count of failed appends, at most 60, so 0 means every
// append succeeded.
TEST_F(StoreSafetyTest, TwoProcessesAppendingLoseNothing) {
    const std::string file = path("DNV-Log.pdb");
    constexpr int PER_WRITER = 60;
    std::vector<pid_t> children;
    for (int w = 0; w < 2; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int failures = 0;
            for (int k = 0; k < PER_WRITER; ++k)
                if (!append_text(file, "writer" + std::to_string(w) + "-" + std::to_string(k))) ++failures;
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto f = record_file_open(file, OPEN_READ);
    ASSERT_TRUE(f);
    ASSERT_EQ(record_file_count(*f), 2 * PER_WRITER);
    std::set<std::string> seen;
    std::vector<int> next(2, 0);
    for (int k = 1; k <= 2 * PER_WRITER; ++k) {
        Bytes r = record_file_read(*f, k);
        ASSERT_FALSE(r.empty());
        ASSERT_EQ(r.back(), 0x1A);
        // Drops the 0x1A terminator that the store adds to each record.
        std::string text(r.begin(), r.end() - 1);
        // Each writer's records arrive whole and in its own order.
        const int w = text[6] - '0';
        // next[w] is the sequence number expected next from writer w. Writer 1's records may
        // interleave with writer 0's but must read writer1-0, writer1-1, and so on, in that order.
        EXPECT_EQ(text, "writer" + std::to_string(w) + "-" + std::to_string(next[static_cast<size_t>(w)]++));
        seen.insert(text);
    }
    // The size of the set confirms that no record appears twice.
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * PER_WRITER));
}

TEST_F(StoreSafetyTest, TwoThreadsAppendingLoseNothing) {
    const std::string file = path("DNVMst.pdb");
    constexpr int PER_WRITER = 100;
    auto writer = [&](int w) {
        for (int k = 0; k < PER_WRITER; ++k) append_text(file, "t" + std::to_string(w) + "-" + std::to_string(k));
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    auto f = record_file_open(file, OPEN_READ);
    ASSERT_TRUE(f);
    EXPECT_EQ(record_file_count(*f), 2 * PER_WRITER);
    std::set<Bytes> seen;
    // Records keep their 0x1A terminator here; the texts are distinct, so 200 distinct records
    // means none were lost or duplicated.
    for (int k = 1; k <= record_file_count(*f); ++k) seen.insert(record_file_read(*f, k));
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * PER_WRITER));
}

}  // namespace
}  // namespace dnv
