// Field-by-field decoding of the data files for `dnv dump`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace dnv::tool {

// The kinds of data file `dnv dump` knows, chosen by file name or --as.
enum class FileKind { ITEMS, LOG, PREFERENCES, PICK_LISTS, EMERGENCY, ACCESS, UNKNOWN };

FileKind kind_from_name(const std::string& path);
FileKind kind_from_option(const std::string& name);  // "items", "log", ...

// Decodes the file into one JSON object per record (for Access.pdb, one
// object). Returns 0 with a message in `error` when the file cannot be read
// or is not what it claims to be.
int dump_file(const std::string& path, FileKind kind, std::vector<nlohmann::ordered_json>& records,
              std::string& error);

// A record object as indented "field: value" lines for people.
std::string dump_text(const nlohmann::ordered_json& record);

}  // namespace dnv::tool
