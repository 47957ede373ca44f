// Folders: listing, making a private one, removing an empty one, and
// whether one may be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/file_io.h"
#include "platform/folder.h"
#include "support/test_support.h"

namespace dnv {
namespace {

class FolderTest : public test::DataDirTest {};

TEST_F(FolderTest, APrivateFolderIsNewAndOnlyItsOwnersToEnter) {
    // The umask a desktop session usually has: the folder is 0700 all the same.
    const mode_t old_mask = ::umask(022);
    // The six trailing X are the part that make_private_folder rewrites in place, so the name it
    // makes keeps the pattern's length and prefix.
    const std::string pattern = path("dnv-beam-XXXXXX");
    std::set<std::string> made;
    for (int k = 0; k < 3; ++k) {
        std::string folder = pattern;
        // A result of 1 means success, and the new name is then in folder.
        ASSERT_EQ(make_private_folder(folder), 1);
        EXPECT_EQ(folder.size(), pattern.size());
        EXPECT_EQ(folder.rfind(path("dnv-beam-"), 0), 0u) << folder;
        EXPECT_EQ(folder.find("XXXXXX"), std::string::npos) << folder;
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask 07777 keeps the setuid, setgid and sticky bits as well, so any bit beyond the
        // owner's rwx fails the check. With umask 022 a plain mkdir with 0777 would give 0755.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        made.insert(folder);
    }
    ::umask(old_mask);
    // Three distinct names show that each call made a new folder instead of reusing one.
    EXPECT_EQ(made.size(), 3u) << "every folder is a new one";
}

TEST_F(FolderTest, APrivateFolderIsMadeOnlyFromAPatternInAFolderThatExists) {
    // The cases are no X, five X instead of six, X not at the end, and a parent that does not
    // exist. Each must give 0.
    const std::string cases[] = {
        path("dnv-beam"),
        path("dnv-beam-XXXXX"),
        path("dnv-XXXXXX-beam"),
        path("no-such-folder/dnv-beam-XXXXXX"),
    };
    for (const std::string& pattern : cases) {
        SCOPED_TRACE(pattern);
        std::string folder = pattern;
        EXPECT_EQ(make_private_folder(folder), 0);
    }
    // None of the failing calls may leave anything behind in the test folder.
    EXPECT_EQ(test::list_dir(dir()), std::vector<std::string>{});
}

TEST_F(FolderTest, OnlyAnEmptyFolderIsRemoved) {
    const std::string empty = path("empty");
    const std::string full = path("full");
    const std::string file = path("file");
    ASSERT_EQ(::mkdir(empty.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(full.c_str(), 0700), 0);
    test::write_bytes(full + "/DNVBeam.pdb", Bytes{1});
    test::write_bytes(file, Bytes{1});
    struct Case {
        const char* what;
        std::string folder;
        int result;
    };
    // Order matters: the second case asks again for the folder the first case removed, so it must
    // give 0.
    const Case cases[] = {
        {"an empty folder", empty, 1},
        {"that folder again, gone now", empty, 0},
        {"a folder holding a file", full, 0},
        {"a file", file, 0},
        {"nothing", path("none"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(remove_empty_folder(c.folder), c.result);
    }
    // Only the empty folder went; the file and the full folder with its content remain.
    EXPECT_EQ(test::list_dir(dir()), (std::vector<std::string>{"file", "full"}));
    EXPECT_EQ(test::list_dir(full), std::vector<std::string>{"DNVBeam.pdb"});
}

TEST_F(FolderTest, AFolderIsWritableWhenThisProcessMayWriteIntoIt) {
    // As root the question is asked as "nobody", for whom permissions hold.
    struct Case {
        const char* what;
        std::string folder;
        mode_t mode;
        bool writable;
    };
    const Case cases[] = {
        {"a folder anyone may write", path("open"), 0777, true},
        {"a folder nobody may write", path("closed"), 0555, false},
        {"no folder", path("none"), 0, false},
    };
    // The test folder is opened to everyone so that the unprivileged child can reach the folders
    // inside it.
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    for (const Case& c : cases) {
        // Mode 0 marks the case whose folder is never made.
        if (c.mode == 0) continue;
        ASSERT_EQ(::mkdir(c.folder.c_str(), 0700), 0);
        // chmod sets the mode exactly, whereas mkdir's mode is cut by the umask.
        ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = c.folder;
        // The child answers 1 or 0 as its result, so root's bypass of permissions cannot make the
        // closed folder look writable.
        EXPECT_EQ(test::in_unprivileged_child([&folder] { return folder_is_writable(folder) ? 1 : 0; }),
                  c.writable ? 1 : 0);
    }
    EXPECT_TRUE(folder_is_writable(dir()));
}

}  // namespace
}  // namespace dnv
