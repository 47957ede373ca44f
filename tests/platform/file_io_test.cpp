// Atomic replacement: racing writers of one file, and what stays behind;
// removing a file; descriptors of one version of a file; what is opened as
// a data file, and that no open waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/sound_clips.h"
#include "platform/wav.h"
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
        // Only regular files open (see OnlyRegularFilesOpenAndNoOpenWaits).
        {"a folder, to read", dir(), false, 0, false},
        {"a folder, to write", dir(), true, 0, false},
        {"a device", "/dev/null", false, 0, false},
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

// A bound local socket at path while it lives.
struct SocketFile {
    explicit SocketFile(const std::string& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~SocketFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    bool bound = false;
};

// Where a data file should be, something else: the data file's opens
// refuse all but a regular file (a symbolic link too), those of a file a
// person names follow links to a regular file; no open waits for a named
// pipe's other end, and the problem is told in words.
TEST_F(FileIoTest, OnlyRegularFilesOpenAndNoOpenWaits) {
    const std::string regular = path("regular.pdb");
    test::write_bytes(regular, Bytes{1, 2, 3});
    ASSERT_EQ(::mkfifo(path("pipe.pdb").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("folder.pdb").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(regular.c_str(), path("link.pdb").c_str()), 0);
    ASSERT_EQ(::symlink(path("pipe.pdb").c_str(), path("link-to-pipe.pdb").c_str()), 0);
    ASSERT_EQ(::symlink(path("none.pdb").c_str(), path("dangling.pdb").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("link-to-device.pdb").c_str()), 0);
    const SocketFile socket(path("socket.pdb"));
    ASSERT_TRUE(socket.bound);

    struct Case {
        const char* what;
        std::string path;
        bool data_opens;   // as a data file
        bool named_opens;  // as a file a person names
        const char* data_problem;
        const char* named_problem;
    };
    const Case cases[] = {
        {"a regular file", regular, true, true, "", ""},
        {"a named pipe without a writer", path("pipe.pdb"), false, false, "a named pipe, not a regular file",
         "a named pipe, not a regular file"},
        {"a folder", path("folder.pdb"), false, false, "a folder, not a regular file", "a folder, not a regular file"},
        {"a device", "/dev/zero", false, false, "a device, not a regular file", "a device, not a regular file"},
        {"a socket", path("socket.pdb"), false, false, "a socket, not a regular file", "a socket, not a regular file"},
        {"a link to a regular file", path("link.pdb"), false, true, "a symbolic link, not a regular file", ""},
        {"a link to a named pipe", path("link-to-pipe.pdb"), false, false, "a symbolic link, not a regular file",
         "a named pipe, not a regular file"},
        {"a link to a device", path("link-to-device.pdb"), false, false, "a symbolic link, not a regular file",
         "a device, not a regular file"},
        {"a link to nothing", path("dangling.pdb"), false, false, "a symbolic link, not a regular file",
         "no such file"},
        {"nothing", path("none.pdb"), false, false, "no such file", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& p = c.path;
        const struct {
            const char* open;
            bool opens;
            std::function<int()> run;
        } opens[] = {
            {"read_whole_file", c.data_opens, [&p] {
                 Bytes b;
                 return read_whole_file(p, b) == 1 && b == Bytes{1, 2, 3} ? 1 : 0;
             }},
            {"fd_open to read", c.data_opens, [&p] {
                 int fd = -1;
                 return fd_open(p, false, fd) == 1 && fd >= 0 && fd_is_regular_file(fd) ? 1 : 0;
             }},
            {"fd_open to read and write", c.data_opens, [&p] {
                 int fd = -1;
                 return fd_open(p, true, fd) == 1 && fd >= 0 && fd_is_regular_file(fd) ? 1 : 0;
             }},
            {"fd_open_named", c.named_opens, [&p] {
                 int fd = -1;
                 return fd_open_named(p, fd) == 1 && fd >= 0 && fd_is_regular_file(fd) ? 1 : 0;
             }},
        };
        for (const auto& o : opens) EXPECT_EQ(test::in_child_within(10000, o.run), o.opens ? 1 : 0) << o.open;
        EXPECT_EQ(file_problem(p), c.data_problem);
        EXPECT_EQ(file_problem(p, true), c.named_problem);
    }
    EXPECT_EQ(test::read_bytes(regular), (Bytes{1, 2, 3})) << "opening changes nothing";
}

// The other files read at a start or an alarm, the settings file and an
// alarm sound: a link to a regular file is read (a person names them), a
// named pipe or a folder is refused without waiting, and the settings say
// why in their one line.
TEST_F(FileIoTest, SettingsAndSoundsAreReadOnlyFromRegularFiles) {
    const std::string elsewhere = path("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    const std::string ini = "peer_port = 7123\n";
    test::write_bytes(elsewhere + "/site.ini", Bytes(ini.begin(), ini.end()));
    test::write_bytes(elsewhere + "/Chime.wav", builtin_sound_wav(1));
    const struct {
        const char* what;
        std::function<void(const std::string&, const std::string&)> make;  // (place, its regular twin)
        bool read;
        const char* problem;
    } cases[] = {
        {"a link to a regular file", [](const std::string& at, const std::string& twin) {
             ASSERT_EQ(::symlink(twin.c_str(), at.c_str()), 0);
         }, true, ""},
        {"a named pipe", [](const std::string& at, const std::string&) {
             ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
         }, false, "a named pipe, not a regular file"},
        {"a folder", [](const std::string& at, const std::string&) {
             ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
         }, false, "a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string settings_file = path("Dosanova.ini");
        const std::string sound = path("Chime.wav");
        std::filesystem::remove_all(settings_file);
        std::filesystem::remove_all(sound);
        c.make(settings_file, elsewhere + "/site.ini");
        c.make(sound, elsewhere + "/Chime.wav");

        const int settings_read_ok = test::in_child_within(10000, [&] {
            Settings s;
            std::string error;
            return settings_read(settings_file, s, error) == 1 && s.peer_port == 7123 ? 1 : 0;
        });
        EXPECT_EQ(settings_read_ok, c.read ? 1 : 0);
        const int sound_read_ok = test::in_child_within(10000, [&] {
            WavPcm pcm;
            return wav_read_pcm(sound, 8000, pcm);
        });
        EXPECT_EQ(sound_read_ok, c.read ? 1 : 0);
        if (!c.read && settings_read_ok == 0) {
            Settings s;
            std::string error;
            EXPECT_EQ(settings_read(settings_file, s, error), 0);
            EXPECT_EQ(error, "cannot read " + settings_file + ": " + c.problem);
        }
    }
}

}  // namespace
}  // namespace dnv
