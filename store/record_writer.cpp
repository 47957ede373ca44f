/*
 * Changes record files by rebuilding the whole file image in memory and putting it in place with
 * one atomic replace. Each public function hands a change step to rewrite, which takes the
 * handle's cached bytes, decodes the list into spans, lets the step edit the image and return a
 * nonzero result, then writes the file and reopens the handle with the new image cached. The
 * handle must be open for OPEN_READ_WRITE, so the store lock is held throughout. A step that
 * changes a record's length must rewrite the offset of every entry after it, since lengths are
 * only implied by the next offset.
 */
#include "store/record_writer.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/file_io.h"

namespace dnv {
namespace {

// Follows each record the append functions add; record_file_write, replace and patch put none
// after their bytes.
constexpr std::uint8_t APPEND_MARK = 0x1A;

std::uint8_t* entry_at(Bytes& content, size_t k0) {  // k0 is 0-based
    return content.data() + RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * k0;
}

// Reads the file behind the caller's handle, lets `change` rewrite it, and
// puts the result in place atomically. The handle is reopened on the new
// file. Returns change's result, or 0 when nothing could be written.
int rewrite(RecordFile& file, bool needs_valid_layout,
            const std::function<int(Bytes&, const std::vector<RecordSpan>&)>& change) {
    if (file.fd < 0 || file.mode != OPEN_READ_WRITE) return 0;
    if (!record_file_content(file)) return 0;
    // The change works on the file's own bytes rather than a copy: whatever
    // is not written is read again from the file, which is then unchanged.
    Bytes content = std::move(file.content);
    file.content.clear();
    file.loaded = false;
    std::vector<RecordSpan> spans;
    // With needs_valid_layout false a damaged file still reaches the change, with the spans left
    // empty by the failed parse.
    if (!record_layout_parse(content, spans) && needs_valid_layout) return 0;
    const int result = change(content, spans);
    // A zero from the change writes nothing.
    if (result == 0) return 0;
    // Larger images are refused because every offset is stored as a 32-bit word.
    if (content.size() > UINT32_MAX) return 0;
    if (!replace_file_atomically(file.path, content)) return 0;
    int fd = -1;
    if (!fd_open(file.path, true, fd)) return 0;  // the new file is in place; only the handle is lost
    // The old descriptor is closed only after the new one is open; holds_lock is not touched, so
    // the store lock stays with the handle until record_file_close.
    fd_close(file.fd);
    file.fd = fd;
    // The written image becomes the handle's cache, so reads after the change see it without
    // reading the file again.
    file.content = std::move(content);
    file.loaded = true;
    return result;
}

}  // namespace

int record_file_append(RecordFile& file, RecordBuilder& builder) {
    // The builder is emptied before any check, so even a refused append consumes its bytes.
    Bytes record = std::move(builder.bytes);
    builder.bytes.clear();
    return rewrite(file, true, [&](Bytes& content, const std::vector<RecordSpan>& spans) {
        const size_t count = spans.size();
        // With 65535 records the 16-bit count has no room for one more.
        if (count >= MAX_RECORD_COUNT) return 0;
        const size_t list_end = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * count;
        // The record lands at the current end, which moves 8 bytes once the new entry is inserted.
        // Example: a fresh 78-byte file gives offset 86; the entry fills bytes 78..86 and the
        // record starts at 86, followed by the mark.
        const std::uint32_t new_offset = static_cast<std::uint32_t>(content.size() + RECORD_ENTRY_SIZE);
        std::uint8_t entry[RECORD_ENTRY_SIZE] = {};
        store_be32(entry, new_offset);
        content.insert(content.begin() + static_cast<long>(list_end), entry, entry + RECORD_ENTRY_SIZE);
        // Every older record moves by the inserted entry; only the offset words are rewritten and
        // the attribute words stay. The previous last record still runs to the new record's
        // offset, so it keeps its trailing bytes.
        for (size_t k = 0; k < count; ++k) store_be32(entry_at(content, k), spans[k].offset + 8);
        content.insert(content.end(), record.begin(), record.end());
        content.push_back(APPEND_MARK);
        set_header_record_count(content, count + 1);
        // The result is the new record's number.
        return static_cast<int>(count + 1);
    });
}

int record_file_append_many(RecordFile& file, const std::vector<Bytes>& records) {
    return rewrite(file, true, [&](Bytes& content, const std::vector<RecordSpan>& spans) {
        const size_t count = spans.size();
        const size_t added = records.size();
        // The batch is refused whole when the count would pass 65535; an empty batch writes the
        // file back unchanged and still returns 1.
        if (count + added > MAX_RECORD_COUNT) return 0;
        const size_t list_end = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * count;
        const size_t shift = RECORD_ENTRY_SIZE * added;
        // The old entries move by the new ones; the new records follow the
        // old data, each with its append mark, as successive appends leave
        // them.
        Bytes out(content.begin(), content.begin() + static_cast<long>(list_end));
        for (size_t k = 0; k < count; ++k) store_be32(entry_at(out, k), static_cast<std::uint32_t>(spans[k].offset + shift));
        // Example: one 14-byte record in a 100-byte file plus records of 5 and 3 bytes gives shift
        // 16; the old record moves from 86 to 102, the new ones start at 116 and 122 (each
        // followed by its mark), and the file ends at 126.
        size_t offset = content.size() + shift;
        for (const Bytes& record : records) {
            std::uint8_t entry[RECORD_ENTRY_SIZE] = {};
            store_be32(entry, static_cast<std::uint32_t>(offset));
            out.insert(out.end(), entry, entry + RECORD_ENTRY_SIZE);
            offset += record.size() + 1;
        }
        // Everything from the old list's end is copied unchanged, including any bytes between the
        // list and record 1.
        out.insert(out.end(), content.begin() + static_cast<long>(list_end), content.end());
        for (const Bytes& record : records) {
            out.insert(out.end(), record.begin(), record.end());
            out.push_back(APPEND_MARK);
        }
        set_header_record_count(out, count + added);
        content = std::move(out);
        return 1;
    });
}

int record_file_write(RecordFile& file, int n, RecordBuilder& builder) {
    // For any other n the builder is emptied before n is checked, so a rejected n still consumes
    // its bytes.
    if (n == -1) return record_file_append(file, builder);
    Bytes record = std::move(builder.bytes);
    builder.bytes.clear();
    if (n < 1) return 0;
    return rewrite(file, true, [&](Bytes& content, const std::vector<RecordSpan>& spans) {
        const size_t count = spans.size();
        if (static_cast<size_t>(n) > count) return 0;
        const RecordSpan& target = spans[static_cast<size_t>(n) - 1];
        // Nothing follows the last record, so the file is cut at its offset and the new bytes end
        // it: no append mark, and the old record's trailing bytes are dropped.
        if (static_cast<size_t>(n) == count) {
            content.resize(target.offset);
            content.insert(content.end(), record.begin(), record.end());
            return n;
        }
        // delta may be negative. Example: record 2 of 3 shrinking from 10 to 6 bytes moves record
        // 3 from 150 to 146, while records before n keep their offsets.
        const long long delta = static_cast<long long>(record.size()) - (target.end - target.offset);
        content.erase(content.begin() + target.offset, content.begin() + target.end);
        content.insert(content.begin() + target.offset, record.begin(), record.end());
        for (size_t k = static_cast<size_t>(n); k < count; ++k)
            store_be32(entry_at(content, k), static_cast<std::uint32_t>(spans[k].offset + delta));
        return n;
    });
}

int record_file_replace_many(RecordFile& file, const std::vector<std::pair<int, Bytes>>& records) {
    return rewrite(file, true, [&](Bytes& content, const std::vector<RecordSpan>& spans) {
        const size_t count = spans.size();
        std::vector<const Bytes*> replacement(count, nullptr);
        for (const auto& [n, bytes] : records) {
            // A number out of range or given twice refuses the whole batch.
            if (n < 1 || static_cast<size_t>(n) > count || replacement[static_cast<size_t>(n) - 1]) return 0;
            replacement[static_cast<size_t>(n) - 1] = &bytes;
        }
        // With no records every number would have failed above, so the batch is empty and nothing
        // changes.
        if (count == 0) return 1;
        bool same_lengths = true;
        // size ends as the rebuilt image's length, used only to reserve it.
        size_t size = content.size();
        for (const auto& [n, bytes] : records) {
            const RecordSpan& span = spans[static_cast<size_t>(n) - 1];
            same_lengths = same_lengths && bytes.size() == span.end - span.offset;
            size = size - (span.end - span.offset) + bytes.size();
        }
        if (same_lengths) {
            // Every record keeps its place: the new bytes go over the old.
            for (const auto& [n, bytes] : records)
                std::copy(bytes.begin(), bytes.end(), content.begin() + spans[static_cast<size_t>(n) - 1].offset);
            return 1;
        }
        // The header, the list and anything before record 1 stay in place;
        // the records follow back to back, each as replaced or as it was.
        Bytes out(content.begin(), content.begin() + spans[0].offset);
        out.reserve(size);
        for (size_t k = 0; k < count; ++k) {
            // Each entry gets its record's new position; entry_at(out, k) is in range because out
            // starts with the whole list. A replaced record's old trailing bytes go with it and no
            // mark is added.
            store_be32(entry_at(out, k), static_cast<std::uint32_t>(out.size()));
            if (replacement[k])
                out.insert(out.end(), replacement[k]->begin(), replacement[k]->end());
            else
                out.insert(out.end(), content.begin() + spans[k].offset, content.begin() + spans[k].end);
        }
        content = std::move(out);
        return 1;
    });
}

int record_file_patch_many(RecordFile& file, const std::vector<RecordPatch>& patches) {
    return rewrite(file, true, [&](Bytes& content, const std::vector<RecordSpan>& spans) {
        const size_t count = spans.size();
        std::vector<const RecordPatch*> patch_of(count, nullptr);
        bool same_lengths = true;
        for (const RecordPatch& p : patches) {
            if (p.n < 1 || static_cast<size_t>(p.n) > count || patch_of[static_cast<size_t>(p.n) - 1]) return 0;
            const RecordSpan& span = spans[static_cast<size_t>(p.n) - 1];
            const size_t length = span.end - span.offset;
            // A patch keeps the record's first keep bytes and writes its bytes from at on, growing
            // the record where they run past keep; at may not lie past keep, so no gap is left,
            // and the result is max(keep, at + size) bytes long.
            if (p.keep > length || p.at > p.keep) return 0;
            patch_of[static_cast<size_t>(p.n) - 1] = &p;
            // Example: a 20-byte record with keep 12, at 8 and 6 bytes becomes 14 bytes, so the
            // file is rebuilt; keep 20, at 8 and 6 bytes stays 20 and is copied in place.
            if (std::max<size_t>(p.keep, p.at + p.bytes.size()) != length) same_lengths = false;
        }
        if (same_lengths) {
            // Every record keeps its place: the patches go over the bytes.
            for (const RecordPatch& p : patches) {
                const size_t at = spans[static_cast<size_t>(p.n) - 1].offset + p.at;
                std::copy(p.bytes.begin(), p.bytes.end(), content.begin() + static_cast<long>(at));
            }
            return 1;
        }
        // The header, the list and anything before record 1 stay in place;
        // the records follow back to back, each as patched or as it was.
        Bytes out(content.begin(), content.begin() + spans[0].offset);
        out.reserve(content.size());
        for (size_t k = 0; k < count; ++k) {
            store_be32(entry_at(out, k), static_cast<std::uint32_t>(out.size()));
            const auto record = content.begin() + spans[k].offset;
            const RecordPatch* p = patch_of[k];
            if (!p) {
                out.insert(out.end(), record, content.begin() + spans[k].end);
                continue;
            }
            const size_t start = out.size();
            out.insert(out.end(), record, record + p->keep);
            // resize fills the new tail with zeros, but the copy below always covers it, since at
            // is no more than keep.
            out.resize(std::max<size_t>(out.size(), start + p->at + p->bytes.size()));
            std::copy(p->bytes.begin(), p->bytes.end(), out.begin() + static_cast<long>(start + p->at));
        }
        content = std::move(out);
        return 1;
    });
}

int record_file_delete(RecordFile& file, int n) {
    if (n < 1) return 0;
    return rewrite(file, true, [&](Bytes& content, const std::vector<RecordSpan>& spans) {
        const size_t count = spans.size();
        if (static_cast<size_t>(n) > count) return 0;
        const size_t gone = static_cast<size_t>(n) - 1;
        const RecordSpan& target = spans[gone];
        const std::uint32_t length = target.end - target.offset;
        // Cut the record's bytes first: they lie behind the list entry.
        content.erase(content.begin() + target.offset, content.begin() + target.end);
        // Because the record was erased first, the entry still sits at entry_pos; erasing the
        // entry first would have moved the record's bytes 8 places before target was used.
        const size_t entry_pos = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * gone;
        content.erase(content.begin() + static_cast<long>(entry_pos),
                      content.begin() + static_cast<long>(entry_pos + RECORD_ENTRY_SIZE));
        for (size_t k = 0, slot = 0; k < count; ++k) {
            if (k == gone) continue;
            // Records before the deleted one move only by the removed entry; those after it also
            // lose its bytes. Example: records at 102, 120 and 130 with record 2 ten bytes long
            // leave records 1 and 3 at 94 and 112.
            const std::uint32_t shift = k < gone ? 8 : length + 8;
            store_be32(entry_at(content, slot), spans[k].offset - shift);
            store_be32(entry_at(content, slot) + 4, spans[k].attributes);
            ++slot;
        }
        set_header_record_count(content, count - 1);
        return 1;
    });
}

int record_file_delete_many(RecordFile& file, const std::vector<int>& numbers) {
    // An empty list returns 0 without touching the file.
    if (numbers.empty()) return 0;
    return rewrite(file, true, [&](Bytes& content, const std::vector<RecordSpan>& spans) {
        const size_t count = spans.size();
        std::vector<bool> gone(count, false);
        for (int n : numbers) {
            if (n < 1 || static_cast<size_t>(n) > count || gone[static_cast<size_t>(n) - 1]) return 0;
            gone[static_cast<size_t>(n) - 1] = true;
        }
        const size_t removed = numbers.size();
        const size_t list_end = RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * count;
        // Offsets never decrease along the list, so a kept record moves to
        // the front by the removed list entries and by the bytes of the
        // removed records listed before it. Whatever lies between the list
        // and record 1 stays.
        Bytes out(content.begin(), content.begin() + static_cast<long>(RECORD_HEADER_SIZE));
        out.reserve(content.size());
        // Example: deleting records 1 and 3 of records at 102, 120 and 130 starts the cut at 16
        // and adds record 1's 18 bytes, so record 2 moves from 120 to 86, the new list's end.
        std::uint32_t cut = static_cast<std::uint32_t>(RECORD_ENTRY_SIZE * removed);
        for (size_t k = 0; k < count; ++k) {
            if (gone[k]) {
                cut += spans[k].end - spans[k].offset;
                continue;
            }
            std::uint8_t entry[RECORD_ENTRY_SIZE] = {};
            store_be32(entry, spans[k].offset - cut);
            store_be32(entry + 4, spans[k].attributes);
            out.insert(out.end(), entry, entry + RECORD_ENTRY_SIZE);
        }
        const size_t first = count ? spans[0].offset : content.size();
        out.insert(out.end(), content.begin() + static_cast<long>(list_end), content.begin() + static_cast<long>(first));
        for (size_t k = 0; k < count; ++k)
            if (!gone[k]) out.insert(out.end(), content.begin() + spans[k].offset, content.begin() + spans[k].end);
        set_header_record_count(out, count - removed);
        content = std::move(out);
        // The result is how many records were removed.
        return static_cast<int>(removed);
    });
}

int record_file_truncate(RecordFile& file, size_t length) {
    // false lets a file whose list is damaged still be cut, since this change never uses the
    // spans.
    return rewrite(file, false, [&](Bytes& content, const std::vector<RecordSpan>&) {
        // Only shortens; a length at or past the end writes the same bytes back.
        if (length < content.size()) content.resize(length);
        return 1;
    });
}

// Builds a whole file image in memory: the list starts at the header's end, records lie back to
// back with no append mark and every attribute word is 0. No records gives just the 78-byte header
// with a count of 0.
Bytes record_file_bytes(const std::vector<Bytes>& records) {
    Bytes out(RECORD_HEADER_SIZE, RECORD_FILLER);
    set_header_record_count(out, records.size());
    std::uint32_t offset = static_cast<std::uint32_t>(RECORD_HEADER_SIZE + RECORD_ENTRY_SIZE * records.size());
    for (const Bytes& r : records) {
        std::uint8_t entry[RECORD_ENTRY_SIZE] = {};
        store_be32(entry, offset);
        out.insert(out.end(), entry, entry + RECORD_ENTRY_SIZE);
        offset += static_cast<std::uint32_t>(r.size());
    }
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

}  // namespace dnv
