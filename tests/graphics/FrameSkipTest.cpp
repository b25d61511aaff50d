#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "graphics/GlyphText.h"
#include "graphics/Renderer.h"
#include "graphics/SpriteDrawerFixture.h"
#include "graphics/Texture.h"
#include "graphics/TiledPicture.h"
#include "platform/GpuTexture.h"
#include "platform/Window.h"
#include "support/FakeDevice.h"
#include "support/HiddenWindow.h"

namespace {

// The program's draw manager on a fake device with skipping on; one frame is what the
// application runs: prepare, submit, begin, draw, end.
class FrameSkipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
        SetFrameSkipping(true);
        GetGlyphFont().SetSource(&glyphs_);
        GetDrawMgr().Init(0x8000);
        label_ = GetDrawMgr().AddLabel(0, 10, 10, 200, 20, 12, "face");
        ASSERT_EQ(label_, 0);
    }
    void TearDown() override {
        GetGlyphFont().SetSource(nullptr);
        ReleaseGraphicsDevice();
    }

    // Runs one frame with a quad of sheet 0 at x; true when it was presented.
    bool Frame(float x = 100, int clear = 0) {
        const int presentsBefore = fake_.Log().Count("Present");
        PrepareRenderers();
        int index = 0;
        QuadItem* q = GetDrawMgr().AllocQuad(index);
        if (!q) return false;
        for (int i = 0; i < 4; ++i)
            q->vertices[i] = {x + (i & 1) * 50.0f, 20.0f + (i >> 1) * 50.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0};
        q->sheet = 0;
        q->blendMode = BLEND_ALPHA;
        GetDrawMgr().SubmitQuad(0, index, 0.5f);
        if (BeginFrame(clear, 0, 0) < 0) return false;
        DrawRenderers();
        EndFrame();
        return fake_.Log().Count("Present") > presentsBefore;
    }

    // Runs one frame with a quad showing sheet 0's whole text texture from (x, y), drawn
    // `scale` times its size; returns the frame's calls.
    std::vector<std::string> TextFrame(float x, float y, float scale = 1) {
        fake_.Log().calls.clear();
        const platform::GpuTexture* texture = GetTextureSurface(GetDrawMgr().SheetTexture(0));
        if (!texture) return {};
        const float w = static_cast<float>(texture->Desc().width) * scale;
        const float h = static_cast<float>(texture->Desc().height) * scale;
        PrepareRenderers();
        int index = 0;
        QuadItem* q = GetDrawMgr().AllocQuad(index);
        if (!q) return {};
        for (int i = 0; i < 4; ++i) {
            const float u = static_cast<float>(i & 1), v = static_cast<float>(i >> 1);
            q->vertices[i] = {x + u * w, y + v * h, 0.5f, 1.0f, 0xFFFFFFFFu, u, v};
        }
        q->sheet = 0;
        q->blendMode = BLEND_ALPHA;
        GetDrawMgr().SubmitQuad(0, index, 0.5f);
        if (BeginFrame(0, 0, 0) == 0) {
            DrawRenderers();
            EndFrame();
        }
        return fake_.Log().calls;
    }
    static std::string First(const std::vector<std::string>& calls) { return calls.empty() ? "" : calls[0]; }

    FakeDevice fake_;
    draw_fixture::BlockGlyphs glyphs_;
    int label_ = -1;
};

TEST_F(FrameSkipTest, AnUnchangedFrameIsNeitherClearedDrawnNorPresented) {
    EXPECT_TRUE(Frame());
    // The states the first draw left differ from those before it, once.
    Frame();
    const size_t draws = fake_.Log().draws.size();
    fake_.Log().calls.clear();
    const uint64_t skippedBefore = GetSkippedFrameCount();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Frame()) << i;
    EXPECT_EQ(fake_.Log().Count("Clear"), 0);
    EXPECT_EQ(fake_.Log().Count("BeginScene"), 0);
    EXPECT_EQ(fake_.Log().draws.size(), draws);
    EXPECT_EQ(GetSkippedFrameCount() - skippedBefore, 3u);
    // A moved quad is a new picture, and going back to the old one is another.
    EXPECT_TRUE(Frame(101));
    EXPECT_TRUE(Frame(100));
    EXPECT_FALSE(Frame(100));
}

TEST_F(FrameSkipTest, ChangedContentsStatesOrLossPresentAgain) {
    struct Case {
        const char* name;
        std::function<void()> change;
        int clear = 0;
    };
    const Case cases[] = {
        {"label text", [this] { GetDrawMgr().SetLabelText(0, label_, "A", {255, 255, 255}); }},
        {"texture contents",
         [] { FillTextureRect(GetDrawMgr().SheetTexture(0), 0, 0, 4, 4, 1, 2, 3, 4); }},
        {"render state", [] { GetDevice3D()->SetRenderState(D3DRS_LIGHTING, 1); }},
        {"transform",
         [] {
             D3DMATRIX m{};
             m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 2;
             GetDevice3D()->SetTransform(D3DTS_VIEW, m);
         }},
        {"clear colour", [] {}, 7},
        {"picture lost", [this] { fake_.Script().pictureLost = true; }},
        {"device reset", [this] { fake_.Script().cooperativeLevels = {D3DERR_DEVICENOTRESET}; }},
        {"display mode", [] { ChangeDisplayMode(DISPLAY_FULLSCREEN_NOVSYNC); }},
        {"forced", [] { ForceNextPresent(); }},
    };
    int clear = 0;
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame(100, clear);
        ASSERT_FALSE(Frame(100, clear));
        c.change();
        clear = c.clear ? c.clear : clear;
        EXPECT_TRUE(Frame(100, clear));
        EXPECT_FALSE(Frame(100, clear));
    }
}

TEST_F(FrameSkipTest, AChangedItemRedrawsOnlyWhereItWasAndIs) {
    Frame(100);
    Frame(100);
    fake_.Log().calls.clear();
    const size_t draws = fake_.Log().draws.size();
    EXPECT_TRUE(Frame(130));
    // The quad spanned x 100-150 and now 130-180, y 20-70, with a pixel of margin.
    const std::vector<std::string>& calls = fake_.Log().calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Scissor 99 19 181 71");
    EXPECT_EQ(calls[1], "Clear 3 ff000000");
    EXPECT_EQ(calls.back(), "Scissor none");
    // Only that rectangle needs showing.
    EXPECT_EQ(calls[calls.size() - 2], "Present 99 19 181 71");
    EXPECT_EQ(fake_.Log().draws.size(), draws + 1);
    // A change of the clear colour or of a state redraws and presents everything.
    fake_.Log().calls.clear();
    EXPECT_TRUE(Frame(130, 5));
    EXPECT_EQ(fake_.Log().Count("Scissor"), 0);
    EXPECT_EQ(fake_.Log().Count("Present "), 0);
    EXPECT_EQ(fake_.Log().Count("Present"), 1);
}

// A text label drawn 1:1 whose texture only had a few texels written redraws and presents
// just those texels' neighbourhood; anything else about the item, or a mapping that is not
// 1:1, redraws the whole item.
TEST_F(FrameSkipTest, AWrittenTextTextureRedrawsOnlyTheTexelsWritten) {
    const int sheetTexture = GetDrawMgr().SheetTexture(0);
    ASSERT_NE(GetTextureSurface(sheetTexture), nullptr);
    const platform::GpuSurfaceDesc& desc = GetTextureSurface(sheetTexture)->Desc();
    const std::string whole = "Scissor 99 19 " + std::to_string(std::min(100 + desc.width + 1, 640)) + " " +
                              std::to_string(std::min(20 + desc.height + 1, 480));
    TextFrame(100, 20);
    TextFrame(100, 20);
    ASSERT_TRUE(TextFrame(100, 20).empty());
    // Texels 50-53 x 5-8 land on pixels 150-153 x 25-28; a pixel of margin for filtering.
    FillTextureRect(sheetTexture, 50, 5, 4, 4, 255, 255, 255, 255);
    std::vector<std::string> calls = TextFrame(100, 20);
    EXPECT_EQ(First(calls), "Scissor 149 24 155 30");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "Present 149 24 155 30");
    // Two writes between frames: their union; skipped frames in between change nothing.
    FillTextureRect(sheetTexture, 20, 2, 2, 2, 1, 2, 3, 4);
    FillTextureRect(sheetTexture, 60, 10, 2, 2, 1, 2, 3, 4);
    EXPECT_EQ(First(TextFrame(100, 20)), "Scissor 119 21 163 33");
    EXPECT_TRUE(TextFrame(100, 20).empty());
    // A typed glyph: its box and nothing more.
    GetDrawMgr().SetLabelText(0, label_, "A", {255, 255, 255});
    calls = TextFrame(100, 20);
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(First(calls), whole);
    EXPECT_EQ(First(calls).rfind("Scissor ", 0), 0u) << First(calls);
    // The same text set again changes no pixel: nothing to draw. One more glyph: only it.
    GetDrawMgr().SetLabelText(0, label_, "A", {255, 255, 255});
    EXPECT_TRUE(TextFrame(100, 20).empty());
    GetDrawMgr().SetLabelText(0, label_, "AB", {255, 255, 255});
    const std::string typedB = First(TextFrame(100, 20));
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(typedB.c_str(), "Scissor %d %d %d %d", &left, &top, &right, &bottom), 4) << typedB;
    EXPECT_LT(right - left, 64) << typedB;
    EXPECT_LT(bottom - top, 24) << typedB;
    struct Case {
        const char* name;
        std::function<void()> write;
        float x, y, scale;
    };
    const Case cases[] = {
        {"texels at the edge, which filtering may wrap",
         [&] { FillTextureRect(sheetTexture, 1, 5, 2, 2, 9, 9, 9, 9); }, 100, 20, 1},
        {"more writes than are kept",
         [&] {
             for (int i = 0; i < 40; ++i) FillTextureRect(sheetTexture, 30, 5, 1, 1, i, i, i, i);
         },
         100, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFrame(c.x, c.y, c.scale);
        ASSERT_TRUE(TextFrame(c.x, c.y, c.scale).empty());
        c.write();
        EXPECT_EQ(First(TextFrame(c.x, c.y, c.scale)), whole);
    }
    // Drawn twice its size: the mapping is not 1:1, the whole item.
    TextFrame(100, 20, 2);
    ASSERT_TRUE(TextFrame(100, 20, 2).empty());
    FillTextureRect(sheetTexture, 50, 5, 4, 4, 7, 7, 7, 7);
    const std::string twice = "Scissor 99 19 " + std::to_string(std::min(100 + 2 * desc.width + 1, 640)) + " " +
                              std::to_string(std::min(20 + 2 * desc.height + 1, 480));
    EXPECT_EQ(First(TextFrame(100, 20, 2)), twice);
    // Moved while written: where it was and where it is, whole.
    FillTextureRect(sheetTexture, 50, 5, 4, 4, 8, 8, 8, 8);
    EXPECT_EQ(First(TextFrame(100, 20)), twice);
}

// A quad whose every vertex alpha is 0 cannot pass the alpha test the draw manager sets, so
// it is not drawn at all; the faintest alpha draws.
TEST_F(FrameSkipTest, AQuadTheAlphaTestRejectsWholeIsNotDrawn) {
    for (uint32_t alpha : {0u, 1u}) {
        SCOPED_TRACE(alpha);
        const size_t before = fake_.Log().draws.size();
        PrepareRenderers();
        int index = 0;
        QuadItem* q = GetDrawMgr().AllocQuad(index);
        ASSERT_NE(q, nullptr);
        for (int i = 0; i < 4; ++i)
            q->vertices[i] = {(i & 1) * 640.0f, (i >> 1) * 480.0f, 0.5f, 1.0f, (alpha << 24) | 0xFFFFFFu, 0, 0};
        q->sheet = -1;
        q->blendMode = BLEND_ALPHA;
        GetDrawMgr().SubmitQuad(0, index, 0.5f);
        ForceNextPresent();
        ASSERT_EQ(BeginFrame(0, 0, 0), 0);
        DrawRenderers();
        EndFrame();
        EXPECT_EQ(fake_.Log().draws.size(), before + alpha);
    }
}

TEST_F(FrameSkipTest, SkippingOffPresentsEveryFrame) {
    SetFrameSkipping(false);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Frame()) << i;
}

TEST_F(FrameSkipTest, AFailedPresentIsPresentedAgain) {
    EXPECT_TRUE(Frame());
    fake_.Script().cooperativeLevels = {D3DERR_DEVICELOST};
    EXPECT_FALSE(Frame());  // lost: nothing happens
    EXPECT_TRUE(Frame());   // found again without a reset: the picture may be gone
}

TEST_F(FrameSkipTest, AFrameWithAnItemThatCannotBeSignedIsAlwaysDrawn) {
    for (int i = 0; i < 2; ++i) {
        PrepareRenderers();
        GetDrawMgr().InsertItem(0, ITEM_MESH, 0, 0.5f);  // an empty mesh: no draw call
        const int before = fake_.Log().Count("Present");
        ASSERT_EQ(BeginFrame(0, 0, 0), 0);
        DrawRenderers();
        EndFrame();
        EXPECT_EQ(fake_.Log().Count("Present"), before + 1) << i;
    }
}

// On the OpenGL device the back buffer keeps the last picture drawn, so reading it back
// after skipped frames shows what the screen shows.
TEST(FrameSkipGlTest, TheReadBackShowsTheLastPictureAfterSkippedFrames) {
    std::unique_ptr<platform::Window> window = MakeHiddenWindow("frame skip test");
    ASSERT_TRUE(window);
    ASSERT_EQ(CreateGraphicsDevice(window.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    SetFrameSkipping(true);
    const uint64_t presented = GetPresentedFrameCount();
    for (int i = 0; i < 3; ++i) {
        PrepareRenderers();
        ASSERT_EQ(BeginFrame(40, 80, 120), 0);
        DrawRenderers();
        EndFrame();
    }
    EXPECT_EQ(GetPresentedFrameCount(), presented + 1);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_EQ(ReadBackBuffer(&pixels, &w, &h), 0);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    EXPECT_EQ(pixels[240 * 640 + 320], 0xFF285078u);
    ReleaseGraphicsDevice();
}

// Two quads; the second moves: the rectangle it left shows the clear colour again, the
// first quad and the rest of the picture stay as drawn.
TEST(FrameSkipGlTest, APartialRedrawLeavesTheRestOfThePicture) {
    std::unique_ptr<platform::Window> window = MakeHiddenWindow("frame skip test");
    ASSERT_TRUE(window);
    ASSERT_EQ(CreateGraphicsDevice(window.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    SetFrameSkipping(true);
    GetDrawMgr().Init(0x8000);
    auto frame = [](float x) {
        PrepareRenderers();
        const struct {
            float x, y;
            uint32_t colour;
        } quads[] = {{10, 10, 0xFFFF0000u}, {x, 200, 0xFF00FF00u}};
        for (const auto& quad : quads) {
            int index = 0;
            QuadItem* q = GetDrawMgr().AllocQuad(index);
            ASSERT_NE(q, nullptr);
            for (int i = 0; i < 4; ++i)
                q->vertices[i] = {quad.x + (i & 1) * 40.0f, quad.y + (i >> 1) * 40.0f, 0.5f, 1.0f, quad.colour, 0, 0};
            q->sheet = -1;
            q->blendMode = BLEND_ALPHA;
            GetDrawMgr().SubmitQuad(0, index, 0.5f);
        }
        ASSERT_EQ(BeginFrame(0, 0, 255), 0);
        DrawRenderers();
        EndFrame();
    };
    frame(100);
    frame(100);
    frame(300);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_EQ(ReadBackBuffer(&pixels, &w, &h), 0);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(30, 30), 0xFF0000u);    // the first quad
    EXPECT_EQ(at(120, 220), 0x0000FFu);  // where the second was
    EXPECT_EQ(at(320, 220), 0x00FF00u);  // where it is
    EXPECT_EQ(at(600, 400), 0x0000FFu);
    ReleaseGraphicsDevice();
}

// A text label typing on the OpenGL device, drawn at whole and at fractional positions
// (where filtering blends neighbouring texels): after each frame that redrew only the texels
// written, the read-back equals a full redraw of the same frame.
TEST(FrameSkipGlTest, ATypedLabelRedrawnInPartLooksAsRedrawnWhole) {
    std::unique_ptr<platform::Window> window = MakeHiddenWindow("frame skip test");
    ASSERT_TRUE(window);
    ASSERT_EQ(CreateGraphicsDevice(window.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    SetFrameSkipping(true);
    draw_fixture::BlockGlyphs glyphs;
    GetGlyphFont().SetSource(&glyphs);
    GetDrawMgr().Init(0x8000);
    const int label = GetDrawMgr().AddLabel(0, 10, 10, 200, 20, 12, "face");
    ASSERT_EQ(label, 0);
    const int sheetTexture = GetDrawMgr().SheetTexture(0);
    const platform::GpuTexture* texture = GetTextureSurface(sheetTexture);
    ASSERT_NE(texture, nullptr);
    // Where the label is, and the shift of its texture coordinates in texels (a half-texel
    // shift is how the story window draws its text).
    const struct {
        float origin, shift;
    } placements[] = {{100, 0}, {60.5f, 0}, {64, 0.5f}};
    for (const auto& [origin, shift] : placements) {
        SCOPED_TRACE(origin);
        SCOPED_TRACE(shift);
        auto frame = [&] {
            PrepareRenderers();
            int index = 0;
            QuadItem* q = GetDrawMgr().AllocQuad(index);
            ASSERT_NE(q, nullptr);
            const float w = static_cast<float>(texture->Desc().width) / 2;
            const float h = static_cast<float>(texture->Desc().height) / 4;
            for (int i = 0; i < 4; ++i) {
                const float u = static_cast<float>(i & 1), v = static_cast<float>(i >> 1);
                q->vertices[i] = {origin + u * w,
                                  origin / 2 + v * h,
                                  0.5f,
                                  1.0f,
                                  0xFFFFFFFFu,
                                  u / 2 + shift / texture->Desc().width,
                                  v / 4 + shift / texture->Desc().height};
            }
            q->sheet = 0;
            q->blendMode = BLEND_ALPHA;
            GetDrawMgr().SubmitQuad(0, index, 0.5f);
            ASSERT_EQ(BeginFrame(0, 0, 128), 0);
            DrawRenderers();
            EndFrame();
        };
        auto readBack = [] {
            std::vector<uint32_t> pixels;
            int w = 0, h = 0;
            EXPECT_EQ(ReadBackBuffer(&pixels, &w, &h), 0);
            return pixels;
        };
        frame();
        frame();
        const std::function<void()> writes[] = {
            [&] { GetDrawMgr().SetLabelText(0, label, "A", {255, 255, 255}); },
            [&] { GetDrawMgr().SetLabelText(0, label, "AB", {255, 255, 255}); },
            [&] { FillTextureRect(sheetTexture, 40, 7, 3, 5, 255, 0, 0, 255); },
            [&] { FillTextureRect(sheetTexture, 0, 0, 3, 2, 255, 255, 0, 255); },
            [&] { FillTextureRect(sheetTexture, 255, 1, 1, 127, 0, 255, 255, 255); },
            [&] {
                FillTextureRect(sheetTexture, 90, 3, 1, 1, 0, 255, 0, 128);
                FillTextureRect(sheetTexture, 120, 30, 6, 2, 0, 0, 255, 255);
            },
        };
        for (size_t i = 0; i < std::size(writes); ++i) {
            SCOPED_TRACE(i);
            writes[i]();
            const uint64_t presented = GetPresentedFrameCount();
            frame();
            ASSERT_EQ(GetPresentedFrameCount(), presented + 1);
            const std::vector<uint32_t> part = readBack();
            ForceNextPresent();
            frame();
            const std::vector<uint32_t> whole = readBack();
            ASSERT_EQ(part.size(), 640u * 480u);
            ASSERT_EQ(part.size(), whole.size());
            size_t differing = 0;
            for (size_t p = 0; p < part.size(); ++p) differing += part[p] != whole[p];
            EXPECT_EQ(differing, 0u);
        }
    }
    GetGlyphFont().SetSource(nullptr);
    ReleaseGraphicsDevice();
}

}  // namespace
