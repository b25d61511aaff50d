/*
 * Checks DrawMgr, which keeps textures and cuts for numbered sheets, hands out draw items from
 * per-frame pools and draws three sorted lists. The drawing tests allocate or look up an item,
 * fill it, put it into a list with a key, call Draw and read back what the RecordingDevice
 * received. Most tests own their manager, while the Init test works on the program-wide one. The
 * 3D tests put Logged3D in place of the 3D services and compare the order of its calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Device.h"
#include "graphics/Draw3DServices.h"
#include "graphics/DrawMgr.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/TiledPictureFixture.h"
#include "support/RecordingDevice.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "writers/CutFileWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

using writers::CutFile;
using writers::CutRecord;

// A manager of its own on a recording device; sheet 2 gets a 64 x 32 text texture so that
// its cuts have a size to be checked against.
class DrawMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device has to exist before the manager is built from GetGraphicsDevice.
        ASSERT_EQ(device_.CreateResult(), 0);
        // The tile size is shared by the whole process, and the Init test ends with it at 1024, so
        // each test sets its own.
        SetTileSize(2048, 2048);
        mgr_ = std::make_unique<DrawMgr>(GetGraphicsDevice());
        ASSERT_EQ(mgr_->CreateSheetTexture(2, 64, 32, D3DPOOL_MANAGED), 1);
    }
    // Destroys the manager while the device, and in derived fixtures the 3D log, is still alive.
    void TearDown() override { mgr_.reset(); }

    std::vector<Cut> Cuts(int sheet) {
        std::vector<Cut> out;
        for (int i = 0; i < mgr_->CutCount(sheet); ++i) {
            // Zeroed first because the getters leave their outputs alone when a cut is missing.
            Cut c{};
            mgr_->GetCutPos(sheet, i, c.x, c.y);
            mgr_->GetCutSize(sheet, i, c.w, c.h);
            mgr_->GetCutOffset(sheet, i, c.ox, c.oy);
            out.push_back(c);
        }
        return out;
    }

    // Submits a quad whose first vertex x is `tag`, so the draw says which one it was.
    void SubmitTagged(int list, float tag, float key) {
        int index = -1;
        QuadItem* q = mgr_->AllocQuad(index);
        ASSERT_NE(q, nullptr);
        // Sheet -1 means no texture, so these quads need no sheet to be drawn.
        q->sheet = -1;
        q->blendMode = BLEND_ALPHA;
        for (ScreenVertex& v : q->vertices) v.color = 0xFFFFFFFFu;  // a quad that shows
        q->vertices[0].x = tag;
        mgr_->SubmitQuad(list, index, key);
    }

    std::vector<float> DrawnTags() {
        std::vector<float> tags;
        // Vertex 0 carries the tag in its x, so the list of x values is the order in which the
        // quads were drawn.
        for (const RecordedDraw& d : device_.Draws()) tags.push_back(d.Vertex<ScreenVertex>(0).x);
        return tags;
    }

    RecordingDevice device_;
    std::unique_ptr<DrawMgr> mgr_;
};

TEST_F(DrawMgrTest, PoolsStopAtTheFrameShareAndStartAgainAfterPrepareFrame) {
    int index = -1;
    // One frame may take 256 cut sprites and 512 quads; the indices run from 0 in order of
    // allocation.
    for (int i = 0; i < 256; ++i) {
        ASSERT_NE(mgr_->AllocCutSprite(index), nullptr);
        ASSERT_EQ(index, i);
    }
    // A marker value: a refused allocation returns null and must leave the caller's index as it
    // was.
    index = 77;
    EXPECT_EQ(mgr_->AllocCutSprite(index), nullptr);
    EXPECT_EQ(index, 77);
    QuadItem* first = nullptr;
    for (int i = 0; i < 512; ++i) {
        QuadItem* q = mgr_->AllocQuad(index);
        ASSERT_NE(q, nullptr);
        if (i == 0) first = q;
    }
    EXPECT_EQ(mgr_->AllocQuad(index), nullptr);

    mgr_->PrepareFrame();
    // The pool hands out the same memory again after PrepareFrame, so an item pointer from an
    // earlier frame must not be kept.
    EXPECT_EQ(mgr_->AllocQuad(index), first);
    EXPECT_EQ(index, 0);
    EXPECT_NE(mgr_->AllocCutSprite(index), nullptr);
    EXPECT_EQ(index, 0);
}

TEST_F(DrawMgrTest, SetCutAcceptsAndRefuses) {
    struct Case {
        const char* name;
        uint32_t index;
        int32_t x, y, w, h;
        int want;
        // The count after the call: 2 when the cut is refused or overwrites an existing one, 3
        // when it is appended.
        int wantCount;
    };
    // The sheet is 64 x 32 and starts with cuts 0 and 1.
    const Case cases[] = {
        {"x at the width", 9, 64, 0, 1, 1, 1, 3},
        {"x past the width", 9, 65, 0, 1, 1, 0, 2},
        {"y past the height", 9, 0, 33, 1, 1, 0, 2},
        {"negative width", 9, 0, 0, -1, 1, 0, 2},
        {"negative height", 9, 0, 0, 1, -1, 0, 2},
        {"reaching past the sheet", 9, 60, 30, 100, 100, 1, 3},
        {"index 7 appends as cut 2", 7, 1, 2, 3, 4, 1, 3},
        {"index 0 overwrites", 0, 1, 2, 3, 4, 1, 2},
    };
    // Only the starting point is held against the sheet size, and the edge itself counts as
    // inside: x = 64 passes on a sheet 64 wide, 65 does not. A size may reach past the sheet but
    // may not be negative.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mgr_->ClearCuts(2);
        ASSERT_EQ(mgr_->SetCut(2, 0, 10, 10, 5, 5, 0, 0), 1);
        ASSERT_EQ(mgr_->SetCut(2, 1, 20, 20, 5, 5, 0, 0), 1);
        EXPECT_EQ(mgr_->SetCut(2, c.index, c.x, c.y, c.w, c.h, -3, 4), c.want);
        ASSERT_EQ(mgr_->CutCount(2), c.wantCount);
        if (c.want) {
            // An index at or past the count does not leave a gap. With two cuts present, index 7
            // or 9 lands at position 2, while index 0 stays where it is.
            const Cut got = Cuts(2)[c.index < 2 ? c.index : 2];
            EXPECT_EQ(got.x, c.x);
            EXPECT_EQ(got.w, c.w);
            EXPECT_EQ(got.ox, -3);
            EXPECT_EQ(got.oy, 4);
        }
    }
}

TEST_F(DrawMgrTest, CutTextureCoordinatesFallOnTexelEdges) {
    ASSERT_EQ(mgr_->SetCut(2, 0, 10, 4, 20, 8, 0, 0), 1);
    // The call fills four vertices; the fifth is there to show that nothing is written past them.
    ScreenVertex v[5];
    std::memset(v, 0x7F, sizeof v);
    // The pointer goes to the first u, not to the start of the vertex; later pairs are found by
    // adding the vertex size that the format implies.
    mgr_->GetCutUV(2, 0, &v[0].u, kScreenVertexFvf);
    // (edge + 0.5) / texture size, in the order top-left, top-right, bottom-left, bottom-right.
    const float want[4][2] = {{10.5f / 64, 4.5f / 32}, {30.5f / 64, 4.5f / 32}, {10.5f / 64, 12.5f / 32},
                              {30.5f / 64, 12.5f / 32}};
    // The cut spans x 10 to 10 + 20 = 30 and y 4 to 4 + 8 = 12, which gives the four edges in the
    // table.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].u, want[i][0]) << i;
        EXPECT_EQ(v[i].v, want[i][1]) << i;
    }
    ScreenVertex untouched;
    std::memset(&untouched, 0x7F, sizeof untouched);
    EXPECT_EQ(std::memcmp(&v[4], &untouched, sizeof untouched), 0);
    // The bytes before u in the first vertex, its position and colour, must also keep their fill
    // pattern.
    EXPECT_EQ(std::memcmp(&v[0], &untouched, offsetof(ScreenVertex, u)), 0);

    // A missing cut writes nothing.
    ScreenVertex w[4];
    std::memset(w, 0x7F, sizeof w);
    mgr_->GetCutUV(2, 1, &w[0].u, kScreenVertexFvf);
    EXPECT_EQ(std::memcmp(&v[4], &w[0], sizeof w[0]), 0);

    // A sheet without a texture size gives 0, never NaN.
    ASSERT_EQ(mgr_->SetCut(5, 0, 0, 0, 8, 8, 0, 0), 1);
    mgr_->GetCutUV(5, 0, &w[0].u, kScreenVertexFvf);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w[i].u, 0.0f);
        EXPECT_EQ(w[i].v, 0.0f);
    }
}

// The pairs step by the whole vertex: point size and the sizes of every coordinate set count.
TEST_F(DrawMgrTest, CutTextureCoordinatesStepByTheFullVertexSize) {
    ASSERT_EQ(mgr_->SetCut(2, 0, 10, 4, 20, 8, 0, 0), 1);
    struct Case {
        DWORD fvf;
        // The expected vertex size in bytes. The first format has 16 for the position with rhw, 4
        // for the colour and 8 for one pair: 28. The fourth has 12 for the position, 4 for a set
        // of one float and 12 for a set of three: also 28.
        uint32_t size;
    };
    const Case cases[] = {
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZ | 0x020 | D3DFVF_TEX1, 24},                            // point size
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_SPECULAR | D3DFVF_TEX2, 44},  // two 2-float sets
        {D3DFVF_XYZ | D3DFVF_TEX2 | (3u << 16) | (1u << 18), 28},          // 1 float, then 3
        {D3DFVF_XYZ | D3DFVF_TEX1 | (2u << 16), 28},                       // 4 floats
        {0x00C | D3DFVF_NORMAL | 0x300 | (2u << 20), 28 + 12 + 8 + 8 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fvf);
        // Sized in floats although c.size counts bytes, so there is ample room behind the last
        // pair.
        std::vector<float> buffer(c.size + 4, -1.0f);
        mgr_->GetCutUV(2, 0, buffer.data(), c.fvf);
        // The distance between pairs in floats: a 28-byte vertex gives 7, so the pairs start at 0,
        // 7, 14 and 21.
        const size_t step = c.size / 4;
        EXPECT_EQ(buffer[0], 10.5f / 64);
        EXPECT_EQ(buffer[step], 30.5f / 64);
        EXPECT_EQ(buffer[2 * step + 1], 12.5f / 32);
        EXPECT_EQ(buffer[3 * step], 30.5f / 64);
        // Two floats per vertex are written even where the format's set is wider; the next float
        // keeps its -1.
        EXPECT_EQ(buffer[3 * step + 2], -1.0f);
    }
}

TEST_F(DrawMgrTest, MissingCutLeavesTheOutputsAsTheyWere) {
    ASSERT_EQ(mgr_->SetCut(2, 0, 1, 2, 3, 4, 5, 6), 1);
    int32_t a = 111, b = 222;
    mgr_->GetCutSize(2, 1, a, b);
    mgr_->GetCutPos(2, 1, a, b);
    mgr_->GetCutOffset(2, 1, a, b);
    // Sheet 7 exists but has no cuts, and sheet 16 does not exist; both behave like a missing cut.
    mgr_->GetCutSize(7, 0, a, b);
    mgr_->GetCutSize(16, 0, a, b);
    EXPECT_EQ(a, 111);
    EXPECT_EQ(b, 222);
}

TEST_F(DrawMgrTest, CutFileLoading) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    // The third record sits exactly on the corner of the 64 x 32 sheet, which is still allowed,
    // and its offsets are the limits of a signed 16-bit value.
    const std::vector<CutRecord> three = {{1, 2, 3, 4, -5, 6}, {10, 20, 30, 31, 0, -1}, {64, 32, 0, 0, 32767, -32768}};
    Bytes shortFile = CutFile(1, {});
    // One byte short of the 20-byte header.
    shortFile.resize(19);
    struct Case {
        const char* name;
        Bytes file;  // empty: no file
        // The result of the load. 0 does not mean that the table is unchanged: a fault found among
        // the records keeps the good cuts before it, while a missing file or a bad header leaves
        // the old table.
        int want;
        int wantCount;    // -1: the old table stays
        const char* why;  // what stderr says after the file's name and path, once
    };
    const Case cases[] = {
        {"three records", CutFile(3, three), 1, 3, nullptr},
        {"no file", {}, 0, -1, nullptr},
        {"bad magic", [&] {
             Bytes b = CutFile(3, three);
             // Changes the last of the 16 magic bytes, so a comparison that stops early would let
             // the file through.
             b[15] = 'X';
             return b;
         }(),
         0, -1,
         "damaged: not a cut file (no QUORVEL_TEX_CUT_ at its start)"},
        {"under 20 bytes", shortFile, 0, -1, "damaged: 19 bytes, shorter than its 20-byte header"},
        {"count 0", CutFile(0, three), 1, 0, nullptr},
        {"negative count", CutFile(-4, three), 1, 0, nullptr},
        {"count beyond the data", CutFile(5, three), 0, 3, "damaged: it counts 5 cuts and holds 3"},
        {"half a record", [&] {
             Bytes b = CutFile(3, three);
             // Takes away part of the third record; only the two whole ones are loaded.
             b.resize(b.size() - 6);
             return b;
         }(),
         0, 2, "damaged: it counts 3 cuts and holds 2"},
        {"third record past the sheet", CutFile(3, {three[0], three[1], {65, 0, 1, 1, 0, 0}}), 0, 2,
         "refused: cut 2 starts at (65, 0), outside the 64 x 32 picture of sheet 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts two recognisable cuts into the table, so that an untouched table can be told from
        // one that was emptied or replaced.
        mgr_->ClearCuts(2);
        mgr_->SetCut(2, 0, 9, 9, 9, 9, 9, 9);
        mgr_->SetCut(2, 1, 8, 8, 8, 8, 8, 8);
        // A name of its own for each case. Complaints are made once, so a shared name could
        // silence the complaint of a later case.
        const std::string name = std::string("cut") + std::to_string(&c - cases) + ".bin";
        if (!c.file.empty()) dir.Write(name, c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(mgr_->LoadCutFile(2, name.c_str()), c.want);
        EXPECT_EQ(mgr_->LoadCutFile(2, name.c_str()), c.want);  // told once, not at every load
        std::string said = testing::internal::GetCapturedStderr();
        if (c.want == 1)
            EXPECT_EQ(said, "");
        else if (!c.why)
            EXPECT_EQ(said, "tsuzuri: cut file " + name + ": not found (in no archive and no loose file)\n");
        else
            EXPECT_EQ(said,
                      "tsuzuri: cut file " + name + " (loose file " + dir.HostPath() + name + "): " + c.why + "\n");
        const std::vector<Cut> cuts = Cuts(2);
        if (c.wantCount < 0) {
            ASSERT_EQ(cuts.size(), 2u);
            // The 9 is from the cut set before the load: the old table is still in place.
            EXPECT_EQ(cuts[0].x, 9);
            continue;
        }
        ASSERT_EQ(static_cast<int>(cuts.size()), c.wantCount);
        for (size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(cuts[i].x, three[i].x);
            EXPECT_EQ(cuts[i].y, three[i].y);
            EXPECT_EQ(cuts[i].w, three[i].w);
            EXPECT_EQ(cuts[i].h, three[i].h);
            EXPECT_EQ(cuts[i].ox, three[i].ox);
            EXPECT_EQ(cuts[i].oy, three[i].oy);
        }
    }
}

TEST_F(DrawMgrTest, LabelsGetACentredCutOfTheUnclippedBox) {
    ASSERT_EQ(mgr_->CreateSheetTexture(0, 512, 512, D3DPOOL_MANAGED), 1);
    // The cut's offset is minus half its size, with the fraction dropped: 201 gives -100 and 31
    // gives -15. This centres the label on the point where it is drawn.
    EXPECT_EQ(mgr_->AddLabel(0, 100, 50, 201, 31, 24, "face"), 0);
    // The box runs from 500 to 540 on a sheet 512 wide. The cut keeps the full width of 40, while
    // the label itself is clipped to 512 - 500 = 12.
    EXPECT_EQ(mgr_->AddLabel(0, 500, 10, 40, 21, 24, "face"), 1);
    const std::vector<Cut> cuts = Cuts(0);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].x, 100);
    EXPECT_EQ(cuts[0].y, 50);
    EXPECT_EQ(cuts[0].w, 201);
    EXPECT_EQ(cuts[0].h, 31);
    EXPECT_EQ(cuts[0].ox, -100);
    EXPECT_EQ(cuts[0].oy, -15);
    EXPECT_EQ(cuts[1].w, 40);
    EXPECT_EQ(cuts[1].oy, -10);
    EXPECT_EQ(mgr_->GetLabelSet(0)->Get(1)->w, 12);

    // Clearing the labels also clears the sheet's cuts, so both numberings start from 0 again.
    mgr_->ClearLabels(0);
    EXPECT_EQ(mgr_->CutCount(0), 0);
    EXPECT_EQ(mgr_->AddLabel(0, 0, 0, 10, 10, 24, "face"), 0);

    // A box past the sheet gets an empty cut, so the next label keeps cut index = label index.
    EXPECT_EQ(mgr_->AddLabel(0, 600, 0, 40, 20, 24, "face"), 1);
    EXPECT_EQ(mgr_->AddLabel(0, 30, 40, 50, 60, 24, "face"), 2);
    const std::vector<Cut> after = Cuts(0);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].w, 0);
    EXPECT_EQ(after[1].h, 0);
    EXPECT_EQ(after[2].x, 30);
    EXPECT_EQ(after[2].y, 40);
}

TEST_F(DrawMgrTest, RemadeTextTextureIsBoundToItsLabelSet) {
    ASSERT_EQ(mgr_->CreateSheetTexture(1, 512, 512, D3DPOOL_MANAGED), 1);
    const int first = mgr_->SheetTexture(1);
    EXPECT_EQ(mgr_->GetLabelSet(1)->Texture(), first);
    // Another texture takes the freed handle first, so the remade one gets a new handle.
    ASSERT_EQ(mgr_->CreateSheetTexture(3, 16, 16, D3DPOOL_MANAGED), 1);
    // The old texture is replaced, so a label set that kept its former handle would now point at
    // something else or at nothing.
    ASSERT_EQ(mgr_->CreateSheetTexture(1, 256, 128, D3DPOOL_MANAGED), 1);
    EXPECT_EQ(mgr_->GetLabelSet(1)->Texture(), mgr_->SheetTexture(1));
    EXPECT_EQ(mgr_->GetLabelSet(1)->Width(), 256);
    int32_t w = 0, h = 0;
    mgr_->GetSheetSize(1, w, h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);

    // A texture that cannot be made leaves the set bound to nothing, not to a freed handle.
    EXPECT_EQ(mgr_->CreateSheetTexture(1, 0, 0, D3DPOOL_MANAGED), 0);
    EXPECT_EQ(mgr_->SheetTexture(1), -1);
    EXPECT_EQ(mgr_->GetLabelSet(1)->Texture(), -1);
}

TEST_F(DrawMgrTest, ListsAreDrawnInTheirOrderAndEmptied) {
    // The lists are filled in the reverse of their drawing order, so the result cannot come from
    // the order of submission.
    SubmitTagged(DRAWLIST_BLEND, 20, 0.5f);
    SubmitTagged(DRAWLIST_BLEND, 21, 0.75f);
    SubmitTagged(DRAWLIST_OPAQUE, 10, 0.5f);
    SubmitTagged(DRAWLIST_OPAQUE, 11, 0.25f);
    SubmitTagged(DRAWLIST_OPAQUE, 12, 0.5f);
    SubmitTagged(DRAWLIST_2D, 1, 0.5f);
    SubmitTagged(DRAWLIST_2D, 2, 0.25f);
    SubmitTagged(DRAWLIST_2D, 3, 0.75f);
    SubmitTagged(DRAWLIST_2D, 4, 0.5f);
    mgr_->Draw();
    // List 0 from the largest key (equal keys: the later first), list 1 from the smallest
    // (equal keys in submission order), list 2 from the largest.
    EXPECT_EQ(DrawnTags(), std::vector<float>({3, 4, 1, 2, 11, 10, 12, 21, 20}));
    const auto& draws = device_.Draws();
    ASSERT_EQ(draws.size(), 9u);
    // Draws 0 to 3 are the 2D list, 4 to 6 the opaque one, 7 and 8 the blended one. 2D items
    // ignore depth, opaque ones test and write it, and blended ones test it without writing, so
    // they do not hide each other.
    EXPECT_EQ(draws[0].State(D3DRS_ZENABLE), D3DZB_FALSE);
    EXPECT_EQ(draws[0].State(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(draws[4].State(D3DRS_ZENABLE), D3DZB_TRUE);
    EXPECT_EQ(draws[4].State(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(draws[7].State(D3DRS_ZENABLE), D3DZB_TRUE);
    EXPECT_EQ(draws[7].State(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(draws[0].State(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(draws[0].State(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATER));
    for (int list = 0; list < kDrawListCount; ++list) EXPECT_EQ(mgr_->GetList(list)->Count(), 0);

    // Draw has emptied the lists, so a second call without new items must send nothing to the
    // device.
    device_.Draws().clear();
    mgr_->Draw();
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(DrawMgrTest, QuadBindsItsSheetsTextTextureOrNone) {
    struct Case {
        const char* name;
        int sheet;
        bool drawn;
        bool textured;
    };
    // A number that names no sheet draws nothing rather than an untextured box.
    const Case cases[] = {
        {"sheet with a text texture", 2, true, true},
        {"sheet -1", -1, true, false},
        {"sheet without a text texture", 5, true, false},
        {"sheet past 15", 16, false, false},
        {"large negative sheet", -100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leave a texture bound, so that an untextured quad must clear it.
        SetTextureByHandle(mgr_->SheetTexture(2), 0);
        // Each case starts with empty lists and no recorded draws, so the number of draws belongs
        // to that case alone.
        mgr_->PrepareFrame();
        device_.Draws().clear();
        int index = -1;
        QuadItem* q = mgr_->AllocQuad(index);
        q->sheet = c.sheet;
        q->blendMode = BLEND_ALPHA;
        for (ScreenVertex& v : q->vertices) v.color = 0xFFFFFFFFu;  // a quad that shows
        mgr_->SubmitQuad(0, index, 0.5f);
        mgr_->Draw();
        ASSERT_EQ(device_.Draws().size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        // Sheet 5 is a valid number without a texture, so its quad is drawn with texture 0
        // cleared; sheet 16 never gets this far.
        EXPECT_EQ(device_.Draws()[0].texture, c.textured ? GetTextureSurface(mgr_->SheetTexture(2)) : nullptr);
        EXPECT_EQ(device_.Draws()[0].vertexShader, kScreenVertexFvf);
    }
}

TEST_F(DrawMgrTest, BlendModesAndTheStatesAnUnknownModeLeaves) {
    // The middle value is neither of the two named modes.
    const int modes[3] = {BLEND_ADD, 2, BLEND_ALPHA};
    for (int i = 0; i < 3; ++i) {
        int index = -1;
        QuadItem* q = mgr_->AllocQuad(index);
        q->sheet = -1;
        q->blendMode = modes[i];
        for (ScreenVertex& v : q->vertices) v.color = 0xFFFFFFFFu;  // a quad that shows
        // The keys 1.0, 0.75 and 0.5 fall, and list 0 is drawn from the largest, so the quads are
        // drawn in this order.
        mgr_->SubmitQuad(0, index, 1.0f - 0.25f * i);
    }
    mgr_->Draw();
    const auto& d = device_.Draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(d[0].State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    // The unknown mode sets no blend factors, so the additive one of the quad before it is still
    // in force.
    EXPECT_EQ(d[1].State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(d[2].State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(d[2].State(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d[2].State(D3DRS_ALPHABLENDENABLE), 1u);
}

TEST_F(DrawMgrTest, BadSheetSetAndListNumbersDoNothing) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    // Both files are good, so the refusals below can only come from the sheet number.
    dir.Write("c.bin", CutFile(1, {{0, 0, 1, 1, 0, 0}}));
    dir.Write("p.bmp", picture_fixture::Bmp32(4, 4, picture_fixture::Position));
    // The last value is the smallest int. Written as a difference because 2147483648 does not fit
    // an int, so its negation could not be an int literal.
    for (int sheet : {-1, 16, 1000, -2147483647 - 1}) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(mgr_->LoadSheetPicture(sheet, "p.bmp"), 0);
        EXPECT_EQ(mgr_->LoadCutFile(sheet, "c.bin"), 0);
        EXPECT_EQ(mgr_->SetCut(sheet, 0, 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(mgr_->CreateSheetTexture(sheet, 16, 16, D3DPOOL_MANAGED), 0);
        EXPECT_EQ(mgr_->GetSheetPicture(sheet), nullptr);
        mgr_->ClearCuts(sheet);
        mgr_->UpdateSheetTextureSize(sheet);
        int32_t w = 5, h = 6;
        mgr_->GetSheetSize(sheet, w, h);
        EXPECT_EQ(w, 5);
    }
    // There are only two label sets, 0 and 1. The numbers 2 and 15 are valid sheets but not valid
    // sets.
    for (int set : {-1, 2, 15}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(mgr_->AddLabel(set, 0, 0, 10, 10, 12, "face"), -1);
        mgr_->SetLabelText(set, 0, "a", {1, 2, 3});
        mgr_->ClearLabelText(set, 0);
        mgr_->SetLabelFont(set, "face");
        mgr_->RedrawLabels(set);
        mgr_->ClearLabels(set);
    }
    EXPECT_EQ(mgr_->CutCount(2), 0);  // set 2 is not sheet 2's label set
    for (int list : {-1, 3}) EXPECT_EQ(mgr_->InsertItem(list, ITEM_QUAD, 0, 0.5f), -1);
    // Bad kinds and pool indices in a list draw nothing.
    mgr_->InsertItem(0, 6, 0, 0.5f);
    // The quad pool has indices 0 to 511, so 512 is the first one past it. Kind and index are
    // checked when the list is drawn; InsertItem itself refuses a bad list number.
    mgr_->InsertItem(0, ITEM_QUAD, 512, 0.5f);
    mgr_->InsertItem(0, ITEM_CUT_SPRITE, -1, 0.5f);
    mgr_->Draw();
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(DrawMgrTest, SheetPictureSetsTheSheetSizes) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("p.bmp", picture_fixture::Bmp32(40, 30, picture_fixture::Position));
    ASSERT_EQ(mgr_->LoadSheetPicture(6, "p.bmp"), 1);
    int32_t w = 0, h = 0;
    mgr_->GetSheetSize(6, w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // The cut is the last pixel of the picture. Its far edge is 39 + 1 = 40, so u becomes (40 +
    // 0.5) / 40, slightly above 1.
    ASSERT_EQ(mgr_->SetCut(6, 0, 39, 29, 1, 1, 0, 0), 1);
    ScreenVertex v[4];
    mgr_->GetCutUV(6, 0, &v[0].u, kScreenVertexFvf);
    EXPECT_EQ(v[3].u, 40.5f / 40);
    EXPECT_EQ(v[3].v, 30.5f / 30);
    // A picture that cannot be loaded leaves the sheet with its earlier size.
    EXPECT_EQ(mgr_->LoadSheetPicture(6, "missing.bmp"), 0);
    mgr_->GetSheetSize(6, w, h);
    EXPECT_EQ(w, 40);
}

TEST(DrawMgrInit, MakesTheTextTexturesBindsTheLabelsAndJoinsTheRenderers) {
    RecordingDevice device(1024);
    ASSERT_EQ(device.CreateResult(), 0);
    // Init enters the manager into the renderer list, which holds a pointer to it. The
    // program-wide manager outlives the test; a local one would leave that pointer dangling.
    DrawMgr& mgr = GetDrawMgr();
    EXPECT_EQ(mgr.Init(0x8000), 1);
    int w = 0, h = 0;
    GetTileSize(&w, &h);
    // The tile size comes out as the 1024 given to the device, in both directions.
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    for (int set = 0; set < 2; ++set) {
        // Init makes textures for sheets 0 and 1 only, the two that have label sets; sheet 2 stays
        // at -1.
        ASSERT_NE(mgr.SheetTexture(set), -1);
        EXPECT_EQ(mgr.GetLabelSet(set)->Texture(), mgr.SheetTexture(set));
        int32_t sw = 0, sh = 0;
        mgr.GetSheetSize(set, sw, sh);
        EXPECT_EQ(sw, 512);
        EXPECT_EQ(sh, 512);
    }
    EXPECT_EQ(mgr.SheetTexture(2), -1);
    EXPECT_EQ(mgr.ModelHandle(), -1);
    EXPECT_EQ(mgr.Priority(), 0x8000u);
    const auto& renderers = GetRendererList().Renderers();
    EXPECT_NE(std::find(renderers.begin(), renderers.end(), &mgr), renderers.end());
    // The textures go with the device; leave the manager without them.
    mgr.CreateSheetTexture(0, 0, 0, D3DPOOL_MANAGED);
    mgr.CreateSheetTexture(1, 0, 0, D3DPOOL_MANAGED);
}

TEST(DrawItem, ScreenKeyIsZTimes458752Truncated) {
    struct Case {
        float z;
        int32_t want;
    };
    // 0.5 * 458752 = 229376. 1e-6 gives about 0.46 and is cut to 0. NaN becomes 0, and values
    // beyond the int32_t range stop at its limits instead of overflowing in the conversion.
    const Case cases[] = {
        {0.5f, 229376}, {1.0f, 458752}, {-0.5f, -229376}, {1e-6f, 0}, {NAN, 0}, {1e30f, 2147483647},
        {-1e30f, -2147483647 - 1},
    };
    QuadItem quad;
    CutSpriteItem sprite;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        quad.SetPosition(0, 0, c.z);
        quad.ComputeKey();
        EXPECT_EQ(quad.GetKey(), c.want);
        // The same z must give the same key for both item kinds, or quads and sprites would not
        // sort together correctly by it.
        sprite.SetRects(0, 0, 1, 1, 0, 0, 1, 1, c.z, 640, 480);
        sprite.ComputeKey();
        EXPECT_EQ(sprite.GetKey(), c.want);
    }
}

}  // namespace

namespace {

// The 3D side as a log of calls; the sphere's answer is set by the test.
class Logged3D final : public Draw3DServices {
public:
    // Calls are kept in the order they arrive, with handles and frames in the text, so a test
    // compares whole sequences.
    std::vector<std::string> calls;
    // The answer of the next sphere check; false makes the manager treat the model as out of view.
    bool visible = true;

    void ResetTransform() override { calls.push_back("Reset"); }
    const D3DMATRIX* BuildWorld() override {
        calls.push_back("BuildWorld");
        return &world_;
    }
    const D3DMATRIX* BuildBillboardWorld() override {
        calls.push_back("BuildBillboardWorld");
        return &world_;
    }
    const D3DMATRIX* World() override { return &world_; }
    void ApplyWorld() override { calls.push_back("ApplyWorld"); }
    void DisableLighting() override { calls.push_back("LightOff"); }
    void EnableLighting() override { calls.push_back("LightOn"); }
    void SelectLight(int handle, DWORD) override { calls.push_back("Light " + std::to_string(handle)); }
    void SetupObject3D(int h) override { calls.push_back("Setup " + std::to_string(h)); }
    void SetupObject3DSkin(int h) override { calls.push_back("SetupSkin " + std::to_string(h)); }
    int SetupObject3DBones(int h) override {
        calls.push_back("SetupBones " + std::to_string(h));
        return 1;
    }
    void DrawObject3D(int h) override { calls.push_back("Draw " + std::to_string(h)); }
    bool IsSphereVisible(const D3DMATRIX* world, const D3DMATRIX*, const float*) override {
        // Compares addresses: the culling has to use the very matrix that this object handed out,
        // and any other shows up under a different name.
        calls.push_back(world == &world_ ? "Cull" : "Cull without world");
        return visible;
    }
    void SetBoneFrame(int f) override { calls.push_back("Frame " + std::to_string(f)); }
    void BlendBoneFrames(int a, int b, float) override {
        calls.push_back("Blend " + std::to_string(a) + " " + std::to_string(b));
    }
    void BeginSkinnedDraw(DWORD, const D3DMATRIX*, const float (&dir)[3], float, const float (&)[4],
                          const float (&diffuse)[4], int) override {
        // Logs one part of the light direction and one of the diffuse colour, cut to whole
        // numbers, to show that real values arrived and not zeros.
        calls.push_back("BeginSkinned " + std::to_string(static_cast<int>(dir[1])) + " " +
                        std::to_string(static_cast<int>(diffuse[0])));
    }
    void EndSkinnedDraw() override { calls.push_back("EndSkinned"); }

    // The calls from the first of `name` on.
    std::vector<std::string> From(const std::string& name) const {
        // A name that was never logged gives an empty list, which the tests use to show that a
        // step did not happen.
        auto it = std::find(calls.begin(), calls.end(), name);
        return std::vector<std::string>(it, calls.end());
    }

private:
    D3DMATRIX world_{};
};

class DrawMgr3DTest : public DrawMgrTest {
protected:
    void SetUp() override {
        DrawMgrTest::SetUp();
        // Installed after the base SetUp, which builds the manager, and taken out again before the
        // base TearDown destroys it. The log is a member of the fixture, so the program-wide
        // pointer must not outlast it.
        SetDraw3DServices(&logged_);
    }
    void TearDown() override {
        SetDraw3DServices(nullptr);
        DrawMgrTest::TearDown();
    }
    Logged3D logged_;
};

TEST_F(DrawMgr3DTest, ModelItemIsCulledUnlessItsFlagSaysNot) {
    // The handle is only a number here: it comes back in the log as the 0 of "SetupSkin 0" and
    // "Draw 0".
    mgr_->SetModelHandle(0);
    ModelItem* item = mgr_->Model(0);
    item->sheet = -1;
    // No light, which shows up as "LightOff" in the expected calls.
    item->light = -1;
    item->shaderMode = 5;  // neither a handle nor a format
    struct Case {
        const char* name;
        int noCull;
        bool visible;
        int sheet;
        std::vector<std::string> want;
    };
    const std::vector<std::string> drawn = {"SetupSkin 0", "ApplyWorld", "LightOff", "Draw 0"};
    const Case cases[] = {
        {"visible", 0, true, -1, {"Cull", "SetupSkin 0", "ApplyWorld", "LightOff", "Draw 0"}},
        {"culled", 0, false, -1, {"Cull"}},
        {"not culled", 1, false, -1, drawn},
        {"a sheet that does not exist", 1, true, 16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged_.calls.clear();
        logged_.visible = c.visible;
        item->noCull = c.noCull;
        item->sheet = c.sheet;
        // Draw empties the list, so the item is put in again for each case. Its fields stay,
        // because the model slot is not taken from a per-frame pool in this test.
        mgr_->InsertItem(DRAWLIST_OPAQUE, ITEM_MODEL, 0, 0.5f);
        mgr_->Draw();
        // Guards the index below, and shows that even the case with a missing sheet gets as far as
        // its transforms.
        ASSERT_GE(logged_.calls.size(), 2u);
        EXPECT_EQ(logged_.calls[0], "Reset");
        // With culling on, the comparison starts at the sphere check, so a culled model must end
        // there. With it off, visible is false in one case and the model is drawn all the same.
        const std::vector<std::string> from = logged_.From(c.noCull ? "SetupSkin 0" : "Cull");
        EXPECT_EQ(from, c.want);
    }
    // Without a model the slot draws nothing.
    item->sheet = -1;
    // Only the model handle is taken away; sheet and culling are set to values that let the item
    // draw in the first case.
    mgr_->SetModelHandle(-1);
    logged_.calls.clear();
    item->noCull = 0;
    mgr_->InsertItem(DRAWLIST_OPAQUE, ITEM_MODEL, 0, 0.5f);
    mgr_->Draw();
    EXPECT_EQ(logged_.From("Draw 0"), std::vector<std::string>{});
}

TEST_F(DrawMgr3DTest, SkinModelPicksItsFramesByTheWeight) {
    mgr_->SetModelHandle(0);
    // The slot number has to match the index given to InsertItem below, which is how the list
    // finds the item.
    SkinModelItem* item = mgr_->SkinModel(3);
    item->sheet = -1;
    item->light = 2;
    item->frameA = 4;
    item->frameB = 9;
    struct Case {
        // -1 means no animation: no frame is chosen and the model is drawn through the plain path
        // without bones.
        int animation;
        // The weight between the two frames. 0 uses frameA alone, 1 uses frameB alone, and a value
        // between them blends both, so the ends cost no blending.
        float t;
        std::vector<std::string> want;
    };
    const std::vector<std::string> skinned = {"SetupSkin 0", "SetupBones 0", "BeginSkinned 1 1", "Draw 0",
                                              "EndSkinned"};
    // Puts the call that chooses the frame in front of the steps that the three animated cases
    // share.
    auto with = [&](const std::string& frame) {
        std::vector<std::string> v = {frame};
        v.insert(v.end(), skinned.begin(), skinned.end());
        return v;
    };
    const Case cases[] = {
        {0, 0.0f, with("Frame 4")},
        {0, 1.0f, with("Frame 9")},
        {0, 0.5f, with("Blend 4 9")},
        {-1, 0.5f, {"Setup 0", "ApplyWorld", "Draw 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        logged_.calls.clear();
        item->animation = c.animation;
        item->weight = c.t;
        mgr_->InsertItem(DRAWLIST_OPAQUE, ITEM_SKIN_MODEL, 3, 0.5f);
        mgr_->Draw();
        // The item's own states first: its light, then its world.
        EXPECT_EQ(logged_.calls[0], "LightOn");
        EXPECT_EQ(logged_.calls[1], "Light 2");
        const std::vector<std::string> afterCull = logged_.From("Cull");
        ASSERT_FALSE(afterCull.empty());
        // Skips the "Cull" entry itself and compares everything that follows it.
        EXPECT_EQ(std::vector<std::string>(afterCull.begin() + 1, afterCull.end()), c.want);
    }
}

TEST_F(DrawMgrTest, MeshDrawsWholeTrianglesAndCutSpriteItsSourceSize) {
    // Seven indices make two whole triangles; the last index is left over and must not be drawn.
    const uint16_t indices[7] = {0, 1, 2, 2, 1, 3, 0};
    ScreenVertex vertices[4] = {};
    MeshItem* mesh = mgr_->Mesh(0);
    // The mesh item keeps bare pointers, so both arrays have to live until Draw has run.
    mesh->vertexData = vertices;
    mesh->indexData = indices;
    mesh->vertexCount = 4;
    mesh->indexCount = 7;
    mesh->vertexStride = sizeof(ScreenVertex);
    // Says that the shader value is a vertex format and not a shader handle.
    mesh->shaderMode = SHADER_FVF;
    mesh->shader = kScreenVertexFvf;
    mesh->sheet = -1;
    mgr_->InsertItem(DRAWLIST_BLEND, ITEM_MESH, 0, 0.5f);

    // The 0 is intended: sheet 7 has no text texture, so the picture loaded next is what the
    // sprite can use.
    ASSERT_EQ(mgr_->CreateSheetTexture(7, 0, 0, D3DPOOL_MANAGED), 0);
    const auto picture = picture_fixture::Bmp32(120, 60, picture_fixture::Position);
    ASSERT_EQ(mgr_->GetSheetPicture(7)->LoadFromMemory(picture.data(), static_cast<int>(picture.size())), 1);
    int index = -1;
    CutSpriteItem* sprite = mgr_->AllocCutSprite(index);
    sprite->SetSheet(7);
    sprite->SetBlendMode(BLEND_ALPHA);
    // The source is 100 x 50 and the destination 200 x 100 at (10, 10). The sprite is expected at
    // its source size, so its corners run from 10 - 0.5 = 9.5 to 109.5 across and end at 59.5
    // down.
    sprite->SetRects(0, 0, 100, 50, 10, 10, 200, 100, 0.5f, 640, 480);
    sprite->SetColor(1, 2, 3, 4);
    mgr_->SubmitCutSprite(DRAWLIST_2D, index, 0.5f);
    mgr_->Draw();

    ASSERT_EQ(device_.Draws().size(), 2u);
    // The sprite is draw 0 although the mesh went in first, because the 2D list is drawn before
    // the blended one.
    const RecordedDraw& s = device_.Draws()[0];
    EXPECT_EQ(s.Vertex<ScreenVertex>(0).x, 9.5f);
    EXPECT_EQ(s.Vertex<ScreenVertex>(3).x, 109.5f);
    EXPECT_EQ(s.Vertex<ScreenVertex>(3).y, 59.5f);
    // Red 1, green 2, blue 3 and alpha 4 are packed with alpha in the top byte.
    EXPECT_EQ(s.Vertex<ScreenVertex>(0).color, 0x04010203u);
    EXPECT_EQ(device_.Draws()[1].primitiveCount, 2u);
    EXPECT_EQ(device_.Draws()[1].vertexShader, kScreenVertexFvf);
}

}  // namespace
