/*
 * Draws sprites, fills, tiled pictures and text through the real drawing path and compares the
 * pixels that come back. A test starts the device, loads pictures or textures into sheets, defines
 * cuts, queues draws on the drawer and then calls Frame, which clears, draws the queue and reads
 * the back buffer. Sheets, labels and overlays live in a draw manager and stack shared by the
 * tests, so TearDown has to empty them before the device and its window go.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "graphics/GlyphText.h"
#include "graphics/OverlayStack.h"
#include "graphics/SpriteDrawer.h"
#include "graphics/SpriteDrawerFixture.h"
#include "graphics/Texture.h"
#include "graphics/TiledPictureFixture.h"
#include "platform/Window.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "support/HiddenWindow.h"

namespace {

using picture_fixture::Bmp32;
using picture_fixture::Position;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBackground = 0x004000u;  // the clear colour, as RGB

// Inside the 4 x 4 block at (4, 4) of a 16 x 16 picture: red where x + y is even, alpha 0
// elsewhere; blue around it.
uint32_t Checker(int x, int y) {
    if (x < 4 || y < 4 || x >= 8 || y >= 8) return kBlue;
    // The clear texels are white under alpha 0, so one drawn without regard to alpha would show as
    // white against the green background.
    return (x + y) % 2 == 0 ? kRed : 0x00FFFFFFu;
}

using draw_fixture::BlockGlyphs;

// The program's draw manager on the OpenGL device of a hidden window; each test draws one
// frame and reads the back buffer.
class SpriteDrawerPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = MakeHiddenWindow("draw test");
        ASSERT_TRUE(window_);
    }
    void TearDown() override {
        DrawMgr& mgr = GetDrawMgr();
        mgr.PrepareFrame();
        for (int s = 0; s < kSheetCount; ++s) {
            mgr.GetSheetPicture(s)->FreeTiles();
            mgr.CreateSheetTexture(s, 0, 0, D3DPOOL_MANAGED);
            mgr.ClearCuts(s);
        }
        mgr.ClearLabels(0);
        ResetOverlayStack();
        // The device was created on this window, so it is released while the window still exists.
        ReleaseGraphicsDevice();
        window_.reset();
    }

    void StartDevice(uint32_t maxTexture = 0) {
        // The limit has to be set before the device is created, because the tile size is taken
        // from the caps read afterwards.
        SetMaxTextureSize(maxTexture);
        ASSERT_EQ(CreateGraphicsDevice(window_.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
        const D3DCAPS8& caps = GetDeviceCaps();
        SetTileSize(static_cast<int>(caps.MaxTextureWidth), static_cast<int>(caps.MaxTextureHeight));
        GetDrawMgr().PrepareFrame();
    }

    void LoadPicture(int sheet, const std::vector<uint8_t>& bytes) {
        // The folder exists just for this call, so the picture must be fully read by the time
        // LoadSheetPicture returns.
        TempDir dir;
        ScopedProgramFolder folder(dir);
        dir.Write("p.bmp", bytes);
        ASSERT_EQ(GetDrawMgr().LoadSheetPicture(sheet, "p.bmp"), 1);
    }

    // Draws what was queued over the clear colour and returns the frame as RGB.
    std::vector<uint32_t> Frame() {
        EXPECT_GE(BeginFrame(0, 0x40, 0), 0);
        GetDrawMgr().Draw();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_EQ(ReadBackBuffer(&pixels, &w, &h), 0);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        EndFrame();
        // Drops the alpha byte, so the expected colours are compared as plain RGB.
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        // A wrong frame size does not stop the test, so the vector is forced to the length that At
        // indexes.
        pixels.resize(640 * 480);
        return pixels;
    }

    static uint32_t At(const std::vector<uint32_t>& f, int x, int y) { return f[y * 640 + x]; }

    // The checker block at (x, y) of the frame, and the ring of pixels around it.
    static void ExpectChecker(const std::vector<uint32_t>& f, int x, int y) {
        for (int j = -1; j <= 4; ++j) {
            for (int i = -1; i <= 4; ++i) {
                SCOPED_TRACE(testing::Message() << "pixel " << i << ", " << j);
                const bool inside = i >= 0 && j >= 0 && i < 4 && j < 4;
                // The block starts at (4, 4) in the picture, and 4 + 4 is even, so i + j has the
                // same parity as the x + y that Checker uses.
                const uint32_t want = inside && (i + j) % 2 == 0 ? (kRed & 0xFFFFFF) : kBackground;
                EXPECT_EQ(At(f, x + i, y + j), want);
            }
        }
    }

    std::unique_ptr<platform::Window> window_;
    SpriteDrawer drawer_;
};

TEST_F(SpriteDrawerPixelTest, CheckerCutLandsTexelExactFromThePictureAndFromTheTextTexture) {
    StartDevice();
    DrawMgr& mgr = GetDrawMgr();
    LoadPicture(4, Bmp32(16, 16, Checker));
    // The last two values shift the cut from the drawn position: 102 - 2 = 100 and 57 + 3 = 60,
    // where the block is expected. The second cut, shifted by (1, 1), goes from (199, 299) to
    // (200, 300).
    ASSERT_EQ(mgr.SetCut(4, 0, 4, 4, 4, 4, -2, 3), 1);

    // The same texels in sheet 5's text texture.
    ASSERT_EQ(mgr.CreateSheetTexture(5, 16, 16, D3DPOOL_MANAGED), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = Checker(x, y);
            FillTextureRect(mgr.SheetTexture(5), x, y, 1, 1, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
        }
    ASSERT_EQ(mgr.SetCut(5, 0, 4, 4, 4, 4, 1, 1), 1);

    drawer_.DrawCell(102, 57, 4, 0, 255, 0.5f);
    drawer_.DrawCellQuad(199, 299, 5, 0, 255, 0.5f);
    const std::vector<uint32_t> f = Frame();
    ExpectChecker(f, 100, 60);
    ExpectChecker(f, 200, 300);
}

TEST_F(SpriteDrawerPixelTest, SmallerKeyDrawsOnTop) {
    StartDevice();
    DrawMgr& mgr = GetDrawMgr();
    LoadPicture(4, Bmp32(16, 16, [](int x, int) { return x < 8 ? kRed : kBlue; }));
    ASSERT_EQ(mgr.SetCut(4, 0, 0, 0, 8, 8, 0, 0), 1);  // red
    ASSERT_EQ(mgr.SetCut(4, 1, 8, 0, 8, 8, 0, 0), 1);  // blue
    // Red covers x 10 to 17 and blue 14 to 21, so x = 15 lies in both and 20 in blue alone. The
    // second pair swaps the colours, so the cut number cannot decide. In both pairs the smaller
    // key is queued first, so it wins against queue order.
    drawer_.DrawCell(10, 10, 4, 0, 255, 0.25f);
    drawer_.DrawCell(14, 10, 4, 1, 255, 0.75f);
    drawer_.DrawCell(30, 10, 4, 1, 255, 0.25f);
    drawer_.DrawCell(34, 10, 4, 0, 255, 0.75f);
    const std::vector<uint32_t> f = Frame();
    EXPECT_EQ(At(f, 15, 12), kRed & 0xFFFFFF);
    EXPECT_EQ(At(f, 20, 12), kBlue & 0xFFFFFF);
    EXPECT_EQ(At(f, 35, 12), kBlue & 0xFFFFFF);
    EXPECT_EQ(At(f, 40, 12), kRed & 0xFFFFFF);
}

TEST_F(SpriteDrawerPixelTest, ColourFillAndDimmerShowTheirColours) {
    StartDevice();
    ScreenFill fill;
    fill.sheet = -1;
    fill.r = 200;
    fill.g = 100;
    fill.b = 50;
    fill.a = 255;
    drawer_.DrawScreen(fill);
    std::vector<uint32_t> f = Frame();
    // 0xC86432 is 200, 100, 50 unrounded, although the device was asked for R5G6B5.
    for (int y : {0, 240, 479})
        for (int x : {0, 320, 639}) EXPECT_EQ(At(f, x, y), 0xC86432u) << x << ", " << y;

    // A half-transparent white dimmer over a black fill comes out mid-grey.
    fill.r = fill.g = fill.b = 0;
    OverlayEntry overlay;
    overlay.Push();
    GetDrawMgr().PrepareFrame();
    drawer_.DrawScreen(fill);
    // White at alpha 128 over black gives 255 * 128 / 255 = 128; the tolerance of 2 below leaves
    // room for blend rounding.
    overlay.DrawDimmer(1, 255, 255, 255, 128);
    f = Frame();
    for (int y : {0, 479})
        for (int x : {0, 639}) {
            const uint32_t p = At(f, x, y);
            for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 128, 2) << x << ", " << y;
        }
}

TEST_F(SpriteDrawerPixelTest, TiledPictureHasNoSeams) {
    StartDevice(256);
    int tw = 0, th = 0;
    GetTileSize(&tw, &th);
    ASSERT_EQ(tw, 256);
    LoadPicture(6, Bmp32(600, 300, Position));
    // 600 pixels need three tiles of 256 across and 300 need two down.
    ASSERT_EQ(GetDrawMgr().GetSheetPicture(6)->Tiles().size(), 6u);
    ScreenFill fill;
    fill.sheet = 6;
    fill.r = fill.g = fill.b = fill.a = 255;
    drawer_.DrawScreen(fill);
    const std::vector<uint32_t> f = Frame();
    // Mismatches are counted so that a broken picture gives one failure and not up to 180,000.
    int wrong = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x) wrong += At(f, x, y) != (Position(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
    // The first pixels past the picture stay clear, so it was drawn at its own size and not
    // stretched to the screen.
    EXPECT_EQ(At(f, 600, 0), kBackground);
    EXPECT_EQ(At(f, 0, 300), kBackground);
}

TEST_F(SpriteDrawerPixelTest, TextLabelShowsItsGlyphs) {
    BlockGlyphs glyphs;
    GetGlyphFont().SetSource(&glyphs);
    StartDevice();
    DrawMgr& mgr = GetDrawMgr();
    ASSERT_EQ(mgr.CreateSheetTexture(0, 512, 512, D3DPOOL_MANAGED), 1);
    const int label = mgr.AddLabel(0, 100, 50, 40, 20, 20, "face");
    ASSERT_EQ(label, 0);
    mgr.SetLabelText(0, label, "AB", {255, 255, 255});
    // The source is a local and must not stay installed. The glyphs are in the sheet's texture by
    // now, since the draw below shows them without a source.
    GetGlyphFont().SetSource(nullptr);
    // The cut is centred: the box's top-left lands at (300, 200).
    drawer_.DrawCellQuad(320, 210, 0, label, 255, 0.5f);
    const std::vector<uint32_t> f = Frame();
    long long sum = 0;
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = At(f, x, y);
            if (p == kBackground) continue;
            sum += p & 0xFF;
            ++lit;
            // At height 20 each glyph advances 10, so the 4-pixel blocks start at 300 and 310.
            EXPECT_TRUE((x >= 300 && x < 304) || (x >= 310 && x < 314)) << x;
            EXPECT_TRUE(y >= 200 && y < 220) << y;
        }
    // Two glyphs of 4 x 20 pixels. Gray level 64 is full coverage, so each lit pixel has blue 255,
    // and the background adds nothing as its blue is 0.
    EXPECT_EQ(lit, 2 * 4 * 20);
    EXPECT_EQ(sum, 2 * 4 * 20 * 255LL);
}

}  // namespace
