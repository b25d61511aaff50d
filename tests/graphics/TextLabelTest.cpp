#include <gtest/gtest.h>

#include <climits>
#include <cstring>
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
        ASSERT_EQ(device_.CreateResult(), 0);
        GetGlyphFont().SetSource(&glyphs_);
        texture_ = CreateTexture(TEXTURE_A8R8G8B8, 512, 512, 0, D3DPOOL_MANAGED);
        ASSERT_NE(texture_, INVALID_HANDLE);
        set_.Bind(texture_);
    }
    void TearDown() override { GetGlyphFont().SetSource(nullptr); }

    uint8_t Alpha(int x, int y) const {
        const platform::GpuTexture* s = GetTextureSurface(texture_);
        return s->Pixels()[static_cast<size_t>(y) * s->Pitch() + x * 4 + 3];
    }
    // Opaque pixels in the rectangle.
    int Lit(int x, int y, int w, int h) const {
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
    EXPECT_EQ(set_.Add(0, 0, 1, 1, 12, "face"), 8);
    set_.Clear();
    EXPECT_EQ(set_.Add(0, 0, 1, 1, 12, "face"), 0);
    EXPECT_EQ(set_.Texture(), texture_);
}

TEST_F(TextLabelTest, SetTextDrawsAndNoTextClearsKeepingTheColour) {
    const int a = set_.Add(0, 0, 100, 20, 20, "face");
    const int b = set_.Add(0, 40, 100, 20, 20, "face");
    set_.SetText(a, "AB", 10, 20, 30, 1, 0, 1);
    set_.SetText(b, "C", 255, 255, 255, 0, 0, 0);
    EXPECT_EQ(Lit(0, 0, 100, 20), 2 * 4 * 20);
    EXPECT_EQ(Lit(0, 40, 100, 20), 4 * 20);
    const TextLabel* la = set_.Get(a);
    EXPECT_EQ(la->text, "AB");
    EXPECT_EQ(la->r, 10);
    EXPECT_EQ(la->b, 30);
    EXPECT_EQ(la->italic, 1);
    EXPECT_EQ(la->strikeout, 1);

    set_.SetText(a, nullptr, 1, 2, 3, 0, 0, 0);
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
    for (int bad : {-1, 2, 1000}) set_.SetText(bad, "Z", 255, 255, 255, 0, 0, 0);
    EXPECT_EQ(Lit(0, 0, 512, 100), 4 * 20);
}

TEST_F(TextLabelTest, RedrawAllWrapsWhereSetTextDoesNot) {
    // Height 10: blocks every 5 pixels; laid out within 20 pixels, the fourth goes below.
    const int label = set_.Add(100, 100, 20, 30, 10, "face");
    set_.SetText(label, "AAAA", 255, 255, 255, 0, 0, 0);
    EXPECT_EQ(Lit(100, 100, 20, 10), 4 * 4 * 10);
    EXPECT_EQ(Lit(100, 110, 20, 10), 0);
    set_.RedrawAll();
    EXPECT_EQ(Lit(100, 100, 20, 10), 3 * 4 * 10);
    EXPECT_EQ(Lit(100, 110, 20, 10), 4 * 10);
}

TEST_F(TextLabelTest, ClearingABoxThatReachesPastTheTextureClearsItsInsidePart) {
    const int label = set_.Add(-10, 0, 600, 20, 20, "face");
    set_.SetText(label, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 255, 255, 255, 0, 0, 0);
    ASSERT_GT(Lit(500, 0, 12, 20), 0);
    set_.SetText(label, nullptr, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Lit(0, 0, 512, 20), 0);
}

TEST_F(TextLabelTest, LabelKeepsItsOwnCopyOfTheFace) {
    char face[16] = "first";
    const int label = set_.Add(0, 0, 100, 20, 20, face);
    std::strcpy(face, "gone");
    set_.SetText(label, "A", 255, 255, 255, 0, 0, 0);
    ASSERT_FALSE(glyphs_.faces.empty());
    EXPECT_EQ(glyphs_.faces.back(), "first");

    std::string other = "second";
    set_.SetFont(other.c_str());
    other = "changed";
    EXPECT_EQ(glyphs_.faces.size(), 1u);  // nothing drawn until the next draw
    set_.RedrawAll();
    EXPECT_EQ(glyphs_.faces.back(), "second");
}

}  // namespace
