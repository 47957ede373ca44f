// Whole-file reads, atomic whole-file replacement and the store lock.
//
// Record files are small, so every change is made copy-on-write: the new
// contents go to a scratch file of this write's own in the same folder,
// which is flushed to disk and then renamed over the original. A crash at
// any moment leaves either the old file or the new one, never a mix. Two
// writers of one file never share a scratch file, so neither can tear the
// other's copy; the last rename wins whole.
//
// The scratch file is created unnamed (O_TMPFILE) where the file system
// allows, and given a unique name ("<name>.tmp-XXXXXX") only for the rename.
// Elsewhere it is a uniquely named file from the start (mkostemp). Its
// writer holds an exclusive flock on it for as long as it has a name, so a
// scratch file that can be locked was left by a writer that died between
// naming it and renaming it: the first replacement made in a folder under
// the store lock removes those (only names of that pattern, only files no
// live writer holds). Writers that do not hold the store lock (an export to
// a folder of the person's choice) keep their scratch files the same way.
//
// Every read-modify-write of a data file holds the store lock of the file's
// folder: a process-wide recursive mutex (threads of this program) plus an
// advisory flock on "DNVStore.lock" in that folder (other processes, such as
// the reminder appending to the log). The lock nests within one thread.
//
// Data files are opened for reading only when they are regular files: the
// open never waits (a named pipe or a device in a data file's place would
// otherwise hold it until something writes to it), a symbolic link in the
// data folder is refused (the next replacement would put a file in its
// place, so what it leads to is not what the program keeps), and anything
// else is refused after the open. Files a person names (a sound, a settings
// file, a file given to dnv) may be reached through symbolic links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dnv {

using Bytes = std::vector<std::uint8_t>;

// The file in each data folder whose flock stands for the store lock.
constexpr const char* STORE_LOCK_FILE = "DNVStore.lock";

// Reads a whole data file. 1 on success, 0 when it cannot be opened or read
// or is not a regular file (a symbolic link included).
[[nodiscard]] int read_whole_file(const std::string& path, Bytes& out);
// Reads the whole file behind an open descriptor, from its start.
[[nodiscard]] int read_fd_whole(int fd, Bytes& out);

// Replaces (or creates) path with exactly these bytes, atomically and
// durably. 1 on success; 0 leaves the original untouched.
[[nodiscard]] int replace_file_atomically(const std::string& path, const Bytes& bytes);

bool file_exists(const std::string& path);

// Removes a file. 1 when it is gone, also when there was none to remove; 0
// when it stays (the folder cannot be written).
[[nodiscard]] int remove_file(const std::string& path);

// A descriptor of a file, for readers that must see one version of it
// throughout (a rename over the file does not change what it reads).
// Opens an existing regular data file (not a symbolic link) close-on-exec,
// for reading or (read_write) for reading and writing, and puts its
// descriptor in fd. 1 on success; 0 leaves fd at -1.
[[nodiscard]] int fd_open(const std::string& path, bool read_write, int& fd);
// Opens a regular file a person names for reading (symbolic links followed).
[[nodiscard]] int fd_open_named(const std::string& path, int& fd);
// Why the file at path cannot be opened as a regular file ("a named pipe,
// not a regular file", "no such file", the system's words for a refused
// open), for a message that names it; "" when it can be. follow_links: as
// for a file a person names.
std::string file_problem(const std::string& path, bool follow_links = false);
// Whether the descriptor is of a regular file (not a folder, pipe or device).
bool fd_is_regular_file(int fd);
// Closes a descriptor. 1 on success, 0 when the close reported an error
// (the descriptor is closed either way).
int fd_close(int fd);

// Size of a file in bytes, or -1 when it cannot be read.
long long file_size(const std::string& path);

// Holds the store lock for the folder of `path` while it lives.
struct StoreLockGuard {
    explicit StoreLockGuard(const std::string& path);
    ~StoreLockGuard();
    StoreLockGuard(const StoreLockGuard&) = delete;
    StoreLockGuard& operator=(const StoreLockGuard&) = delete;

private:
    std::string dir_;
};

// The store lock as a pair of calls, for holders whose lifetime is not a
// scope (an open record file). Each acquire is matched by one release.
void store_lock_acquire(const std::string& path);
void store_lock_release(const std::string& path);

// The descriptor whose flock is this process's hold on the store lock of
// the folder of `path`, or -1 when it holds none (or the folder has no lock
// file). A child forked meanwhile shares the flock through its copy of the
// descriptor and keeps the lock held until it closes that copy, even if this
// process dies first.
int store_lock_fd(const std::string& path);

}  // namespace dnv
