/*
 * Reads record files through a handle that loads the whole file into memory on first use and
 * answers every later count, view and read from that copy. locate checks one record's list entry
 * at a time, while record_layout_parse decodes and checks the whole list for the writers. Opening
 * for OPEN_READ_WRITE takes the store lock before the file is opened, and the handle's destructor
 * gives it back, so every early return after that releases it.
 */
#include "store/record_file.h"

#include "platform/file_io.h"

namespace dnv {
namespace {

// Offset and end of record n, checked against the file; 0 when unusable.
int locate(const Bytes& content, int n, std::uint32_t& offset, std::uint32_t& end) {
    if (content.size() < RECORD_HEADER_SIZE) return 0;
    const int count = header_record_count(content);
    if (n < 1 || n > count) return 0;
    const size_t size = content.size();
    const size_t list_end = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * static_cast<size_t>(count);
    if (size < list_end) return 0;  // the count claims more entries than the file holds
    const std::uint8_t* entry = content.data() + RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * static_cast<size_t>(n - 1);
    offset = load_be32(entry);
    // Record n runs from its own offset to the next entry's offset, the last one to the file's
    // end. Example: count 2 in a 120-byte file puts the list's end at 94; offsets 94 and 100 give
    // record 1 bytes 94..100 and record 2 bytes 100..120.
    const size_t stop = n < count ? load_be32(entry + RECORD_ENTRY_SIZE) : size;
    // Only this entry and the next are checked, so damage elsewhere in the list does not hide this
    // record.
    if (offset < list_end || stop < offset || stop > size) return 0;
    end = static_cast<std::uint32_t>(stop);
    return 1;
}

}  // namespace

RecordFile::~RecordFile() {
    if (fd >= 0) fd_close(fd);
    if (holds_lock) store_lock_release(path);
}

int record_file_create(const std::string& path) {
    // The guard lives until return, so it spans both the existence check and the write, and an
    // existing file is left as it is.
    StoreLockGuard lock(path);
    if (file_exists(path)) return 0;
    Bytes header(RECORD_HEADER_SIZE, RECORD_FILLER);
    set_header_record_count(header, 0);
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
    if (!fd_open(path, mode == OPEN_READ_WRITE, file->fd)) return nullptr;  // the destructor releases the lock
    // A file that is not regular is refused after opening; the destructor then closes the
    // descriptor as well.
    if (!fd_is_regular_file(file->fd)) return nullptr;
    return file;
}

RecordFileHandle record_file_open_or_create(const std::string& path) {
    auto file = record_file_open(path, OPEN_READ_WRITE);
    if (!file) {
        // The open below says whether the file is there now.
        (void)record_file_create(path);
        file = record_file_open(path, OPEN_READ_WRITE);
    }
    return file;
}

Bytes record_file_read_at(const std::string& path, int n) {
    // Read-only, so no store lock is taken; the close result is ignored because the bytes are
    // already copied out.
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return {};
    Bytes record = record_file_read(*file, n);
    record_file_close(file);
    return record;
}

int record_file_close(RecordFileHandle& file) {
    if (!file) return 0;
    int ok = 1;
    if (file->fd >= 0 && !fd_close(file->fd)) ok = 0;
    // fd is cleared before the reset so the destructor does not close it a second time.
    file->fd = -1;
    file.reset();  // releases the lock
    return ok;
}

const Bytes* record_file_content(const RecordFile& file) {
    if (!file.loaded) {
        // A failed read leaves loaded false, so a later call tries again.
        if (file.fd < 0 || !read_fd_whole(file.fd, file.content)) return nullptr;
        file.loaded = true;
    }
    return &file.content;
}

int record_file_count(const RecordFile& file) {
    const Bytes* content = record_file_content(file);
    if (!content || content->size() < RECORD_HEADER_SIZE) return 0;
    return header_record_count(*content);
}

Bytes record_file_read(const RecordFile& file, int n) {
    const std::span<const std::uint8_t> record = record_file_view(file, n);
    return Bytes(record.begin(), record.end());
}

std::span<const std::uint8_t> record_file_view(const RecordFile& file, int n) {
    const Bytes* content = record_file_content(file);
    std::uint32_t offset = 0, end = 0;
    // A zero-length record gives an empty span, the same as a missing one.
    if (!content || !locate(*content, n, offset, end) || end == offset) return {};
    return {content->data() + offset, end - offset};
}

size_t record_file_length(const RecordFile& file, int n) {
    const Bytes* content = record_file_content(file);
    std::uint32_t offset = 0, end = 0;
    if (!content || !locate(*content, n, offset, end)) return 0;
    return end - offset;
}

int record_layout_parse(const Bytes& file, std::vector<RecordSpan>& spans) {
    spans.clear();
    if (file.size() < RECORD_HEADER_SIZE) return 0;
    const size_t count = static_cast<size_t>(header_record_count(file));
    const size_t list_end = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * count;
    // Larger files are refused because every offset is a 32-bit word.
    if (file.size() < list_end || file.size() > UINT32_MAX) return 0;
    spans.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const std::uint8_t* entry = file.data() + RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * k;
        spans.push_back({load_be32(entry), load_be32(entry + 4), 0});
    }
    for (size_t k = 0; k < count; ++k) {
        spans[k].end = k + 1 < count ? spans[k + 1].offset : static_cast<std::uint32_t>(file.size());
        // Only the first offset is compared with the list's end; each later one is at least its
        // predecessor by the end check, so all lie past the list.
        const bool first_ok = k > 0 || spans[k].offset >= list_end;
        if (!first_ok || spans[k].end < spans[k].offset || spans[k].end > file.size()) {
            spans.clear();
            return 0;
        }
    }
    // A count of 0 parses as valid with no spans; any failure above clears the spans, so a caller
    // never sees part of a list.
    return 1;
}

}  // namespace dnv
