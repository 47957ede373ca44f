// The pick lists: "DNVDwn.pdb", eight records, record n holding list n.
//
// Each record is one text, the list's entries in order separated by "@"
// (no "@" before the first or after the last, no escaping); its layout is
// PICK_LIST_FIELDS (codec: store/field_codec.h).
#pragma once

#include <string>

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

}  // namespace dnv
