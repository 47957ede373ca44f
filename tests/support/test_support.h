// Shared test helpers: a fresh data directory per test, file bytes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/variant_time.h"

namespace dnv::test {

// Gives each test its own empty data directory and a fixed clock; on tear
// down cancels any timed start the test left pending and removes the folder.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// A fresh empty temporary folder (removed by the caller).
std::string make_temp_dir();
void remove_tree(const std::string& dir);

// The local moment of "YYYY-MM-DD[ HH:MM[:SS]]" (a failed test when it is
// not one).
VariantTime moment_of(const std::string& text);

// The eight big-endian bytes of a double, as a record holds them, in hex.
std::string double_hex(double v);

// The names in a folder, sorted ("." and ".." left out).
std::vector<std::string> list_dir(const std::string& dir);

// Sets the time zone (TZ) for the life of the guard, then restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// While it lives, no file of this process can grow past `bytes` bytes: a
// write beyond fails (EFBIG) as on a full disk, also for root, for whom
// permissions are no obstacle.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long old_cur_ = 0;
    void (*old_handler_)(int) = nullptr;
};

Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);
// "3F 80 00 00" style rendering, for readable failure messages.
std::string hex(const Bytes& bytes);
Bytes from_hex(const std::string& text);

// Folder of the built programs (dnv, dosanova-remind).
std::string bin_dir();

// LSAN_OPTIONS for a program a test starts (the programs carry no
// suppressions of their own): the test binaries' leak suppressions.
std::string leak_sanitizer_options();

struct ProgramRun {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    bool timed_out = false;  // it was still running at its time limit and was killed
    std::string out;
    std::string err;
};

// Runs fn in a child process that cannot do what only root can: as root the
// child first becomes the unprivileged user "nobody" (so that permissions
// hold for it); otherwise it runs as it is. Returns fn's result as the
// child's exit status, or -1 when the child did not exit normally.
int in_unprivileged_child(const std::function<int()>& fn);

// Runs fn in a child process and gives its exit status: -1 when it did not
// exit normally, -2 when it was still running after limit_ms (it is then
// killed). Something that waits forever shows as -2 instead of holding the
// test.
int in_child_within(int limit_ms, const std::function<int()>& fn);

// The words that run a program as such a user (empty when not root), to put
// before a program and its arguments.
std::vector<std::string> unprivileged_prefix();

// The environment a program started by a test gets: ours less every
// DOSANOVA_* setting but the harmless reminder (DOSANOVA_REMINDER: what the
// program hands its alarms to) and less every name `env` sets, then `env`
// ("NAME=value"), and the test binaries' leak suppressions
// (LSAN_OPTIONS) unless one of them sets it.
std::vector<std::string> program_environment(const std::vector<std::string>& env);

// How long a program run by a test may take before it is killed.
constexpr int PROGRAM_TIME_LIMIT_MS = 120000;

// Runs a program to its end with our environment less every DOSANOVA_*
// setting, plus `env` ("NAME=value" entries), and collects what it prints.
// A program still running after `limit_ms` is killed (status -1,
// timed_out).
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}, int limit_ms = PROGRAM_TIME_LIMIT_MS);

// A loopback port that was free a moment ago: bound, read and let go; -1
// when none could be had.
int free_loopback_port();

}  // namespace dnv::test
