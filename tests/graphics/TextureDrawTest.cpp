#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/Device.h"
#include "graphics/RenderStates.h"
#include "graphics/Texture.h"
#include "platform/Window.h"
#include "support/HiddenWindow.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Draws the texture of `handle` one texel to one pixel with its top-left at (left, top).
void DrawQuad(int handle, int left, int top, int w, int h) {
    const float l = left - 0.5f, t = top - 0.5f, r = l + w, b = t + h;
    const Vertex quad[4] = {
        {l, t, 0.5f, 1, 0xFFFFFFFF, 0, 0},
        {r, t, 0.5f, 1, 0xFFFFFFFF, 1, 0},
        {l, b, 0.5f, 1, 0xFFFFFFFF, 0, 1},
        {r, b, 0.5f, 1, 0xFFFFFFFF, 1, 1},
    };
    SetRenderStates(FrameStates, 9);
    SetTextureStageStates(0, FrameStage, 6);
    SetRenderStates(AlphaBlendStates, 4);
    SetTextureStageStates(0, PointModulateStage, 4);
    SetTextureByHandle(handle, 0);
    platform::Device3D* device = GetDevice3D();
    ASSERT_EQ(device->SetVertexShader(kVertexFormat), D3D_OK);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, QuadIndexTable, D3DFMT_INDEX16,
                                             quad, sizeof(Vertex)),
              D3D_OK);
}

std::vector<uint32_t> Screen() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_EQ(ReadBackBuffer(&pixels, &w, &h), 0);
    EXPECT_EQ(w, 640);
    return pixels;
}

// On the real OpenGL device, each format's texels come out on the screen exactly; texels
// of alpha 0 leave the background; a lock's change is uploaded before the next draw.
TEST(TextureDraw, TexelsReachTheScreenExactly) {
    std::unique_ptr<platform::Window> window = MakeHiddenWindow("texture draw test");
    ASSERT_TRUE(window);
    ASSERT_EQ(CreateGraphicsDevice(window.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);

    const uint32_t background = 0xFF0A141Eu;
    // Three texels a row (24-bit rows of 9 bytes need an unpack alignment of 1), two rows:
    // red, green, blue / white, black, and a texel of alpha 0 where the format has alpha.
    struct Case {
        const char* name;
        int type;
        bool hasAlpha;
    };
    const Case cases[] = {
        {"r8g8b8", TEXTURE_R8G8B8, false},     {"x8r8g8b8", TEXTURE_X8R8G8B8, false},
        {"a8r8g8b8", TEXTURE_A8R8G8B8, true},  {"x1r5g5b5", TEXTURE_X1R5G5B5, false},
        {"r5g6b5", TEXTURE_R5G6B5, false},     {"a1r5g5b5", TEXTURE_A1R5G5B5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(IsTextureTypeSupported(c.type), 1);
        const int h = CreateTexture(c.type, 3, 2, 0, D3DPOOL_MANAGED);
        ASSERT_NE(h, INVALID_HANDLE);
        Texture& t = *GetTexture(h);
        int pitch = 0;
        uint8_t* bits = t.Lock(pitch);
        ASSERT_NE(bits, nullptr);
        t.SetPixel(0, 0, 255, 0, 0, 255, bits, pitch);
        t.SetPixel(1, 0, 0, 255, 0, 255, bits, pitch);
        t.SetPixel(2, 0, 0, 0, 255, 255, bits, pitch);
        t.SetPixel(0, 1, 255, 255, 255, 255, bits, pitch);
        t.SetPixel(1, 1, 0, 0, 0, 255, bits, pitch);
        t.SetPixel(2, 1, 255, 255, 0, 0, bits, pitch);
        t.Unlock();

        ASSERT_EQ(BeginFrame(0x0A, 0x14, 0x1E), 0);
        DrawQuad(h, 100, 50, 3, 2);
        std::vector<uint32_t> s = Screen();
        EndFrame();
        const uint32_t last = c.hasAlpha ? background : 0xFFFFFF00u;
        const std::vector<uint32_t> want = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                            0xFFFFFFFFu, 0xFF000000u, last};
        const std::vector<uint32_t> got = {s[50 * 640 + 100], s[50 * 640 + 101], s[50 * 640 + 102],
                                           s[51 * 640 + 100], s[51 * 640 + 101], s[51 * 640 + 102]};
        EXPECT_EQ(got, want);
        // Around the quad the background is untouched.
        EXPECT_EQ(s[49 * 640 + 100], background);
        EXPECT_EQ(s[50 * 640 + 103], background);
        EXPECT_EQ(s[52 * 640 + 99], background);

        // A later change through a lock reaches the screen at the next draw.
        bits = t.LockRect(1, 1, 1, 1, pitch);
        ASSERT_NE(bits, nullptr);
        t.SetPixel(0, 0, 0, 0, 255, 255, bits, pitch);  // bits points at texel (1, 1)
        t.Unlock();
        ASSERT_EQ(BeginFrame(0x0A, 0x14, 0x1E), 0);
        DrawQuad(h, 100, 50, 3, 2);
        s = Screen();
        EndFrame();
        EXPECT_EQ(s[51 * 640 + 101], 0xFF0000FFu);
        EXPECT_EQ(s[50 * 640 + 100], 0xFFFF0000u);
        DeleteTexture(h);
    }
    ReleaseGraphicsDevice();
}

}  // namespace
