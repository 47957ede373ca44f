// Conversion between the data files' 8-bit text (Windows-1252: one byte a
// character, so ½ is 0xBD and ¼ is 0xBC) and UTF-8. A character outside
// Windows-1252 becomes "?". Invalid UTF-8 bytes also become "?".
#pragma once

#include <string>
#include <string_view>

namespace dnv {

std::string cp1252_to_utf8(std::string_view text);
std::string utf8_to_cp1252(std::string_view text);

}  // namespace dnv
