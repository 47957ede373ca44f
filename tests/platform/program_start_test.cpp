// Starting another program on its own: it runs with its arguments, is not
// the starter's child, has no signal blocked that the starter blocked, and
// a program that cannot run is reported.
#include "platform/program_start.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/file_io.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 20000;

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::make_temp_dir(); }
    void TearDown() override { test::remove_tree(dir_); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // A shell script that writes what it was given, its parent and its
    // blocked signals, into "seen", whole once it is there.
    std::string recorder() {
        const std::string script = path("recorder.sh");
        std::ofstream out(script);
        out << "#!/bin/sh\n"
               "{ printf '%s\\n' \"$@\"; echo \"parent=$PPID\"; grep '^SigBlk' /proc/$$/status; } > '"
            << path("seen.part") << "' && mv '" << path("seen.part") << "' '" << path("seen") << "'\n";
        out.close();
        ::chmod(script.c_str(), 0700);
        return script;
    }
    std::string seen() {
        for (int waited = 0; waited < PATIENCE_MS && !file_exists(path("seen")); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Bytes b = file_exists(path("seen")) ? test::read_bytes(path("seen")) : Bytes{};
        return std::string(b.begin(), b.end());
    }
    std::string dir_;
};

TEST_F(ProgramStartTest, TheProgramRunsOnItsOwnWithItsArgumentsAndNoSignalBlocked) {
    // As the reminder does: SIGTERM and SIGHUP blocked (read as events).
    sigset_t ends, old;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGHUP);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &ends, &old), 0);
    std::string error;
    const int started = start_program(recorder(), {"--log", "a b", ""}, error);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_EQ(started, 1) << error;

    const std::string text = seen();
    EXPECT_EQ(text.rfind("--log\na b\n\nparent=", 0), 0u) << text;
    EXPECT_EQ(text.find("parent=" + std::to_string(::getpid()) + "\n"), std::string::npos) << "not our child: " << text;
    EXPECT_NE(text.find("SigBlk:\t0000000000000000"), std::string::npos) << text;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours is left to reap";
}

TEST_F(ProgramStartTest, AProgramThatCannotRunIsReported) {
    const std::string plain = path("not-a-program");
    { std::ofstream(plain) << "text\n"; }
    struct Case {
        const char* what;
        std::string program;
    };
    for (const Case& c : {Case{"missing", path("missing")}, Case{"not executable", plain}}) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(start_program(c.program, {}, error), 0);
        EXPECT_NE(error.find(c.program), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace dnv
