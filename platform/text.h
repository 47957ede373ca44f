// Conversion between the data files' 8-bit text (Windows-1252: one byte a
// character, so ½ is 0xBD and ¼ is 0xBC) and UTF-8. A character outside
// Windows-1252 becomes "?". Invalid UTF-8 bytes also become "?".
#pragma once

#include <string>
#include <string_view>

namespace dnv {

std::string cp1252_to_utf8(std::string_view text);
std::string utf8_to_cp1252(std::string_view text);

// Length of UTF-8 text in characters (code points), and its first `n`
// characters: the screens limit texts by characters, not bytes.
size_t utf8_length(std::string_view text);
std::string utf8_prefix(std::string_view text, size_t n);

}  // namespace dnv
