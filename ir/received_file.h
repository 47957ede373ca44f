// What the receiver does with a file beamed to it by another copy of the
// program, whatever carried it.
//
// The sender names the file "<name>@<size>" (DNVMst.pdb@812). Three names
// are accepted, each standing for one kind of payload:
//
//   NAME          KIND     WHAT BECOMES OF IT
//   DNVMst.pdb    MASTER   every record is appended to the local master file
//   record.txt    RECORD   the bytes are appended as one item record
//   DNV-Log.pdb   LOG      replaces the local log
//
// Nothing is added or replaced unless the person says so: the items'
// question names them ("Add 3 medications and 2 to-dos from 127.0.0.1?",
// ir/received_words.h), the log's asks whether it may replace the local
// one.
//
// Anything else is refused before a byte is stored. The received text never
// reaches a path: the temporary file is named after the kind
// ("Temp_DNVMst.pdb" in the data folder), so a name such as
// "../DNVMst.pdb@9" cannot place a file anywhere. The size must be plain
// decimal digits and at most MAX_RECEIVED_SIZE.
//
// The temporary file is made and at once removed from the folder under the
// store lock: the transfer keeps it open and writes and reads it through
// that, so transfers running at the same time never meet in it, and a
// receiver that is killed half-way leaves nothing behind. One left by a
// receiver that kept it in the folder (a kill between making and removing
// it) is cleared when the next transfer begins.
//
// One transfer, in order:
//   received_file_begin     checks the name, makes the temporary file
//   received_file_write     appends body bytes as they arrive
//   received_file_check     once the last byte has come: its size and its
//                           contents against its kind and, for items, the
//                           limit of the master file; what it would add
//                           (ReceivedOffer), for the question
//   received_file_apply     after "Yes": merges or replaces under the
//                           store lock (the limit looked at again there)
//   received_file_decline   after "No": nothing is added
//   received_file_discard   (cancel, broken link) nothing is merged
// received_file_process runs check, the question and apply or decline in
// one call.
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
#include <vector>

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

// The most items the master file may hold after received ones are added.
// Nobody keeps that many medications and to-dos; beyond it every list and
// every look for the next alarm slows down, so a sender that beams the
// same file again and again cannot grow the file without end. A transfer
// that would pass it adds nothing.
constexpr int RECEIVED_ITEMS_LIMIT = 10000;

// Statuses of the receiving side's progress screen ("&&" shows one "&").
constexpr const char* RECEIVE_STATUS_RECEIVING = "Receivng...";
constexpr const char* RECEIVE_STATUS_UPDATING = "Updating...";
constexpr const char* RECEIVE_STATUS_MASTER = "Meds && ToDos Received";
constexpr const char* RECEIVE_STATUS_RECORD = "Reccord Received";
constexpr const char* RECEIVE_STATUS_FAILED = "Failed";
constexpr const char* RECEIVE_STATUS_TOO_MANY = "Over 10000 items: none added";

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

// What a checked file would add or replace, for the question and the
// merge.
struct ReceivedOffer {
    ReceivedKind kind = ReceivedKind::NONE;
    std::string from;                // who sent it (an address), for the question; may be empty
    int medications = 0;             // items among `records` that are medications
    int todos = 0;                   // ... and to-dos
    std::vector<std::string> names;  // each item's name as stored (Windows-1252), in order
    std::vector<Bytes> records;      // MASTER, RECORD: the item records, in order
    Bytes log;                       // LOG: the whole received log
};

// One transfer's temporary file, and once checked what it holds.
struct ReceivedFile {
    ReceivedName name;
    std::FILE* out = nullptr;  // the temporary file, no longer in the folder
    long long written = 0;
    ReceivedOffer offer;       // filled by received_file_check
    bool checked = false;      // received_file_check found it whole and sound

    ReceivedFile() = default;
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;
    ~ReceivedFile();  // closes the temporary file, which is then gone
};

// Starts a transfer of an accepted name: under the store lock clears a
// temporary file left in the data folder from before, makes the transfer's
// own and removes it from the folder at once. 1, or 0 (no file made) when
// the name is not accepted, a transfer has already begun, or the file
// cannot be made.
[[nodiscard]] int received_file_begin(ReceivedFile& file, const ReceivedName& name);

// Whether a transfer has begun and not yet been dealt with.
bool received_file_begun(const ReceivedFile& file);

// Appends body bytes to the temporary file. 0 when no temporary file is
// open, the bytes would pass the announced size, or the write fails; the
// caller then discards the transfer.
[[nodiscard]] int received_file_write(ReceivedFile& file, const std::uint8_t* data, size_t size);

// Whether every announced byte has come.
bool received_file_complete(const ReceivedFile& file);

// Forgets the transfer and closes its temporary file; nothing is merged.
// Harmless when there is none.
void received_file_discard(ReceivedFile& file);

// How the post-processing of a transfer ended.
enum class ReceiveOutcome {
    NOTHING,         // no temporary file: nothing to do
    CHECKED,         // whole and what its name says: `offer` tells what it would add
    INCOMPLETE,      // its size is not the announced one: nothing changed
    NOT_RECORDS,     // not a record file of whole records of its kind: nothing changed
    TOO_MANY,        // the master file would pass RECEIVED_ITEMS_LIMIT: nothing changed
    WRITE_FAILED,    // the local file could not be written: nothing changed
    LOG_REPLACED,    // "Yes": the local log is the received one, byte for byte
    LOG_KEPT,        // "No": the local log is as it was (a missing one stays missing)
    ITEMS_DECLINED,  // "No": no item was added
    RECORD_ADDED,    // the item is the master file's last record
    MASTER_MERGED,   // every received record was appended, in order
};

// Reads back what came and checks it: the size against the announced one,
// the contents against the kind, and for items whether the master file
// would stay within RECEIVED_ITEMS_LIMIT; for a log whether the data
// folder can be written (a log that could be neither replaced nor created
// is not asked about). CHECKED, with `file.offer` filled (`from` left as it
// was); otherwise the transfer is discarded and the outcome says why.
[[nodiscard]] ReceiveOutcome received_file_check(ReceivedFile& file);

// Adds or replaces what a checked file holds, under the store lock, and
// hands off the next alarm after items were added: MASTER_MERGED,
// RECORD_ADDED or LOG_REPLACED, else TOO_MANY (the master file grew
// meanwhile) or WRITE_FAILED with nothing changed; NOTHING when the file
// was not checked. `file` is reset; `added` (optional) gets the number of
// items added.
[[nodiscard]] ReceiveOutcome received_file_apply(ReceivedFile& file, int* added = nullptr);

// The person said "No": nothing is added. LOG_KEPT or ITEMS_DECLINED
// (NOTHING when the file was not checked); `file` is reset.
ReceiveOutcome received_file_decline(ReceivedFile& file);

// Asks whether the received log may replace the local one; true for "Yes".
// Called without the store lock held, so the reminder is not kept waiting
// while the person decides.
using ReplaceLogQuestion = std::function<bool()>;
// Asks whether the received items may be added; true for "Yes". Called
// without the store lock held.
using AddItemsQuestion = std::function<bool(const ReceivedOffer& offer)>;

// Whether the person is asked about the offer: for a log, and for items
// unless there are none (an empty master file adds nothing).
bool received_offer_asks(const ReceivedOffer& offer);

// The whole post-processing: check, the question of the kind (an empty
// question is "No") and apply or decline. `added` (optional) gets the
// number of items added.
[[nodiscard]] ReceiveOutcome received_file_process(ReceivedFile& file, const ReplaceLogQuestion& replace_log,
                                                   const AddItemsQuestion& add_items, int* added = nullptr);

// Whether the outcome changed nothing because of what was received or a
// failed write (as opposed to a merge, a replacement or a "No").
bool receive_outcome_failed(ReceiveOutcome outcome);

// The status line shown when the post-processing has run: "Meds && ToDos
// Received", "Reccord Received", "Failed", RECEIVE_STATUS_TOO_MANY; "" for
// the answers to a question that end the transfer (the log's, a "No") and
// for NOTHING and CHECKED (the status stays).
std::string receive_outcome_status(ReceiveOutcome outcome);

}  // namespace dnv
