// Field tables: each record kind's layout, written down once.
//
// A record is a fixed sequence of fields in the codec of
// store/field_codec.h. Each record kind keeps one table of its fields in
// record order (name, how it is stored, the text limit, what it means, and
// the member of the kind's structure that holds it). Its reader, its builder
// and `dnv dump` all walk that table, so a layout cannot drift between them:
//
//   inline constexpr Field<LogEntry> LOG_FIELDS[] = {
//       {"dose_day", FieldType::INT32, 0, FieldMeaning::DAY, &LogEntry::dose_day},
//       {"name", FieldType::TEXT, 49, FieldMeaning::PLAIN, &LogEntry::name},
//       ...
//   };
//   static_assert(fields_consistent(std::span(LOG_FIELDS)));
//   fields_read(std::span(LOG_FIELDS), cursor, entry);
//   fields_build(std::span(LOG_FIELDS), entry, builder);
//
// Types as stored:
//   TEXT          zero-terminated 8-bit text; a stored text longer than the
//                 limit is cut to it on reading (0: no limit)
//   INT32         signed 32-bit
//   FLOAT32       IEEE single
//   DOUBLE        IEEE double
//   BYTE          one unsigned byte (a number or a set of bits)
//   LETTER        one byte holding a character ('Y', 'D', ...; 0 for none)
//   DOUBLES6      six doubles in a row
//   WHOLE_INT32   a number held as a float in memory, stored as a signed
//                 32-bit integer truncated toward zero
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "store/field_codec.h"

namespace dnv {

enum class FieldType : std::uint8_t { TEXT, INT32, FLOAT32, DOUBLE, BYTE, LETTER, DOUBLES6, WHOLE_INT32 };

// What a field's value stands for, so that tools can show it readably.
enum class FieldMeaning : std::uint8_t {
    PLAIN,
    DAY,          // a day number (days since 1899-12-30)
    TIME_OF_DAY,  // a fraction of a day
    MOMENT,       // a day number and a fraction
    SECRET,       // never shown as stored (a PIN)
    LIST,         // entries separated by "@"
};

template <class R>
using FieldMember = std::variant<std::string R::*, std::int32_t R::*, float R::*, double R::*, std::uint8_t R::*,
                                 char R::*, std::array<double, 6> R::*>;

template <class R>
struct Field {
    const char* name;
    FieldType type;
    std::size_t limit;  // TEXT: characters kept on reading (0: all)
    FieldMeaning meaning;
    FieldMember<R> member;
};

// Whether every field's member has the type its stored form needs.
template <class R>
constexpr bool fields_consistent(std::span<const Field<R>> table) {
    for (const Field<R>& f : table) {
        bool ok = false;
        switch (f.type) {
            case FieldType::TEXT: ok = std::holds_alternative<std::string R::*>(f.member); break;
            case FieldType::INT32: ok = std::holds_alternative<std::int32_t R::*>(f.member); break;
            case FieldType::FLOAT32:
            case FieldType::WHOLE_INT32: ok = std::holds_alternative<float R::*>(f.member); break;
            case FieldType::DOUBLE: ok = std::holds_alternative<double R::*>(f.member); break;
            case FieldType::BYTE: ok = std::holds_alternative<std::uint8_t R::*>(f.member); break;
            case FieldType::LETTER: ok = std::holds_alternative<char R::*>(f.member); break;
            case FieldType::DOUBLES6: ok = std::holds_alternative<std::array<double, 6> R::*>(f.member); break;
        }
        if (!ok) return false;
    }
    return true;
}

// A float stored as a whole number: truncated toward zero; a value beyond
// int32 (never entered) saturates, NaN stores 0.
inline std::int32_t whole_int32(float value) {
    const double whole = std::trunc(static_cast<double>(value));
    if (std::isnan(whole)) return 0;
    if (whole >= 2147483647.0) return INT32_MAX;
    if (whole <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(whole);
}

// Reads the fields of the table from the cursor into out. Fields the record
// no longer holds read as the codec's zero values.
template <class R>
void fields_read(std::span<const Field<R>> table, FieldCursor& c, R& out) {
    for (const Field<R>& f : table) {
        switch (f.type) {
            case FieldType::TEXT: {
                // Assigned in place, so a record read over and over into
                // one structure reuses its texts' storage.
                const std::string_view stored = get_string(c);
                out.*std::get<std::string R::*>(f.member) = f.limit ? stored.substr(0, f.limit) : stored;
                break;
            }
            case FieldType::INT32: out.*std::get<std::int32_t R::*>(f.member) = get_i32(c); break;
            case FieldType::FLOAT32: out.*std::get<float R::*>(f.member) = get_float(c); break;
            case FieldType::WHOLE_INT32:
                out.*std::get<float R::*>(f.member) = static_cast<float>(get_i32(c));
                break;
            case FieldType::DOUBLE: out.*std::get<double R::*>(f.member) = get_double(c); break;
            case FieldType::BYTE: out.*std::get<std::uint8_t R::*>(f.member) = get_byte(c); break;
            case FieldType::LETTER: out.*std::get<char R::*>(f.member) = static_cast<char>(get_byte(c)); break;
            case FieldType::DOUBLES6:
                for (double& d : out.*std::get<std::array<double, 6> R::*>(f.member)) d = get_double(c);
                break;
        }
    }
}

// Appends the fields of the table, taken from in, to the builder.
template <class R>
void fields_build(std::span<const Field<R>> table, const R& in, RecordBuilder& b) {
    for (const Field<R>& f : table) {
        switch (f.type) {
            case FieldType::TEXT: put_string(b, in.*std::get<std::string R::*>(f.member)); break;
            case FieldType::INT32: put_i32(b, in.*std::get<std::int32_t R::*>(f.member)); break;
            case FieldType::FLOAT32: put_float(b, in.*std::get<float R::*>(f.member)); break;
            case FieldType::WHOLE_INT32: put_i32(b, whole_int32(in.*std::get<float R::*>(f.member))); break;
            case FieldType::DOUBLE: put_double(b, in.*std::get<double R::*>(f.member)); break;
            case FieldType::BYTE: put_byte(b, in.*std::get<std::uint8_t R::*>(f.member)); break;
            case FieldType::LETTER:
                put_byte(b, static_cast<unsigned char>(in.*std::get<char R::*>(f.member)));
                break;
            case FieldType::DOUBLES6:
                for (double d : in.*std::get<std::array<double, 6> R::*>(f.member)) put_double(b, d);
                break;
        }
    }
}

// ---- Walking a record's bytes by its table, without reading the fields ----

// What the walks below answer for a field the bytes do not hold whole.
constexpr size_t FIELD_NOT_HELD = SIZE_MAX;

// The number of the field whose member is `member` (its place in the table,
// from 0), or the table's size when no field has it.
template <class R, class M>
constexpr size_t field_index(std::span<const Field<R>> table, M R::*member) {
    // holds_alternative and get rather than get_if: a pointer test in a
    // constant expression is refused when the sanitizers check pointers.
    for (size_t i = 0; i < table.size(); ++i)
        if (std::holds_alternative<M R::*>(table[i].member) && std::get<M R::*>(table[i].member) == member) return i;
    return table.size();
}

// The bytes field f takes where it starts `data` (`size` bytes to the
// record's end): a number's fixed size, a text's characters and its zero
// byte; FIELD_NOT_HELD when the record ends inside it. `text_length`, when
// given, gets a text's characters (without the zero byte).
template <class R>
size_t field_stored_size(const Field<R>& f, const std::uint8_t* data, size_t size, size_t* text_length = nullptr) {
    size_t need = 0;
    switch (f.type) {
        case FieldType::TEXT: {
            const void* zero = size ? std::memchr(data, 0, size) : nullptr;
            if (!zero) return FIELD_NOT_HELD;
            const size_t length = static_cast<size_t>(static_cast<const std::uint8_t*>(zero) - data);
            if (text_length) *text_length = length;
            return length + 1;
        }
        case FieldType::INT32:
        case FieldType::FLOAT32:
        case FieldType::WHOLE_INT32: need = 4; break;
        case FieldType::DOUBLE: need = 8; break;
        case FieldType::BYTE:
        case FieldType::LETTER: need = 1; break;
        case FieldType::DOUBLES6: need = 48; break;
    }
    return size < need ? FIELD_NOT_HELD : need;
}

// Where the fields of the table end in `size` bytes of a record: the offset
// just past the last one, or FIELD_NOT_HELD when the bytes stop inside a
// field (a text without its zero byte, a number cut short). Bytes after the
// last field (an append mark) are not looked at.
template <class R>
size_t fields_end(std::span<const Field<R>> table, const std::uint8_t* data, size_t size) {
    size_t at = 0;
    for (const Field<R>& f : table) {
        const size_t taken = field_stored_size(f, data + at, size - at);
        if (taken == FIELD_NOT_HELD) return FIELD_NOT_HELD;
        at += taken;
    }
    return at;
}

// Where field `index` of the table starts within `size` bytes of a record:
// the bytes the fields before it take. FIELD_NOT_HELD when the record does
// not hold those fields and this one whole, or the table has no such field.
template <class R>
size_t field_offset(std::span<const Field<R>> table, size_t index, const std::uint8_t* data, size_t size) {
    if (index >= table.size()) return FIELD_NOT_HELD;
    const size_t at = fields_end(table.first(index), data, size);
    if (at == FIELD_NOT_HELD || field_stored_size(table[index], data + at, size - at) == FIELD_NOT_HELD)
        return FIELD_NOT_HELD;
    return at;
}

// Whether `size` bytes hold every field of the table: each number whole
// and each text with its zero byte. Bytes after the last field (an append
// mark) are allowed. For records from outside the program, which the
// lenient reader would take as zero values where they fall short.
template <class R>
bool fields_complete(std::span<const Field<R>> table, const std::uint8_t* data, size_t size) {
    return fields_end(table, data, size) != FIELD_NOT_HELD;
}

// The length of the record that reading these bytes (fields_read) and
// building them again (fields_build) gives, when that record is their own
// first bytes unchanged: every field is held whole, no text is longer than
// its limit (the reader would cut it) and every WHOLE_INT32 is a number a
// float holds exactly. That length is fields_end: what lies after the last
// field (an append mark) is never read, so the rebuilt record drops it.
// FIELD_NOT_HELD when the rebuilt record would differ in the fields
// themselves (zero values filled in, a text cut, a number rounded), so
// that only a read and a build give it.
template <class R>
size_t fields_rebuilt_size(std::span<const Field<R>> table, const std::uint8_t* data, size_t size) {
    size_t at = 0;
    for (const Field<R>& f : table) {
        size_t text_length = 0;
        const size_t taken = field_stored_size(f, data + at, size - at, &text_length);
        if (taken == FIELD_NOT_HELD) return FIELD_NOT_HELD;
        if (f.type == FieldType::TEXT && f.limit && text_length > f.limit) return FIELD_NOT_HELD;
        if (f.type == FieldType::WHOLE_INT32) {
            const std::int32_t stored = static_cast<std::int32_t>(load_be32(data + at));
            if (whole_int32(static_cast<float>(stored)) != stored) return FIELD_NOT_HELD;
        }
        at += taken;
    }
    return at;
}

}  // namespace dnv
