#include "store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"

namespace dnv {
namespace {

int read_at(int fd, std::uint8_t* buf, size_t size, off_t at) {
    while (size > 0) {
        ssize_t n = ::pread(fd, buf, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (n == 0) return 0;
        buf += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return 1;
}

long long fd_size(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

// Offset and end of record n, checked against the file; 0 when unusable.
int locate(const RecordFile& file, int n, std::uint32_t& offset, std::uint32_t& end) {
    const int count = record_file_count(file);
    if (n < 1 || n > count) return 0;
    const long long size = fd_size(file.fd);
    const long long list_end = static_cast<long long>(RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * count);
    if (size < list_end) return 0;  // the count claims more entries than the file holds
    std::uint8_t entry[RECORD_ENTRY_SIZE * 2];
    const size_t want = n < count ? sizeof entry : RECORD_ENTRY_SIZE;
    if (!read_at(file.fd, entry, want, static_cast<off_t>(RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * (n - 1))))
        return 0;
    offset = load_be32(entry);
    long long stop = n < count ? load_be32(entry + RECORD_ENTRY_SIZE) : size;
    if (offset < list_end || stop < offset || stop > size) return 0;
    end = static_cast<std::uint32_t>(stop);
    return 1;
}

}  // namespace

RecordFile::~RecordFile() {
    if (fd >= 0) ::close(fd);
    if (holds_lock) store_lock_release(path);
}

int record_file_create(const std::string& path) {
    StoreLockGuard lock(path);
    if (file_exists(path)) return 0;
    Bytes header(RECORD_HEADER_SIZE, '0');
    header[76] = 0;
    header[77] = 0;
    return replace_file_atomically(path, header);
}

RecordFileHandle record_file_open(const std::string& path, int mode) {
    if (mode != OPEN_READ && mode != OPEN_READ_WRITE) return nullptr;
    auto file = std::make_unique<RecordFile>();
    file->path = path;
    file->mode = mode;
    if (mode == OPEN_READ_WRITE) {
        store_lock_acquire(path);
        file->holds_lock = true;
    }
    file->fd = ::open(path.c_str(), (mode == OPEN_READ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (file->fd < 0) return nullptr;  // the destructor releases the lock
    struct stat st {};
    if (::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return file;
}

int record_file_close(RecordFileHandle& file) {
    if (!file) return 0;
    int ok = 1;
    if (file->fd >= 0 && ::close(file->fd) != 0) ok = 0;
    file->fd = -1;
    file.reset();  // releases the lock
    return ok;
}

int record_file_count(const RecordFile& file) {
    std::uint8_t count[2];
    if (file.fd < 0 || !read_at(file.fd, count, 2, 76)) return 0;
    return (count[0] << 8) | count[1];
}

Bytes record_file_read(const RecordFile& file, int n) {
    std::uint32_t offset = 0, end = 0;
    if (!locate(file, n, offset, end) || end == offset) return {};
    Bytes record(end - offset);
    if (!read_at(file.fd, record.data(), record.size(), offset)) return {};
    return record;
}

size_t record_file_length(const RecordFile& file, int n) {
    std::uint32_t offset = 0, end = 0;
    if (!locate(file, n, offset, end)) return 0;
    return end - offset;
}

int record_layout_parse(const Bytes& file, std::vector<RecordSpan>& spans) {
    spans.clear();
    if (file.size() < RECORD_HEADER_SIZE) return 0;
    const size_t count = (size_t{file[76]} << 8) | file[77];
    const size_t list_end = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * count;
    if (file.size() < list_end || file.size() > UINT32_MAX) return 0;
    spans.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const std::uint8_t* entry = file.data() + RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * k;
        spans.push_back({load_be32(entry), load_be32(entry + 4), 0});
    }
    for (size_t k = 0; k < count; ++k) {
        spans[k].end = k + 1 < count ? spans[k + 1].offset : static_cast<std::uint32_t>(file.size());
        const bool first_ok = k > 0 || spans[k].offset >= list_end;
        if (!first_ok || spans[k].end < spans[k].offset || spans[k].end > file.size()) {
            spans.clear();
            return 0;
        }
    }
    return 1;
}

}  // namespace dnv
