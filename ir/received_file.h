// What the receiver does with a file beamed to it by another copy of the
// program, whatever carried it.
//
// The sender names the file "<name>@<size>" (DNVMst.pdb@812). Three names
// are accepted, each standing for one kind of payload:
//
//   NAME          KIND     WHAT BECOMES OF IT
//   DNVMst.pdb    MASTER   every record is appended to the local master file
//   record.txt    RECORD   the bytes are appended as one item record
//   DNV-Log.pdb   LOG      replaces the local log, when the person says so
//
// Anything else is refused before a byte is stored. The received text never
// reaches a path: the temporary file is named after the kind
// ("Temp_DNVMst.pdb" in the data folder), so a name such as
// "../DNVMst.pdb@9" cannot place a file anywhere. The size must be plain
// decimal digits and at most MAX_RECEIVED_SIZE.
//
// One transfer, in order:
//   received_file_begin     checks the name, creates the temporary file
//   received_file_write     appends body bytes as they arrive
//   received_file_process   checks the size and the contents, merges or
//                           replaces, then removes the temporary file
//   received_file_discard   (cancel, broken link) removes the temporary
//                           file; nothing is merged
//
// Every change to the data files happens under the store lock, together
// with the next-alarm hand-off that follows it, so neither the screens nor
// the reminder see the master file half merged. A received file that is not
// what its name says (not a record file, or records that are not whole
// items or log entries) changes nothing.
//
// A ReceivedFile belongs to one thread at a time: the transfer worker, then
// whoever runs the post-processing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace dnv {

enum class ReceivedKind { NONE, LOG, MASTER, RECORD };

// The name a single item record travels under.
constexpr const char* RECORD_PAYLOAD_NAME = "record.txt";
// The temporary file of a transfer: this prefix and the kind's own name.
constexpr const char* RECEIVED_TEMP_PREFIX = "Temp_";

// The largest file accepted. An item record is at most 1032 bytes (900
// characters of text, their zero bytes and 117 bytes of numbers), so a
// master file of a thousand items, far more than anyone keeps, is about
// 1 MB; a log entry is at most about 210 bytes, so a log of a year of eight
// doses a day is about 0.6 MB. 16 MB leaves room for any real file while a
// sender that lies about its size cannot fill the disk of the data folder.
// A larger size is refused with the name.
constexpr long long MAX_RECEIVED_SIZE = 16LL * 1024 * 1024;

// Statuses of the receiving side's progress screen ("&&" shows one "&").
constexpr const char* RECEIVE_STATUS_RECEIVING = "Receivng...";
constexpr const char* RECEIVE_STATUS_UPDATING = "Updating...";
constexpr const char* RECEIVE_STATUS_MASTER = "Meds && ToDos Received";
constexpr const char* RECEIVE_STATUS_RECORD = "Reccord Received";
constexpr const char* RECEIVE_STATUS_FAILED = "Failed";

// The question asked before a received log replaces the local one (question
// icon, no tips), asked whether or not a local log exists.
constexpr const char* LOG_QUESTION_CAPTION = "Beam";
constexpr const char* LOG_QUESTION_TEXT =
    "The DNV-log file already exixts. Do you want to replace it with the one you are about to receive?";
constexpr const char* LOG_QUESTION_YES = "Yes";
constexpr const char* LOG_QUESTION_NO = "No";

// The parts of an accepted name.
struct ReceivedName {
    ReceivedKind kind = ReceivedKind::NONE;
    std::string name;             // the name proper: one of the three above
    long long expected_size = 0;  // 0..MAX_RECEIVED_SIZE
};

// Parses the name of a transfer's first PUT (UTF-16 code units, without the
// terminating zero): 1 when it is one of the three names followed by "@"
// and an accepted size, else 0 with `out` reset (kind NONE).
int parse_received_name(std::u16string_view text, ReceivedName& out);

// The file name a kind travels under ("DNVMst.pdb"), and that of its
// temporary file ("Temp_DNVMst.pdb"); "" for NONE.
std::string received_kind_name(ReceivedKind kind);
std::string received_temp_name(ReceivedKind kind);

// One transfer's temporary file.
struct ReceivedFile {
    ReceivedName name;
    std::string temp_path;  // empty: none made, or already dealt with
    std::FILE* out = nullptr;
    long long written = 0;

    ReceivedFile() = default;
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;
    ~ReceivedFile();  // closes the temporary file; keeps it on disk
};

// Starts a transfer of an accepted name: creates its temporary file in the
// data folder, replacing one left from before. 1, or 0 (no file made) when
// the name is not accepted, a transfer has already begun, or the file
// cannot be created.
[[nodiscard]] int received_file_begin(ReceivedFile& file, const ReceivedName& name);

// Appends body bytes to the temporary file. 0 when no temporary file is
// open, the bytes would pass the announced size, or the write fails; the
// caller then discards the transfer.
[[nodiscard]] int received_file_write(ReceivedFile& file, const std::uint8_t* data, size_t size);

// Closes the temporary file (the last body has come); it stays on disk for
// received_file_process.
void received_file_close(ReceivedFile& file);

// Closes and deletes the temporary file and forgets the transfer; nothing
// is merged. Harmless when there is none.
void received_file_discard(ReceivedFile& file);

// How the post-processing of a transfer ended.
enum class ReceiveOutcome {
    NOTHING,        // no temporary file: nothing to do
    INCOMPLETE,     // its size is not the announced one: nothing changed
    NOT_RECORDS,    // not a record file of whole records of its kind: nothing changed
    WRITE_FAILED,   // the local file could not be written: nothing changed
    LOG_REPLACED,   // "Yes": the local log is the received one, byte for byte
    LOG_KEPT,       // "No": the local log is as it was (a missing one stays missing)
    RECORD_ADDED,   // the item is the master file's last record
    MASTER_MERGED,  // every received record was appended, in order
};

// Asks whether the received log may replace the local one; true for "Yes".
// Called without the store lock held, so the reminder is not kept waiting
// while the person decides.
using ReplaceLogQuestion = std::function<bool()>;

// The post-processing: closes the temporary file, checks its size against
// the announced one and its contents against its kind, then merges or
// replaces under the store lock and hands off the next alarm after items
// were added. The temporary file is gone afterwards, whatever the outcome,
// and `file` is reset. `added` (optional) gets the number of items added.
[[nodiscard]] ReceiveOutcome received_file_process(ReceivedFile& file, const ReplaceLogQuestion& replace_log, int* added = nullptr);

// Whether the outcome changed nothing because of what was received or a
// failed write (as opposed to a merge, a replacement or a "No").
bool receive_outcome_failed(ReceiveOutcome outcome);

// The status line shown when the post-processing has run: "Meds && ToDos
// Received", "Reccord Received", "Failed"; "" for a log's outcomes (the
// progress screen closes) and for NOTHING (the status stays).
std::string receive_outcome_status(ReceiveOutcome outcome);

}  // namespace dnv
