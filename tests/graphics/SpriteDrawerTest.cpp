/*
 * Checks what the sprite drawer and the overlay dimmers put in the draw list, and what vertices,
 * textures and states reach the device. The drawer and dimmers fill pool items and link them into
 * list 0 under a depth key; the manager's Draw then turns them into device calls, which a
 * recording device keeps for inspection. PrepareFrame starts a new frame, so pool indices count
 * from 0 again. The manager and the overlay stack outlive each test, which is why the fixture
 * empties them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "graphics/OverlayStack.h"
#include "graphics/SpriteDrawer.h"
#include "graphics/Texture.h"
#include "graphics/TiledPictureFixture.h"
#include "support/RecordingDevice.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

// The program's draw manager on a recording device, with every sheet emptied first: the
// previous test's device took its textures with it.
class SpriteDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(device_.CreateResult(), 0);
        // Tiles of 2048 keep the pictures used here, at most 700 x 500, in one piece, so a picture
        // gives one draw call.
        SetTileSize(2048, 2048);
        DrawMgr& mgr = GetDrawMgr();
        for (int s = 0; s < kSheetCount; ++s) {
            mgr.GetSheetPicture(s)->FreeTiles();
            mgr.CreateSheetTexture(s, 0, 0, D3DPOOL_MANAGED);
            mgr.ClearCuts(s);
        }
        mgr.ClearLabels(0);
        mgr.ClearLabels(1);
        mgr.PrepareFrame();
        ResetOverlayStack();
    }
    void TearDown() override {
        // Runs while device_ still exists, since members are destroyed after TearDown; the
        // pictures' textures belong to that device.
        GetDrawMgr().PrepareFrame();
        for (int s = 0; s < kSheetCount; ++s) GetDrawMgr().GetSheetPicture(s)->FreeTiles();
    }

    // Loads a w x h picture into the sheet.
    void LoadPicture(int sheet, int w, int h) {
        TempDir dir;
        ScopedProgramFolder folder(dir);
        dir.Write("p.bmp", picture_fixture::Bmp32(w, h, picture_fixture::Position));
        ASSERT_EQ(GetDrawMgr().LoadSheetPicture(sheet, "p.bmp"), 1);
    }

    const DrawList& List0() { return *GetDrawMgr().GetList(0); }

    RecordingDevice device_;
    SpriteDrawer drawer_;
};

TEST_F(SpriteDrawerTest, DrawCellQueuesTheCutAtItsOffset) {
    LoadPicture(3, 64, 64);
    DrawMgr& mgr = GetDrawMgr();
    ASSERT_EQ(mgr.SetCut(3, 0, 8, 16, 10, 12, -4, -2), 1);
    // The cut's offset moves the cell to (100 - 4, 50 - 2) = (96, 48). Of the alpha 0x180 the low
    // byte 0x80 is kept, not a clamp to 255.
    drawer_.DrawCell(100, 50, 3, 0, 0x180, 0.5f);
    ASSERT_EQ(List0().Count(), 1);
    const DrawList::Entry& e = List0().At(List0().First());
    EXPECT_EQ(e.kind, ITEM_CUT_SPRITE);
    EXPECT_EQ(e.key, 0.5f);
    const CutSpriteItem* item = mgr.CutSprite(e.poolIndex);
    EXPECT_EQ(item->sheet, 3);
    EXPECT_EQ(item->srcX, 8);
    EXPECT_EQ(item->srcY, 16);
    EXPECT_EQ(item->srcW, 10);
    EXPECT_EQ(item->srcH, 12);
    EXPECT_EQ(item->dstX, 96);
    EXPECT_EQ(item->dstY, 48);
    EXPECT_EQ(item->posZ, 0.5f);
    EXPECT_EQ(item->a, 0x80);
    EXPECT_EQ(item->blendMode, BLEND_ALPHA);

    mgr.Draw();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& d = device_.Draws()[0];
    // Vertex 0 is the top left and vertex 3 the bottom right. Positions are shifted by half a
    // pixel, which puts texel centres on pixel centres in Direct3D 8: 96 becomes 95.5, and 95.5 +
    // 10 is 105.5. The lower texture edge is (16 + 12) / 64.
    const auto tl = d.Vertex<ScreenVertex>(0);
    const auto br = d.Vertex<ScreenVertex>(3);
    EXPECT_EQ(tl.x, 95.5f);
    EXPECT_EQ(tl.y, 47.5f);
    EXPECT_EQ(br.x, 105.5f);
    EXPECT_EQ(br.y, 59.5f);
    EXPECT_EQ(tl.u, 8 / 64.0f);
    EXPECT_EQ(br.v, 28 / 64.0f);
    EXPECT_EQ(tl.color, 0x80FFFFFFu);
    EXPECT_EQ(d.texture, GetTextureSurface(mgr.GetSheetPicture(3)->Tiles()[0]));
    EXPECT_EQ(d.State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
}

TEST_F(SpriteDrawerTest, DrawCellDefaultsAndLimits) {
    LoadPicture(3, 64, 64);
    DrawMgr& mgr = GetDrawMgr();
    // A missing cut: 16 x 16 from (0, 0) without offset; alpha 0 still queues.
    drawer_.DrawCell(10, 20, 3, 5, 0, 0.5f);
    ASSERT_EQ(List0().Count(), 1);
    const CutSpriteItem* item = mgr.CutSprite(List0().At(List0().First()).poolIndex);
    EXPECT_EQ(item->srcX, 0);
    EXPECT_EQ(item->srcW, 16);
    EXPECT_EQ(item->srcH, 16);
    EXPECT_EQ(item->dstX, 10);
    EXPECT_EQ(item->dstY, 20);
    EXPECT_EQ(item->a, 0);

    // Positions near the int range do not wrap with the offset.
    ASSERT_EQ(mgr.SetCut(3, 0, 0, 0, 4, 4, 100, -100), 1);
    // INT_MAX + 100 and INT_MIN - 100 have to stop at the ends of the int range.
    drawer_.DrawCell(INT_MAX, INT_MIN, 3, 0, 255, 0.5f);
    // Pool index 1 is the second cell queued since the fixture's PrepareFrame.
    item = mgr.CutSprite(1);
    EXPECT_EQ(item->dstX, INT_MAX);
    EXPECT_EQ(item->dstY, INT_MIN);

    // Two cells are queued already, so this brings the attempts to 300. The count has to stop at
    // 256, with the surplus dropped.
    for (int i = 2; i < 300; ++i) drawer_.DrawCell(0, 0, 3, 0, 255, 0.5f);
    EXPECT_EQ(List0().Count(), 256);
    // Bad sheets queue an item that draws nothing.
    mgr.PrepareFrame();
    drawer_.DrawCell(0, 0, 99, 0, 255, 0.5f);
    drawer_.DrawCell(0, 0, -1, 0, 255, 0.5f);
    mgr.Draw();
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(SpriteDrawerTest, DrawCellQuadTakesTheCutFromTheTextTexture) {
    DrawMgr& mgr = GetDrawMgr();
    ASSERT_EQ(mgr.CreateSheetTexture(0, 512, 512, D3DPOOL_MANAGED), 1);
    // The label also becomes cut 0 of the sheet, with an offset of minus half its size. Halves of
    // odd sizes drop the fraction: 201 / 2 is 100 and 31 / 2 is 15, so the point (320, 240) gives
    // a top left of (220, 225).
    ASSERT_EQ(mgr.AddLabel(0, 100, 50, 201, 31, 24, "face"), 0);
    drawer_.DrawCellQuad(320, 240, 0, 0, 200, 0.25f);
    ASSERT_EQ(List0().Count(), 1);
    EXPECT_EQ(List0().At(List0().First()).kind, ITEM_QUAD);
    mgr.Draw();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& d = device_.Draws()[0];
    const float xs[4] = {220, 421, 220, 421};
    const float ys[4] = {225, 225, 256, 256};
    // Unlike DrawCell, the quad keeps whole-number positions and moves the texture coordinates by
    // half a texel: 100 becomes 100.5 and 100 + 201 becomes 301.5. Shifting both would cancel the
    // alignment.
    const float us[4] = {100.5f / 512, 301.5f / 512, 100.5f / 512, 301.5f / 512};
    const float vs[4] = {50.5f / 512, 50.5f / 512, 81.5f / 512, 81.5f / 512};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto v = d.Vertex<ScreenVertex>(i);
        EXPECT_EQ(v.x, xs[i]);
        EXPECT_EQ(v.y, ys[i]);
        EXPECT_EQ(v.z, 0.25f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.color, 0xC8FFFFFFu);
        EXPECT_EQ(v.u, us[i]);
        EXPECT_EQ(v.v, vs[i]);
    }
    EXPECT_EQ(d.texture, GetTextureSurface(mgr.SheetTexture(0)));

    // The same pool item on a missing cut: 16 x 16 at the point, UVs 0 rather than the
    // last use's.
    mgr.PrepareFrame();
    // The reference d points into the list cleared here, so the checks below fetch the draw again.
    device_.Draws().clear();
    drawer_.DrawCellQuad(10, 20, 0, 9, 255, 0.25f);
    mgr.Draw();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const auto br = device_.Draws()[0].Vertex<ScreenVertex>(3);
    // The default size of 16 is added to the point itself: 10 + 16 = 26 and 20 + 16 = 36.
    EXPECT_EQ(br.x, 26.0f);
    EXPECT_EQ(br.y, 36.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(device_.Draws()[0].Vertex<ScreenVertex>(i).u, 0.0f);
        EXPECT_EQ(device_.Draws()[0].Vertex<ScreenVertex>(i).v, 0.0f);
    }
}

TEST_F(SpriteDrawerTest, DrawScreenFillsOrShowsTheTopLeftOfThePicture) {
    DrawMgr& mgr = GetDrawMgr();
    ScreenFill fill;
    fill.sheet = -1;
    // Red is given with a bit above the low byte; 0x111 has to come out as 0x11 in the vertex
    // colour 0x44112233.
    fill.r = 0x111;
    fill.g = 0x22;
    fill.b = 0x33;
    fill.a = 0x44;
    fill.z = 0.5f;
    drawer_.DrawScreen(fill);
    ASSERT_EQ(List0().Count(), 1);
    // The sort key stays 1.0, behind the usual sprites, although fill.z is 0.5; that value goes
    // into the vertices alone.
    EXPECT_EQ(List0().At(List0().First()).key, 1.0f);
    mgr.Draw();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& d = device_.Draws()[0];
    EXPECT_EQ(d.texture, nullptr);
    const float xs[4] = {0, 640, 0, 640};
    const float ys[4] = {0, 0, 480, 480};
    for (int i = 0; i < 4; ++i) {
        const auto v = d.Vertex<ScreenVertex>(i);
        EXPECT_EQ(v.x, xs[i]);
        EXPECT_EQ(v.y, ys[i]);
        EXPECT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.color, 0x44112233u);
        EXPECT_EQ(v.u, 0.0f);
    }

    // No PrepareFrame stands between the two halves. The single draw expected below means that the
    // first fill is no longer queued after its Draw.
    LoadPicture(6, 700, 500);
    device_.Draws().clear();
    fill.sheet = 6;
    fill.x = 10.7f;
    fill.y = -3.9f;
    drawer_.DrawScreen(fill);
    const CutSpriteItem* item = mgr.CutSprite(List0().At(List0().First()).poolIndex);
    // Fractions are cut toward zero: 10.7 becomes 10 and -3.9 becomes -3, where rounding down
    // would give -4.
    EXPECT_EQ(item->dstX, 10);
    EXPECT_EQ(item->dstY, -3);
    EXPECT_EQ(item->srcW, 640);
    EXPECT_EQ(item->srcH, 480);
    EXPECT_EQ(item->posZ, 1.0f);
    EXPECT_EQ(item->r, 0x11);
    EXPECT_EQ(item->a, 0x44);
    mgr.Draw();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const auto tl = device_.Draws()[0].Vertex<ScreenVertex>(0);
    const auto br = device_.Draws()[0].Vertex<ScreenVertex>(3);
    // The 640 x 480 piece at (10, -3) is clipped to the screen. The top loses 3 rows, so v starts
    // at 3 / 500. The right edge 650 is cut to 640, leaving 630 columns; the bottom edge is -3 +
    // 480 = 477. Half a pixel is then taken off each position.
    EXPECT_EQ(tl.x, 9.5f);
    EXPECT_EQ(tl.y, -0.5f);
    EXPECT_EQ(br.x, 639.5f);
    EXPECT_EQ(br.y, 476.5f);  // three rows were above the screen
    EXPECT_EQ(tl.v, 3 / 500.0f);
    EXPECT_EQ(br.u, 630 / 700.0f);
    EXPECT_EQ(br.v, 480 / 500.0f);
}

TEST(PriorityToDepth, MapsPrioritiesToKeys) {
    struct Case {
        Fixed16 priority;
        float want;
    };
    // The key is 1 - priority / 1048576, so a higher priority sorts nearer: 0x8000 is 32768, a
    // 32nd of the range, and gives 0.96875. Values outside 0 to 1048576 are not clamped, as the
    // last two cases show.
    const Case cases[] = {
        {0, 1.0f},        {1048576, 0.0f},           {0x8000, 0.96875f},        {0xF0000, 0.0625f},
        {0xC000, 0.953125f}, {1048575, 1.0f / 1048576}, {INT_MAX, -2047.0f},      {INT_MIN, 2049.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        EXPECT_FLOAT_EQ(PriorityToDepth(c.priority), c.want);
    }
    // An exact comparison, as EXPECT_FLOAT_EQ accepts a few units in the last place. The quotient
    // fits a float without rounding.
    EXPECT_EQ(PriorityToDepth(1048575), 1.0f / 1048576);
}

// Dimmer quads queued this frame, by their colour.
std::vector<uint32_t> QueuedDimmers() {
    // Reads each entry's index as one into the quad pool, so it suits frames in which nothing but
    // dimmers was queued.
    std::vector<uint32_t> colours;
    const DrawList& list = *GetDrawMgr().GetList(0);
    for (int i = list.First(); i != DrawList::kTail; i = list.At(i).next)
        colours.push_back(GetDrawMgr().Quad(list.At(i).poolIndex)->vertices[0].color);
    return colours;
}

void DrawAll(std::initializer_list<OverlayEntry*> entries) {
    GetDrawMgr().PrepareFrame();
    // The alpha is the entry's position in the argument list, counted from 1. A queued colour of
    // 0x02000000 therefore means that the second entry drew.
    uint32_t colour = 1;
    for (OverlayEntry* e : entries) e->DrawDimmer(0, 0, 0, 0, static_cast<int>(colour++));
}

using OverlayStackTest = SpriteDrawerTest;

TEST_F(OverlayStackTest, OnlyTheLastPushedEntryDraws) {
    auto a = std::make_unique<OverlayEntry>();
    auto b = std::make_unique<OverlayEntry>();
    a->Push();
    b->Push();
    DrawAll({a.get(), b.get()});
    EXPECT_EQ(QueuedDimmers(), std::vector<uint32_t>({0x02000000u}));
    // Destroying an entry takes it off the stack, which makes a the top again. The entries are on
    // the heap so that the test can choose that moment.
    b.reset();
    DrawAll({a.get()});
    EXPECT_EQ(QueuedDimmers(), std::vector<uint32_t>({0x01000000u}));
}

TEST_F(OverlayStackTest, RemovingAMiddleEntryKeepsTheTop) {
    OverlayEntry a;
    auto b = std::make_unique<OverlayEntry>();
    auto c = std::make_unique<OverlayEntry>();
    a.Push();
    b->Push();
    c->Push();
    // Removes the entry between a and c; c has to stay on top, not a.
    b.reset();
    DrawAll({&a, c.get()});
    EXPECT_EQ(QueuedDimmers(), std::vector<uint32_t>({0x02000000u}));
    // The id is copied before c is destroyed. It is freed after b's, so the next push must receive
    // it.
    const int32_t lastFreed = c->id;
    c.reset();
    DrawAll({&a});
    EXPECT_EQ(QueuedDimmers(), std::vector<uint32_t>({0x01000000u}));
    // Freed ids come back, the last freed first.
    OverlayEntry d;
    d.Push();
    EXPECT_EQ(d.id, lastFreed);
}

TEST_F(OverlayStackTest, EntriesNeverPushedOrPushedTwice) {
    {
        OverlayEntry never;
        DrawAll({&never});
        EXPECT_TRUE(QueuedDimmers().empty());
    }
    OverlayEntry a;
    a.Push();
    {
        OverlayEntry b;
        b.Push();
        b.Push();  // ignored: it is on the stack once
        DrawAll({&a, &b});
        EXPECT_EQ(QueuedDimmers(), std::vector<uint32_t>({0x02000000u}));
    }
    // With b gone no copy of its id is left on top.
    DrawAll({&a});
    EXPECT_EQ(QueuedDimmers(), std::vector<uint32_t>({0x01000000u}));

    // After a reset a still exists but is no longer on the stack, so it draws nothing.
    ResetOverlayStack();
    DrawAll({&a});
    EXPECT_TRUE(QueuedDimmers().empty());
}

TEST_F(OverlayStackTest, DimmerCoversTheScreenAtItsLevelsDepth) {
    OverlayEntry e;
    e.Push();
    struct Case {
        int level;
        bool drawn;
        float key;
    };
    // The keys are what PriorityToDepth gives for 0xF0000 and 0xC000: level 0 lies near the front,
    // level 1 just before a full-screen fill at 1.0. Other levels queue nothing.
    const Case cases[] = {{0, true, 0.0625f}, {1, true, 0.953125f}, {2, false, 0}, {-1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GetDrawMgr().PrepareFrame();
        e.DrawDimmer(c.level, 0x110, 0x20, 0x30, 0x40);
        const DrawList& list = *GetDrawMgr().GetList(0);
        ASSERT_EQ(list.Count(), c.drawn ? 1 : 0);
        // With an empty list there is no first entry to look at.
        if (!c.drawn) continue;
        EXPECT_EQ(list.At(list.First()).key, c.key);
        const QuadItem* q = GetDrawMgr().Quad(list.At(list.First()).poolIndex);
        EXPECT_EQ(q->sheet, -1);
        EXPECT_EQ(q->posX, 320.0f);
        const float xs[4] = {0, 640, 0, 640};
        const float ys[4] = {0, 0, 480, 480};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q->vertices[i].x, xs[i]);
            EXPECT_EQ(q->vertices[i].y, ys[i]);
            EXPECT_EQ(q->vertices[i].z, c.key);
            // 0x110 is reduced to its low byte 0x10, while alpha 0x40 goes to the top byte.
            EXPECT_EQ(q->vertices[i].color, 0x40102030u);
        }
    }
}

}  // namespace
