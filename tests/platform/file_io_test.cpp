// Atomic replacement: racing writers of one file, and what stays behind;
// removing a file; descriptors of one version of a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/file_io.h"
#include "support/test_support.h"

namespace dnv {
namespace {

class FileIoTest : public test::DataDirTest {};

TEST_F(FileIoTest, RacingWritersNeverTearTheFile) {
    // Two processes replace one file over and over, without the store lock,
    // each with contents of its own letter; a reader must only ever see one
    // writer's complete contents. A scratch file shared between the writers
    // lets the reader catch a mix.
    const std::string file = path("Access.pdb");
    constexpr size_t SIZE = 64 * 1024;
    constexpr int ROUNDS = 150;
    ASSERT_EQ(replace_file_atomically(file, Bytes(SIZE, 'A')), 1);
    std::vector<pid_t> writers;
    for (const char letter : {'A', 'B'}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int k = 0; k < ROUNDS; ++k) failures += replace_file_atomically(file, Bytes(SIZE, letter)) != 1;
            ::_exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    int torn = 0, reads = 0;
    std::vector<int> statuses;
    while (statuses.size() < writers.size()) {
        const Bytes seen = test::read_bytes(file);
        ++reads;
        if (seen.size() != SIZE || std::count(seen.begin(), seen.end(), seen.front()) != static_cast<long>(SIZE))
            ++torn;
        int status = 0;
        if (::waitpid(-1, &status, WNOHANG) > 0) statuses.push_back(status);
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    EXPECT_EQ(test::read_bytes(file).size(), SIZE);
    EXPECT_EQ(test::list_dir(dir()), std::vector<std::string>{"Access.pdb"}) << "a scratch file stayed behind";
}

TEST_F(FileIoTest, ReplacingKeepsPermissionsAndReportsFailure) {
    const std::string file = path("DNVPref.pdb");
    ASSERT_EQ(replace_file_atomically(file, Bytes{1, 2, 3}), 1);
    ::chmod(file.c_str(), 0600);
    ASSERT_EQ(replace_file_atomically(file, Bytes{4, 5}), 1);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::read_bytes(file), (Bytes{4, 5}));

    {
        // A disk that takes no more bytes: the write fails, the file and the
        // folder stay as they were.
        test::FileSizeLimit full(4);
        EXPECT_EQ(replace_file_atomically(file, Bytes(100, 'x')), 0);
    }
    EXPECT_EQ(test::read_bytes(file), (Bytes{4, 5}));
    EXPECT_EQ(test::list_dir(dir()), std::vector<std::string>{"DNVPref.pdb"});
    EXPECT_EQ(replace_file_atomically(path("no-such-folder/x.pdb"), Bytes{1}), 0);
}

TEST_F(FileIoTest, RemovingAFileAnswersWhetherItIsGone) {
    // Whether the folder may be written decides; as root the removal runs as
    // "nobody", for whom permissions hold.
    struct Case {
        const char* what;
        bool present;
        mode_t folder_mode;
        int result;
    };
    const Case cases[] = {
        {"a file", true, 0777, 1},
        {"no file", false, 0777, 1},
        {"a file in a folder that cannot be written", true, 0555, 0},
        {"no file in a folder that cannot be written", false, 0555, 1},
    };
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = path("case" + std::to_string(++k));
        const std::string file = folder + "/DNVAlarm.pdb";
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        if (c.present) test::write_bytes(file, Bytes{1, 2});
        ::chmod(folder.c_str(), c.folder_mode);
        const int result = test::in_unprivileged_child([&file] { return remove_file(file); });
        ::chmod(folder.c_str(), 0777);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(file_exists(file), c.present && c.result == 0);
    }
}

TEST_F(FileIoTest, ADescriptorReadsTheVersionItOpened) {
    // A record file is read through one descriptor; a replacement meanwhile
    // (a rename over the name) does not change what that descriptor reads.
    const std::string file = path("DNVMst.pdb");
    test::write_bytes(file, Bytes{1, 2, 3});
    int fd = -1;
    ASSERT_EQ(fd_open(file, false, fd), 1);
    ASSERT_EQ(replace_file_atomically(file, Bytes{9, 9}), 1);
    Bytes seen;
    ASSERT_EQ(read_fd_whole(fd, seen), 1);
    EXPECT_EQ(seen, (Bytes{1, 2, 3}));
    EXPECT_EQ(fd_close(fd), 1);
    EXPECT_EQ(fd_close(fd), 0) << "a descriptor closed already";

    ASSERT_EQ(fd_open(file, false, fd), 1);
    ASSERT_EQ(read_fd_whole(fd, seen), 1);
    EXPECT_EQ(seen, (Bytes{9, 9}));
    EXPECT_EQ(fd_close(fd), 1);
}

TEST_F(FileIoTest, DescriptorsOpenOnlyWhatIsThereAndNeverPassToChildren) {
    const std::string file = path("DNV-Log.pdb");
    test::write_bytes(file, Bytes{1});
    struct Case {
        const char* what;
        std::string path;
        bool read_write;
        int opened;
        bool regular;
    };
    const Case cases[] = {
        {"a file, to read", file, false, 1, true},
        {"a file, to read and write", file, true, 1, true},
        {"no file, to read", path("none.pdb"), false, 0, false},
        {"no file, to write: not created", path("none.pdb"), true, 0, false},
        {"a folder, to read", dir(), false, 1, false},
        {"a folder, to write", dir(), true, 0, false},
        {"a device", "/dev/null", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool existed = file_exists(c.path);
        int fd = 12345;
        EXPECT_EQ(fd_open(c.path, c.read_write, fd), c.opened);
        EXPECT_EQ(file_exists(c.path), existed) << "opening never creates";
        if (!c.opened) {
            EXPECT_EQ(fd, -1);
            continue;
        }
        EXPECT_EQ(fd_is_regular_file(fd), c.regular);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the descriptor would pass to a started program";
        if (c.regular) {
            EXPECT_EQ(::write(fd, "x", 1) == 1, c.read_write);
        }
        EXPECT_EQ(fd_close(fd), 1);
    }
    EXPECT_FALSE(fd_is_regular_file(-1));
    EXPECT_EQ(fd_close(-1), 0);
}

}  // namespace
}  // namespace dnv
