// The title a prompt shows in its dark title bar: its caller's, at most 24
// characters.
#pragma once

#include <string>

#include "platform/text.h"

namespace dnv {

constexpr size_t PROMPT_TITLE_CHARS = 24;

inline std::string prompt_title(const std::string& title) { return utf8_prefix(title, PROMPT_TITLE_CHARS); }

}  // namespace dnv
