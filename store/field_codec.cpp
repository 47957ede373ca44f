/*
 * Reads and writes record fields as big-endian bytes: 32-bit integers, floats and doubles by their
 * bit patterns, and zero-ended strings. Readers take a FieldCursor and move its pos toward end. A
 * read that finds too few bytes leaves pos at end and yields zero, so every later read also yields
 * zero or empty. Writers append to a RecordBuilder's bytes in the layout the readers expect.
 */
#include "store/field_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dnv {

std::uint32_t load_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void store_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint8_t get_byte(FieldCursor& c) {
    if (c.remaining() < 1) return 0;
    return *c.pos++;
}

std::uint32_t get_u32(FieldCursor& c) {
    if (c.remaining() < 4) {
        c.pos = c.end;
        return 0;
    }
    std::uint32_t v = load_be32(c.pos);
    c.pos += 4;
    return v;
}

float get_float(FieldCursor& c) { return std::bit_cast<float>(get_u32(c)); }

double get_double(FieldCursor& c) {
    if (c.remaining() < 8) {
        c.pos = c.end;
        return 0.0;
    }
    // The high word comes first: 1.0 is stored as 0x3FF00000 then 0x00000000.
    std::uint64_t v = (std::uint64_t{load_be32(c.pos)} << 32) | load_be32(c.pos + 4);
    c.pos += 8;
    return std::bit_cast<double>(v);
}

std::string_view get_string(FieldCursor& c) {
    const std::uint8_t* zero = std::find(c.pos, c.end, std::uint8_t{0});
    std::string_view text(reinterpret_cast<const char*>(c.pos), static_cast<size_t>(zero - c.pos));
    // A string with no zero byte takes the rest of the record and leaves the cursor at end;
    // otherwise the zero is stepped over.
    c.pos = zero == c.end ? c.end : zero + 1;
    return text;
}

std::string get_text(FieldCursor& c, size_t max) {
    const std::string_view text = get_string(c);
    // The limit counts bytes: max 3 on "hello" gives "hel".
    return std::string(text.substr(0, std::min(text.size(), max)));
}

void put_byte(RecordBuilder& b, unsigned value) {
    // Only the low 8 bits are kept, so 0x1FF writes 0xFF.
    b.bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void put_u32(RecordBuilder& b, std::uint32_t value) {
    size_t at = b.bytes.size();
    b.bytes.resize(at + 4);
    store_be32(b.bytes.data() + at, value);
}

void put_float(RecordBuilder& b, float value) { put_u32(b, std::bit_cast<std::uint32_t>(value)); }

void put_double(RecordBuilder& b, double value) {
    std::uint64_t v = std::bit_cast<std::uint64_t>(value);
    put_u32(b, static_cast<std::uint32_t>(v >> 32));
    put_u32(b, static_cast<std::uint32_t>(v));
}

void put_string(RecordBuilder& b, std::string_view text) {
    auto zero = text.find('\0');
    // The text is cut at its first zero byte, because get_string would end the string there on
    // reading.
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    b.bytes.insert(b.bytes.end(), text.begin(), text.end());
    b.bytes.push_back(0);
}

}  // namespace dnv
