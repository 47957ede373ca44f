// The pick lists: "DNVDwn.pdb", eight records, record n holding list n.
//
// Each record is one text, the list's entries in order separated by "@"
// (no "@" before the first or after the last, no escaping); its layout is
// PICK_LIST_FIELDS (codec: store/field_codec.h).
//
//   list  used for                             default entries
//   1     the dose's action word               11  "Take", "Give", ... "Swallow"
//   2     the dose's unit                      14  "Pill", "Tablet", ... "Vial"
//   3     "In:"                                13  " ", "Affected Eye", ... "Mouth"
//   4     "With:"                              14  " ", "Water", ... "Crackers"
//   5     "For:"                               15  " ", "B/P", ... "Anti-coag"
//   6     the doctors' names                    1  "?"
//   7     the doctors' phone numbers            1  "?"
//   8     the reasons of the log                7  " ", "Allergies", ... "See Notes"
//
// A blank entry (" ") means "none". An entry is at most PICK_ENTRY_MAX
// characters and a list at most PICK_LIST_MAX_ENTRIES entries as the editor
// makes them; a record is read as it is, so an entry typed with an "@"
// comes back as two entries.
//
// Texts here are 8-bit (Windows-1252), as stored. The file is created once,
// at start-up (ensure_pick_lists), and from then on rewritten record by
// record by the editor (picks/pick_list_screen.h). Every operation opens
// the file, reads or writes and closes it again; writes hold the store lock.
#pragma once

#include <string>
#include <vector>

#include "store/field_table.h"

namespace dnv {

constexpr const char* PICK_LIST_FILE = "DNVDwn.pdb";

struct PickListRecord {
    std::string entries;  // "Take@Give@..."

    bool operator==(const PickListRecord&) const = default;
};

inline constexpr Field<PickListRecord> PICK_LIST_FIELDS[] = {
    {"entries", FieldType::TEXT, 0, FieldMeaning::LIST, &PickListRecord::entries},
};
static_assert(fields_consistent(std::span<const Field<PickListRecord>>(PICK_LIST_FIELDS)));

constexpr int PICK_LIST_COUNT = 8;
// The lists by number (= record number).
constexpr int PICK_ACTIONS = 1;
constexpr int PICK_UNITS = 2;
constexpr int PICK_SITES = 3;          // "In:"
constexpr int PICK_WITH = 4;           // "With:"
constexpr int PICK_PURPOSES = 5;       // "For:"
constexpr int PICK_DOCTORS = 6;
constexpr int PICK_DOCTOR_PHONES = 7;
constexpr int PICK_REASONS = 8;

constexpr size_t PICK_ENTRY_MAX = 20;
constexpr int PICK_LIST_MAX_ENTRIES = 16;
// The entry every list shows last on screen: a command that opens the
// editor, never a value.
constexpr const char* PICK_EDIT_ENTRY = "Edit..";

// The default text of list n (1..PICK_LIST_COUNT), as a new file holds it;
// empty for any other n.
std::string default_pick_list(int n);

// The entries of a record's text: each "@" ends an entry, the text after
// the last "@" (or all of it) is the last one. Two "@" in a row give an
// empty entry; an empty text gives one empty entry.
std::vector<std::string> split_pick_list(const std::string& text);

// The entries joined with "@" between them; no entries give "".
std::string join_pick_list(const std::vector<std::string>& entries);

// At start-up: when "DNVDwn.pdb" cannot be opened for reading and writing,
// creates it with the eight default lists; an existing file is left as it
// is. 1 when the file exists afterwards.
[[nodiscard]] int ensure_pick_lists();

// The entries of list n. 1 when record n was read. 0 when the file or
// record n is missing (or n is no list number): entries then hold the
// default list n, which is what the screens show in its place (nothing for
// a wrong n).
int read_pick_list(int n, std::vector<std::string>& entries);

// Writes the entries joined with "@" over record n. When the file holds
// fewer than n records, the missing ones before n are first filled with
// their default lists, so that every record keeps its number. 0, and
// nothing written, when n is no list number or the file cannot be opened
// for reading and writing (it is never created here).
[[nodiscard]] int store_pick_list(int n, const std::vector<std::string>& entries);

}  // namespace dnv
