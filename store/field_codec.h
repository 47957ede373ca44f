// The field codec of record files, and the builder a record is serialised in.
//
// Every number is big-endian; text is 8-bit (Windows-1252) and
// zero-terminated. A record is a fixed sequence of fields:
//
//   kind     bytes       encoding
//   byte     1           unsigned 0..255
//   int32    4           two's complement, big-endian
//   float32  4           IEEE-754 single bit pattern, big-endian
//   double   8           IEEE-754 double bit pattern, big-endian
//   string   len + 1     the characters, then one zero byte ("" is one 0)
//
// Readers never read past the record: a field that the record no longer
// holds reads as 0, 0.0 or "" and leaves the cursor at the record's end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dnv {

using Bytes = std::vector<std::uint8_t>;

// A read position inside one record buffer.
struct FieldCursor {
    const std::uint8_t* pos;
    const std::uint8_t* end;

    explicit FieldCursor(const Bytes& record)
        : pos(record.data()), end(record.data() + record.size()) {}
    FieldCursor(const std::uint8_t* begin, const std::uint8_t* stop) : pos(begin), end(stop) {}
    size_t remaining() const { return static_cast<size_t>(end - pos); }
};

std::uint8_t get_byte(FieldCursor& c);
std::uint32_t get_u32(FieldCursor& c);
inline std::int32_t get_i32(FieldCursor& c) { return static_cast<std::int32_t>(get_u32(c)); }
float get_float(FieldCursor& c);
double get_double(FieldCursor& c);
// The text up to its zero byte, pointing into the record (not copied); the
// cursor moves past the zero. A string cut off by the record's end yields
// the characters that are there.
std::string_view get_string(FieldCursor& c);
// A string field copied out and cut to `max` characters, for fields whose
// stored text may be longer than the screens accept.
std::string get_text(FieldCursor& c, size_t max);

// The bytes of one record under construction. Each builder owns its bytes
// and their count; writing a record consumes the builder and empties it.
struct RecordBuilder {
    Bytes bytes;
    size_t length() const { return bytes.size(); }
};

void put_byte(RecordBuilder& b, unsigned value);  // the low 8 bits
void put_u32(RecordBuilder& b, std::uint32_t value);
inline void put_i32(RecordBuilder& b, std::int32_t value) {
    put_u32(b, static_cast<std::uint32_t>(value));
}
void put_float(RecordBuilder& b, float value);
void put_double(RecordBuilder& b, double value);
// The characters up to the first zero byte (if any), then one zero byte.
void put_string(RecordBuilder& b, std::string_view text);

// Big-endian helpers on raw buffers, shared with the container code.
std::uint32_t load_be32(const std::uint8_t* p);
void store_be32(std::uint8_t* p, std::uint32_t v);

}  // namespace dnv
