// The emergency information: "Ed911.pdb", one record per category, record
// k + 1 for category k of the list. Its layout is EMERGENCY_FIELDS (codec:
// store/field_codec.h).
#pragma once

#include <string>

#include "store/field_table.h"

namespace dnv {

constexpr const char* EMERGENCY_FILE = "Ed911.pdb";

constexpr size_t EMERGENCY_TITLE_MAX = 19;
constexpr size_t EMERGENCY_TEXT_MAX = 1023;
constexpr size_t EMERGENCY_FLAG_MAX = 3;

struct EmergencyCategory {
    std::string title;         // the category's name; empty: never saved
    std::string text;          // lines separated by CR LF
    std::string private_flag;  // "Yes", "No", or empty: never saved

    bool operator==(const EmergencyCategory&) const = default;
};

inline constexpr Field<EmergencyCategory> EMERGENCY_FIELDS[] = {
    {"title", FieldType::TEXT, EMERGENCY_TITLE_MAX, FieldMeaning::PLAIN, &EmergencyCategory::title},
    {"text", FieldType::TEXT, EMERGENCY_TEXT_MAX, FieldMeaning::PLAIN, &EmergencyCategory::text},
    {"private_flag", FieldType::TEXT, EMERGENCY_FLAG_MAX, FieldMeaning::PLAIN, &EmergencyCategory::private_flag},
};
static_assert(fields_consistent(std::span<const Field<EmergencyCategory>>(EMERGENCY_FIELDS)));

}  // namespace dnv
