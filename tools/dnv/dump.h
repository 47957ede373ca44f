// Field-by-field decoding of the data files for `dnv dump`, walking each
// record kind's own field table.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/field_codec.h"
#include "store/field_table.h"

namespace dnv::tool {

// The kinds of data file `dnv dump` knows, chosen by file name or --as.
enum class FileKind { ITEMS, LOG, PREFERENCES, PICK_LISTS, EMERGENCY, ALARMS, ACCESS, UNKNOWN };

FileKind kind_from_name(const std::string& path);
FileKind kind_from_option(const std::string& name);  // "items", "log", ...

// One decoded field: its name, its value as stored (texts as UTF-8) and
// what it means, for showing it readably.
struct DumpedField {
    std::string name;
    nlohmann::ordered_json value;
    FieldMeaning meaning = FieldMeaning::PLAIN;
};
using DumpedRecord = std::vector<DumpedField>;

// Decodes the file into one record per record of the file, each led by its
// number and length (for Access.pdb, one record). Texts are shown whole,
// as stored, beyond the limits the readers cut them to. Returns 0 with a
// message in `error` when the file cannot be read or is not what it claims
// to be.
int dump_file(const std::string& path, FileKind kind, std::vector<DumpedRecord>& records, std::string& error);

// The fields of one record of a file of that kind (not ACCESS).
DumpedRecord decode_record(FileKind kind, const Bytes& record);

// A record as one JSON object.
nlohmann::ordered_json dump_json(const DumpedRecord& record);
// A record as indented "field: value" lines for people, with dates and
// clock times beside day numbers and times of day.
std::string dump_text(const DumpedRecord& record);

}  // namespace dnv::tool
