// Shared test helpers: a fresh data directory per test, file bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"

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

Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);
// "3F 80 00 00" style rendering, for readable failure messages.
std::string hex(const Bytes& bytes);
Bytes from_hex(const std::string& text);

// Folder of the built programs (dnv, dosanova-remind).
std::string bin_dir();

struct ProgramRun {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a program to its end with our environment less every DOSANOVA_*
// setting, plus `env` ("NAME=value" entries), and collects what it prints.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});

}  // namespace dnv::test
