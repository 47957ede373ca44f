// Changing the records of a record file.
//
// Each operation takes a file opened with OPEN_READ_WRITE (so the caller
// holds the store lock from its open to its close) and rebuilds the whole
// file copy-on-write: the new bytes are written to a scratch file beside the
// record file, flushed and renamed over it, so a crash at any moment leaves
// the file as it was before or as it is after, never in between. The
// caller's RecordFile then refers to the new file, still open.
//
// The bytes of the result are exactly those of the in-place algorithms the
// format was designed around:
//   replace n < count  record n's bytes become the new ones; the records
//                      behind it move by the difference and their offsets
//                      with them.
//   replace n = count  the file ends right after the new bytes (any 0x1A of
//                      the last append is gone).
//   append             every offset grows by 8 for the new list entry; the
//                      new record lands at the old file length + 8, followed
//                      by one 0x1A; its entry's second word is 0.
//   delete n           the entry and the record's bytes go; earlier records
//                      move 8 to the front, later ones 8 + its length.
//   truncate           the file keeps its first `length` bytes.
//
// Every operation that takes a builder consumes it: the builder is empty
// afterwards, whether the write succeeded or not. Operations on a file that
// breaks the container's invariants change nothing and return 0.
#pragma once

#include <utility>
#include <vector>

#include "store/record_file.h"

namespace dnv {

// Replaces record n (1 <= n <= count) and returns n; appends for n = -1 and
// returns the new record's number; any other n writes nothing and returns 0.
[[nodiscard]] int record_file_write(RecordFile& file, int n, RecordBuilder& builder);

// Replaces several records in one rebuild of the file: the result is
// exactly that of writing each record in turn with record_file_write, and
// the file is rewritten once instead of once a record. Every record number
// must lie in 1..count and appear once; otherwise nothing is written and
// the result is 0. 1 on success (also for an empty list).
[[nodiscard]] int record_file_replace_many(RecordFile& file, const std::vector<std::pair<int, Bytes>>& records);

// One record's change for record_file_patch_many: the record keeps its
// first `keep` bytes (all of them, or fewer to drop what follows its last
// field, such as an append mark) and `bytes` are written over them from
// `at` on, reaching past `keep` where they are longer. With keep and at 0,
// `bytes` are the whole new record.
struct RecordPatch {
    int n = 0;               // the record's number, 1..count
    std::uint32_t keep = 0;  // at most the record's length
    std::uint32_t at = 0;    // at most keep
    Bytes bytes;
};

// Changes several records in one rebuild of the file, copying every other
// byte as it stands. The result is exactly that of replacing each patched
// record with record_file_replace_many by its changed bytes; where no patch
// changes a record's length, every offset stays as it is and the file is its
// old bytes with the patches written over them. Every record number must
// lie in 1..count and appear once, and each patch must fit its record as
// described above; otherwise nothing is written and the result is 0. 1 on
// success (also for an empty list).
[[nodiscard]] int record_file_patch_many(RecordFile& file, const std::vector<RecordPatch>& patches);

// Appends the builder's bytes as the last record; returns the new record
// count (the new record's number), or 0. A file of 65535 records is full.
[[nodiscard]] int record_file_append(RecordFile& file, RecordBuilder& builder);

// Appends several records in one rebuild of the file: the result is
// exactly that of appending each in turn with record_file_append (each
// followed by its 0x1A), and the file is rewritten once instead of once a
// record. 1 on success (also for an empty list); 0, writing nothing, when
// the file would hold more than 65535 records.
[[nodiscard]] int record_file_append_many(RecordFile& file, const std::vector<Bytes>& records);

// Removes record n (1 <= n <= count): 1; any other n changes nothing: 0.
[[nodiscard]] int record_file_delete(RecordFile& file, int n);

// Removes several records in one rebuild of the file: the result is
// exactly that of deleting each with record_file_delete, the highest number
// first, and the file is rewritten once instead of once a record. Every
// number must lie in 1..count and appear once; otherwise nothing is written
// and the result is 0. Returns the number of records removed (0 also for an
// empty list, which writes nothing).
[[nodiscard]] int record_file_delete_many(RecordFile& file, const std::vector<int>& numbers);

// Keeps the first `length` bytes of the file: 1, or 0 on failure.
[[nodiscard]] int record_file_truncate(RecordFile& file, size_t length);

// The bytes of a whole record file holding these records back to back: the
// header of filler bytes and the count, the list of offsets, the records,
// without append marks. For a file written at once rather than changed a
// record at a time; the caller keeps it to at most 65535 records.
Bytes record_file_bytes(const std::vector<Bytes>& records);

}  // namespace dnv
