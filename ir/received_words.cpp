#include "ir/received_words.h"

#include <cstdint>
#include <cstdio>

#include "platform/text.h"

namespace dnv {
namespace {

void append_hex_byte(std::string& out, unsigned char byte) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", byte);
    out += buf;
}

void append_code_point(std::string& out, std::uint32_t cp) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
    out += buf;
}

// The length of the valid UTF-8 sequence at `text[at]` and its code point;
// 0 when the bytes there are not one (a stray continuation byte, a cut or
// overlong sequence, a surrogate, beyond U+10FFFF).
size_t utf8_sequence(std::string_view text, size_t at, std::uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// Characters that print nothing of their own but change how the text
// around them reads: C1 controls, invisible marks, the direction marks and
// overrides, line and paragraph separators, the byte order mark.
bool is_hidden_mark(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF;
}

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        std::uint32_t cp = 0;
        const size_t length = utf8_sequence(text, at, cp);
        if (length == 0) {
            append_hex_byte(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (cp < 0x20 || cp == 0x7F)
            append_hex_byte(out, static_cast<unsigned char>(cp));
        else if (cp == '\\')
            out += "\\\\";
        else if (is_hidden_mark(cp))
            append_code_point(out, cp);
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string shown_item_name(std::string_view cp1252) {
    // Windows-1252 maps every byte below 0x20 and 0x7F to itself, so the
    // controls survive the conversion to be written out.
    return shown_text(cp1252_to_utf8(cp1252));
}

std::string add_items_heading(const ReceivedOffer& offer) {
    std::string what;
    if (offer.medications > 0) what = plural(offer.medications, "medication", "medications");
    if (offer.todos > 0) what += (what.empty() ? "" : " and ") + plural(offer.todos, "to-do", "to-dos");
    if (what.empty()) what = "nothing";
    const std::string from = offer.from.empty() ? received_kind_name(offer.kind) : shown_text(offer.from);
    return "Add " + what + " from " + from + "?";
}

std::string add_items_question(const ReceivedOffer& offer, size_t max_chars, size_t name_chars) {
    std::string text = add_items_heading(offer);
    const size_t count = offer.names.size();
    size_t shown = 0;
    for (; shown < count; ++shown) {
        // Cut before it is written out, so no written-out character is cut.
        std::string name = cp1252_to_utf8(offer.names[shown]);
        if (utf8_length(name) > name_chars) name = utf8_prefix(name, name_chars > 3 ? name_chars - 3 : 0) + "...";
        const std::string line = "\r\n" + shown_text(name);
        const size_t left = count - shown - 1;
        const size_t tail = left ? utf8_length("\r\nand " + std::to_string(left) + " more") : 0;
        if (utf8_length(text) + utf8_length(line) + tail > max_chars) break;
        text += line;
    }
    if (shown < count) text += "\r\nand " + std::to_string(count - shown) + " more";
    return text;
}

}  // namespace dnv
