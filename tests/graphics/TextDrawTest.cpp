/*
 * Tests text drawing into an A8R8G8B8 texture: pen movement, wrapping, clipping, colour and the
 * lifetime of the font. FakeGlyphs replaces the real glyph source with shapes of known size and
 * records each request. The fixture installs it, and most tests draw a string and then use Pens to
 * work back from the alpha channel to where the pen stood for each box. At the usual height of 24
 * a half-width character advances 12 and a full-width one 24, which gives the expected positions.
 * The last test uses real fonts instead.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GlyphText.h"
#include "graphics/Texture.h"
#include "platform/HostPath.h"

namespace {

using Pen = std::pair<int, int>;

// Glyphs of fixed shape: a 2 x 3 box of full coverage one pixel right of the pen at the
// line top; 'X' and 0x8540 fail, 'E' has no pixels, 'G' is one row of four gray levels.
class FakeGlyphs final : public platform::GlyphSource {
public:
    int created = 0;
    // Handles that exist now; it must return to 0 after each draw, whereas created just grows.
    int live = 0;
    std::vector<platform::GlyphFontSpec> specs;
    std::vector<unsigned> codes;

    std::unique_ptr<platform::GlyphFontHandle> CreateFont(const platform::GlyphFontSpec& spec) override {
        ++created;
        specs.push_back(spec);
        return std::make_unique<Font>(*this, spec.height);
    }

private:
    class Font final : public platform::GlyphFontHandle {
    public:
        // The font keeps a reference to the source, so the source must outlive each handle it
        // made.
        Font(FakeGlyphs& owner, int height) : owner_(owner), height_(height) { ++owner_.live; }
        ~Font() override { --owner_.live; }
        platform::GlyphTextMetrics Metrics() const override {
            return {height_, height_ * 3 / 4, height_ - height_ * 3 / 4};
        }
        long GetGray8(unsigned code, const platform::GlyphMatrix&, platform::GlyphOutlineMetrics& m,
                      uint8_t* buffer, size_t size) override {
            owner_.codes.push_back(code);
            m = {};
            // Fails with the metrics still zeroed, so the drawing code has to find the advance by
            // itself.
            if (code == 'X' || code == 0x8540) return -1;
            // Codes above 0xFF come from two-byte characters.
            m.cellIncX = code > 0xFF ? height_ : height_ / 2;
            // Zero bytes is not a failure: the advance set above still counts.
            if (code == 'E') return 0;
            m.originY = height_ * 3 / 4;  // the box starts at the line top
            std::vector<uint8_t> bits;
            if (code == 'G') {
                m.blackBoxX = 4;
                m.blackBoxY = 1;
                // Gray levels run from 0 to 64, not to 255.
                bits = {0, 40, 63, 64};
            } else {
                m.blackBoxX = 2;
                m.blackBoxY = 3;
                m.originX = 1;
                // The padding bytes are 64 as well, so code that took them for pixels would draw a
                // box wider than 2.
                bits.assign(12, 64);  // rows of 2 padded to 4
            }
            // A null buffer is a request for the size alone.
            if (buffer) {
                if (size < bits.size()) return -1;
                std::copy(bits.begin(), bits.end(), buffer);
            }
            return static_cast<long>(bits.size());
        }

    private:
        FakeGlyphs& owner_;
        int height_;
    };
};

class TextDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No device is started in these tests, so the format is marked as supported by hand.
        TextureFormatTable()[TEXTURE_A8R8G8B8].supported = 1;
        GetGlyphFont().SetSource(&glyphs_);
        ASSERT_EQ(texture_.Create(256, 128, 0, D3DPOOL_MANAGED), D3D_OK);
    }
    void TearDown() override {
        GetGlyphFont().SetSource(nullptr);  // the glyphs go with the fixture
        texture_.Release();
    }

    uint8_t Alpha(int x, int y) const {
        const platform::GpuTexture* s = texture_.GetSurface();
        // Pixels are stored as blue, green, red, alpha, so alpha is the fourth byte.
        return s->Pixels()[static_cast<size_t>(y) * s->Pitch() + x * 4 + 3];
    }

    // The pen positions of the 2 x 3 boxes drawn, in drawing order by line then column.
    std::vector<Pen> Pens() const {
        std::vector<Pen> pens;
        for (int y = 0; y < 128; ++y) {
            for (int x = 1; x < 256; ++x) {
                // Finds the top-left pixel of a box: ink here, none to the left and none above.
                // Boxes must therefore not touch. The box sits one pixel right of the pen, hence x
                // - 1 and the loop starting at 1.
                if (Alpha(x, y) && !Alpha(x - 1, y) && (y == 0 || !Alpha(x, y - 1))) {
                    pens.push_back({x - 1, y});
                }
            }
        }
        return pens;
    }

    void Draw(const char* text, int maxWidth = 1000, int maxHeight = 1000, bool wrap = true) {
        if (wrap) {
            texture_.DrawText({0, 0, maxWidth, maxHeight}, text, {{255, 255, 255}, 24, "", {}});
        } else {
            texture_.DrawTextNoWrap({0, 0, maxWidth, maxHeight}, text, {{255, 255, 255}, 24, "", {}});
        }
    }

    FakeGlyphs glyphs_;
    TextureA8R8G8B8 texture_;

private:
};

TEST_F(TextDrawTest, LineFeedsSpacesAndFailingGlyphsMoveThePen) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Pen> pens;
    };
    // The literals are split before the letter A because it is a hex digit and would otherwise
    // join the escape in front of it.
    const Case cases[] = {
        {"line feed: the next line starts one height below", "A\nB", {{0, 0}, {0, 24}}},
        {"a space is half a height", " A", {{12, 0}}},
        {"two spaces are one height", "  A", {{24, 0}}},
        {"a full-width space is one height", "\x81\x40" "A", {{24, 0}}},
        {"a glyph without pixels advances", "EA", {{12, 0}}},
        {"a failing half-width glyph advances half a height", "XA", {{12, 0}}},
        {"a failing full-width glyph advances a height", "\x85\x40" "A", {{24, 0}}},
        {"full-width glyphs advance their own width", "\x82\xA0\x82\xA0", {{0, 0}, {24, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pens scans the whole texture, so boxes from the case before must be gone.
        texture_.Clear();
        Draw(c.text.c_str());
        EXPECT_EQ(Pens(), c.pens);
    }
}

TEST_F(TextDrawTest, WrapsAtTheMaximumWidthAndStopsBelowTheMaximumHeight) {
    const std::string six = "\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0";
    struct Case {
        const char* name;
        std::string text;
        int maxWidth, maxHeight;
        bool wrap;
        std::vector<Pen> pens;
    };
    // In the space case the pen is at 72 after three characters and at 84 after the space, past
    // 76, so A wraps. The height limit is compared with the top of a line: with 24 the lines at 0
    // and 24 are drawn and the one at 48 is not.
    const Case cases[] = {
        // After the fourth character the pen is at 96, past 100 - 24: the fifth starts a line.
        {"wrap at 100", six, 100, 1000, true, {{0, 0}, {24, 0}, {48, 0}, {72, 0}, {0, 24}, {24, 24}}},
        {"no wrap", six, 100, 1000, false,
         {{0, 0}, {24, 0}, {48, 0}, {72, 0}, {96, 0}, {120, 0}}},
        {"a space counts toward the wrap", "\x82\xA0\x82\xA0\x82\xA0 A", 100, 1000, true,
         {{0, 0}, {24, 0}, {48, 0}, {0, 24}}},
        {"height 0 draws the first line to its wrap", six, 100, 0, true,
         {{0, 0}, {24, 0}, {48, 0}, {72, 0}}},
        {"height 0 draws the first line to its line feed", "A\nB", 1000, 0, true, {{0, 0}}},
        {"height 24 draws two lines", "A\nB\nC", 1000, 24, true, {{0, 0}, {0, 24}}},
        {"no wrap still stops below the height", "A\nB\nC", 10, 24, false, {{0, 0}, {0, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        texture_.Clear();
        Draw(c.text.c_str(), c.maxWidth, c.maxHeight, c.wrap);
        EXPECT_EQ(Pens(), c.pens);
    }
}

TEST_F(TextDrawTest, GrayLevelsBecomeAlphaInTheRequestedColour) {
    texture_.DrawText({0, 0, 1000, 1000}, "G", {{0x12, 0x34, 0x56}, 24, "", {}});
    const uint8_t* p = texture_.GetSurface()->Pixels();
    // Levels are scaled by 4 and capped: 40 gives 160, 63 gives 252 and 64 gives 255 instead of
    // 256. The colour is written even where alpha is 0.
    const std::vector<uint8_t> want = {0x56, 0x34, 0x12, 0,   0x56, 0x34, 0x12, 160,
                                       0x56, 0x34, 0x12, 252, 0x56, 0x34, 0x12, 255};
    EXPECT_EQ(std::vector<uint8_t>(p, p + 16), want);
}

TEST_F(TextDrawTest, FontMadeAndDroppedOnEveryPath) {
    // Even an empty text makes a font and drops it. The width asked for is half the height.
    texture_.DrawText({3, 4, 100, 100}, "", {{1, 2, 3}, 20, "face", {1, 1, 0}});
    EXPECT_EQ(glyphs_.created, 1);
    EXPECT_EQ(glyphs_.live, 0);
    ASSERT_EQ(glyphs_.specs.size(), 1u);
    EXPECT_EQ(glyphs_.specs[0].height, 20);
    EXPECT_EQ(glyphs_.specs[0].width, 10);
    EXPECT_EQ(glyphs_.specs[0].face, "face");
    EXPECT_EQ(glyphs_.specs[0].italic, 1);
    EXPECT_EQ(glyphs_.specs[0].underline, 1);
    int pitch = 0;
    // The lock is kept on purpose, to make the next draw fail.
    ASSERT_NE(texture_.Lock(pitch), nullptr);  // the draw unlocked
    // Already locked: nothing is drawn, and the font is still dropped.
    texture_.DrawText({0, 0, 100, 100}, "A", {{1, 2, 3}, 20, nullptr, {}});
    texture_.Unlock();
    EXPECT_EQ(glyphs_.created, 2);
    EXPECT_EQ(glyphs_.live, 0);
    EXPECT_TRUE(Pens().empty());
    // No texture at all.
    TextureA8R8G8B8 empty;
    empty.DrawText({0, 0, 100, 100}, "A", {{1, 2, 3}, 20, nullptr, {}});
    EXPECT_EQ(glyphs_.live, 0);
}

TEST_F(TextDrawTest, LeadByteAtTheEndEndsTheText) {
    // Exactly three bytes on the heap, so a read past the zero is caught by the sanitizer.
    std::unique_ptr<char[]> text(new char[3]{'A', '\x88', '\0'});
    // 0x88 opens a two-byte character whose second byte would be the final zero, so neither byte
    // may be requested as a glyph.
    Draw(text.get());
    // Each glyph is asked for twice: its size, then its bits.
    EXPECT_EQ(glyphs_.codes, (std::vector<unsigned>{'A', 'A'}));
    EXPECT_EQ(Pens(), (std::vector<Pen>{{0, 0}}));
}

TEST_F(TextDrawTest, GlyphsAreCutAtTheTextureEdge) {
    TextureA8R8G8B8 small;
    ASSERT_EQ(small.Create(2, 2, 0, D3DPOOL_MANAGED), D3D_OK);
    // The box covers columns 1 and 2 and rows -1 to 1, so it crosses both the top and the right
    // edge of the 2 x 2 texture.
    small.DrawText({0, -1, 100, 100}, "A", {{255, 255, 255}, 24, "", {}});
    const uint8_t* p = small.GetSurface()->Pixels();
    // Column 1 of rows 0 and 1 (box rows 1 and 2); column 2 is outside.
    EXPECT_EQ((std::vector<uint8_t>{p[3], p[7], p[11], p[15]}),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    small.Release();
}

TEST_F(TextDrawTest, ByHandle) {
    const int h = CreateTexture(TEXTURE_A8R8G8B8, 64, 64, 0, D3DPOOL_MANAGED);
    DrawTextToTexture(h, {10, 20, 100, 100}, "A", {{255, 255, 255}, 24, "", {}});
    // A maximum width of 0 must not matter without wrapping.
    DrawTextToTextureNoWrap(h, {30, 20, 0, 100}, "A", {{255, 255, 255}, 24, "", {}});
    const platform::GpuTexture* s = GetTextureSurface(h);
    // The ink starts one pixel right of the pen, so pens at 10 and 30 are checked at columns 11
    // and 31.
    EXPECT_EQ(s->Pixels()[20 * s->Pitch() + 11 * 4 + 3], 255);
    EXPECT_EQ(s->Pixels()[20 * s->Pitch() + 31 * 4 + 3], 255);
    DrawTextToTexture(-1, {0, 0, 100, 100}, "A", {{255, 255, 255}, 24, "", {}});
    DrawTextToTextureNoWrap(99, {0, 0, 100, 100}, "A", {{255, 255, 255}, 24, "", {}});
    // One font for each valid draw; the two bad handles made none.
    EXPECT_EQ(glyphs_.created, 2);
}

// With the real fonts: a kanji at (4, 4) in a 24-pixel cell.
TEST(TextDrawReal, KanjiInkStaysInsideItsCell) {
    std::string face;
    ASSERT_TRUE(platform::Utf8ToCp932("ＭＳ ゴシック", face));
    TextureA8R8G8B8 t;
    ASSERT_EQ(t.Create(40, 40, 0, D3DPOOL_MANAGED), D3D_OK);
    t.DrawText({4, 4, 100, 100}, "\x8A\xBF", {{255, 255, 255}, 24, face.c_str(), {}});
    const platform::GpuTexture* s = t.GetSurface();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const uint8_t a = s->Pixels()[y * s->Pitch() + x * 4 + 3];
            const bool inCell = x >= 4 && x < 28 && y >= 4 && y < 28;
            (inCell ? inside : outside) += a > 0;
        }
    }
    // Without a minimum, a draw that left the texture blank would pass the check on the outside.
    // The cell has 24 x 24 = 576 pixels.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    t.Release();
}

}  // namespace
