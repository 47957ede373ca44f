// Programs run without their modules (platform/module_loader.h): a copy of
// a program in a bin folder of its own, with no modules' folder beside it,
// is an installation whose modules went missing.
//
//   test::ModulelessBin folder;
//   test::Background program(folder.copy(test::bin_dir() + "/dosanova"), {...});
//
// A test can also run itself that way: in the build it runs the copy of its
// own test binary on itself and checks how the copy ended, and in the copy
// (running_without_modules()) it does what is to be done without them.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace dnv::test {

// Set in the environment of a test binary's copy that runs without modules.
constexpr const char* WITHOUT_MODULES_VARIABLE = "DNV_TEST_WITHOUT_MODULES";

inline bool running_without_modules() {
    const char* v = std::getenv(WITHOUT_MODULES_VARIABLE);
    return v && std::strcmp(v, "1") == 0;
}

// A fresh folder with a bin folder in it and nothing else; removed with it.
class ModulelessBin {
public:
    ModulelessBin() : root_(make_temp_dir()), bin_(root_ + "/bin") { std::filesystem::create_directory(bin_); }
    ~ModulelessBin() { remove_tree(root_); }
    ModulelessBin(const ModulelessBin&) = delete;
    ModulelessBin& operator=(const ModulelessBin&) = delete;

    // Copies the program into the bin folder: the copy's path, or "" when
    // it cannot be copied.
    std::string copy(const std::string& program) const {
        const std::string to = bin_ + "/" + std::filesystem::path(program).filename().string();
        std::error_code ec;
        std::filesystem::copy_file(program, to, std::filesystem::copy_options::overwrite_existing, ec);
        return ec ? std::string() : to;
    }
    const std::string& bin() const { return bin_; }

private:
    std::string root_;
    std::string bin_;
};

// A program started in the background, its output going to files, with our
// environment less every DOSANOVA_* setting plus `env` ("NAME=value", each
// replacing a setting of that name). Killed (SIGKILL) by the destructor
// unless it has ended.
class Background {
public:
    Background(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env)
        : dir_(make_temp_dir()) {
        std::vector<std::string> environment = program_environment(env);
        std::vector<char*> envp;
        for (auto& s : environment) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (program.empty() || ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        stop();
        remove_tree(dir_);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool started() const { return pid_ > 0 || ended_; }
    pid_t pid() const { return pid_; }
    // Waits up to `ms` for the program to end by itself: its exit status,
    // -1 when it did not end in time (it goes on) or ended by a signal.
    int wait_end(int ms) {
        for (int waited = 0; pid_ > 0; waited += 10) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                ended_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (done < 0 && errno != EINTR) break;
            if (waited >= ms) return -1;
            ::usleep(10000);
        }
        return status_;
    }
    bool running() { return wait_end(0) == -1 && pid_ > 0; }
    // Ends it as a crash would.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // What it has printed so far.
    std::string out() const { return read_text(dir_ + "/out"); }
    std::string err() const { return read_text(dir_ + "/err"); }

private:
    static std::string read_text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// How a test ran in a copy of its test binary without modules.
struct ModulelessRun {
    int status = -1;  // the copy's exit status (0: the test passed there); -1 when it did not end in time
    std::string out;
    std::string err;
};

// Runs the current test again in a copy of this test binary that has no
// modules beside it, with `env` added, for at most `patience_ms`.
inline ModulelessRun run_current_test_without_modules(int patience_ms, const std::vector<std::string>& env = {}) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    ModulelessBin folder;
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    std::vector<std::string> environment{std::string(WITHOUT_MODULES_VARIABLE) + "=1", "DNV_BIN_DIR=" + bin_dir()};
    environment.insert(environment.end(), env.begin(), env.end());
    Background copy(ec ? std::string() : folder.copy(self), {"--gtest_filter=" + name}, environment);
    ModulelessRun run;
    run.status = copy.wait_end(patience_ms);
    run.out = copy.out();
    run.err = copy.err();
    return run;
}

// The lines of `text` that contain `part`.
inline int lines_with(const std::string& text, const std::string& part) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos;
    return count;
}

}  // namespace dnv::test
