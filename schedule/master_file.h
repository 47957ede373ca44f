// The master file "DNVMst.pdb": its one owner. Every read and write of the
// items goes through these functions; no other code opens the file.
//
// Reads take no lock: each sees one whole version of the file (writes
// replace it by a rename). Every write holds the store lock of the data
// folder (platform/file_io.h) from its read of the file to its rename, so
// a read-modify-write here is never interleaved with another writer, in
// this process or another (the reminder, the receiver, `dnv`). Callers that
// change several files in one step (a save and its hand-off, a delete and
// the log's re-link) hold the store lock around the whole step; it nests.
//
// Record numbers are identities while nothing is deleted: a delete moves
// every later item down by one, an append adds at the end, and nothing
// else moves a record.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "schedule/item.h"
#include "store/typed_records.h"

namespace dnv {

// Every item of the master file with its record number, in file order.
using Items = std::vector<std::pair<int, ItemRecord>>;

// Record n into `item`: 1, or 0 (item unchanged) when the file cannot be
// opened or the record reads as missing.
[[nodiscard]] int master_read(int n, ItemRecord& item);

// The stored bytes of record n, exactly as they are (empty when missing):
// what a beam sends.
Bytes master_read_bytes(int n);

// Visits every item of one version of the file as visit(record, item); a
// damaged record is skipped.
FileRead master_scan(const std::function<void(int, const ItemRecord&)>& visit);

// Every item of one version of the file.
FileRead master_load(Items& items);

// Number of records (0 when the file is missing).
int master_count();

// Whether the file's writers can change it: it exists and its record list
// fits its bytes (store/record_file.h). A list with one damaged offset
// leaves the other records readable while every write is refused, so a
// step that writes the log before an item asks this first.
bool master_writable();

// Creates an empty file when there is none, as the lists do before they are
// filled. 1 when the file exists afterwards.
int master_ensure();

// Appends the item; creates the file when missing. The new record number,
// or 0 when it could not be written.
[[nodiscard]] int master_append(const ItemRecord& item);

// Appends records that arrived whole from outside (each already checked to
// hold every field) in one rewrite of the file, in order: 1, or 0 with
// nothing written.
[[nodiscard]] int master_append_records(const std::vector<Bytes>& records);

// Replaces the records given (each number in 1..count, at most once) in one
// rewrite: 1, or 0 with nothing written.
[[nodiscard]] int master_replace(const Items& items);

// Reads record n, lets `change` work on it and writes it back when change
// returns true, all under one hold of the store lock. 1 when written, 0
// when the record is missing, `change` declined, or the write failed.
[[nodiscard]] int master_update(int n, const std::function<bool(ItemRecord&)>& change);

// Deletes record n; the later records move down by one. 1, or 0 when there
// is no such record or the file could not be written. The caller re-links
// the log (log/log_file.h) under the same hold of the store lock.
[[nodiscard]] int master_delete(int n);

// The path of the file, for messages.
std::string master_path();

}  // namespace dnv
