#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>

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
constexpr const char* SCRATCH_INFIX = ".tmp-";
constexpr size_t SCRATCH_RANDOM = 6;

// An unnamed file in dir, open for writing; -1 where the file system has no
// unnamed files.
int open_unnamed(const std::string& dir) {
    int fd;
    do {
        fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Gives the unnamed file behind fd a fresh unique name beside path.
bool link_unique(int fd, const std::string& path, std::string& named) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + SCRATCH_INFIX;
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
// is linked once complete, or a uniquely named one from the start. False
// (nothing left behind) when that way does not work.
bool write_scratch(const std::string& dir, const std::string& path, const Bytes& bytes, mode_t mode, bool unnamed,
                   std::string& scratch) {
    std::string named;
    int fd;
    if (unnamed) {
        fd = open_unnamed(dir);
    } else {
        named = path + SCRATCH_INFIX + std::string(SCRATCH_RANDOM, 'X');
        fd = ::mkostemp(named.data(), O_CLOEXEC);
    }
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes.data(), bytes.size()) && ::fdatasync(fd) == 0;
    if (ok && unnamed) ok = link_unique(fd, path, named);
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        if (!named.empty()) ::unlink(named.c_str());
        return false;
    }
    scratch = std::move(named);
    return true;
}

// One flock per folder, shared by the nested holders of this process; the
// recursive mutex keeps other threads out while any holder lives.
std::recursive_mutex g_store_mutex;
struct FolderLock {
    int fd = -1;
    int depth = 0;
};
std::map<std::string, FolderLock> g_folder_locks;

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int ok = read_fd_whole(fd, out);
    ::close(fd);
    return ok;
}

int replace_file_atomically(const std::string& path, const Bytes& bytes) {
    const std::string dir = parent_dir(path);
    // Keep the permissions of the file being replaced.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    std::string scratch;
    if (!write_scratch(dir, path, bytes, mode, true, scratch) &&
        !write_scratch(dir, path, bytes, mode, false, scratch))
        return 0;
    if (::rename(scratch.c_str(), path.c_str()) != 0) {
        ::unlink(scratch.c_str());
        return 0;
    }
    fsync_dir(dir);
    return 1;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 1 : 0; }

int fd_open(const std::string& path, bool read_write, int& fd) {
    fd = ::open(path.c_str(), (read_write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    return fd >= 0 ? 1 : 0;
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
