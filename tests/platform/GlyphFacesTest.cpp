/*
 * Checks glyph rendering from the system glyph source against the character cell the caller asked
 * for. Font turns a face name in CP932 bytes and a cell height into a handle, and Fetch draws one
 * character code from it, giving the pixel box, advance and grey levels. The tests compare these
 * with the cell size, between two faces, and under italic and a scaling matrix, and cover codes
 * and buffers that must be refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/GlyphFaces.h"
#include "platform/HostPath.h"

namespace {

// A failed conversion is recorded without stopping the test, so the caller still gets whatever out
// holds.
std::string Cp932(const char* utf8) {
    std::string out;
    EXPECT_TRUE(platform::Utf8ToCp932(utf8, out));
    return out;
}

constexpr unsigned kKan = 0x8ABF;  // 漢

struct Glyph {
    long size = 0;
    platform::GlyphOutlineMetrics m;
    std::vector<uint8_t> bits;
};

// Asks twice: a null buffer returns the byte count, then a buffer of just that size receives the
// pixels. With a size of 0 (blank) or -1 (failure) the second call is skipped and bits stays
// empty, so callers check size first.
Glyph Fetch(platform::GlyphFontHandle& font, unsigned code,
            const platform::GlyphMatrix& matrix = {}) {
    Glyph g;
    g.size = font.GetGray8(code, matrix, g.m, nullptr, 0);
    if (g.size > 0) {
        // The extra byte must still be 0xEE after the call; a write past the stated size would
        // change it.
        g.bits.assign(static_cast<size_t>(g.size) + 1, 0xEE);  // a sentinel after the end
        EXPECT_EQ(font.GetGray8(code, matrix, g.m, g.bits.data(), static_cast<size_t>(g.size)),
                  g.size);
        EXPECT_EQ(g.bits.back(), 0xEE);
        g.bits.pop_back();
    }
    return g;
}

// The width is half the height, so a height of 24 gives half-width characters 12 pixels and
// full-width ones 24.
std::unique_ptr<platform::GlyphFontHandle> Font(const std::string& face, int height,
                                                int italic = 0) {
    platform::GlyphFontSpec spec;
    spec.height = height;
    spec.width = height / 2;
    spec.face = face;
    spec.italic = italic;
    return platform::SystemGlyphSource().CreateFont(spec);
}

TEST(GlyphFaces, KanjiFitsItsCellInSixtyFiveLevels) {
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝", ""}) {
        SCOPED_TRACE(face);
        auto font = Font(Cp932(face), 24);
        ASSERT_NE(font, nullptr);
        const platform::GlyphTextMetrics tm = font->Metrics();
        EXPECT_EQ(tm.height, 24);  // a positive height is the whole cell
        EXPECT_EQ(tm.ascent + tm.descent, 24);
        EXPECT_GT(tm.ascent, tm.descent);

        const Glyph g = Fetch(*font, kKan);
        ASSERT_GT(g.size, 0);
        // Rows padded to 4 bytes.
        EXPECT_EQ(g.size, ((g.m.blackBoxX + 3) / 4 * 4) * g.m.blackBoxY);
        // The box lies inside the 24 x 24 cell of a full-width character.
        EXPECT_GE(g.m.originX, 0);
        EXPECT_LE(g.m.originX + g.m.blackBoxX, 24);
        // originY is measured upwards from the baseline, so ascent minus originY is the box's top
        // row counted from the top of the cell. With an ascent of 20 and an originY of 19 the box
        // starts at row 1.
        EXPECT_GE(tm.ascent - g.m.originY, 0);
        EXPECT_LE(tm.ascent - g.m.originY + g.m.blackBoxY, 24);
        EXPECT_GE(g.m.blackBoxX, 16);
        EXPECT_EQ(g.m.cellIncX, 24);
        int full = 0;
        for (uint8_t v : g.bits) {
            // Levels run from 0 to 64, not to 255. The assertion ends the test at the first bad
            // pixel instead of reporting hundreds.
            ASSERT_LE(v, 64);
            if (v == 64) ++full;
        }
        EXPECT_GT(full, 10);
    }
}

TEST(GlyphFaces, GothicAndMinchoDrawDifferently) {
    auto gothic = Font(Cp932("ＭＳ ゴシック"), 32);
    auto mincho = Font(Cp932("ＭＳ 明朝"), 32);
    ASSERT_NE(gothic, nullptr);
    ASSERT_NE(mincho, nullptr);
    const Glyph a = Fetch(*gothic, 0x8969);  // 永
    const Glyph b = Fetch(*mincho, 0x8969);
    ASSERT_GT(a.size, 0);
    ASSERT_GT(b.size, 0);
    // One difference is enough. The pixels are compared only when both boxes have the same size.
    EXPECT_TRUE(a.m.blackBoxX != b.m.blackBoxX || a.m.blackBoxY != b.m.blackBoxY ||
                a.bits != b.bits);
}

TEST(GlyphFaces, HalfWidthSpacesItalicAndMissingCodes) {
    auto font = Font("", 24);
    ASSERT_NE(font, nullptr);
    {
        SCOPED_TRACE("a half-width letter advances half a cell");
        const Glyph g = Fetch(*font, 'A');
        EXPECT_GT(g.size, 0);
        EXPECT_EQ(g.m.cellIncX, 12);
    }
    {
        SCOPED_TRACE("a space has no pixels but an advance");
        const Glyph g = Fetch(*font, ' ');
        // Zero means success with nothing to draw, unlike the -1 for a missing character.
        EXPECT_EQ(g.size, 0);
        EXPECT_EQ(g.m.blackBoxX, 0);
        EXPECT_GT(g.m.cellIncX, 0);
    }
    {
        SCOPED_TRACE("codes without a character fail");
        // Both codes are well-formed lead and trail byte pairs, but CP932 assigns them no
        // character.
        for (unsigned code : {0x8540u, 0xFCFCu}) {
            platform::GlyphOutlineMetrics m;
            EXPECT_EQ(font->GetGray8(code, {}, m, nullptr, 0), -1) << std::hex << code;
        }
    }
    {
        SCOPED_TRACE("too small a buffer is refused");
        const Glyph g = Fetch(*font, kKan);
        // One byte short of the need. The kanji must have pixels, as a size of 0 would wrap to a
        // huge count here.
        std::vector<uint8_t> small(static_cast<size_t>(g.size - 1));
        platform::GlyphOutlineMetrics m;
        EXPECT_EQ(font->GetGray8(kKan, {}, m, small.data(), small.size()), -1);
    }
    {
        SCOPED_TRACE("italic shears the upright I wider");
        auto italic = Font("", 24, 1);
        ASSERT_NE(italic, nullptr);
        EXPECT_GT(Fetch(*italic, 'I').m.blackBoxX, Fetch(*font, 'I').m.blackBoxX + 2);
    }
    {
        SCOPED_TRACE("a matrix that doubles the width");
        platform::GlyphMatrix wide;
        // Matrix entries are 16.16 fixed point, so 0x20000 is 2.0 and the 24-pixel advance becomes
        // 48.
        wide.m11 = 0x20000;
        const Glyph plain = Fetch(*font, kKan);
        const Glyph doubled = Fetch(*font, kKan, wide);
        // Box edges land on whole pixels, so the doubled width can be off by a pixel or two.
        EXPECT_NEAR(doubled.m.blackBoxX, 2 * plain.m.blackBoxX, 2);
        EXPECT_NEAR(doubled.m.cellIncX, 48, 1);
    }
}

}  // namespace
