/*
 * Tests the big-endian field codec: RecordBuilder collects bytes through the put_ functions, and
 * FieldCursor walks a byte record through the matching get_ functions, each call moving the cursor
 * on. A reader that runs short of bytes yields zero or an empty string instead of reading past the
 * record's end.
 */
#include <gtest/gtest.h>

#include "store/field_codec.h"
#include "support/test_support.h"

namespace dnv {
namespace {

TEST(FieldCodec, NumbersAreBigEndian) {
    RecordBuilder b;
    put_float(b, 1.0f);
    put_double(b, -1.0);
    put_u32(b, 0x01020304);
    // 0x1FF is written as FF: only the low byte is kept.
    put_byte(b, 0x1FF);
    EXPECT_EQ(test::hex(b.bytes), "3F 80 00 00 BF F0 00 00 00 00 00 00 01 02 03 04 FF");
}

}  // namespace
}  // namespace dnv

namespace dnv {
namespace {

TEST(FieldCodec, ReadersStopAtTheRecordsEnd) {
    const Bytes record = test::from_hex("41 42 00 00 00 00 07 3F 80");
    FieldCursor c(record);
    EXPECT_EQ(get_string(c), "AB");
    EXPECT_EQ(get_u32(c), 7u);
    // Two bytes remain where four are needed: zero, and nothing is read past the end.
    EXPECT_EQ(get_float(c), 0.0f);
    EXPECT_EQ(c.remaining(), 0u);
    // Once the cursor stands at the end, every reader yields zero or empty and the cursor does not
    // move.
    EXPECT_EQ(get_double(c), 0.0);
    EXPECT_EQ(get_byte(c), 0);
    EXPECT_EQ(get_string(c), "");
    EXPECT_EQ(c.pos, c.end);
}

TEST(FieldCodec, StringsRoundTripIncludingTheEmptyOne) {
    RecordBuilder b;
    put_string(b, "");
    put_string(b, "\xBD tab");  // one-byte 8-bit text: 1/2 is 0xBD
    // Only the bytes before the embedded zero are written, so "here" is lost and the text reads
    // back as "cut".
    put_string(b, std::string("cut\0here", 8));
    EXPECT_EQ(test::hex(b.bytes), "00 BD 20 74 61 62 00 63 75 74 00");
    FieldCursor c(b.bytes);
    EXPECT_EQ(get_string(c), "");
    EXPECT_EQ(c.pos, b.bytes.data() + 1) << "the empty string is one byte";
    EXPECT_EQ(get_string(c), "\xBD tab");
    EXPECT_EQ(get_string(c), "cut");
}

TEST(FieldCodec, AStringWithoutItsZeroYieldsWhatIsThere) {
    const Bytes record = {'a', 'b', 'c'};
    FieldCursor c(record);
    EXPECT_EQ(get_string(c), "abc");
    EXPECT_EQ(get_string(c), "");
}

TEST(FieldCodec, NegativeAndSpecialNumbersRoundTrip) {
    RecordBuilder b;
    put_i32(b, -1);
    put_double(b, 45000.75);
    put_float(b, -2.5f);
    FieldCursor c(b.bytes);
    EXPECT_EQ(get_i32(c), -1);
    EXPECT_EQ(get_double(c), 45000.75);
    EXPECT_EQ(get_float(c), -2.5f);
}

}  // namespace
}  // namespace dnv
