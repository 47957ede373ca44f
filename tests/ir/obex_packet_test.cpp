// The OBEX packets, byte for byte, and the parser's framing and header walk.
#include <gtest/gtest.h>

#include "ir/obex_packet.h"
#include "support/test_support.h"

namespace dnv {
namespace {

using test::from_hex;
using test::hex;

// Each case pairs a builder's bytes with the hex they must read as: the first byte is the request
// or answer code and the next two are the big-endian length of the whole packet, so 00 07 is seven
// bytes. A CONNECT adds the version 10, the flags and a two-byte maximum packet size; the answer's
// 28 06 is 10246, exactly a full body packet below.
TEST(ObexBuild, FixedPacketsByteForByte) {
    const struct {
        const char* what;
        Bytes built;
        const char* expected;
    } cases[] = {
        {"CONNECT to a peer", obex_connect_request(PEER_MARKER), "80 00 07 10 44 50 07"},
        {"CONNECT to any OBEX device", obex_connect_request(0x00), "80 00 07 10 00 50 07"},
        {"the receiver's answer to CONNECT", obex_connect_answer(PEER_MARKER, OBEX_MAX_PACKET), "A0 00 07 10 44 28 06"},
        {"continue", obex_answer(OBEX_CONTINUE), "90 00 03"},
        {"success", obex_answer(OBEX_SUCCESS), "A0 00 03"},
        {"DISCONNECT", obex_disconnect_request(), "81 00 03"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(c.built), c.expected) << c.what;
}

TEST(ObexBuild, NameIsBigEndianUtf16WithATerminatingZero) {
    // 14 characters: L = 2 x 15 = 30, a 36-byte PUT whose header counts 33.
    const Bytes put = obex_put_name("record.txt@412");
    ASSERT_EQ(put.size(), 36u);
    // 02 is PUT without its final bit, 00 24 the packet length and 01 the Name header, whose 00 21
    // counts its own three bytes; each ASCII letter becomes a 00 byte and then the letter.
    EXPECT_EQ(hex(put),
              "02 00 24 01 00 21 "
              "00 72 00 65 00 63 00 6F 00 72 00 64 00 2E 00 74 00 78 00 74 00 40 00 34 00 31 00 32 "
              "00 00");

    // Each case gives the big-endian UTF-16 units that obex_name_utf16 yields, closed by 00 00.
    // For the pill, 0x1F48A minus 0x10000 is 0xF48A, whose high ten bits 0x3D give D83D and low
    // ten bits 0x8A give DC8A. Here each byte of an undecodable sequence becomes its own ? (00
    // 3F), so the over-long form yields three.
    const struct {
        const char* name;
        const char* units;
    } names[] = {
        {"", "00 00"},
        {"\xC3\x84rzte.txt", "00 C4 00 72 00 7A 00 74 00 65 00 2E 00 74 00 78 00 74 00 00"},  // Ä: one unit
        {"\xF0\x9F\x92\x8A", "D8 3D DC 8A 00 00"},  // a character beyond 16 bits: a surrogate pair
        {"a\xFF" "b", "00 61 00 3F 00 62 00 00"},      // not UTF-8: "?"
        {"\xC3", "00 3F 00 00"},                       // a lead byte cut off
        {"\xE0\x80\xAF", "00 3F 00 3F 00 3F 00 00"},   // an over-long form is no character
    };
    for (const auto& n : names) EXPECT_EQ(hex(obex_name_utf16(n.name)), n.units) << n.name;
}

TEST(ObexBuild, BodyPacketsCountHeadAndHeader) {
    const Bytes file(OBEX_BODY_SIZE, 0x5A);
    const Bytes full = obex_put_body(file.data(), file.size(), false);
    // 10246 is the 3-byte packet head, the 3-byte Body header and the body, which the Body length
    // 28 03 (10243 = 3 + 10240) puts at 10240 bytes.
    ASSERT_EQ(full.size(), 10246u);
    EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 7)), "02 28 06 48 28 03 5A");

    const std::uint8_t tail[] = {0x01, 0x02, 0x03};
    // The last piece sets the final bit (82) and uses the End-of-Body header 49; 00 09 is 3 + 3 +
    // 3 and the header's 00 06 is 3 + 3.
    EXPECT_EQ(hex(obex_put_body(tail, 3, true)), "82 00 09 49 00 06 01 02 03");
    EXPECT_EQ(hex(obex_put_body(nullptr, 0, true)), "82 00 06 49 00 03") << "an empty End-of-Body";

    // 0xFFFF body bytes plus six bytes of head and header overflow a 16-bit length, and 40000
    // letters make 80002 bytes of UTF-16, so both builders return an empty packet.
    const Bytes too_big(0xFFFF, 0);
    EXPECT_TRUE(obex_put_body(too_big.data(), too_big.size(), false).empty()) << "beyond a 16-bit length";
    EXPECT_TRUE(obex_put_name(std::string(40000, 'n')).empty());
}

// The parser frames a packet only when the head is there and its length is at least 3 and no more
// than the bytes given; 02 FF FF 48 announces 65535 bytes with four at hand.
TEST(ObexParse, FramesAPacketByItsOwnLength) {
    const struct {
        const char* bytes;
        int framed;
        std::size_t length;
    } cases[] = {
        {"", 0, 0},
        {"A0 00", 0, 0},                      // no room for a length
        {"A0 00 03", 1, 3},                   // a bare answer
        {"A0 00 00", 0, 0},                   // a length below 3 would frame nothing
        {"A0 00 02 00", 0, 0},
        {"A0 00 07 10 00", 0, 0},             // longer than the bytes at hand
        {"90 00 03 A0 00 03", 1, 3},          // the next packet's bytes are not this one's
        {"A0 00 07 10 00 04 00", 1, 7},
        {"02 FF FF 48", 0, 0},
    };
    for (const auto& c : cases) {
        const Bytes b = from_hex(c.bytes);
        ObexPacket p;
        ASSERT_EQ(obex_parse(b.data(), b.size(), p), c.framed) << c.bytes;
        if (c.framed) {
            EXPECT_EQ(p.length, c.length) << c.bytes;
            EXPECT_EQ(p.code, b[0]);
        }
    }
}

TEST(ObexParse, ConnectFieldsOfAnAnswer) {
    // obex_connect_info reads the version, flags and big-endian maximum from the four bytes after
    // the head; 04 00 is 1024.
    const Bytes answer = from_hex("A0 00 07 10 00 04 00");  // a standard server: 1024-byte packets
    ObexPacket p;
    ASSERT_EQ(obex_parse(answer.data(), answer.size(), p), 1);
    ObexConnectInfo info;
    ASSERT_EQ(obex_connect_info(p, info), 1);
    EXPECT_EQ(info.version, 0x10);
    EXPECT_EQ(info.flags, 0x00);
    EXPECT_EQ(info.max_packet, 1024);

    const Bytes bare = obex_answer(OBEX_SUCCESS);
    ASSERT_EQ(obex_parse(bare.data(), bare.size(), p), 1);
    EXPECT_EQ(obex_connect_info(p, info), 0) << "three bytes hold no flags";
}

// In OBEX the id's top two bits give the header's kind: 00 and 01 carry a two-byte length counting
// id and length, 10 one byte, 11 four bytes, so 0xC3 and 0x97 are stepped over unknown. The length
// 0x1A is 3 + 7 + 5 + 2 + 4 + 5 = 26.
TEST(ObexParse, WalksHeadersOfEveryKindAndStepsOverUnknownOnes) {
    // PUT: Name "a", Length (4 bytes), an unknown one-byte header, an
    // unknown byte-sequence header, then Body "xy".
    const Bytes put = from_hex(
        "02 00 1A "
        "01 00 07 00 61 00 00 "
        "C3 00 00 00 02 "
        "97 01 "
        "70 00 04 EE "
        "48 00 05 78 79");
    ObexPacket p;
    ASSERT_EQ(obex_parse(put.data(), put.size(), p), 1);
    std::vector<ObexHeader> headers;
    ASSERT_EQ(obex_headers(p, obex_headers_offset(false), headers), 1);
    ASSERT_EQ(headers.size(), 5u);
    const std::uint8_t ids[] = {0x01, 0xC3, 0x97, 0x70, 0x48};
    // Sizes count only the value: the Name holds 00 61 00 00, and 0x70's length 00 04 leaves one
    // byte.
    const std::size_t sizes[] = {4, 4, 1, 1, 2};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(headers[k].id, ids[k]) << k;
        EXPECT_EQ(headers[k].size, sizes[k]) << k;
    }
    const ObexHeader* body = obex_find_header(headers, OBEX_HEADER_BODY);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body->value, body->value + body->size), "xy");
    EXPECT_EQ(obex_find_header(headers, OBEX_HEADER_END_OF_BODY), nullptr);
    std::string name;
    // The Name's UTF-16 comes back as UTF-8 without its terminating zero.
    ASSERT_EQ(obex_decode_text(headers[0], name), 1);
    EXPECT_EQ(name, "a");

    // CONNECT's headers start after its four extra bytes.
    const Bytes connect = from_hex("80 00 0C 10 00 50 07 C0 00 00 00 01");
    ASSERT_EQ(obex_parse(connect.data(), connect.size(), p), 1);
    ASSERT_EQ(obex_headers(p, obex_headers_offset(true), headers), 1);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].id, 0xC0);
}

// obex_headers returns 0 at the first header that would read past the packet's own length, keeping
// those walked before it; a length of 0 would repeat one header forever.
TEST(ObexParse, RefusesHeadersThatLeaveThePacket) {
    const struct {
        const char* what;
        const char* bytes;
        std::size_t walked;  // headers read before the bad one
    } cases[] = {
        {"a length past the packet", "02 00 09 48 00 09 01 02 03", 0},
        {"a length of 0 would never advance", "02 00 09 01 00 03 48 00 00", 1},
        {"a length below its own three bytes", "02 00 06 48 00 02", 0},
        {"a length field cut off", "02 00 05 48 00", 0},
        {"a four-byte header cut off", "02 00 08 01 00 03 C3 00", 1},
        {"a one-byte header without its byte", "02 00 04 97", 0},
    };
    for (const auto& c : cases) {
        const Bytes b = from_hex(c.bytes);
        ObexPacket p;
        ASSERT_EQ(obex_parse(b.data(), b.size(), p), 1) << c.what;
        std::vector<ObexHeader> headers;
        EXPECT_EQ(obex_headers(p, OBEX_HEAD_SIZE, headers), 0) << c.what;
        EXPECT_EQ(headers.size(), c.walked) << c.what;
    }
    // Bytes beyond the packet's own length are not its headers.
    const Bytes trailing = from_hex("02 00 03 48 00 05 78 79");
    ObexPacket p;
    ASSERT_EQ(obex_parse(trailing.data(), trailing.size(), p), 1);
    std::vector<ObexHeader> headers;
    EXPECT_EQ(obex_headers(p, OBEX_HEAD_SIZE, headers), 1);
    EXPECT_TRUE(headers.empty());
}

TEST(ObexParse, NamesComeBackAsTheyWent) {
    // Each name, the empty one and one beyond 16 bits included, must pass obex_put_name, the
    // parser, the header walk and obex_decode_text unchanged.
    for (const std::string name : {"record.txt@412", "DNV-Log.pdb@0", "Temp \xC3\xA9t\xC3\xA9.txt", "\xF0\x9F\x92\x8A.txt", ""}) {
        const Bytes put = obex_put_name(name);
        ObexPacket p;
        ASSERT_EQ(obex_parse(put.data(), put.size(), p), 1) << name;
        std::vector<ObexHeader> headers;
        ASSERT_EQ(obex_headers(p, OBEX_HEAD_SIZE, headers), 1) << name;
        ASSERT_EQ(headers.size(), 1u);
        std::string back;
        ASSERT_EQ(obex_decode_text(headers[0], back), 1);
        EXPECT_EQ(back, name);
    }
    // An odd byte count is refused with empty text, a lone surrogate of either half decodes to ?,
    // and a missing terminating zero is accepted.
    const struct {
        const char* units;
        int decoded;
        const char* text;
    } odd[] = {
        {"00 61 00", 0, ""},                   // half a unit
        {"D8 3D 00 61 00 00", 1, "?a"},        // a high surrogate alone
        {"DC 8A 00 00", 1, "?"},               // a low surrogate alone
        {"00 61 00 62", 1, "ab"},              // no terminating zero
    };
    for (const auto& c : odd) {
        const Bytes units = from_hex(c.units);
        ObexHeader h;
        h.id = OBEX_HEADER_NAME;
        h.value = units.data();
        h.size = units.size();
        std::string text;
        EXPECT_EQ(obex_decode_text(h, text), c.decoded) << c.units;
        EXPECT_EQ(text, c.text) << c.units;
    }
}

}  // namespace
}  // namespace dnv
