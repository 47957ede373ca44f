// The log file "DNV-Log.pdb": its one owner. Every read and write of log
// entries goes through these functions; no other code opens the file.
//
// Entries lie in the order they were appended, record 1 the oldest. A
// missing file is an empty log; the first append creates it. Reads take no
// lock and each sees one whole version of the file. Every write holds the
// store lock of the data folder (platform/file_io.h) from its read of the
// file to its rename; a caller that changes the log together with another
// file (a dose settled: the log and the master file) holds the store lock
// around both.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "log/log_entry.h"
#include "store/typed_records.h"

namespace dnv {

// How a change to the whole log ended.
enum class Purge {
    DONE,    // done (possibly nothing was old enough)
    NO_LOG,  // there is no log
    FAILED,  // the log could not be read or written: nothing changed
};

std::string log_path();

// Record n (1-based) into entry: 1, or 0 with entry unchanged when the file
// or the record cannot be read.
[[nodiscard]] int log_read_entry(int n, LogEntry& entry);

// Visits every entry of one version of the log, oldest first, as
// visit(record number, entry); a damaged record is skipped.
FileRead log_scan(const std::function<void(int, const LogEntry&)>& visit);

// The same newest first, each entry decoded into one LogEntry that keeps
// its texts' storage from entry to entry (for a pass over a long log), with
// the size of the file read in bytes.
FileRead log_scan_newest_first(const std::function<void(int, const LogEntry&, size_t file_bytes)>& visit);

// Number of entries (0 when there is no log).
int log_entry_count();

// Appends the entries in this order, in one rewrite of the file (created
// when missing): 1, or 0 with nothing written.
[[nodiscard]] int log_append(const std::vector<LogEntry>& entries);

// Writes entry over record n (it may change length): 1, or 0 when the file
// cannot be opened or has no record n.
[[nodiscard]] int log_replace_entry(int n, const LogEntry& entry);

// After item record k was deleted from the master file (later items moved
// down by one): entries of item k get 0, entries of later items one less,
// earlier ones stay, in one rewrite of the file; a record that cannot be
// read is left as it is. 1 when the log was re-linked or is missing, 0 when
// it could not be written.
[[nodiscard]] int log_relink_after_delete(int k);

// Removes every entry whose dose day is before `oldest_kept` (a record too
// short to hold a dose day stays), in one rewrite of the file; `removed`
// gets their number.
[[nodiscard]] Purge log_remove_before(int oldest_kept, int* removed = nullptr);

// Deletes the whole log file; the next append creates it again.
[[nodiscard]] Purge log_remove_all();

// Replaces the whole log with `bytes`, a record file of whole log entries
// (checked by the caller): 1, or 0 with the log as it was.
[[nodiscard]] int log_replace_file(const Bytes& bytes);

}  // namespace dnv
