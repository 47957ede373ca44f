// The commands that beam something, each as the person meets it: the
// confirmations, the progress screen, and the files made for the transfer
// gone once the progress screen has closed (ir/beam_payload.h).
//
//   COMMAND                        CONFIRMS                         SENDS BY
//   "Share DNV Info" (main menu)   twice; "Beam Note" writes it     OBEX, the note
//   "Beam Log" (main menu)         once                             OBEX, the log export
//   "Beam Meds && ToDos" (main)    once                             peer, the master file
//   "Beam" (an entry's Record)     no                               peer, "record.txt"
//
// While receiving is off, the first confirmation of the three main-menu
// commands carries a note that says so and why (ir/receive_state.h).
#pragma once

#include "platform/file_io.h"

namespace dnv {

// The texts of the confirmations.
constexpr const char* SHARE_INFO_TITLE = "Share DNV Info";
constexpr const char* SHARE_INFO_MESSAGE = "Beam DNV Info message to a receiving PDA, IR-enabled PC, or laptop.";
constexpr const char* BEAM_LOG_TITLE = "Beam Log";
constexpr const char* BEAM_LOG_MESSAGE = "Beam Log to IR-enabled PC or laptop as .xls file.";
// After a "Beam Log" that did not reach a device: where the export is kept
// (its full path follows).
constexpr const char* BEAM_LOG_KEPT_TEXT = "The log was not sent. It is kept as\n";
constexpr const char* BEAM_ITEMS_TITLE = "Beam Meds && ToDos";
constexpr const char* BEAM_ITEMS_MESSAGE = "Beam all DNV Meds && ToDos to a receiving PDA.";
constexpr const char* BEAM_ACTION = "Beam";

// "Share DNV Info": confirms, shows the note to confirm again ("Beam Note"
// writes it), sends it to an OBEX device and deletes it.
void share_dnv_info();

// "Beam Log": confirms, writes the log's spreadsheet export, sends it to an
// OBEX device and deletes it; when it was not delivered, keeps it and says
// where it is. Nothing more when the log has no entries.
void beam_log();

// "Beam Meds && ToDos": confirms, then sends the master file to another
// copy of the program when there is one; the file stays as it is.
void beam_meds_and_todos();

// "Beam" of an entry screen: sends the bytes of one stored item record as
// "record.txt" to another copy of the program. "File Creation Failed"
// (caption "Msg") when the file cannot be made.
void beam_record(const Bytes& record);

// The entry screens' "Beam" once the item has been saved: reads record
// `record` of the master file and beams it. Nothing happens when it cannot
// be read.
void beam_stored_item(int record);

}  // namespace dnv
