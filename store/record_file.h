// Record files: the container every data file of the program uses.
//
// Layout (offsets from the start of the file, numbers big-endian):
//
//   OFFSET        SIZE       DESCRIPTION
//   0             76         filler, each byte "0" (0x30); never read
//   76            2          record count, unsigned 16-bit
//   78            8 x count  record list, record 1 first:
//                              +0 4  offset of the record's first byte
//                              +4 4  0 when created, carried along, never read
//   78 + 8*count  rest       record data back to back, in list order
//
// A record's length is not stored: record k runs to the offset of record
// k + 1, the last record to the end of the file. Appending writes one 0x1A
// after the new record, so a record may carry trailing bytes that no field
// reads. A fresh file is exactly the 78-byte header with a count of 0.
//
// Invariants a well-formed file keeps (readers check them per record, so a
// damaged file reads as missing records, never as a crash):
//   1. The file is at least 78 bytes long and the list fits inside it.
//   2. offset(1) >= 78 + 8*count, and offset(k) <= offset(k + 1) <= length.
//
// Reads take no lock: every write replaces the whole file by a rename, so an
// open file always shows one complete version. A handle reads that version
// into memory on its first read and answers every later read from there:
// the version behind an open handle never changes, so the copy is exact,
// and a scan of every record costs one read of the file instead of several
// system calls a record. Opening for OPEN_READ_WRITE
// takes the store lock (see platform/file_io.h) until record_file_close, so
// a read-modify-write between open and close is never interleaved with
// another writer, in this process or another.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "store/field_codec.h"

namespace dnv {

constexpr int OPEN_READ = 1;
constexpr int OPEN_READ_WRITE = 2;
constexpr size_t RECORD_HEADER_SIZE = 78;
constexpr size_t RECORD_COUNT_OFFSET = 76;  // the count's two bytes, high byte first
constexpr std::uint8_t RECORD_FILLER = '0';
constexpr size_t RECORD_ENTRY_SIZE = 8;
constexpr int MAX_RECORD_COUNT = 65535;

struct RecordFile {
    int fd = -1;
    int mode = OPEN_READ;
    std::string path;
    bool holds_lock = false;
    // The file's bytes, read on first use (see above).
    mutable Bytes content;
    mutable bool loaded = false;

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();  // closes a file its owner forgot to close
};

using RecordFileHandle = std::unique_ptr<RecordFile>;

// Creates path as an empty record file: 1, or 0 when it already exists
// (left untouched) or cannot be written.
[[nodiscard]] int record_file_create(const std::string& path);

// Opens an existing record file; null when it is missing, is not a regular
// file (a named pipe, a folder, a symbolic link: see platform/file_io.h) or
// cannot be opened in that mode. Never creates a file, never waits.
RecordFileHandle record_file_open(const std::string& path, int mode);

// The usual start of a writer: opens the file for OPEN_READ_WRITE, creating
// it empty first when it does not exist. Null when neither works.
RecordFileHandle record_file_open_or_create(const std::string& path);

// Reads record n of the file at path and closes it again: the bytes, or
// empty when the file or the record is missing.
Bytes record_file_read_at(const std::string& path, int n);

// Closes the file and releases the store lock of a read-write open.
// 1 on success, 0 when the close failed. A null handle gives 0.
int record_file_close(RecordFileHandle& file);

// The record count of the header (0..65535); 0 for a file shorter than the
// header.
int record_file_count(const RecordFile& file);

// The bytes of record n (1-based); empty when n is out of range, the record
// has no bytes, or its list entry is damaged.
Bytes record_file_read(const RecordFile& file, int n);

// The same bytes seen where they lie in the file's content, without a copy:
// valid while the handle is open and nothing is written through it.
std::span<const std::uint8_t> record_file_view(const RecordFile& file, int n);

// Byte length of record n without reading it; 0 where record_file_read
// would give nothing.
size_t record_file_length(const RecordFile& file, int n);

// ---- Whole-file views, shared by the writers, tools and tests ----

// A decoded container: the header bytes as they stand, the list entries and
// the records' byte ranges. Parsing fails (returns 0) on a file that breaks
// the invariants above; writers refuse to change such a file.
struct RecordSpan {
    std::uint32_t offset;
    std::uint32_t attributes;  // the entry's second word, carried along
    std::uint32_t end;         // offset of the next record, or the file length
};

[[nodiscard]] int record_layout_parse(const Bytes& file, std::vector<RecordSpan>& spans);

// The record count of a header (the file is at least RECORD_HEADER_SIZE
// bytes), and setting it.
inline int header_record_count(const Bytes& file) {
    return (file[RECORD_COUNT_OFFSET] << 8) | file[RECORD_COUNT_OFFSET + 1];
}
inline void set_header_record_count(Bytes& file, size_t count) {
    file[RECORD_COUNT_OFFSET] = static_cast<std::uint8_t>(count >> 8);
    file[RECORD_COUNT_OFFSET + 1] = static_cast<std::uint8_t>(count);
}

// The bytes of the version behind an open handle (read on first use); null
// when they cannot be read.
const Bytes* record_file_content(const RecordFile& file);

}  // namespace dnv
