// An item's stored texts as people read them: without the blanks that the
// fields pad with, in UTF-8, and the dose as one sentence ("Take 1 Pill").
// The alarm, its notification, the report and the calendar export all say
// a dose in these words.
#pragma once

#include <string>

#include "schedule/item.h"

namespace dnv {

// The stored 8-bit text without blanks (spaces, tabs) at either end.
std::string trimmed_text(const std::string& stored);

// The same in UTF-8, as shown.
std::string shown_text(const std::string& stored);

// The dose: the action word, the amount and the unit that say something,
// joined by spaces, in UTF-8 ("Take 1 Pill", "Apply Thin layer"); "" when
// none does.
std::string dose_sentence(const ItemRecord& item);

}  // namespace dnv
