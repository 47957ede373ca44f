// What the beam commands send, and how long the files they make live.
//
//   COMMAND               SENDS                              FILE AFTERWARDS
//   Share DNV Info        the share note "ShareDNVInfo.txt"  deleted
//   Beam Log              the log's spreadsheet export       deleted
//   Beam Meds && ToDos    the master file as it lies         kept, never changed
//   Beam (an item)        its stored record as "record.txt"  deleted, with its folder
//
// A file made only for a transfer is deleted once the transfer's progress
// screen has been closed, whether the transfer succeeded, failed or was
// cancelled. The sending itself is the caller's (the progress screen of
// the sender), given here as a function of the file's full path.
//
// "record.txt" is written to a folder of its own made for the transfer
// (under TMPDIR, default /tmp), never to a fixed shared path: nothing
// another user placed there can be overwritten or sent instead, and two
// copies of the program never share it. The receiver relies only on the
// file's name.
#pragma once

#include <functional>
#include <string>

#include "platform/file_io.h"
#include "platform/variant_time.h"

namespace dnv {

constexpr const char* SHARE_NOTE_FILE = "ShareDNVInfo.txt";

// Shown (caption "Msg") when "record.txt" cannot be made.
constexpr const char* RECORD_FILE_FAILED_TEXT = "File Creation Failed";
constexpr const char* RECORD_FILE_FAILED_CAPTION = "Msg";

// The note (UTF-8): three lines separated by CR LF, no line end after the
// last: an invitation to try the program, what it runs on, and where to get
// it, with `url` (line breaks in it dropped); without an address the last
// line says to ask the sender.
std::string share_note_text(const std::string& url);
// The same with the share_note_url of the installation's settings.
std::string share_note_text();

// Creates or replaces "ShareDNVInfo.txt" in the data folder with the note
// as 8-bit text, no terminator. 1, or 0 when the file cannot be written
// (then nothing is written).
[[nodiscard]] int write_share_note();

// Sends the file at a full path; returns when the transfer's progress
// screen has been closed: true when the file was delivered whole, false
// when the transfer failed, was refused or was cancelled.
using SendFile = std::function<bool(const std::string& path)>;

// Sends a file made only for the transfer, then deletes it.
void send_and_delete(const std::string& path, const SendFile& send);

// "Share DNV Info" once the note has been written: sends it, then deletes
// it.
void send_share_note(const SendFile& send);

// "Beam Log": writes the spreadsheet export of the log as of `now` and
// sends it. Once it was delivered the file is deleted; when it was not
// (no device answered, the transfer failed or was cancelled) the file
// stays in the data folder and `kept` gets its full path, so the person is
// not left with nothing. 0 (nothing sent, no file left) when there is
// nothing to export or the export could not be written.
int send_log_export(VariantTime now, const SendFile& send, std::string* kept = nullptr);

// "Beam Meds && ToDos": sends the master file as it lies. 0 (nothing sent)
// when there is no master file.
int send_master_file(const SendFile& send);

// A file made to carry one item record: "record.txt" in a folder of its own.
struct RecordPayload {
    std::string path;    // ".../record.txt"
    std::string folder;  // the folder made for it
};

// Writes the record's bytes, exactly, as "record.txt" in a fresh folder. 1,
// or 0 when it cannot be made (nothing left behind).
[[nodiscard]] int record_payload_make(const Bytes& record, RecordPayload& payload);
// Deletes the file and its folder.
void record_payload_remove(RecordPayload& payload);

// "Beam" on an item: makes "record.txt" from the stored record's bytes,
// sends it and deletes it. 0 (nothing sent) when the file cannot be made;
// the caller then shows RECORD_FILE_FAILED_TEXT.
int send_item_record(const Bytes& record, const SendFile& send);

}  // namespace dnv
