// Scratch files of atomic replacement that a writer left behind: the first
// replacement under the store lock removes them, and never one that a live
// writer (holding the store lock or not) is still using.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// How long a child may take to reach its next stop or its end; a broken run
// ends there (not a measurement).
constexpr auto PATIENCE = std::chrono::seconds(30);

// Waits for a change of state of a child, up to PATIENCE: its status, or
// false when it never came.
bool wait_child(pid_t pid, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG | __WALL);
        if (got == pid) return true;
        if (got < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool is_rename(long long nr) {
#ifdef SYS_rename
    if (nr == SYS_rename) return true;
#endif
    return nr == SYS_renameat || nr == SYS_renameat2;
}

// A writer in a child process, held by the test as it enters its first
// rename: its scratch file is complete and named, and has not yet taken the
// file's place. From there it is killed (as a crash would end it) or let go
// on. The child is traced (ptrace) only to stop it at that point.
class WriterAtRename {
public:
    explicit WriterAtRename(const std::function<int()>& write) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::raise(SIGSTOP);
            ::_exit(write());
        }
        int status = 0;
        if (pid_ < 0 || !wait_child(pid_, status) || !WIFSTOPPED(status)) return;
        ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int pass = 0;  // a signal the child got meanwhile, handed on
        for (;;) {
            if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, pass) != 0 || !wait_child(pid_, status)) return;
            if (!WIFSTOPPED(status)) {
                ended_ = true;
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return;
            }
            pass = 0;
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                pass = WSTOPSIG(status);
                continue;
            }
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0) return;
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY && is_rename(static_cast<long long>(info.entry.nr))) {
                at_rename_ = true;
                return;
            }
        }
    }
    ~WriterAtRename() {
        if (!ended_ && pid_ > 0) kill();
    }
    WriterAtRename(const WriterAtRename&) = delete;
    WriterAtRename& operator=(const WriterAtRename&) = delete;

    bool at_rename() const { return at_rename_; }

    // Ends it where it stands, with no chance to clean up.
    void kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        wait_child(pid_, status);
        ended_ = true;
    }

    // Lets it go on untraced: its exit status, or -1.
    int finish() {
        ::ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
        int status = 0;
        if (!wait_child(pid_, status)) {
            kill();
            return -1;
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool at_rename_ = false;
    bool ended_ = false;
    int exit_status_ = -1;
};

class ScratchFilesTest : public test::DataDirTest {
protected:
    // The scratch files of the folder: names with ".tmp-" in them.
    std::vector<std::string> scratch_files() const {
        std::vector<std::string> out;
        for (const std::string& name : test::list_dir(dir()))
            if (name.find(".tmp-") != std::string::npos) out.push_back(name);
        return out;
    }
    bool present(const std::string& name) const {
        struct stat st {};
        return ::lstat(path(name).c_str(), &st) == 0;
    }
    // A write of the folder as every owner of a data file makes one.
    int locked_write(const std::string& name, const Bytes& bytes) const {
        StoreLockGuard lock(path(name));
        return replace_file_atomically(path(name), bytes);
    }
};

TEST_F(ScratchFilesTest, LeftoversGoAtTheNextWriteUnderTheStoreLockAndNothingElseDoes) {
    // What a writer killed between naming its scratch file and renaming it
    // leaves: a full copy of the file under "<name>.tmp-" and six letters
    // or digits.
    const std::vector<std::string> leftovers = {
        "DNV-Log.pdb.tmp-Ab12Cd",      "DNVMst.pdb.tmp-000000",   "Access.pdb.tmp-zzzzzz",
        "DNVRemind.state.tmp-Q1w2E3", "DNV-Log 3-01-26.xls.tmp-aB3dE5",
    };
    // What is not ours to remove, or not a scratch file of this kind.
    const std::vector<std::string> kept = {
        "DNVMst.pdb",                 // the file itself
        "Temp_DNVMst.pdb",            // the receiver's
        "DNVRemind.state.tmp",        // the timed start's, written in place
        "DNVMst.pdb.tmp-abc",         // too short
        "DNVMst.pdb.tmp-abcdefg",     // too long
        "DNVMst.pdb.tmp-ab_def",      // not letters and digits
        ".tmp-abcdef",                // no file's name before it
        "notes.tmp-abcdef.txt",       // not at the end
    };
    const struct {
        const char* write;
        bool locked;
    } writes[] = {
        {"a write under the store lock", true},
        // An export to a folder of the person's choice holds no store lock:
        // it must leave other writers' files alone.
        {"a write without the store lock", false},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.write);
        for (const std::string& name : leftovers) test::write_bytes(path(name), Bytes(100, 'x'));
        for (const std::string& name : kept) test::write_bytes(path(name), Bytes{1, 2});
        // Things in a scratch file's name that are no files of ours: a
        // folder, a named pipe, a link to a file elsewhere.
        const std::string target = path("elsewhere.pdb");
        test::write_bytes(target, Bytes{7});
        ASSERT_TRUE(std::filesystem::create_directory(path("Old.pdb.tmp-abcdef")));
        ASSERT_EQ(::mkfifo(path("Pipe.pdb.tmp-abcdef").c_str(), 0644), 0);
        ASSERT_EQ(::symlink(target.c_str(), path("Link.pdb.tmp-abcdef").c_str()), 0);

        const int written = w.locked ? locked_write("DNVPref.pdb", Bytes{4, 5})
                                     : replace_file_atomically(path("DNVPref.pdb"), Bytes{4, 5});
        ASSERT_EQ(written, 1);
        EXPECT_EQ(test::read_bytes(path("DNVPref.pdb")), (Bytes{4, 5}));
        for (const std::string& name : leftovers) EXPECT_EQ(present(name), !w.locked) << name;
        for (const std::string& name : kept) EXPECT_TRUE(present(name)) << name;
        for (const char* name : {"Old.pdb.tmp-abcdef", "Pipe.pdb.tmp-abcdef", "Link.pdb.tmp-abcdef"})
            EXPECT_TRUE(present(name)) << name;
        EXPECT_EQ(test::read_bytes(target), (Bytes{7}));
        test::remove_tree(dir());
        ASSERT_TRUE(std::filesystem::create_directory(dir()));
    }
}

TEST_F(ScratchFilesTest, AWriterKilledAfterNamingItsScratchFileLeavesItForTheNextWrite) {
    const std::string master = path("DNVMst.pdb");
    test::write_bytes(master, Bytes(4096, 'o'));
    {
        WriterAtRename writer([&] { return locked_write("DNVMst.pdb", Bytes(4096, 'n')); });
        ASSERT_TRUE(writer.at_rename()) << "the writer never came to its rename";
        writer.kill();
    }
    const std::vector<std::string> left = scratch_files();
    ASSERT_EQ(left.size(), 1u) << "the kill came between naming and renaming";
    EXPECT_EQ(left[0].rfind("DNVMst.pdb.tmp-", 0), 0u) << left[0];
    EXPECT_EQ(test::read_bytes(path(left[0])), Bytes(4096, 'n')) << "a full copy of the new contents";
    EXPECT_EQ(test::read_bytes(master), Bytes(4096, 'o')) << "the file stays as it was";

    // Any write of the folder under the store lock clears it.
    ASSERT_EQ(locked_write("DNV-Log.pdb", Bytes{1}), 1);
    EXPECT_EQ(scratch_files(), std::vector<std::string>{});
    EXPECT_EQ(test::read_bytes(master), Bytes(4096, 'o'));
}

TEST_F(ScratchFilesTest, AScratchFileOfALiveWriterStays) {
    // Writers mid-write at the moment another process writes under the
    // store lock: one holding no store lock (an export), and one holding it
    // (whose lock the sweeping writer waits for, so it sweeps after).
    const struct {
        const char* writer;
        bool locked;
    } cases[] = {
        {"a writer without the store lock", false},
        {"a writer holding the store lock", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        const std::string file = path("DNV-Log 3-01-26.xls");
        test::write_bytes(file, Bytes{1});
        WriterAtRename writer([&] {
            return c.locked ? locked_write("DNV-Log 3-01-26.xls", Bytes(2048, 'e'))
                            : replace_file_atomically(file, Bytes(2048, 'e'));
        });
        ASSERT_TRUE(writer.at_rename()) << "the writer never came to its rename";
        ASSERT_EQ(scratch_files().size(), 1u);

        std::atomic<bool> written{false};
        std::thread other([&] { written = locked_write("DNVMst.pdb", Bytes{3}) == 1; });
        if (!c.locked) {
            other.join();
            EXPECT_TRUE(written);
            EXPECT_EQ(scratch_files().size(), 1u) << "the live writer's scratch file was removed";
        }
        EXPECT_EQ(writer.finish(), 1) << "the live writer's rename failed";
        if (c.locked) other.join();
        EXPECT_TRUE(written);
        EXPECT_EQ(test::read_bytes(file), Bytes(2048, 'e'));
        EXPECT_EQ(scratch_files(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace dnv
