#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string_view>

namespace dnv {
namespace {

std::string parent_dir(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int write_all(int fd, const std::uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 1;
}

void fsync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Scratch names: the file's name, this infix and random characters.
constexpr std::string_view SCRATCH_INFIX = ".tmp-";
constexpr size_t SCRATCH_RANDOM = 6;

// Whether a name is one a scratch file is given: a name, the infix, and
// SCRATCH_RANDOM letters or digits.
bool is_scratch_name(std::string_view name) {
    const size_t tail = SCRATCH_INFIX.size() + SCRATCH_RANDOM;
    if (name.size() <= tail) return false;
    const std::string_view end = name.substr(name.size() - tail);
    if (end.substr(0, SCRATCH_INFIX.size()) != SCRATCH_INFIX) return false;
    for (char c : end.substr(SCRATCH_INFIX.size())) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

// Opens path without waiting and keeps the descriptor only when it is of a
// regular file: O_NONBLOCK makes the open of a named pipe (or a device)
// return at once; O_NOFOLLOW refuses a symbolic link unless links are
// followed. A regular file ignores O_NONBLOCK; it is cleared all the same,
// so the descriptor is a plain one. -1 when refused.
int open_regular(const std::string& path, int access, bool follow_links) {
    const int flags = access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Marks a scratch file as in use by its writer (see the top of file_io.h).
// False when another process holds the mark (a sweep looking at it) or the
// file system has no flock.
bool mark_in_use(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Whether name still names the file behind fd.
bool names_file(const std::string& name, int fd) {
    struct stat named {}, held {};
    return ::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// An unnamed file in dir, open for writing; -1 where the file system has no
// unnamed files.
int open_unnamed(const std::string& dir) {
    int fd;
    do {
        fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A uniquely named new file beside path, open for writing and marked in
// use; -1 when none can be made. Between its creation and the mark the file
// has a name but no mark, so a sweep may take it for one left behind: the
// sweep then holds the mark or has removed the name, and another name is
// tried.
int open_named(const std::string& path, std::string& named) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        named = path + std::string(SCRATCH_INFIX) + std::string(SCRATCH_RANDOM, 'X');
        const int fd = ::mkostemp(named.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        const bool marked = mark_in_use(fd);
        if (!marked && errno != EWOULDBLOCK) return fd;  // no flock here: nothing can tell it from a stale one
        if (marked && names_file(named, fd)) return fd;
        ::close(fd);  // a sweep has it, and removes the name
    }
    named.clear();
    return -1;
}

// Gives the unnamed file behind fd a fresh unique name beside path.
bool link_unique(int fd, const std::string& path, std::string& named) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + std::string(SCRATCH_INFIX);
        for (size_t i = 0; i < SCRATCH_RANDOM; ++i) name.push_back(LETTERS[entropy() % (sizeof LETTERS - 1)]);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named = std::move(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Writes the complete, flushed new contents to a scratch file of this
// write's own beside path and names it in `scratch`: an unnamed file that
// is linked once complete, or a uniquely named one from the start. Its
// descriptor stays open in `fd`, holding the mark, until the caller has
// renamed or removed it. False (nothing left behind) when that way does
// not work.
bool write_scratch(const std::string& dir, const std::string& path, const Bytes& bytes, mode_t mode, bool unnamed,
                   std::string& scratch, int& fd) {
    std::string named;
    if (unnamed) {
        fd = open_unnamed(dir);
        // Nothing else can reach an unnamed file: the mark is had before
        // the file has a name (or, without flock, is had by no one).
        if (fd >= 0) (void)mark_in_use(fd);
    } else {
        fd = open_named(path, named);
    }
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes.data(), bytes.size()) && ::fdatasync(fd) == 0;
    if (ok && unnamed) ok = link_unique(fd, path, named);
    if (!ok) {
        if (!named.empty()) ::unlink(named.c_str());
        ::close(fd);
        fd = -1;
        return false;
    }
    scratch = std::move(named);
    return true;
}

// Removes the scratch files of dir that no live writer holds: each was
// left by a writer that died after naming it and before renaming it. The
// name is checked to lead to the locked file before it goes. Returns how
// many went.
int remove_stale_scratch_files(const std::string& dir) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        if (is_scratch_name(entry->d_name)) names.emplace_back(entry->d_name);
    }
    const int at = ::dirfd(folder);
    int removed = 0;
    for (const std::string& name : names) {
        const int fd = ::openat(at, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
        if (fd < 0) continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && mark_in_use(fd) &&
            ::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino && ::unlinkat(at, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}

// One flock per folder, shared by the nested holders of this process; the
// recursive mutex keeps other threads out while any holder lives.
std::recursive_mutex g_store_mutex;
struct FolderLock {
    int fd = -1;
    int depth = 0;
    bool swept = false;  // stale scratch files looked for during this hold
};
std::map<std::string, FolderLock> g_folder_locks;

// Whether this thread holds the store lock of dir (the flock included) and
// has not yet looked for stale scratch files during this hold; marks the
// look as done. Another thread's hold is not this thread's: try_lock fails
// while another thread holds the recursive mutex.
bool sweep_due(const std::string& dir) {
    if (!g_store_mutex.try_lock()) return false;
    bool due = false;
    auto it = g_folder_locks.find(dir);
    if (it != g_folder_locks.end() && it->second.depth > 0 && it->second.fd >= 0 && !it->second.swept) {
        it->second.swept = true;
        due = true;
    }
    g_store_mutex.unlock();
    return due;
}

}  // namespace

int read_fd_whole(int fd, Bytes& out) {
    out.clear();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (n == 0) return 1;
        out.insert(out.end(), chunk, chunk + n);
        at += n;
    }
}

int read_whole_file(const std::string& path, Bytes& out) {
    const int fd = open_regular(path, O_RDONLY, false);
    if (fd < 0) return 0;
    const int ok = read_fd_whole(fd, out);
    ::close(fd);
    return ok;
}

int replace_file_atomically(const std::string& path, const Bytes& bytes) {
    const std::string dir = parent_dir(path);
    if (sweep_due(dir)) remove_stale_scratch_files(dir);
    // Keep the permissions of the file being replaced.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    std::string scratch;
    int fd = -1;
    if (!write_scratch(dir, path, bytes, mode, true, scratch, fd) &&
        !write_scratch(dir, path, bytes, mode, false, scratch, fd))
        return 0;
    // The scratch file keeps its mark until it has gone from its name. Its
    // contents are on disk already (fdatasync), so what the close says
    // changes nothing.
    const bool renamed = ::rename(scratch.c_str(), path.c_str()) == 0;
    if (!renamed) ::unlink(scratch.c_str());
    ::close(fd);
    if (!renamed) return 0;
    fsync_dir(dir);
    return 1;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 1 : 0; }

int fd_open(const std::string& path, bool read_write, int& fd) {
    fd = open_regular(path, read_write ? O_RDWR : O_RDONLY, false);
    return fd >= 0 ? 1 : 0;
}

int fd_open_named(const std::string& path, int& fd) {
    fd = open_regular(path, O_RDONLY, true);
    return fd >= 0 ? 1 : 0;
}

std::string file_problem(const std::string& path, bool follow_links) {
    struct stat st {};
    if ((follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return errno == ENOENT ? "no such file" : std::strerror(errno);
    const char* kind = S_ISREG(st.st_mode)    ? nullptr
                       : S_ISDIR(st.st_mode)  ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a named pipe"
                       : S_ISLNK(st.st_mode)  ? "a symbolic link"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    if (kind) return std::string(kind) + ", not a regular file";
    const int fd = open_regular(path, O_RDONLY, follow_links);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

bool fd_is_regular_file(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int fd_close(int fd) { return ::close(fd) == 0 ? 1 : 0; }

long long file_size(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

void store_lock_acquire(const std::string& path) {
    g_store_mutex.lock();
    const std::string dir = parent_dir(path);
    FolderLock& lock = g_folder_locks[dir];
    if (lock.depth++ > 0) return;
    const std::string lock_path = dir + "/" + STORE_LOCK_FILE;
    lock.fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Without a lock file (read-only folder) the mutex still serialises this
    // process; no other process can write there either.
    if (lock.fd >= 0) {
        while (::flock(lock.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void store_lock_release(const std::string& path) {
    const std::string dir = parent_dir(path);
    auto it = g_folder_locks.find(dir);
    if (it != g_folder_locks.end() && --it->second.depth == 0) {
        if (it->second.fd >= 0) {
            ::flock(it->second.fd, LOCK_UN);
            ::close(it->second.fd);
        }
        g_folder_locks.erase(it);
    }
    g_store_mutex.unlock();
}

int store_lock_fd(const std::string& path) {
    std::lock_guard<std::recursive_mutex> hold(g_store_mutex);
    auto it = g_folder_locks.find(parent_dir(path));
    return it == g_folder_locks.end() ? -1 : it->second.fd;
}

StoreLockGuard::StoreLockGuard(const std::string& path) : dir_(path) { store_lock_acquire(dir_); }
StoreLockGuard::~StoreLockGuard() { store_lock_release(dir_); }

}  // namespace dnv
