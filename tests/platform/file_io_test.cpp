// Atomic replacement: racing writers of one file, and what stays behind.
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

}  // namespace
}  // namespace dnv
