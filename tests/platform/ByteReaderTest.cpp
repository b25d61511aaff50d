/*
 * Checks ByteReader, a cursor over a byte buffer, first on reads that fit and then on reads that
 * do not. A read either takes all its bytes and moves the cursor, or takes none and marks the
 * reader failed, after which later reads fail too. The table runs each case on a fresh reader,
 * because that failure is sticky.
 */
#include "platform/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::ByteReader;

TEST(ByteReader, ReadsLittleEndianFieldsInOrder) {
    // Laid out in the order of the reads, 1 + 2 + 2 + 4 + 4 + 3 = 16 bytes, so the last read lands
    // exactly on the end. FE FF is 0xFFFE, which is -2 as a signed value.
    const uint8_t bytes[] = {0x7F, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,
                             0xFF, 0xFF, 0xFF, 0x80, 'a',  'b',  'c'};
    ByteReader in(bytes, sizeof bytes);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    char text[3] = {};
    ASSERT_TRUE(in.ReadU8(u8) && in.ReadU16(u16) && in.ReadI16(i16) && in.ReadU32(u32) && in.ReadI32(i32) &&
                in.ReadBytes(text, 3));
    EXPECT_EQ(u8, 0x7F);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i32, static_cast<int32_t>(0x80FFFFFF));
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());

    // These helpers take a plain pointer and keep no cursor; bytes + 1 and bytes + 5 also show
    // that the address need not be aligned.
    EXPECT_EQ(platform::ReadLe16(bytes + 1), 0x1234);
    EXPECT_EQ(platform::ReadLe32(bytes + 5), 0x12345678u);
    uint8_t out[6] = {};
    platform::WriteLe16(out, 0xBEEF);
    platform::WriteLe32(out + 2, 0x01020304);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0xEF, 0xBE, 4, 3, 2, 1}));
}

// Five bytes; each case makes reads and says where the cursor ends and whether it failed.
TEST(ByteReader, ReadsPastTheEndFailTakeNothingAndTheFailureSticks) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        std::function<bool(ByteReader&)> reads;  // the result of the last read
        bool result;
        size_t pos;
        bool failed;
    };
    // After a failure pos is where the failing read began: skipping 2 of 5 leaves 3, too few for a
    // word, so it stays 2. In the huge skip, 1 + SIZE_MAX would wrap to 0, so a bounds check by
    // addition would wrongly accept it.
    const Case cases[] = {
        {"a word and the last byte", [](ByteReader& r) { uint32_t w; uint8_t b; return r.ReadU32(w) && r.ReadU8(b); },
         true, 5, false},
        {"a word one byte short", [](ByteReader& r) { uint32_t w; r.Skip(2); return r.ReadU32(w); }, false, 2, true},
        {"a half word over the end", [](ByteReader& r) { uint16_t h; r.Skip(4); return r.ReadU16(h); }, false, 4, true},
        {"a byte at the end", [](ByteReader& r) { uint8_t b; r.Skip(5); return r.ReadU8(b); }, false, 5, true},
        {"bytes up to the end", [](ByteReader& r) { uint8_t b[5]; return r.ReadBytes(b, 5); }, true, 5, false},
        {"bytes one past the end", [](ByteReader& r) { uint8_t b[6]; return r.ReadBytes(b, 6); }, false, 0, true},
        {"a skip past the end", [](ByteReader& r) { return r.Skip(6); }, false, 0, true},
        {"a huge skip", [](ByteReader& r) { r.Skip(1); return r.Skip(SIZE_MAX); }, false, 1, true},
        {"a read that fits after a failed one",
         [](ByteReader& r) { uint32_t w; uint8_t b; r.Skip(3); r.ReadU32(w); return r.ReadU8(b); }, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader in(bytes, sizeof bytes);
        EXPECT_EQ(c.reads(in), c.result);
        EXPECT_EQ(in.Pos(), c.pos);
        EXPECT_EQ(in.Remaining(), sizeof bytes - c.pos);
        EXPECT_EQ(in.Failed(), c.failed);
        // Zero bytes fit even at the end, so Has(0) is false only because of an earlier failure.
        EXPECT_EQ(in.Has(0), !c.failed);
    }

    // A failed read leaves its output as it was.
    ByteReader in(bytes, 3);
    uint32_t word = 99;
    EXPECT_FALSE(in.ReadU32(word));
    EXPECT_EQ(word, 99u);
    // A null buffer counts as empty whatever length is given, so the read fails instead of
    // following the pointer.
    ByteReader none(nullptr, 7);
    uint8_t b = 0;
    EXPECT_TRUE(none.AtEnd());
    EXPECT_FALSE(none.ReadU8(b));
}

}  // namespace
