/*
 * Builds and reads the byte form of OBEX packets: the builders append a one-byte code and a
 * big-endian 16-bit total length, then fixed fields or one header, while the parsers frame a
 * packet by its stated length and walk its headers without copying. `obex_parse` must come first,
 * since `obex_connect_info`, `obex_headers` and `obex_decode_text` read only through the
 * `ObexPacket` or `ObexHeader` pointers it yields, which point into the caller's buffer and last
 * only as long as it does. Names travel from UTF-8 into big-endian UTF-16 and back, with malformed
 * input turned into '?'.
 */
#include "ir/obex_packet.h"

namespace dnv {
namespace {

// The largest total length a 16-bit length field can state; the PUT builders refuse anything
// longer so that `put_u16` never has to drop high bits.
constexpr std::size_t MAX_LENGTH = 0xFFFF;

// Writes the low 16 bits, high byte first; any higher bits of `value` are lost, so callers check
// the value against MAX_LENGTH before calling.
void put_u16(Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Reads two bytes as a big-endian number; the caller must make sure both lie inside the buffer.
std::uint16_t get_u16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

void put_unit(Bytes& out, std::uint32_t unit) { put_u16(out, unit); }

// The next code point of UTF-8 text at `at`, advancing it; '?' for a byte
// that does not start a well-formed sequence.
std::uint32_t next_code_point(const std::string& text, std::size_t& at) {
    // Each path below moves `at` forward by at least one byte, so the caller's loop always ends,
    // even on bytes that are not UTF-8.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(at);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        ++at;
        return '?';
    }
    // A sequence needs bytes at..at+extra, so the last of them must lie before size; a two-byte
    // lead that is the last byte of the text fails here.
    if (at + extra >= text.size()) {  // fewer continuation bytes than the lead promises
        ++at;
        return '?';
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        // On a bad continuation byte only the lead is skipped, so the next call starts again at
        // that byte.
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return '?';
        }
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    // Rejects overlong forms (such as C0 80 for U+0000), values past U+10FFFF and UTF-16 surrogate
    // values, which may not appear in UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return '?';
    }
    at += extra + 1;
    return cp;
}

// Expects a valid code point; `obex_decode_text` only passes a BMP unit or a value rebuilt from a
// surrogate pair.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

Bytes obex_connect_request(std::uint8_t flags) {
    Bytes out{OBEX_CONNECT};
    put_u16(out, OBEX_CONNECT_SIZE);
    out.push_back(OBEX_VERSION);
    out.push_back(flags);
    put_u16(out, OBEX_SENDER_MAX_PACKET);
    return out;
}

Bytes obex_connect_answer(std::uint8_t flags, std::uint16_t max_packet) {
    Bytes out{OBEX_SUCCESS};
    put_u16(out, OBEX_CONNECT_SIZE);
    out.push_back(OBEX_VERSION);
    out.push_back(flags);
    put_u16(out, max_packet);
    return out;
}

Bytes obex_answer(std::uint8_t code) {
    Bytes out{code};
    put_u16(out, OBEX_HEAD_SIZE);
    return out;
}

Bytes obex_disconnect_request() {
    Bytes out{OBEX_DISCONNECT};
    put_u16(out, OBEX_HEAD_SIZE);
    return out;
}

Bytes obex_name_utf16(const std::string& name) {
    Bytes out;
    for (std::size_t at = 0; at < name.size();) {
        const std::uint32_t cp = next_code_point(name, at);
        // Code points above the BMP become a surrogate pair: U+1F600 gives v = 0xF600, so D83D
        // then DE00.
        if (cp >= 0x10000) {
            const std::uint32_t v = cp - 0x10000;
            put_unit(out, 0xD800 | (v >> 10));
            put_unit(out, 0xDC00 | (v & 0x3FF));
        } else {
            put_unit(out, cp);
        }
    }
    // The terminating zero unit is counted in the header's length, so "A" gives the four bytes 00
    // 41 00 00.
    put_unit(out, 0);
    return out;
}

Bytes obex_put_name(const std::string& name) {
    const Bytes text = obex_name_utf16(name);
    // Example: for "A" the length is 3 + 3 + 4 = 10, which gives 02 000A 01 0007 00 41 00 00.
    const std::size_t length = OBEX_HEAD_SIZE + OBEX_HEADER_HEAD_SIZE + text.size();
    if (length > MAX_LENGTH) return {};
    Bytes out{OBEX_PUT};
    put_u16(out, length);
    out.push_back(OBEX_HEADER_NAME);
    // This header length is the whole length minus the packet head, so it fits 16 bits once the
    // check above passes.
    put_u16(out, OBEX_HEADER_HEAD_SIZE + text.size());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes obex_put_body(const std::uint8_t* data, std::size_t size, bool final) {
    // An empty final body is allowed: size 0 gives 82 0006 49 0003.
    const std::size_t length = OBEX_HEAD_SIZE + OBEX_HEADER_HEAD_SIZE + size;
    if (length > MAX_LENGTH) return {};
    Bytes out{final ? OBEX_PUT_FINAL : OBEX_PUT};
    out.reserve(length);
    put_u16(out, length);
    out.push_back(final ? OBEX_HEADER_END_OF_BODY : OBEX_HEADER_BODY);
    put_u16(out, OBEX_HEADER_HEAD_SIZE + size);
    if (size) out.insert(out.end(), data, data + size);
    return out;
}

std::size_t obex_stated_length(const std::uint8_t* head) { return get_u16(head + 1); }

int obex_parse(const std::uint8_t* data, std::size_t size, ObexPacket& out) {
    if (data == nullptr || size < OBEX_HEAD_SIZE) return 0;
    const std::size_t length = obex_stated_length(data);
    // Later reads rely on this check: every header walk stays within `length`, which is now known
    // to be no more than the bytes at hand.
    if (length < OBEX_HEAD_SIZE || length > size) return 0;
    out.code = data[0];
    out.length = length;
    out.bytes = data;
    return 1;
}

int obex_connect_info(const ObexPacket& packet, ObexConnectInfo& out) {
    // Bytes 3 to 6 are read below, so the packet must state at least the seven bytes of a CONNECT.
    if (packet.length < OBEX_CONNECT_SIZE) return 0;
    out.version = packet.bytes[3];
    out.flags = packet.bytes[4];
    out.max_packet = get_u16(packet.bytes + 5);
    return 1;
}

int obex_headers(const ObexPacket& packet, std::size_t offset, std::vector<ObexHeader>& out) {
    out.clear();
    std::size_t at = offset;
    // An offset at or beyond the packet's end yields no headers and 1.
    while (at < packet.length) {
        const std::uint8_t id = packet.bytes[at];
        const std::size_t left = packet.length - at;
        ObexHeader h;
        h.id = id;
        std::size_t whole = 0;
        switch (id & 0xC0) {
            case 0x00:
            case 0x40: {
                // Both the length field and the header it states must fit in what is left; a
                // stated length below 3 would not move `at` forward and could describe a header
                // with a negative size.
                if (left < OBEX_HEADER_HEAD_SIZE) return 0;
                whole = get_u16(packet.bytes + at + 1);
                if (whole < OBEX_HEADER_HEAD_SIZE || whole > left) return 0;
                h.value = packet.bytes + at + OBEX_HEADER_HEAD_SIZE;
                h.size = whole - OBEX_HEADER_HEAD_SIZE;
                break;
            }
            case 0x80:
                whole = 2;
                if (whole > left) return 0;
                h.value = packet.bytes + at + 1;
                h.size = 1;
                break;
            default:
                whole = 5;
                if (whole > left) return 0;
                h.value = packet.bytes + at + 1;
                h.size = 4;
                break;
        }
        out.push_back(h);
        at += whole;
    }
    return 1;
}

const ObexHeader* obex_find_header(const std::vector<ObexHeader>& headers, std::uint8_t id) {
    for (const ObexHeader& h : headers)
        if (h.id == id) return &h;
    return nullptr;
}

int obex_decode_text(const ObexHeader& header, std::string& utf8) {
    utf8.clear();
    if (header.size % 2 != 0) return 0;
    std::vector<std::uint32_t> units;
    for (std::size_t k = 0; k < header.size; k += 2) units.push_back(get_u16(header.value + k));
    // Only one trailing zero unit is dropped; any zero units before it stay in the text.
    if (!units.empty() && units.back() == 0) units.pop_back();
    for (std::size_t k = 0; k < units.size(); ++k) {
        const std::uint32_t u = units[k];
        // A high surrogate counts only when a low one follows it; otherwise, like a lone low
        // surrogate, it becomes '?'.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            append_utf8(utf8, 0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            utf8 += '?';
        } else {
            append_utf8(utf8, u);
        }
    }
    return 1;
}

}  // namespace dnv
