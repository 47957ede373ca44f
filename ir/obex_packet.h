// The OBEX packets that the sender and the receive server exchange.
//
// Every packet, request or answer:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       1     opcode (request) or response code (answer)
//   1       2     total length, big-endian, these three bytes included
//   3       ...   CONNECT and its answer only: version (1), flags (1),
//                 maximum packet length (2, big-endian)
//   3 or 7  ...   headers, up to the total length
//
// A header starts with its id; the id's two high bits say how long it is:
//
//   00xxxxxx  text: 2-byte big-endian length (id and length included),
//             then UTF-16 code units, big-endian, ending in a zero unit
//   01xxxxxx  bytes: 2-byte big-endian length (id and length included),
//             then the bytes
//   10xxxxxx  one byte after the id
//   11xxxxxx  four bytes after the id (big-endian number)
//
// So a walk can step over any header, even one it does not know.
//
// Invariants of a well-formed packet, which the parser checks:
//   1. its length is at least 3 and at most the bytes at hand;
//   2. every header lies wholly inside the packet, and a header with a
//      length field counts at least its own three bytes.
// The parser never trusts any other count: not the number of bytes a
// receive returned, not the size of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace dnv {

// Request opcodes. The high bit marks the final packet of a request.
constexpr std::uint8_t OBEX_PUT = 0x02;
constexpr std::uint8_t OBEX_CONNECT = 0x80;
constexpr std::uint8_t OBEX_DISCONNECT = 0x81;
constexpr std::uint8_t OBEX_PUT_FINAL = 0x82;

// Response codes (always with the final bit).
constexpr std::uint8_t OBEX_CONTINUE = 0x90;
constexpr std::uint8_t OBEX_SUCCESS = 0xA0;
constexpr std::uint8_t OBEX_BAD_REQUEST = 0xC0;
constexpr std::uint8_t OBEX_FORBIDDEN = 0xC3;
constexpr std::uint8_t OBEX_ENTITY_TOO_LARGE = 0xCD;
constexpr std::uint8_t OBEX_INTERNAL_ERROR = 0xD0;

// Header ids.
constexpr std::uint8_t OBEX_HEADER_NAME = 0x01;
constexpr std::uint8_t OBEX_HEADER_DESCRIPTION = 0x05;
constexpr std::uint8_t OBEX_HEADER_BODY = 0x48;
constexpr std::uint8_t OBEX_HEADER_END_OF_BODY = 0x49;
constexpr std::uint8_t OBEX_HEADER_LENGTH = 0xC3;

// Version 1.0, as CONNECT and its answer carry it.
constexpr std::uint8_t OBEX_VERSION = 0x10;

// The flags byte of CONNECT and of its answer between two copies of this
// program. A standard OBEX device sends 0x00 (or bit 0 alone), never this.
constexpr std::uint8_t PEER_MARKER = 0x44;

// Opcode and length.
constexpr std::size_t OBEX_HEAD_SIZE = 3;
// Opcode, length, version, flags and maximum packet length.
constexpr std::size_t OBEX_CONNECT_SIZE = 7;
// A header's id and its 2-byte length.
constexpr std::size_t OBEX_HEADER_HEAD_SIZE = 3;
// The file bytes of one PUT with data.
constexpr std::size_t OBEX_BODY_SIZE = 10240;
// One PUT carrying a whole body: packet head, header head and the body.
constexpr std::size_t OBEX_MAX_PACKET = OBEX_BODY_SIZE + OBEX_HEAD_SIZE + OBEX_HEADER_HEAD_SIZE;  // 10246
// The largest packet the sender says it accepts in its CONNECT.
constexpr std::uint16_t OBEX_SENDER_MAX_PACKET = 0x5007;  // 20487
// The smallest maximum packet length an OBEX device may announce.
constexpr std::uint16_t OBEX_MIN_MAX_PACKET = 255;

// ---- Building ----

// CONNECT: 80 0007 10 flags 5007.
Bytes obex_connect_request(std::uint8_t flags);
// The answer to CONNECT: A0 0007 10 flags, then the largest packet this
// side accepts.
Bytes obex_connect_answer(std::uint8_t flags, std::uint16_t max_packet);
// A bare answer: code 0003 (90 0003 continue, A0 0003 success).
Bytes obex_answer(std::uint8_t code);
// DISCONNECT: 81 0003.
Bytes obex_disconnect_request();

// The first PUT of an object: 02, length, then the Name header holding
// `name` (UTF-8) as big-endian UTF-16 followed by one zero unit. Empty when
// the packet would not fit a 16-bit length.
Bytes obex_put_name(const std::string& name);

// A PUT with file data: 02 and a Body header, or, when `final`, 82 and an
// End-of-Body header; `size` bytes of `data`. Empty when it would not fit a
// 16-bit length.
Bytes obex_put_body(const std::uint8_t* data, std::size_t size, bool final);

// The name as it goes into a Name header: big-endian UTF-16 code units and
// the terminating zero unit. Bytes that are not UTF-8 become "?".
Bytes obex_name_utf16(const std::string& name);

// ---- Parsing ----

// One packet inside a buffer; `bytes` points into that buffer.
struct ObexPacket {
    std::uint8_t code = 0;
    std::size_t length = 0;
    const std::uint8_t* bytes = nullptr;
};

// The length a packet's head states (bytes 1 and 2), from at least three bytes.
std::size_t obex_stated_length(const std::uint8_t* head);

// Frames the packet that starts at `data`, by its own length. 1 when
// 3 <= length <= size; 0 otherwise (fewer than 3 bytes, a length below 3 or
// one beyond the bytes at hand).
int obex_parse(const std::uint8_t* data, std::size_t size, ObexPacket& out);

// The fields of CONNECT or of its answer.
struct ObexConnectInfo {
    std::uint8_t version = 0;
    std::uint8_t flags = 0;
    std::uint16_t max_packet = 0;
};
// 1 when the packet is long enough to hold them (7 bytes).
int obex_connect_info(const ObexPacket& packet, ObexConnectInfo& out);

// One header. For text and byte headers `value` is what follows the length
// field (`size` bytes); for one- and four-byte headers it is those bytes.
struct ObexHeader {
    std::uint8_t id = 0;
    const std::uint8_t* value = nullptr;
    std::size_t size = 0;
};

// Where a packet's headers begin: 7 for CONNECT and for the answer to it,
// 3 for every other packet.
constexpr std::size_t obex_headers_offset(bool connect) { return connect ? OBEX_CONNECT_SIZE : OBEX_HEAD_SIZE; }

// Walks the headers from `offset` to the packet's end. 1 when they lie
// wholly inside the packet; 0 at the first that does not (those before it
// are in `out`).
int obex_headers(const ObexPacket& packet, std::size_t offset, std::vector<ObexHeader>& out);

// The first header with this id, or null.
const ObexHeader* obex_find_header(const std::vector<ObexHeader>& headers, std::uint8_t id);

// Decodes a text header (Name, Description) into UTF-8, without the
// terminating zero unit. 1 on success; 0 when its size is odd. Unpaired
// surrogates become "?".
int obex_decode_text(const ObexHeader& header, std::string& utf8);

}  // namespace dnv
