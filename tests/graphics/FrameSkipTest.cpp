#include <gtest/gtest.h>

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
        {"label text", [this] { GetDrawMgr().SetLabelText(0, label_, "A", 255, 255, 255, 0, 0, 0); }},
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

}  // namespace
