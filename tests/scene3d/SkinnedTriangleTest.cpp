#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/Device.h"
#include "graphics/VertexShader.h"
#include "platform/Math.h"
#include "scene3d/BoneAnimation.h"
#include "scene3d/Scene3D.h"
#include "support/HiddenWindow.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "support/VertexShaderReference.h"
#include "writers/BoneFileWriter.h"

namespace {

using namespace vs11;

// Vertex format 0x1118: position, one weight, four index bytes, normal, texture coordinates.
struct SkinVertex {
    float x, y, z;
    float weight;
    uint8_t indices[4];
    float nx, ny, nz;
    float u, v;
};
// The size is also the stride given to the draw call: 12 bytes of position, 4 of weight, 4 of
// indices, 12 of normal and 8 of texture coordinates.
static_assert(sizeof(SkinVertex) == 40);

// A two-bone skinning shader in the bone shaders' register layout: indices scaled back by
// c0.w into register offsets, three rows per matrix from c9, the projection in c2-c5 and
// the diffuse colour in c8.
std::vector<DWORD> TwoBoneShader() {
    std::vector<DWORD> c;
    // The indices are declared as D3DCOLOR, which swaps the first and third bytes on loading;
    // reading them as zyxw puts byte 0 back in x.
    Emit(c, MUL, {Dst(TEMP, 0), Src(INPUT, 2, "zyxw"), Src(CONST, 0, "w")});
    for (int bone = 0; bone < 2; ++bone) {
        // The address register is loaded once per bone, before the three dot products that use it
        // as an offset from c9. The results go to r1 for the first bone and r2 for the second.
        Emit(c, MOV, {Dst(ADDR, 0, "x"), Src(TEMP, 0, bone == 0 ? "x" : "y")});
        const char* parts[3] = {"x", "y", "z"};
        for (uint32_t row = 0; row < 3; ++row)
            Emit(c, DP4, {Dst(TEMP, 1u + bone, parts[row]), Src(INPUT, 0), Src(CONST, 9 + row, "xyzw", false, true)});
    }
    // Only the first weight is stored in the vertex; the second is 1 minus it, with the 1 taken
    // from c0.x.
    Emit(c, ADD, {Dst(TEMP, 4, "x"), Src(CONST, 0, "x"), Src(INPUT, 1, "x", true)});
    Emit(c, MUL, {Dst(TEMP, 1, "xyz"), Src(TEMP, 1), Src(INPUT, 1, "x")});
    // Adds the second bone's position, scaled by its weight, to the first bone's, which was scaled
    // in place just before.
    Emit(c, MAD, {Dst(TEMP, 3, "xyz"), Src(TEMP, 2), Src(TEMP, 4, "x"), Src(TEMP, 1)});
    Emit(c, MOV, {Dst(TEMP, 3, "w"), Src(CONST, 0, "x")});
    Emit(c, M4X4, {Dst(RASTOUT, 0), Src(TEMP, 3), Src(CONST, 2)});
    Emit(c, MOV, {Dst(ATTROUT, 0), Src(CONST, 8)});
    Emit(c, MOV, {Dst(TEXOUT, 0, "xy"), Src(INPUT, 4)});
    return Program(c);
}

// root (matrix 0) at (100, 50), its child (matrix 1) 200 further along x.
std::vector<uint8_t> TwoBoneFile() {
    writers::BoneFile f;
    f.frames = 1;
    f.bones = 2;
    f.matrices = 2;
    f.bind = {writers::kBoneFileIdentity, writers::kBoneFileIdentity};
    f.nodes = {writers::BoneFileNode{0, 0, 1, "root"}, writers::BoneFileNode{1, 1, 0, "child"}};
    f.keys = {writers::KeyAt(100, 50, 0), writers::KeyAt(200, 0, 0)};
    return f.Bytes();
}

TEST(SkinnedTriangle, LandsWhereTheSkinMatricesPutIt) {
    std::unique_ptr<platform::Window> window = MakeHiddenWindow("skinned triangle test");
    ASSERT_TRUE(window);
    ASSERT_EQ(CreateGraphicsDevice(window.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    struct Restore {
        ~Restore() {
            const D3DMATRIX identity = platform::MatrixIdentity();
            SetSkinWorldMatrix(&identity);
            SetSkinViewMatrix(&identity);
            for (int i = 0; i < kBoneShaderCount; ++i) BoneShaderHandles()[i] = -1;
            ReleaseGraphicsDevice();
        }
    } restore;
    const std::vector<DWORD> shader = TwoBoneShader();
    BoneShaderHandles()[1] = CreateVertexShaderFromMemory(shader.data(), static_cast<uint32_t>(shader.size() * 4),
                                                        kBoneShaderDeclarations[1]);
    ASSERT_NE(BoneShaderHandles()[1], -1);

    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("two.anm", TwoBoneFile());
    BoneAnimation anim;
    ASSERT_EQ(anim.LoadFromFile("two.anm"), 1);
    // World identity; the view puts world (x, y) on pixel (x, y) under a centred ortho.
    const D3DMATRIX world = platform::MatrixIdentity();
    const D3DMATRIX view =
        platform::MatrixMultiply(platform::MatrixTranslation(-320, -240, 0), platform::MatrixScaling(1, -1, 1));
    const D3DMATRIX projection = platform::MatrixOrthoLH(640, 480, 0, 1);
    SetSkinWorldMatrix(&world);
    SetSkinViewMatrix(&view);
    anim.SetFrame(0);
    anim.BuildLocalMatrices();

    // One vertex all on bone 0, one all on bone 1, one half-way between. The weight is that
    // of the first index byte (matrix 1), the rest goes to the second (matrix 0); the third
    // byte differs from the first, so indexes read with red and blue swapped would move them.
    const SkinVertex vertices[3] = {{0, 0, 0.5f, 0.0f, {1, 0, 0, 0}, 0, 0, 1, 0, 0},
                                    {0, 0, 0.5f, 1.0f, {1, 0, 0, 0}, 0, 0, 1, 0, 0},
                                    {0, 60, 0.5f, 0.5f, {1, 0, 0, 0}, 0, 0, 1, 0, 0}};
    float predicted[3][2];
    for (int i = 0; i < 3; ++i) {
        const D3DVECTOR p{vertices[i].x, vertices[i].y, vertices[i].z};
        const platform::Vec4 a = platform::Vec3Transform(p, anim.SkinMatrices()[vertices[i].indices[0]]);
        const platform::Vec4 b = platform::Vec3Transform(p, anim.SkinMatrices()[vertices[i].indices[1]]);
        const float w = vertices[i].weight;
        const D3DVECTOR blended{a.x * w + b.x * (1 - w), a.y * w + b.y * (1 - w), a.z * w + b.z * (1 - w)};
        const platform::Vec4 clip = platform::Vec3Transform(blended, projection);
        predicted[i][0] = (clip.x / clip.w + 1) / 2 * 640;
        predicted[i][1] = (1 - clip.y / clip.w) / 2 * 480;
    }
    EXPECT_NEAR(predicted[0][0], 100, 1e-3f);
    EXPECT_NEAR(predicted[1][0], 300, 1e-3f);
    EXPECT_NEAR(predicted[2][1], 110, 1e-3f);

    platform::Device3D* device = GetDevice3D();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const float light[3] = {0, -1, 0};
    const float ambient[4] = {0, 0, 0, 1};
    const float diffuse[4] = {1, 0, 0, 1};
    ASSERT_TRUE(anim.BeginSkinnedDraw(0x1118, &projection, light, 1.0f, ambient, diffuse, 0));
    const uint16_t indices[3] = {0, 1, 2};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, vertices,
                                             sizeof(SkinVertex)),
              D3D_OK);
    anim.EndSkinnedDraw();

    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_EQ(ReadBackBuffer(&pixels, &w, &h), 0);
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
            if (p == 0xFF000000u) continue;
            EXPECT_EQ(p, 0xFFFF0000u) << x << "," << y;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    EXPECT_NEAR(minX, predicted[0][0], 1);
    EXPECT_NEAR(maxX + 1, predicted[1][0], 1);
    EXPECT_NEAR(minY, predicted[0][1], 1);
    EXPECT_NEAR(maxY + 1, predicted[2][1], 1);
    // The blended apex sits half-way between the two bones.
    EXPECT_EQ(pixels[static_cast<size_t>(108) * w + 200], 0xFFFF0000u);
    EXPECT_EQ(pixels[static_cast<size_t>(108) * w + 190], 0xFF000000u);
}

}  // namespace
