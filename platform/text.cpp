/*
 * Converts between Windows-1252 bytes and UTF-8 one character at a time. Bytes 0x00..0x7F and
 * 0xA0..0xFF are their own code points; HIGH_CONTROL covers 0x80..0x9F in both directions.
 * utf8_length and utf8_prefix only tell lead bytes from continuation bytes (10xxxxxx) and check
 * nothing else.
 */
#include "platform/text.h"

#include <cstdint>

namespace dnv {
namespace {

// Code points of bytes 0x80..0x9F; 0 marks the five bytes Windows-1252
// leaves undefined (they map to U+FFFD's stand-in "?" on the way out).
constexpr char32_t HIGH_CONTROL[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes one code point in 1 to 4 bytes. For example, U+00BD (½): 0xC0 | (0xBD >> 6) = 0xC2, then
// 0x80 | (0xBD & 0x3F) = 0xBD.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Searches the 32 table entries in order. Any code point found nowhere becomes '?', including
// 0x80..0x9F themselves.
char cp1252_byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (HIGH_CONTROL[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    // The output is never shorter than the input, so ASCII text needs no further growth.
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else if (b < 0xA0)
            append_utf8(out, HIGH_CONTROL[b - 0x80] ? HIGH_CONTROL[b - 0x80] : U'?');
        else
            append_utf8(out, b);
    }
    return out;
}

std::string utf8_to_cp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        // Counts the continuation bytes from the lead byte's pattern: 110xxxxx one, 1110xxxx two,
        // 11110xxx three. A stray continuation byte or 11111xxx gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: masks 0x1F, 0x0F and 0x07 for one, two and three
        // continuation bytes.
        char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<std::uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is replaced and skipped; the byte that broke the sequence is read
        // again as a start of its own.
        if (!valid) {
            out.push_back('?');
            ++i;
            continue;
        }
        // For example, 0xC2 0xBD: cp = 0x02, then (0x02 << 6) | 0x3D = 0xBD, which lies in
        // 0xA0..0xFF and so becomes byte 0xBD.
        out.push_back(cp1252_byte(cp));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

size_t utf8_length(std::string_view text) {
    size_t count = 0;
    for (char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
    return count;
}

std::string utf8_prefix(std::string_view text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts before the first byte of character n + 1, so no character is split. For
            // example, "a½b" (61 C2 BD 62) with n = 2 gives the first 3 bytes. An n at or past the
            // length returns the whole text.
            if (count == n) return std::string(text.substr(0, i));
            ++count;
        }
    }
    return std::string(text);
}

}  // namespace dnv
