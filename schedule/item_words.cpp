/*
 * Turns an item's padded 8-bit stored texts into UTF-8 for showing, trimming blanks at both ends
 * and joining the non-blank dose parts with single spaces.
 */
#include "schedule/item_words.h"

#include "platform/text.h"

namespace dnv {

std::string trimmed_text(const std::string& stored) {
    const size_t first = stored.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // For "  Pill " the first non-blank is at 2 and the last at 5, so the length is 5 - 2 + 1 = 4,
    // giving "Pill".
    return stored.substr(first, stored.find_last_not_of(" \t") - first + 1);
}

std::string shown_text(const std::string& stored) { return cp1252_to_utf8(trimmed_text(stored)); }

std::string dose_sentence(const ItemRecord& item) {
    std::string words;
    for (const std::string* part : {&item.dose_verb, &item.dose_text, &item.dose_unit}) {
        const std::string word = trimmed_text(*part);
        if (word.empty()) continue;
        if (!words.empty()) words += ' ';
        words += word;
    }
    return cp1252_to_utf8(words);
}

}  // namespace dnv
