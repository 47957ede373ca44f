// The emergency information: "Ed911.pdb", one record per category, record
// k + 1 for category k of the list. Its layout is EMERGENCY_FIELDS (codec:
// store/field_codec.h).
#pragma once

#include <array>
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

// The categories in list order; category k is record k + 1.
inline constexpr std::array<const char*, 11> EMERGENCY_CATEGORIES = {
    "PATIENT INFORMATION", "CURRENT MEDICATIONS", "MEDICAL CONDITIONS", "SPECIAL CAUTIONS",
    "ALLERGIES",           "NEXT OF KIN",         "DOCTOR LIST",        "HOSPITAL ADMISSIONS",
    "MEDICAL PROCEDURES",  "SURGERY DATES",       "OTHER INFORMATIONS"};
constexpr int EMERGENCY_CATEGORY_COUNT = static_cast<int>(EMERGENCY_CATEGORIES.size());

constexpr const char* PRIVATE_YES = "Yes";
constexpr const char* PRIVATE_NO = "No";

// Makes sure the file holds its eleven records: creates it when missing and
// adds eleven never-saved (empty) records to a file that holds none. 1 when
// the file then has records to edit.
[[nodiscard]] int emergency_ensure_file();

// Category k (0..10) from record k + 1: 1, or 0 (category untouched) when
// the file or the record cannot be read.
int emergency_read(int k, EmergencyCategory& category);

// Saves category k: its name as the title, the text, and "Yes" when marked
// private, else "No"; an empty text is always "No". The file is created
// (with its eleven records) when it has disappeared. 1 when written.
[[nodiscard]] int emergency_save(int k, const std::string& text, bool private_mark);

// The view's text: for each record in order whose mark is exactly "No" (or,
// with include_private, also "Yes") and whose text is not empty, the heading
// "* TITLE *", a line of 48 dashes, the text, an empty line and the dashes
// again, lines joined by CR LF. 8-bit text; "" when there is no file.
std::string emergency_view_text(bool include_private = false);

}  // namespace dnv
