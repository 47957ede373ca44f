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
    put_byte(b, 0x1FF);
    EXPECT_EQ(test::hex(b.bytes), "3F 80 00 00 BF F0 00 00 00 00 00 00 01 02 03 04 FF");
}

}  // namespace
}  // namespace dnv
