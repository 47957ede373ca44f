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
#include "platform/variant_time.h"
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

// What the log file is like.
enum class LogState {
    MISSING,     // there is no log: an empty one
    SOUND,       // a whole record file whose records hold one entry each
    DAMAGED,     // shorter than its header, a record list that does not fit the
                 // file, or entries that no list entry holds (see log_bytes_sound)
    UNREADABLE,  // it exists but cannot be read
};

// Whether these bytes are a sound log: a record file whose list fits its
// bytes (store/record_file.h), whose records follow the list with at most
// the two bytes of a placeholder between, and where no record holds more
// after its entry than the one append mark (0x1A) the writers leave. A
// record count that was lowered, or an offset moved past records, leaves
// whole entries outside the list or inside another record: damaged. A
// record too short to hold every field is read leniently and passes.
bool log_bytes_sound(const Bytes& bytes);

LogState log_state();

// The name a damaged log is kept under when it is set aside at the local
// moment `now`: "DNV-Log.pdb.damaged-YYYYMMDD-HHMMSS".
std::string log_damaged_name(VariantTime now);

// What an append did besides appending.
struct LogAppended {
    int first = 0;          // the record number of the first entry appended
    std::string set_aside;  // the name a damaged log was kept under (in the
                            // data folder); empty when the log was sound
};

// Appends the entries in this order, in one rewrite of the file (created
// when missing), under the store lock: 1, or 0 with nothing written. A
// damaged log (log_state) is never written into: its bytes are first kept
// under log_damaged_name(now) (made unique with "-2", "-3"... when taken),
// then a new log holding just these entries takes its place; `appended`
// says so. A log that cannot be read, or a copy that cannot be written,
// writes nothing.
[[nodiscard]] int log_append(const std::vector<LogEntry>& entries, LogAppended* appended = nullptr);

// An entry the log holds for a dose.
struct LoggedDose {
    int record = 0;   // its record number; 0: none
    char status = 0;  // its status
};

// For each of `doses` (entries as a settled dose writes them), the entry
// the log already holds for the same scheduled dose: the same item record,
// name, kind, dose day and dose time (the newest, when there are several);
// record 0 where it holds none. One read of the log.
std::vector<LoggedDose> log_doses_logged(const std::vector<LogEntry>& doses);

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
