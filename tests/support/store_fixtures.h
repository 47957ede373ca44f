// Record files built by hand, independently of the writers under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/field_codec.h"

namespace dnv::test {

// One record's bytes (as text) and its list entry's second word.
struct Block {
    std::string data;
    std::uint32_t attributes = 0;
};

// A well-formed container: the header, the list, the blocks back to back.
inline Bytes container(const std::vector<Block>& blocks) {
    Bytes out(76, '0');
    out.push_back(static_cast<std::uint8_t>(blocks.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(blocks.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(78 + 8 * blocks.size());
    for (const Block& b : blocks) {
        std::uint8_t entry[8];
        store_be32(entry, offset);
        store_be32(entry + 4, b.attributes);
        out.insert(out.end(), entry, entry + 8);
        offset += static_cast<std::uint32_t>(b.data.size());
    }
    for (const Block& b : blocks) out.insert(out.end(), b.data.begin(), b.data.end());
    return out;
}

}  // namespace dnv::test
