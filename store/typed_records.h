// Whole records of any field table: one record to and from its bytes, and
// every record of one version of a record file.
//
// Each record kind keeps one field table (store/field_table.h); these are
// the only reader and builder of whole records, so no kind needs wrappers
// of its own and no owner writes its own loop over a file's records:
//
//   ItemRecord item;
//   record_read(ITEM_FIELDS, bytes, item);
//   const Bytes bytes = record_bytes(ITEM_FIELDS, item);
//   record_file_each(path, ITEM_FIELDS, [&](int n, const ItemRecord& item) { ... });
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/file_io.h"
#include "store/field_table.h"
#include "store/record_file.h"

namespace dnv {

// How a read of a whole record file went.
enum class FileRead {
    READ,        // every record that reads was visited
    MISSING,     // there is no such file: no records
    UNREADABLE,  // the file exists but cannot be read
};

// Decodes one record's bytes into `out` by the table: texts cut to their
// limits, fields the record no longer holds read as zero values. The
// fields are written over whatever `out` held.
template <class R, size_t N>
void record_read(const Field<R> (&table)[N], const std::uint8_t* data, size_t size, R& out) {
    FieldCursor c(data, data + size);
    fields_read(std::span<const Field<R>>(table), c, out);
}

template <class R, size_t N>
void record_read(const Field<R> (&table)[N], const Bytes& bytes, R& out) {
    record_read(table, bytes.data(), bytes.size(), out);
}

// The bytes of a record, field by field in table order.
template <class R, size_t N>
Bytes record_bytes(const Field<R> (&table)[N], const R& in) {
    RecordBuilder b;
    fields_build(std::span<const Field<R>>(table), in, b);
    return std::move(b.bytes);
}

// Whether `size` bytes hold every field of the table whole.
template <class R, size_t N>
bool record_complete(const Field<R> (&table)[N], const std::uint8_t* data, size_t size) {
    return fields_complete(std::span<const Field<R>>(table), data, size);
}

// Whether field `f` holds the same value in a and b (numbers compared as
// stored; NaN never equals itself).
template <class R>
bool field_equal(const Field<R>& f, const R& a, const R& b) {
    return std::visit([&](auto member) { return a.*member == b.*member; }, f.member);
}

// Copies field `f` from `from` into `to`.
template <class R>
void field_copy(const Field<R>& f, const R& from, R& to) {
    std::visit([&](auto member) { to.*member = from.*member; }, f.member);
}

// The field of the table called `name`; null when there is none.
template <class R, size_t N>
const Field<R>* field_named(const Field<R> (&table)[N], std::string_view name) {
    for (const Field<R>& f : table)
        if (name == f.name) return &f;
    return nullptr;
}

// Whether every name in `names` names a field of the table: lists of field
// names are checked with it where they are written down.
template <class R, size_t N>
constexpr bool fields_named(const Field<R> (&table)[N], std::span<const std::string_view> names) {
    for (std::string_view name : names) {
        bool found = false;
        for (const Field<R>& f : table) found = found || name == std::string_view(f.name);
        if (!found) return false;
    }
    return true;
}

// Whether a and b are equal in every field whose name is in `names`.
template <class R, size_t N>
bool fields_equal(const Field<R> (&table)[N], const R& a, const R& b, std::span<const std::string_view> names) {
    for (std::string_view name : names) {
        const Field<R>* f = field_named(table, name);
        if (f && !field_equal(*f, a, b)) return false;
    }
    return true;
}

// Whether a and b are equal in every field whose name is not in `skipped`.
template <class R, size_t N>
bool fields_equal_except(const Field<R> (&table)[N], const R& a, const R& b,
                         std::span<const std::string_view> skipped) {
    for (const Field<R>& f : table) {
        bool skip = false;
        for (std::string_view name : skipped) skip = skip || name == f.name;
        if (!skip && !field_equal(f, a, b)) return false;
    }
    return true;
}

// Applies the changes from `base` to `edited` onto `onto`: every field
// where `edited` differs from `base` takes `edited`'s value; the others
// keep what `onto` holds. Six doubles in a row are merged entry by entry,
// so a change to one of them leaves the others as `onto` has them.
template <class R, size_t N>
void record_merge(const Field<R> (&table)[N], const R& base, const R& edited, R& onto) {
    for (const Field<R>& f : table) {
        if (f.type == FieldType::DOUBLES6) {
            const auto member = std::get<std::array<double, 6> R::*>(f.member);
            for (size_t k = 0; k < 6; ++k)
                if ((edited.*member)[k] != (base.*member)[k]) (onto.*member)[k] = (edited.*member)[k];
        } else if (!field_equal(f, base, edited)) {
            field_copy(f, edited, onto);
        }
    }
}

// Visits every record of the version of the file behind `file`, first to
// last, as visit(record number, record); a damaged record is skipped. Each
// record is decoded into the same R: every field is written over (one the
// record does not hold gets its zero value), so nothing carries over from
// the record before, while texts keep their storage from record to record.
// 1, or 0 when the file's bytes cannot be read.
template <class R, size_t N, class Visit>
int record_each(const RecordFile& file, const Field<R> (&table)[N], Visit&& visit) {
    if (!record_file_content(file)) return 0;
    const int count = record_file_count(file);
    R value{};
    for (int n = 1; n <= count; ++n) {
        const std::span<const std::uint8_t> record = record_file_view(file, n);
        if (record.empty()) continue;
        record_read(table, record.data(), record.size(), value);
        visit(n, value);
    }
    return 1;
}

// The same over the file at `path`, opened for reading for the scan only:
// every record comes from one version of the file even while a writer
// replaces it.
template <class R, size_t N, class Visit>
FileRead record_file_each(const std::string& path, const Field<R> (&table)[N], Visit&& visit) {
    auto file = record_file_open(path, OPEN_READ);
    if (!file) return file_exists(path) ? FileRead::UNREADABLE : FileRead::MISSING;
    const int ok = record_each(*file, table, visit);
    // Closing a file opened for reading changes nothing on disk.
    (void)record_file_close(file);
    return ok ? FileRead::READ : FileRead::UNREADABLE;
}

}  // namespace dnv
