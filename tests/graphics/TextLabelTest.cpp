/*
 * Checks text labels drawn into a texture, by counting lit pixels or by comparing two textures
 * byte for byte. The first fixture installs a glyph source, binds a label set to a 512 x 512
 * texture and reads the alpha back. The second keeps two equal sides, types a text step by step on
 * one, draws it in one go on the other and requires the same pixels. Both create the device before
 * the texture and install the glyph source before anything is drawn, and both take that source out
 * again in TearDown, since it is a member of the fixture.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GlyphText.h"
#include "graphics/SpriteDrawerFixture.h"
#include "graphics/TextLabel.h"
#include "graphics/Texture.h"
#include "support/RecordingDevice.h"

namespace {

using draw_fixture::BlockGlyphs;

class TextLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here makes gtest skip the test body but still run TearDown.
        ASSERT_EQ(device_.CreateResult(), 0);
        GetGlyphFont().SetSource(&glyphs_);
        texture_ = CreateTexture(TEXTURE_A8R8G8B8, 512, 512, 0, D3DPOOL_MANAGED);
        ASSERT_NE(texture_, INVALID_HANDLE);
        set_.Bind(texture_);
    }
    void TearDown() override { GetGlyphFont().SetSource(nullptr); }

    // Alpha is the fourth byte of a pixel, as A8R8G8B8 lies in memory as b, g, r, a. With a pitch
    // of 2048, pixel (10, 2) is read at 2 * 2048 + 43 = 4139. There is no bounds check, so x and y
    // must lie on the surface.
    uint8_t Alpha(int x, int y) const {
        const platform::GpuTexture* s = GetTextureSurface(texture_);
        return s->Pixels()[static_cast<size_t>(y) * s->Pitch() + x * 4 + 3];
    }
    // Opaque pixels in the rectangle.
    int Lit(int x, int y, int w, int h) const {
        // Any alpha other than 0 counts, so a faint pixel weighs as much as a solid one.
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += Alpha(i, j) != 0;
        return n;
    }

    RecordingDevice device_;
    BlockGlyphs glyphs_;
    int texture_ = INVALID_HANDLE;
    TextLabelSet set_;
};

// Each axis is clipped at one edge only. A negative start moves to 0 and shortens the size by as
// much (-10 with 600 gives 0 with 590, still wider than the texture); otherwise the size is cut at
// the far edge (500 with 40 gives 512 - 500 = 12). A size can therefore come out negative, as in
// the last case, and code that uses a label has to cope with that.
TEST_F(TextLabelTest, AddClipsOneEdgePerAxis) {
    struct Case {
        const char* name;
        int32_t x, y, w, h;
        int32_t wantX, wantY, wantW, wantH;
    };
    const Case cases[] = {
        {"inside", 10, 10, 40, 20, 10, 10, 40, 20},
        {"past the right edge", 500, 10, 40, 20, 500, 10, 12, 20},
        {"left of the texture", -10, 0, 40, 20, 0, 0, 30, 20},
        {"both sides: only the left is clipped", -10, 0, 600, 20, 0, 0, 590, 20},
        {"above the texture", 10, -5, 20, 30, 10, 0, 20, 25},
        {"past the bottom", 10, 500, 20, 30, 10, 500, 20, 12},
        {"a width that overflows the sum", 100, 0, INT_MAX, 10, 100, 0, 412, 10},
        {"the most negative x", INT_MIN, 0, 10, 10, 0, 0, INT_MIN + 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = set_.Add(c.x, c.y, c.w, c.h, 12, "face");
        const TextLabel* label = set_.Get(index);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->x, c.wantX);
        EXPECT_EQ(label->y, c.wantY);
        EXPECT_EQ(label->w, c.wantW);
        EXPECT_EQ(label->h, c.wantH);
        EXPECT_EQ(label->originX, c.wantX);
        EXPECT_EQ(label->originY, c.wantY);
        EXPECT_TRUE(label->text.empty());
    }
    // The set was not cleared between the eight cases, so they took indices 0 to 7. Clear starts
    // the numbering again but keeps the bound texture.
    EXPECT_EQ(set_.Add(0, 0, 1, 1, 12, "face"), 8);
    set_.Clear();
    EXPECT_EQ(set_.Add(0, 0, 1, 1, 12, "face"), 0);
    EXPECT_EQ(set_.Texture(), texture_);
}

TEST_F(TextLabelTest, SetTextDrawsAndNoTextClearsKeepingTheColour) {
    const int a = set_.Add(0, 0, 100, 20, 20, "face");
    const int b = set_.Add(0, 40, 100, 20, 20, "face");
    set_.SetText(a, "AB", {10, 20, 30}, {1, 0, 1});
    set_.SetText(b, "C", {255, 255, 255});
    // Each block covers 4 pixels by the font height, so two glyphs at height 20 light 2 * 4 * 20 =
    // 160 pixels.
    EXPECT_EQ(Lit(0, 0, 100, 20), 2 * 4 * 20);
    EXPECT_EQ(Lit(0, 40, 100, 20), 4 * 20);
    const TextLabel* la = set_.Get(a);
    EXPECT_EQ(la->text, "AB");
    EXPECT_EQ(la->r, 10);
    EXPECT_EQ(la->b, 30);
    EXPECT_EQ(la->italic, 1);
    EXPECT_EQ(la->strikeout, 1);

    // A null text erases the box and empties the stored text, but the colour passed with it is not
    // taken: red stays 10, not 1, and the style stays too.
    set_.SetText(a, nullptr, {1, 2, 3});
    EXPECT_EQ(Lit(0, 0, 100, 20), 0);
    EXPECT_EQ(Lit(0, 40, 100, 20), 4 * 20);
    EXPECT_TRUE(la->text.empty());
    EXPECT_EQ(la->r, 10);
    EXPECT_EQ(la->italic, 1);

    // Only label b has text left to draw.
    set_.RedrawAll();
    EXPECT_EQ(Lit(0, 0, 100, 20), 0);
    EXPECT_EQ(Lit(0, 40, 100, 20), 4 * 20);

    // Bad indices are ignored.
    for (int bad : {-1, 2, 1000}) set_.SetText(bad, "Z", {255, 255, 255});
    // Index 2 is one past the last of the two labels. The whole upper part of the texture is
    // counted, so a stray "Z" anywhere in it would show.
    EXPECT_EQ(Lit(0, 0, 512, 100), 4 * 20);
}

TEST_F(TextLabelTest, RedrawAllWrapsWhereSetTextDoesNot) {
    // Height 10: blocks every 5 pixels; laid out within 20 pixels, the fourth goes below.
    const int label = set_.Add(100, 100, 20, 30, 10, "face");
    // SetText keeps all four blocks on one line, although their advances (4 * 5 = 20) use up the
    // full width of the box.
    set_.SetText(label, "AAAA", {255, 255, 255});
    EXPECT_EQ(Lit(100, 100, 20, 10), 4 * 4 * 10);
    EXPECT_EQ(Lit(100, 110, 20, 10), 0);
    // The redraw lays the same text out within the box: three blocks remain in the first row and
    // the fourth moves down one font height, to y 110. The box is 30 high, so that second row
    // fits.
    set_.RedrawAll();
    EXPECT_EQ(Lit(100, 100, 20, 10), 3 * 4 * 10);
    EXPECT_EQ(Lit(100, 110, 20, 10), 4 * 10);
}

// The stored box is x 0, width 590, on a texture 512 wide. FillTextureRect skips a rectangle that
// passes the surface edge instead of trimming it, so a clear with the raw width would erase
// nothing; it has to be cut to 512 first.
TEST_F(TextLabelTest, ClearingABoxThatReachesPastTheTextureClearsItsInsidePart) {
    const int label = set_.Add(-10, 0, 600, 20, 20, "face");
    set_.SetText(label, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", {255, 255, 255});
    // Makes sure that the text reached the last 12 columns; otherwise the check for an empty box
    // would prove little there.
    ASSERT_GT(Lit(500, 0, 12, 20), 0);
    set_.SetText(label, nullptr, {0, 0, 0});
    EXPECT_EQ(Lit(0, 0, 512, 20), 0);
}

TEST_F(TextLabelTest, LabelKeepsItsOwnCopyOfTheFace) {
    char face[16] = "first";
    const int label = set_.Add(0, 0, 100, 20, 20, face);
    // The caller's buffer is overwritten before the first draw, so a label that held only the
    // pointer would ask for "gone".
    std::strcpy(face, "gone");
    set_.SetText(label, "A", {255, 255, 255});
    ASSERT_FALSE(glyphs_.faces.empty());
    EXPECT_EQ(glyphs_.faces.back(), "first");

    std::string other = "second";
    set_.SetFont(other.c_str());
    other = "changed";
    EXPECT_EQ(glyphs_.faces.size(), 1u);  // nothing drawn until the next draw
    set_.RedrawAll();
    EXPECT_EQ(glyphs_.faces.back(), "second");
}

// Glyphs that reach two pixels left of the pen into the one before, each with its own
// pattern, so that the order of drawing shows; counts the glyphs rendered.
class OverlappingGlyphs final : public platform::GlyphSource {
public:
    int renders = 0;

    std::unique_ptr<platform::GlyphFontHandle> CreateFont(const platform::GlyphFontSpec& spec) override {
        return std::make_unique<Font>(spec.height, renders);
    }

private:
    // Counts into the owner's counter through a reference, so the total spans all fonts made by
    // one source, and a font must not outlive that source.
    class Font final : public platform::GlyphFontHandle {
    public:
        Font(int height, int& renders) : height_(height), renders_(renders) {}
        platform::GlyphTextMetrics Metrics() const override { return {height_, height_, 0}; }
        // Follows the two-step use of a glyph call: without a buffer it returns the size needed,
        // with one it also fills it. Only the second kind counts as a render.
        long GetGray8(unsigned code, const platform::GlyphMatrix&, platform::GlyphOutlineMetrics& m,
                      uint8_t* buffer, size_t size) override {
            m = {};
            m.blackBoxX = 6;
            m.blackBoxY = height_;
            // The box is 6 wide, starts 2 left of the pen and the pen moves on by 4, so a glyph
            // covers the last 2 columns of the one before it.
            m.originX = -2;
            m.originY = height_;
            m.cellIncX = 4;
            // Rows are 6 bytes rounded up to a multiple of 4, so the pitch is 8.
            const size_t pitch = 8, bytes = pitch * height_;
            if (buffer) {
                if (size < bytes) return -1;
                ++renders_;
                // Keeps values within the 65 grey levels, 0 to 64. The code shifts the pattern:
                // 'A' (65) starts 0, 3, 6 and 'B' (66) starts 7, 10, 13, so overlapping glyphs
                // differ.
                for (size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>((code * 7 + i * 3) % 65);
            }
            return static_cast<long>(bytes);
        }

    private:
        int height_;
        int& renders_;
    };
};

// A label typed a character at a time, beside a reference label that is given each final
// text whole on a texture of its own.
class TypedLabelTest : public ::testing::Test {
protected:
    static constexpr int kX = 20, kY = 10, kW = 120, kH = 16;

    void SetUp() override {
        ASSERT_EQ(device_.CreateResult(), 0);
        GetGlyphFont().SetSource(&glyphs_);
        // Both sides get the same boxes in the same order. The name box starts at y 40, below the
        // label's end at y 26, so the two never share a pixel.
        for (Side* side : {&typed_, &whole_}) {
            side->texture = CreateTexture(TEXTURE_A8R8G8B8, 256, 64, 0, D3DPOOL_MANAGED);
            ASSERT_NE(side->texture, INVALID_HANDLE);
            side->set.Bind(side->texture);
            side->label = side->set.Add(kX, kY, kW, kH, 16, "face");
            side->name = side->set.Add(kX, kY + 30, kW, kH, 16, "face");
        }
    }
    void TearDown() override { GetGlyphFont().SetSource(nullptr); }

    struct Side {
        int texture = INVALID_HANDLE;
        TextLabelSet set;
        int label = -1, name = -1;
    };

    // The typed label's texture, row by row, against the reference's.
    void ExpectSamePixels() const {
        const platform::GpuTexture* a = GetTextureSurface(typed_.texture);
        const platform::GpuTexture* b = GetTextureSurface(whole_.texture);
        ASSERT_TRUE(a && b && a->Pixels() && b->Pixels());
        for (int y = 0; y < 64; ++y) {
            // Compares the 256 * 4 pixel bytes of a row and leaves out any bytes the pitch adds.
            // The ASSERT ends this helper only, at the first row that differs.
            ASSERT_EQ(std::memcmp(a->Pixels() + static_cast<size_t>(y) * a->Pitch(),
                                  b->Pixels() + static_cast<size_t>(y) * b->Pitch(), 256 * 4),
                      0)
                << "row " << y;
        }
    }
    void SetBoth(const char* text, int r = 255) {
        typed_.set.SetText(typed_.label, text, {r, 255, 255});
        whole_.set.SetText(whole_.label, text, {r, 255, 255});
    }
    // The reference's label made again, so that it draws the text whole.
    void DrawWhole(const char* text, int r) {
        // A label added anew has no earlier text to continue from. The name's pixels must survive
        // the Clear, because the name is not drawn again before the comparison.
        whole_.set.Clear();
        whole_.label = whole_.set.Add(kX, kY, kW, kH, 16, "face");
        whole_.name = whole_.set.Add(kX, kY + 30, kW, kH, 16, "face");
        whole_.set.SetText(whole_.label, text, {r, 255, 255});
    }
    uint64_t Stamp() const { return GetTextureSurface(typed_.texture)->ContentStamp(); }

    RecordingDevice device_;
    OverlappingGlyphs glyphs_;
    Side typed_, whole_;
};

TEST_F(TypedLabelTest, ATypedLineDrawsEachNewGlyphOnlyAndEndsAsIfDrawnWhole) {
    const std::string line = "ABCDEF G\x82\xa0H";
    typed_.set.SetText(typed_.name, "N", {255, 255, 255});
    whole_.set.SetText(whole_.name, "N", {255, 255, 255});
    const int rendersBefore = glyphs_.renders;
    // The line has 11 bytes, so this makes 12 steps. Three of them draw nothing: the empty text,
    // the space at n = 7 and the lone lead byte at n = 9. That is why the check inside allows 0 as
    // well as 1.
    for (size_t n = 0; n <= line.size(); ++n) {
        const int before = glyphs_.renders;
        // Cut after a lead byte too: the character is drawn once its trail byte comes.
        typed_.set.SetText(typed_.label, line.substr(0, n).c_str(), {255, 255, 255});
        const int drawn = glyphs_.renders - before;
        EXPECT_LE(drawn, 1) << "at " << n;
        // The name set again unchanged every frame writes nothing.
        const uint64_t stamp = Stamp();
        typed_.set.SetText(typed_.name, "N", {255, 255, 255});
        EXPECT_EQ(Stamp(), stamp);
    }
    // The name was drawn before the count began and is set again in each step, so a total of 9
    // also shows that those repeats rendered nothing.
    EXPECT_EQ(glyphs_.renders - rendersBefore, 9);  // the line's nine glyphs (a space has none)
    whole_.set.SetText(whole_.label, line.c_str(), {255, 255, 255});
    ExpectSamePixels();
    EXPECT_EQ(typed_.set.Get(typed_.label)->text, line);
}

TEST_F(TypedLabelTest, WhatTheLabelCannotDrawOnIsDrawnWhole) {
    struct Case {
        const char* name;
        std::function<void()> between;  // done to both sides after "ABC"
        const char* next;
        int nextRed;
    };
    const Case cases[] = {
        {"a text that does not start with the last one", nullptr, "ABX", 255},
        {"a shorter text", nullptr, "AB", 255},
        {"another colour", nullptr, "ABCD", 100},
        {"a fill over the box's empty end",
         [this] {
             // Starts at x 80, well past the three 4-pixel advances of "ABC" but inside the box,
             // so no glyph is touched and only the background changes.
             for (const Side* side : {&typed_, &whole_}) FillTextureRect(side->texture, kX + 60, kY, 20, 4, 9, 9, 9, 255);
         },
         "ABCD", 255},
        {"a wrapped redraw",
         [this] {
             for (Side* side : {&typed_, &whole_}) side->set.RedrawAll();
         },
         "ABCD", 255},
        {"more writes elsewhere than the texture remembers",
         [this] {
             // The last round has i = 19, which is odd, so the name ends as "P"; the reference is
             // given "P" directly to match.
             for (int i = 0; i < 20; ++i) typed_.set.SetText(typed_.name, i % 2 ? "P" : "Q", {255, 255, 255});
             whole_.set.SetText(whole_.name, "P", {255, 255, 255});
         },
         "ABCD", 255},
        {"no text, then a text", [this] { SetBoth(nullptr); }, "AB", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives both sides the same empty label, so no case builds on the text left by the one
        // before.
        SetBoth("");
        SetBoth("ABC");
        if (c.between) c.between();
        typed_.set.SetText(typed_.label, c.next, {c.nextRed, 255, 255});
        DrawWhole(c.next, c.nextRed);
        ExpectSamePixels();
    }
}

}  // namespace
