/*
 * Drives a Direct3D 8 style device, obtained from CreateGlDirect3D, over a hidden 640 x 480 window
 * and checks what it draws, refuses and reports. A test gets its own window, adapter and device
 * from the fixture, sets states, draws small quads and compares single pixels of the back buffer,
 * read as 0xAARRGGBB with row 0 on top. States stay on the device until they are set again, so the
 * shared 2D states go first and a test's own changes after them. The larger tests are tables of
 * cases whose expected colours are computed in floating point from the blending and texture stage
 * formulas. Textures and buffers belong to the test bodies and go before the fixture releases the
 * device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/Device3D.h"
#include "platform/GpuTexture.h"
#include "platform/Math.h"
#include "platform/Window.h"
#include "support/HiddenWindow.h"
#include "platform/DeviceTesting.h"
#include "platform/GlDevice.h"

namespace {

// Position already in pixels, so no matrix is applied. The field order is the one the vertex
// format lays down (position, rhw, diffuse, texture coordinates), 28 bytes in all; moving a field
// makes the device read colours as coordinates.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// Must describe ScreenVertex field by field, since the draw calls pass only raw bytes and a
// stride.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Position in world space, 24 bytes with no rhw, so a draw goes through the view and projection
// matrices.
struct WorldVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kWorldFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Two triangles over corners given as top left, top right, bottom left, bottom right. Starting the
// second one with 2, 1 gives it the same winding as the first, so culling treats both halves
// alike.
const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};

// GoogleTest builds a new fixture object for each test, so states, bindings and a simulated loss
// in one test do not reach the next.
class GlDeviceTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the bodies may use the window,
    // adapter and device without checking them. TearDown still runs, on whichever pointers were
    // filled.
    void SetUp() override {
        window_ = MakeHiddenWindow("device test");
        ASSERT_TRUE(window_);
        adapter_ = platform::CreateGlDirect3D();
        ASSERT_TRUE(adapter_);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferCount = 1;
        params.Windowed = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.EnableAutoDepthStencil = 1;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        // Copied before CreateDevice gets a pointer to the local one, so RemakeDevice can repeat
        // the request whatever the call writes there.
        params_ = params;
        ASSERT_EQ(adapter_->CreateDevice(D3DDEVTYPE_HAL, window_.get(), 0x44, &params, &device_), D3D_OK);
        ASSERT_TRUE(device_);
    }

    // A new device in place of the first, with nothing of its made yet.
    void RemakeDevice() {
        // The old device goes before the new one is created, so two devices never share the
        // window. A caller must first release what it made with the old one and afterwards set its
        // states again.
        device_.reset();
        D3DPRESENT_PARAMETERS params = params_;
        ASSERT_EQ(adapter_->CreateDevice(D3DDEVTYPE_HAL, window_.get(), 0x44, &params, &device_), D3D_OK);
        ASSERT_TRUE(device_);
    }

    // Releases in the reverse order of creation. Resetting an empty pointer does nothing, so a
    // test may have released some of these itself.
    void TearDown() override {
        device_.reset();
        adapter_.reset();
        window_.reset();
    }

    // The 2D list's states: no depth test, alpha blending, vertex colour times the texture.
    void Use2DStates() {
        // Only the states named here are set. Filters, the texture factor, RESULTARG and the third
        // argument keep their last values, so a test that changes those in a loop has to set them
        // in each round.
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        device_->SetRenderState(D3DRS_ALPHAREF, 0);
        device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // Selects the screen format, so a test with another vertex type must call SetVertexShader
        // after this helper. A failed ASSERT returns from the helper only; the test itself goes
        // on.
        ASSERT_EQ(device_->SetVertexShader(kScreenFvf), D3D_OK);
    }

    // The right and bottom edges are exclusive: 10 to 20 fills pixels 10 to 19. The texture spans
    // the quad once, whatever its size. Blending, depth and stage states come from earlier calls,
    // and the format in use must fit ScreenVertex. The result is returned for the test to check.
    HRESULT DrawScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.0f) {
        ScreenVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                             {x1, y0, z, 1, color, 1, 0},
                             {x0, y1, z, 1, color, 0, 1},
                             {x1, y1, z, 1, color, 1, 1}};
        return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuad, D3DFMT_INDEX16, v, sizeof v[0]);
    }

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After
    // a failed read the vector may be shorter than the picture, so some tests check its size
    // before indexing. Pixel (x, y) is at y * 640 + x.
    std::vector<uint32_t> Read() {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_EQ(device_->ReadBackBuffer(&pixels, &w, &h), D3D_OK);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return pixels;
    }

    // The bounding box of the pixels that differ from `background`, as {x0, y0, x1, y1}
    // with x1/y1 exclusive; all -1 when none differ.
    static std::vector<int> Box(const std::vector<uint32_t>& pixels, uint32_t background) {
        // The minimums start past the last pixel and the maximums below the first, so the first
        // differing pixel sets all four.
        int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixels[y * 640 + x] != background) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    // One is added to make the edge exclusive: a lone pixel at (100, 50) gives
                    // {100, 50, 101, 51}.
                    x1 = std::max(x1, x + 1);
                    y1 = std::max(y1, y + 1);
                }
        if (x1 < 0) return {-1, -1, -1, -1};
        return {x0, y0, x1, y1};
    }

    // Declared from owner to user: members are destroyed in reverse order, so even without
    // TearDown the device would go first and the window last.
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::Direct3D> adapter_;
    std::unique_ptr<platform::Device3D> device_;
    // The parameters SetUp asked for, kept for RemakeDevice.
    D3DPRESENT_PARAMETERS params_{};
};

TEST_F(GlDeviceTest, ClearFillsTheBackBufferAndReadsBackTopRowFirst) {
    ASSERT_EQ(device_->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 200, 30), 1.0f, 0), D3D_OK);
    std::vector<uint32_t> pixels = Read();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    // 10, 200 and 30 are 0x0A, 0xC8 and 0x1E, and XRGB sets the alpha to 0xFF. The first and last
    // pixels together show that the clear reached both ends of the buffer.
    EXPECT_EQ(pixels.front(), 0xFF0AC81Eu);
    EXPECT_EQ(pixels.back(), 0xFF0AC81Eu);
    // A quad in the top rows shows in the first rows read.
    Use2DStates();
    // One row high, because GL counts rows from the bottom: a read that was not turned over would
    // put the white row last, and index 0 would still hold the clear colour.
    ASSERT_EQ(DrawScreenQuad(0, 0, 640, 1, 0xFFFFFFFF), D3D_OK);
    pixels = Read();
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    // Index 640 is the first pixel of the second row, just below the quad.
    EXPECT_EQ(pixels[640], 0xFF0AC81Eu);
}

// Whole-number edges put the fill rule to the test: a pixel on the left or top edge belongs to the
// quad, one on the right or bottom edge does not. An offset of one pixel in either direction fails
// on both sides of the square.
TEST_F(GlDeviceTest, ScreenQuadCoversExactlyItsPixelsWithItsVertexColour) {
    device_->Clear(D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    Use2DStates();
    ASSERT_EQ(DrawScreenQuad(10, 10, 20, 20, D3DCOLOR_ARGB(255, 255, 128, 0)), D3D_OK);
    ASSERT_EQ(DrawScreenQuad(100.0f, 50.0f, 101.0f, 51.0f, D3DCOLOR_ARGB(255, 0, 0, 255)), D3D_OK);
    std::vector<uint32_t> pixels = Read();
    // Counts over the top left 40 x 40 pixels only, which keeps the blue quad at (100, 50) out of
    // the number.
    int covered = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            covered += pixels[y * 640 + x] == 0xFFFF8000u;
            if (inside) EXPECT_EQ(pixels[y * 640 + x], 0xFFFF8000u) << x << "," << y;
            else EXPECT_EQ(pixels[y * 640 + x], 0xFF000000u) << x << "," << y;
        }
    // 10 columns by 10 rows. No texture is bound, and the modulating stage is then expected to
    // give the vertex colour unchanged.
    EXPECT_EQ(covered, 100);
    // A one-pixel quad covers one pixel.
    EXPECT_EQ(Box(pixels, 0xFF000000u), (std::vector<int>{10, 10, 101, 51}));
    // The pixel itself, then its right and lower neighbours, which must still be black.
    EXPECT_EQ(pixels[50 * 640 + 100], 0xFF0000FFu);
    EXPECT_EQ(pixels[50 * 640 + 101], 0xFF000000u);
    EXPECT_EQ(pixels[51 * 640 + 100], 0xFF000000u);
}

TEST_F(GlDeviceTest, BlendingAndTheAlphaTest) {
    device_->Clear(D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    Use2DStates();
    // Source alpha with inverse source alpha: half red over blue.
    DrawScreenQuad(0, 0, 10, 10, D3DCOLOR_ARGB(128, 255, 0, 0));
    // Source alpha with one: adds.
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawScreenQuad(20, 0, 30, 10, D3DCOLOR_ARGB(128, 255, 0, 0));
    // Alpha 0 fails the GREATER 0 test and leaves the background.
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Blending is off for the alpha test: with it on, a source of alpha 0 would leave the blue in
    // place anyway and the test could pass without any pixel being rejected.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    DrawScreenQuad(40, 0, 50, 10, D3DCOLOR_ARGB(0, 255, 255, 255));
    // Blending off, alpha 1: drawn as it is.
    DrawScreenQuad(60, 0, 70, 10, D3DCOLOR_ARGB(1, 0, 255, 0));
    std::vector<uint32_t> p = Read();
    // Compares red, green and blue with a tolerance of one step, as blending may round either way.
    // The alpha byte is not looked at.
    auto near = [](uint32_t got, int r, int g, int b) {
        int gr = (got >> 16) & 0xFF, gg = (got >> 8) & 0xFF, gb = got & 0xFF;
        return std::abs(gr - r) <= 1 && std::abs(gg - g) <= 1 && std::abs(gb - b) <= 1;
    };
    // The weight is 128/255, so red gives 128 and the blue below keeps 255 * 127/255 = 127. In the
    // next check the destination factor is one and the blue stays at 255.
    EXPECT_TRUE(near(p[5 * 640 + 5], 128, 0, 127)) << std::hex << p[5 * 640 + 5];
    EXPECT_TRUE(near(p[5 * 640 + 25], 128, 0, 255)) << std::hex << p[5 * 640 + 25];
    EXPECT_EQ(p[5 * 640 + 45], 0xFF0000FFu);
    // The vertex alpha of 1 is just above the reference of 0, so the pixel passes. It reads back
    // with alpha 0xFF all the same, because the back buffer has no alpha of its own to report.
    EXPECT_EQ(p[5 * 640 + 65], 0xFF00FF00u);
}

TEST_F(GlDeviceTest, DepthTestKeepsTheNearerQuad) {
    // Depth is cleared to 1, the farthest value, so the first quad passes LESSEQUAL everywhere.
    device_->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Use2DStates();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // Has to follow Use2DStates, which turns the depth test off.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    DrawScreenQuad(0, 0, 10, 10, 0xFFFF0000, 0.25f);
    // Drawn second and overlapping x 5 to 9. There 0.75 is not less than or equal to the stored
    // 0.25, so red stays; from x 10 on it meets the cleared depth of 1 and is drawn.
    DrawScreenQuad(5, 0, 15, 10, 0xFF00FF00, 0.75f);
    // Depth outside 0..1 is clamped, not clipped.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    DrawScreenQuad(20, 0, 30, 10, 0xFF0000FF, 1.5f);
    std::vector<uint32_t> p = Read();
    // Column 7 lies in the overlap, column 12 only under the green quad and column 25 only under
    // the blue one.
    EXPECT_EQ(p[5 * 640 + 7], 0xFFFF0000u);
    EXPECT_EQ(p[5 * 640 + 12], 0xFF00FF00u);
    EXPECT_EQ(p[5 * 640 + 25], 0xFF0000FFu);
}

TEST_F(GlDeviceTest, TransformedVerticesUseRowVectorMatricesAndTheScreenConvention) {
    // The main camera and the 2D projection: x is mirrored, y kept (pixels 620-629, 10-19).
    device_->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Use2DStates();
    // Looking along +z with up at -y turns both axes: view x is 320 - x, view y is 240 - y and
    // view z is z + 1.
    D3DMATRIX view = platform::MatrixLookAtLH({320, 240, -1}, {320, 240, 0}, {0, -1, 0});
    // Near 1 and far 2 turn view z back into a depth equal to world z: z 0.5 is 1.5 in view space
    // and (1.5 - 1) / (2 - 1) = 0.5 after the projection.
    D3DMATRIX projection = platform::MatrixOrthoLH(640, 480, 1, 2);
    device_->SetTransform(D3DTS_VIEW, view);
    device_->SetTransform(D3DTS_PROJECTION, projection);
    // Replaces the screen format that Use2DStates selected; with that one the matrices would not
    // be applied.
    ASSERT_EQ(device_->SetVertexShader(kWorldFvf), D3D_OK);
    WorldVertex v[4] = {{10, 10, 0.5f, 0xFFFFFFFF, 0, 0},
                        {20, 10, 0.5f, 0xFFFFFFFF, 1, 0},
                        {10, 20, 0.5f, 0xFFFFFFFF, 0, 1},
                        {20, 20, 0.5f, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuad, D3DFMT_INDEX16, v, sizeof v[0]),
              D3D_OK);
    // World x 10 is view x 310, which lands on screen at 320 + 310 = 630, and x 20 lands on 620.
    // World y 10 is view y 230, and 240 - 230 = 10 since the screen counts down.
    EXPECT_EQ(Box(Read(), 0xFF000000u), (std::vector<int>{620, 10, 630, 20}));

    // Depth runs from 0 to 1 over world z 0 to 1: outside it the quad is clipped away.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    struct Case {
        float z;
        bool drawn;
    };
    // GL's clip range for depth is -1 to 1 by default, Direct3D's 0 to 1. Without a conversion the
    // quad at -0.25 would still be drawn, and the values just inside either end make sure the
    // conversion does not cut too much.
    for (Case c : {Case{0.02f, true}, Case{0.98f, true}, Case{-0.25f, false}, Case{1.25f, false}}) {
        SCOPED_TRACE(c.z);
        device_->Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
        for (WorldVertex& corner : v) corner.z = c.z;
        ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuad, D3DFMT_INDEX16, v, sizeof v[0]),
                  D3D_OK);
        // (625, 15) is in the middle of the area found above, away from its edges.
        EXPECT_EQ(Read()[15 * 640 + 625] == 0xFFFFFFFFu, c.drawn);
    }
}

// A cull mode names the winding that is thrown away, so CCW keeps a clockwise triangle. GL's
// upward y axis reverses the winding seen on the screen, and a device that missed this would swap
// the last two cases.
TEST_F(GlDeviceTest, CullModesFollowTheScreenWinding) {
    Use2DStates();
    struct Case {
        const char* name;
        DWORD cull;
        bool clockwiseDrawn;
    };
    const Case cases[] = {{"none", D3DCULL_NONE, true}, {"ccw", D3DCULL_CCW, true}, {"cw", D3DCULL_CW, false}};
    // top-left, top-right, bottom-left is clockwise on the screen (y down).
    const uint16_t clockwise[3] = {0, 1, 2};
    // The right angle is at (0, 0) and the long side runs from (10, 0) to (0, 10), so pixel (2, 2)
    // is well inside.
    ScreenVertex v[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {10, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {0, 10, 0, 1, 0xFFFFFFFF, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
        // Set after Use2DStates, which turns culling off; each case overwrites the mode of the one
        // before.
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, clockwise, D3DFMT_INDEX16, v,
                                                  sizeof v[0]),
                  D3D_OK);
        EXPECT_EQ(Read()[2 * 640 + 2] == 0xFFFFFFFFu, c.clockwiseDrawn);
    }
}

TEST_F(GlDeviceTest, RefusesWhatItCannotDrawSafely) {
    Use2DStates();
    ScreenVertex v[4] = {};
    // The last index is 4 while the call announces 4 vertices, 0 to 3. Accepting it would read
    // past the end of the array.
    const uint16_t outside[6] = {0, 1, 2, 2, 1, 4};
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, outside, D3DFMT_INDEX16, v, sizeof v[0]),
              D3DERR_INVALIDCALL);
    // A stride of 20 is less than the 28 bytes the format needs, so the fields of the last vertex
    // would lie past the data.
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuad, D3DFMT_INDEX16, v, 20),
              D3DERR_INVALIDCALL);
    // Formats with blend weights or odd bits are refused and the last format stays.
    for (DWORD fvf : {0x006u, 0x00Cu, 0x001u, 0x144u | 0x10000u}) {
        SCOPED_TRACE(fvf);
        EXPECT_EQ(device_->SetVertexShader(fvf), D3DERR_INVALIDCALL);
    }
    // Still drawn with the format from Use2DStates: the refused codes in between must not have
    // replaced it.
    EXPECT_EQ(DrawScreenQuad(0, 0, 1, 1, 0xFFFFFFFF), D3D_OK);
    // Constants past the last register are refused whole.
    std::vector<float> values(4 * 97, 1.0f);
    // A register is four floats and there are 96 of them, 0 to 95, so this fills the whole set.
    // The vector holds 97 registers' worth, which covers the refused calls as well.
    EXPECT_EQ(device_->SetVertexShaderConstant(0, values.data(), 96), D3D_OK);
    EXPECT_EQ(device_->SetVertexShaderConstant(0, values.data(), 97), D3DERR_INVALIDCALL);
    // Registers 93 to 96: the start is valid but the last one is not.
    EXPECT_EQ(device_->SetVertexShaderConstant(93, values.data(), 4), D3DERR_INVALIDCALL);
    // In 32 bits the start plus 2 wraps round to 1, so a check that only compares the sum with 96
    // would let this through.
    EXPECT_EQ(device_->SetVertexShaderConstant(0xFFFFFFFFu, values.data(), 2), D3DERR_INVALIDCALL);
}

TEST_F(GlDeviceTest, VertexShaderFunctionsAreChecked) {
    // Stream 0 feeds register v0 with three floats, which in ScreenVertex are x, y and z.
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    const DWORD version = D3DVS_VERSION(1, 1);
    // The opcode, then one destination and one source token. The table below leaves parts of this
    // sequence out.
    const DWORD movPos[] = {0x00000001, 0x800F0000 | (4u << 28), 0x80E40000 | (1u << 28)};  // mov oPos, v0
    struct Case {
        const char* name;
        std::vector<DWORD> tokens;
        // Lets a case announce a size that differs from its tokens: 16 bytes cover four of five
        // tokens and leave the end token outside, and 7 bytes are not a multiple of 4.
        uint32_t bytes;  // 0: the whole vector
        HRESULT want;
    };
    // Only the first case is a complete program. The others each break one rule, and the device
    // must find that out without reading past the announced size.
    const Case cases[] = {
        {"version, one instruction, end", {version, movPos[0], movPos[1], movPos[2], D3DVS_END_TOKEN}, 0, D3D_OK},
        {"instruction without its operands", {version, 0x00000001, D3DVS_END_TOKEN}, 0, D3DERR_INVALIDCALL},
        {"no end token", {version, 0x00000001, 0x00000002}, 0, D3DERR_INVALIDCALL},
        {"end token past the size", {version, movPos[0], movPos[1], movPos[2], D3DVS_END_TOKEN}, 16,
         D3DERR_INVALIDCALL},
        {"size not whole tokens", {version, D3DVS_END_TOKEN}, 7, D3DERR_INVALIDCALL},
        {"other version", {D3DVS_VERSION(2, 0), D3DVS_END_TOKEN}, 0, D3DERR_INVALIDCALL},
        {"too short", {version}, 0, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD handle = 0;
        uint32_t bytes = c.bytes ? c.bytes : static_cast<uint32_t>(c.tokens.size() * 4);
        EXPECT_EQ(device_->CreateVertexShader(declaration, c.tokens.data(), bytes, &handle, 0), c.want);
        if (c.want == D3D_OK) {
            // SetVertexShader takes both handles and vertex format codes. The set low bit tells
            // them apart, as a valid format code has it clear.
            EXPECT_EQ(handle & 1, 1u);
            EXPECT_EQ(device_->SetVertexShader(handle), D3D_OK);
            // It runs: a draw with it goes through.
            EXPECT_EQ(DrawScreenQuad(0, 0, 1, 1, 0xFFFFFFFF), D3D_OK);
            EXPECT_EQ(device_->DeleteVertexShader(handle), D3D_OK);
            // The handle was the current shader when it was deleted, and afterwards it must be
            // refused like an unknown one.
            EXPECT_EQ(device_->SetVertexShader(handle), D3DERR_INVALIDCALL);
        }
    }
}

TEST_F(GlDeviceTest, BuffersDrawAndDefaultPoolBuffersBlockAReset) {
    std::unique_ptr<platform::GpuVertexBuffer> vb;
    std::unique_ptr<platform::GpuIndexBuffer> ib;
    // The pools differ on purpose: a buffer in the default pool has to be released before a Reset,
    // a managed one does not.
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenFvf, D3DPOOL_DEFAULT, &vb), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    uint8_t* bytes = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
    uint8_t* again = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &again, 0), D3DERR_INVALIDCALL);  // already locked
    // A refused lock must leave the caller's pointer alone, so nothing is written through a second
    // mapping.
    EXPECT_EQ(again, nullptr);
    ScreenVertex v[4] = {{30, 30, 0, 1, 0xFFFFFFFF, 0, 0},
                         {40, 30, 0, 1, 0xFFFFFFFF, 0, 0},
                         {30, 40, 0, 1, 0xFFFFFFFF, 0, 0},
                         {40, 40, 0, 1, 0xFFFFFFFF, 0, 0}};
    std::memcpy(bytes, v, sizeof v);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // Offset 4 plus 12 bytes ends at 16, but six 16-bit indices take up 12 bytes.
    EXPECT_EQ(ib->Lock(4, 12, &bytes, 0), D3DERR_INVALIDCALL);  // past the end
    ASSERT_EQ(ib->Lock(0, 12, &bytes, 0), D3D_OK);
    std::memcpy(bytes, kQuad, sizeof kQuad);
    ib->Unlock();

    device_->Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
    Use2DStates();
    // The device refers to the buffers by plain pointer while the test owns them, which is why
    // releasing a bound one is tried further down.
    device_->SetStreamSource(0, vb.get(), sizeof(ScreenVertex));
    device_->SetIndices(ib.get(), 0);
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    // Two triangles starting at index 1 need indices 1 to 6, and the buffer ends at 5. The refused
    // draw must not disturb the picture compared next.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 1, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(Box(Read(), 0xFF000000u), (std::vector<int>{30, 30, 40, 40}));
    // A bound buffer that goes is unbound, never read after it was freed.
    ib.reset();
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);

    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    // Unbinding alone is not enough. The vertex buffer still exists in the default pool, and that
    // makes the Reset fail.
    device_->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(device_->Reset(params), D3DERR_INVALIDCALL);
    // A failed Reset leaves the device unusable: it reports NOTRESET until a later Reset succeeds.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The index buffer is already gone, so this was the last thing in the way and the same Reset
    // now goes through.
    vb.reset();
    EXPECT_EQ(device_->Reset(params), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(GlDeviceTest, SimulatedLossReportsLostThenNotResetUntilReset) {
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    // The cast to a reference throws if the device does not offer the simulation, which fails the
    // test. The argument is the number of times the device will answer LOST.
    dynamic_cast<platform::DeviceLossSimulation&>(*device_).SimulateLoss(2);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // Asking is what moves the simulation on: after two LOST answers it turns to NOTRESET and
    // stays there, as the repeated call shows, until a Reset.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The size stays 0, which Direct3D takes in windowed mode as the size of the window.
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(device_->Reset(params), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(GlDeviceTest, StageZeroCombinesTheTextureAndTheVertexColour) {
    // 2 x 2 texels in b, g, r, a order: red, green / blue, transparent white.
    std::unique_ptr<platform::GpuTexture> texture = platform::GpuTexture::Create(2, 2, D3DFMT_A8R8G8B8, 0, 1);
    ASSERT_TRUE(texture);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture->LockRect(nullptr, bits, pitch), 0);
    const uint8_t texels[2][8] = {{0, 0, 255, 255, 0, 255, 0, 255}, {255, 0, 0, 255, 255, 255, 255, 0}};
    // Copied row by row because the pitch may be larger than the 8 bytes of a row.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(bits) + y * pitch, texels[y], 8);
    texture->UnlockRect();

    struct Case {
        const char* name;
        DWORD colorOp, alphaOp;
        D3DCOLOR vertex;
        uint32_t want[4];  // the four texel cells, then a cell of the background
    };
    // Taking the alpha from the texture drops the fourth texel and leaves the grey background. In
    // "diffuse only" the alpha comes from the vertex too, so even that cell is drawn. Half grey
    // gives 255 * 128/255 = 128, which is 0x80.
    const Case cases[] = {
        {"modulate with white", D3DTOP_MODULATE, D3DTOP_SELECTARG1, 0xFFFFFFFF,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF404040}},
        {"modulate with half grey", D3DTOP_MODULATE, D3DTOP_SELECTARG1, 0xFF808080,
         {0xFF800000, 0xFF008000, 0xFF000080, 0xFF404040}},
        {"diffuse only", D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, 0xFF123456,
         {0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x40, 0x40, 0x40), 1.0f, 0);
        Use2DStates();
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        // Point sampling keeps each cell at one texel's colour; linear filtering would blend
        // neighbours and the exact comparison would fail.
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        // Overrides the modulate that Use2DStates has just set, so it has to come after it.
        device_->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device_->SetTexture(0, texture.get());
        // Each texel covers 4 x 4 pixels; the alpha-0 texel fails the alpha test.
        ASSERT_EQ(DrawScreenQuad(0, 0, 8, 8, c.vertex), D3D_OK);
        std::vector<uint32_t> p = Read();
        // One pixel per texel as {x, y}: with 4 x 4 pixels to a texel, (5, 2) falls in the right
        // texel of the upper row and (2, 6) in the left texel of the lower one.
        const int cells[4][2] = {{1, 1}, {5, 2}, {2, 6}, {6, 5}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p[cells[i][1] * 640 + cells[i][0]], c.want[i]) << i;
    }
    // Unbinds the texture while it still exists; it is freed when the test body ends.
    device_->SetTexture(0, nullptr);
}

// A lock that names what it changed uploads that part; the GL texture then matches the
// CPU copy everywhere, and an empty change keeps the contents stamp.
TEST_F(GlDeviceTest, AnUnlockOfAChangedRectangleUploadsIt) {
    std::unique_ptr<platform::GpuTexture> texture = platform::GpuTexture::Create(2, 2, D3DFMT_A8R8G8B8, 0, 1);
    ASSERT_TRUE(texture);
    // Locks the whole texture but writes only the texels inside `changed`, whose right and bottom
    // are exclusive, and names the same rectangle when unlocking. The two must agree, because a
    // texel written outside it would not be announced as changed.
    auto fill = [&](const uint8_t (&bgra)[4], const platform::GpuRect& changed) {
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_EQ(texture->LockRect(nullptr, bits, pitch), 0);
        for (int y = changed.top; y < changed.bottom; ++y)
            for (int x = changed.left; x < changed.right; ++x)
                std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, bgra, 4);
        EXPECT_EQ(texture->UnlockRect(changed), 0);
    };
    const uint8_t red[4] = {0, 0, 255, 255}, green[4] = {0, 255, 0, 255};
    fill(red, {0, 0, 2, 2});
    Use2DStates();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    // Takes the texture alone, so the pixels read back are the texels themselves.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTexture(0, texture.get());
    // This draw has to come before the green texel is written; otherwise the first upload would
    // carry both colours and the partial one would not be tested.
    ASSERT_EQ(DrawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);  // uploads the red texture
    fill(green, {1, 1, 2, 2});                                 // one texel changes
    const uint64_t stamp = texture->ContentStamp();
    // An empty rectangle makes both loops run zero times, and the unlock must then not count as a
    // change.
    fill(green, {5, 5, 5, 5});  // nothing written
    EXPECT_EQ(texture->ContentStamp(), stamp);
    device_->Clear(D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    ASSERT_EQ(DrawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);
    std::vector<uint32_t> p = Read();
    // With 4 pixels to a texel, (1, 1) and (5, 1) show the two upper texels, still red, and (6, 5)
    // shows the lower right one, now green.
    EXPECT_EQ(p[1 * 640 + 1], 0xFFFF0000u);
    EXPECT_EQ(p[1 * 640 + 5], 0xFFFF0000u);
    EXPECT_EQ(p[5 * 640 + 6], 0xFF00FF00u);
    device_->SetTexture(0, nullptr);
}

// A texture's first upload lets its CPU copy go; reading or locking it afterwards brings the
// same bytes back from GL, in every format.
TEST_F(GlDeviceTest, AnUploadedTextureGivesItsBytesBackInEveryFormat) {
    struct Case {
        const char* name;
        D3DFORMAT format;
        std::vector<uint8_t> bytes;  // 2 x 2 texels
    };
    // The fourth byte of X8R8G8B8 is given as 255, the value it is expected back with. The R8G8B8
    // rows are 6 bytes long, not a multiple of GL's default row alignment of 4, so padding slipped
    // in on the way would shift the second row. The A1R5G5B5 texels have both values of the alpha
    // bit.
    const Case kCases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255, 13, 14, 15, 255}},
        {"R8G8B8", D3DFMT_R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"R5G6B5", D3DFMT_R5G6B5, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}},
        {"A1R5G5B5", D3DFMT_A1R5G5B5, {0x12, 0x34, 0x56, 0xF8, 0x9A, 0x3C, 0xDE, 0xF0}},
    };
    Use2DStates();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<platform::GpuTexture> texture = platform::GpuTexture::Create(2, 2, c.format, 0, 1);
        ASSERT_TRUE(texture);
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_EQ(texture->LockRect(nullptr, bits, pitch), 0);
        // A single copy for both rows, which relies on the rows lying directly one after the
        // other, without padding.
        std::memcpy(bits, c.bytes.data(), c.bytes.size());
        ASSERT_EQ(texture->UnlockRect(), 0);
        device_->SetTexture(0, texture.get());
        ASSERT_EQ(DrawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);  // the upload
        device_->SetTexture(0, nullptr);
        const uint8_t* back = texture->Pixels();
        ASSERT_NE(back, nullptr);
        // Compared before the second lock, so reading through Pixels and reading through LockRect
        // are both checked.
        EXPECT_EQ(std::vector<uint8_t>(back, back + c.bytes.size()), c.bytes);
        ASSERT_EQ(texture->LockRect(nullptr, bits, pitch), 0);
        EXPECT_EQ(std::memcmp(bits, c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(texture->UnlockRect(), 0);
    }
}

// The first stage's arguments, modifiers and operations, and every blend factor, read back
// from the back buffer against the formulas of the fixed-function stage.
namespace stage0 {

// Channels as fractions of 1. Intermediate results may go below 0 or above 1 and are not clamped
// here, because formulas such as T + D - 0.5 must be worked out before the limit applies.
struct Rgba {
    double r, g, b, a;
};
Rgba Of(D3DCOLOR c) {
    return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
}
// Applies one operation to the four channels in turn. It takes a plain function pointer, so only
// lambdas without a capture can be passed.
Rgba Map(const Rgba& x, const Rgba& y, double (*f)(double, double)) {
    return {f(x.r, y.r), f(x.g, y.g), f(x.b, y.b), f(x.a, y.a)};
}
Rgba All(double v) { return {v, v, v, v}; }
Rgba operator+(const Rgba& x, const Rgba& y) { return Map(x, y, [](double p, double q) { return p + q; }); }
Rgba operator-(const Rgba& x, const Rgba& y) { return Map(x, y, [](double p, double q) { return p - q; }); }
Rgba operator*(const Rgba& x, const Rgba& y) { return Map(x, y, [](double p, double q) { return p * q; }); }
// Scales the alpha as well as the colours, which lets the alpha cases use the same expressions.
Rgba operator*(double k, const Rgba& x) { return All(k) * x; }

// ScreenVertex with a specular colour after the diffuse one, as the vertex format orders them; the
// stride grows to 32 bytes.
struct ColorVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// The inputs of every case: texel, diffuse, specular, texture factor and the back buffer.
const D3DCOLOR kT = D3DCOLOR_ARGB(0x80, 0x40, 0x80, 0xC0);
// The alphas of the four inputs, 0x80, 0x40, 0xC0 and 0x60, differ from one another, so an
// operation that takes its weight from the wrong source gives a visibly different result.
const D3DCOLOR kD = D3DCOLOR_ARGB(0x40, 0xFF, 0x80, 0x00);
const D3DCOLOR kS = D3DCOLOR_ARGB(0xC0, 0x20, 0x40, 0x60);
const D3DCOLOR kF = D3DCOLOR_ARGB(0x60, 0x10, 0x20, 0x30);
const D3DCOLOR kBack = D3DCOLOR_XRGB(0x40, 0x80, 0xC0);

}  // namespace stage0

TEST_F(GlDeviceTest, StageZeroImplementsEveryArgumentModifierAndOperation) {
    using namespace stage0;
    const Rgba T = Of(kT), D = Of(kD), S = Of(kS), F = Of(kF), B = Of(kBack);
    auto alphaOf = [](const Rgba& x) { return All(x.a); };

    struct Case {
        const char* name;
        // arg0 matters only to the operations with three arguments, multiply-add and lerp; the
        // other rows leave it 0.
        DWORD op, arg0, arg1, arg2;
        Rgba want;     // the colour operation's result, or the alpha operation's in .a
        bool alpha;    // the case runs the alpha operation
        // Where the stage writes its result. With TEMP the current colour stays as it came in,
        // which is the diffuse one.
        DWORD resultArg = D3DTA_CURRENT;
    };
    // The formulas use the inputs above and may exceed the range. Lerp shows the weighting per
    // channel: diffuse red is 1, so red is the texel's 0x40; diffuse blue is 0, so blue is the
    // factor's 0x30; green is about half of each, 64 + 16 = 80.
    const Case cases[] = {
        {"texture factor", D3DTOP_SELECTARG1, 0, D3DTA_TFACTOR, 0, F, false},
        {"specular", D3DTOP_SELECTARG2, 0, 0, D3DTA_SPECULAR, S, false},
        {"current is diffuse", D3DTOP_SELECTARG1, 0, D3DTA_CURRENT, 0, D, false},
        {"temp starts at 0", D3DTOP_SELECTARG1, 0, D3DTA_TEMP, 0, All(0), false},
        {"complement", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, All(1) - T, false},
        {"alpha replicate", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0, alphaOf(T), false},
        {"both modifiers", D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT, 0,
         All(1 - D.a), false},
        {"modulate", D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, T * D, false},
        {"modulate 2x", D3DTOP_MODULATE2X, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, 2 * T * F, false},
        {"modulate 4x", D3DTOP_MODULATE4X, 0, D3DTA_TEXTURE, D3DTA_SPECULAR, 4 * T * S, false},
        {"add", D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_SPECULAR, T + S, false},
        {"add signed", D3DTOP_ADDSIGNED, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, T + D - All(0.5), false},
        {"add signed 2x", D3DTOP_ADDSIGNED2X, 0, D3DTA_TEXTURE, D3DTA_SPECULAR, 2 * (T + S - All(0.5)), false},
        {"subtract", D3DTOP_SUBTRACT, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, T - F, false},
        {"add smooth", D3DTOP_ADDSMOOTH, 0, D3DTA_TEXTURE, D3DTA_SPECULAR, T + S - T * S, false},
        {"blend diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, 0, D3DTA_TEXTURE, D3DTA_TFACTOR,
         D.a * T + (1 - D.a) * F, false},
        {"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, 0, D3DTA_SPECULAR, D3DTA_DIFFUSE,
         T.a * S + (1 - T.a) * D, false},
        {"blend factor alpha", D3DTOP_BLENDFACTORALPHA, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         F.a * T + (1 - F.a) * D, false},
        {"blend texture alpha premultiplied", D3DTOP_BLENDTEXTUREALPHAPM, 0, D3DTA_TFACTOR, D3DTA_DIFFUSE,
         F + (1 - T.a) * D, false},
        {"blend current alpha", D3DTOP_BLENDCURRENTALPHA, 0, D3DTA_TEXTURE, D3DTA_SPECULAR,
         D.a * T + (1 - D.a) * S, false},
        {"modulate alpha add colour", D3DTOP_MODULATEALPHA_ADDCOLOR, 0, D3DTA_TEXTURE, D3DTA_SPECULAR,
         T + T.a * S, false},
        {"modulate colour add alpha", D3DTOP_MODULATECOLOR_ADDALPHA, 0, D3DTA_TEXTURE, D3DTA_SPECULAR,
         T * S + All(T.a), false},
        {"modulate inverse alpha add colour", D3DTOP_MODULATEINVALPHA_ADDCOLOR, 0, D3DTA_TFACTOR, D3DTA_TEXTURE,
         (1 - F.a) * T + F, false},
        {"modulate inverse colour add alpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA, 0, D3DTA_TFACTOR, D3DTA_TEXTURE,
         (All(1) - F) * T + All(F.a), false},
        {"dot product", D3DTOP_DOTPRODUCT3, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         All(4 * ((T.r - 0.5) * (D.r - 0.5) + (T.g - 0.5) * (D.g - 0.5) + (T.b - 0.5) * (D.b - 0.5))), false},
        {"multiply add", D3DTOP_MULTIPLYADD, D3DTA_SPECULAR, D3DTA_TEXTURE, D3DTA_DIFFUSE, S + T * D, false},
        {"lerp", D3DTOP_LERP, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_TFACTOR, D * T + (All(1) - D) * F, false},
        {"disabled passes diffuse", D3DTOP_DISABLE, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, D, false},
        {"result to temp leaves current", D3DTOP_SELECTARG1, 0, D3DTA_TFACTOR, 0, D, false, D3DTA_TEMP},
        {"alpha: texture factor", D3DTOP_SELECTARG1, 0, D3DTA_TFACTOR, 0, F, true},
        {"alpha: specular complement", D3DTOP_SELECTARG1, 0, D3DTA_SPECULAR | D3DTA_COMPLEMENT, 0, All(1) - S, true},
        {"alpha: modulate", D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, T * D, true},
        {"alpha: add", D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, T + D, true},
        {"alpha: subtract", D3DTOP_SUBTRACT, 0, D3DTA_SPECULAR, D3DTA_TEXTURE, S - T, true},
        {"alpha: lerp", D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_SPECULAR, D3DTA_DIFFUSE, T * S + (All(1) - T) * D, true},
        {"alpha: disabled", D3DTOP_DISABLE, 0, D3DTA_TEXTURE, 0, D, true},
    };
    auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
    // Clamps as the back buffer does, then rounds to a byte: in "add", blue is 0xC0 + 0x60 = 288,
    // which becomes 255.
    auto expected = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    // A device links a program of its own for each of its first stage shapes and takes later
    // ones through one program for any: the second pass, on a new device and in the other
    // order, runs each case the other way.
    static_assert(std::size(cases) > platform::kOwnStageShapePrograms + 4);
    // Lives outside the loop so that the second pass can release it before its device is replaced.
    std::unique_ptr<platform::GpuTexture> texture;
    for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "second pass" : "first pass");
    if (reversed) {
        texture.reset();
        RemakeDevice();
    }
    texture = platform::GpuTexture::Create(1, 1, D3DFMT_A8R8G8B8, 0, 1);
    ASSERT_TRUE(texture);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture->LockRect(nullptr, bits, pitch), 0);
    // On a little-endian machine the colour 0xAARRGGBB lies in memory as b, g, r, a, which is the
    // texel layout of this format, so the value can be copied as it is.
    std::memcpy(bits, &kT, 4);
    texture->UnlockRect();
    for (size_t n = 0; n < std::size(cases); ++n) {
        // The second pass counts down from the last case, so the shapes met first on the new
        // device are the ones that came last on the old one.
        const Case& c = cases[reversed ? std::size(cases) - 1 - n : n];
        SCOPED_TRACE(c.name);
        device_->Clear(D3DCLEAR_TARGET, kBack, 1.0f, 0);
        Use2DStates();
        ASSERT_EQ(device_->SetVertexShader(kFvf), D3D_OK);
        // Otherwise a case whose alpha comes out as 0 would leave the background instead of its
        // colour.
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        // For the alpha cases the factor's colour becomes white and its alpha stays 0x60, since
        // those cases use it both as the white source and as an argument of the alpha operation.
        device_->SetRenderState(D3DRS_TEXTUREFACTOR, c.alpha ? (kF | 0x00FFFFFF) : kF);
        // Set in every round because Use2DStates does not touch it; the case that writes to TEMP
        // would otherwise affect the ones after it.
        device_->SetTextureStageState(0, D3DTSS_RESULTARG, c.resultArg);
        if (c.alpha) {
            // White, weighted by the alpha over a black destination: the alpha shows in
            // every channel.
            device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
            device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG0, c.arg0);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
        } else {
            // With blending off, the result of the colour operation lands in the buffer
            // unweighted, and the alpha chosen below has no influence on it.
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
            device_->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
            device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
            device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        }
        device_->SetTexture(0, texture.get());
        // The four corners share one diffuse and one specular colour, so interpolation gives the
        // same inputs at each pixel and one pixel is enough to check.
        ColorVertex v[4] = {{0, 0, 0, 1, kD, kS, 0, 0},
                            {8, 0, 0, 1, kD, kS, 1, 0},
                            {0, 8, 0, 1, kD, kS, 0, 1},
                            {8, 8, 0, 1, kD, kS, 1, 1}};
        ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuad, D3DFMT_INDEX16, v, sizeof v[0]),
                  D3D_OK);
        const uint32_t got = Read()[3 * 640 + 3];
        const double a = std::clamp(c.want.a, 0.0, 1.0);
        // An alpha case is read as grey: the factor's 0x60 shows up as about 96 in red, green and
        // blue.
        const Rgba want = c.alpha ? All(a) : c.want;
        // Inputs, intermediate steps and the result are held to limited precision, so up to two
        // steps of difference are allowed.
        EXPECT_NEAR(channel(got, 16), expected(want.r), 2) << std::hex << got;
        EXPECT_NEAR(channel(got, 8), expected(want.g), 2) << std::hex << got;
        EXPECT_NEAR(channel(got, 0), expected(want.b), 2) << std::hex << got;
    }
    }
    device_->SetTexture(0, nullptr);

    // Every blend factor: the diffuse colour over the back buffer, whose alpha reads as 1.
    struct Blend {
        const char* name;
        DWORD source, dest;
        Rgba want;
    };
    // Alpha is set to 0 because only the three colour channels of these results are compared.
    const Rgba Dc = {D.r, D.g, D.b, 0}, Bc = {B.r, B.g, B.b, 0};
    // For "source alpha", red is 64/255 * 255 + 191/255 * 64, about 112. The saturated factor is
    // the smaller of source alpha and 1 minus destination alpha, here 0, so only the back buffer
    // is left. The two "both" factors set the destination weight as well and override the one
    // listed beside them.
    const Blend blends[] = {
        {"zero, one", D3DBLEND_ZERO, D3DBLEND_ONE, Bc},
        {"one, zero", D3DBLEND_ONE, D3DBLEND_ZERO, Dc},
        {"source colour", D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, Dc * Dc},
        {"inverse source colour", D3DBLEND_INVSRCCOLOR, D3DBLEND_ONE, (All(1) - Dc) * Dc + Bc},
        {"source alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D.a * Dc + (1 - D.a) * Bc},
        {"destination colour", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, Dc * Bc},
        {"inverse destination colour", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, (All(1) - Bc) * Dc},
        {"destination colour as destination", D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, Bc * Bc},
        {"inverse source colour as destination", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, (All(1) - Dc) * Bc},
        {"destination alpha", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, Dc},
        {"inverse destination alpha", D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, Bc},
        {"source alpha saturated", D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, Bc},
        {"both source alpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, D.a * Dc + (1 - D.a) * Bc},
        {"both inverse source alpha", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, (1 - D.a) * Dc + D.a * Bc},
    };
    // RESULTARG is still CURRENT here, because the reversed pass ended on the first case, which
    // uses the default. Use2DStates turns blending back on.
    for (const Blend& b : blends) {
        SCOPED_TRACE(b.name);
        device_->Clear(D3DCLEAR_TARGET, kBack, 1.0f, 0);
        Use2DStates();
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device_->SetRenderState(D3DRS_SRCBLEND, b.source);
        device_->SetRenderState(D3DRS_DESTBLEND, b.dest);
        // Argument 2 is the diffuse colour set by Use2DStates, so colour and alpha reach the
        // blender straight from the vertex.
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        ASSERT_EQ(DrawScreenQuad(0, 0, 8, 8, kD), D3D_OK);
        const uint32_t got = Read()[3 * 640 + 3];
        EXPECT_NEAR(channel(got, 16), expected(b.want.r), 2) << std::hex << got;
        EXPECT_NEAR(channel(got, 8), expected(b.want.g), 2) << std::hex << got;
        EXPECT_NEAR(channel(got, 0), expected(b.want.b), 2) << std::hex << got;
    }
}

// Frames drawn straight into the window's buffer (at 1:1) and into the device's own one
// (as when the picture is scaled) read back alike: after a present, after presents of
// nothing new, and after a frame that changed one rectangle and presented only that one,
// also where the platform can only present whole.
TEST_F(GlDeviceTest, EveryPresentPathKeepsThePictureAReadBackSees) {
    auto* present = dynamic_cast<platform::PresentTesting*>(device_.get());
    ASSERT_NE(present, nullptr);
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The offscreen driver draws into a pixel buffer, which every present keeps.
    if (driver && std::strcmp(driver, "offscreen") == 0) {
        EXPECT_TRUE(present->GetPresentInfo().direct);
    }
    struct Case {
        const char* name;
        bool ownBuffer;
        bool regions;
    };
    const Case kCases[] = {
        {"window's buffer", false, true},
        {"window's buffer, whole presents only", false, false},
        {"own buffer", true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Read before the switches below, to tell whether the drawing target moves in this round.
        const bool wasDirect = present->GetPresentInfo().direct;
        present->KeepOwnBackBuffer(c.ownBuffer);
        present->AllowRegionPresents(c.regions);
        // Read after both switches. They only rule paths out: turning them off again does not
        // promise a direct or region-capable window, so just the negative side is checked.
        const platform::PresentTesting::PresentInfo info = present->GetPresentInfo();
        if (c.ownBuffer) {
            EXPECT_FALSE(info.direct);
        }
        if (!c.regions) {
            EXPECT_FALSE(info.regionCapable);
        }
        // A moved target holds no picture yet: the next frame must be drawn whole.
        const bool lost = device_->TakePictureLost();
        // Required to be true when the target has changed. If it has not, either answer is
        // accepted.
        if (info.direct != wasDirect) {
            EXPECT_TRUE(lost);
        }
        ASSERT_EQ(device_->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
        Use2DStates();
        ASSERT_EQ(DrawScreenQuad(100, 100, 200, 150, 0xFFFF0000), D3D_OK);
        ASSERT_EQ(device_->PresentRegion(nullptr), D3D_OK);
        EXPECT_FALSE(present->GetPresentInfo().lastRegion);
        // Repeated so that a window that alternates between buffers would give itself away by
        // bringing back an older picture.
        for (int i = 0; i < 2; ++i) ASSERT_EQ(device_->Present(), D3D_OK);  // nothing drawn in between
        std::vector<uint32_t> p = Read();
        ASSERT_EQ(p.size(), 640u * 480u);
        EXPECT_EQ(p[120 * 640 + 150], 0xFFFF0000u);
        EXPECT_EQ(p[10 * 640 + 10], 0xFF102030u);
        EXPECT_EQ(Box(p, 0xFF102030u), (std::vector<int>{100, 100, 200, 150}));
        // One rectangle redrawn: the clear and the draw reach only inside it.
        const int rect[] = {180, 90, 400, 300};
        ASSERT_EQ(device_->SetScissorRect(rect), D3D_OK);
        // With the scissor set, the clear replaces only the rectangle and so cuts off the right
        // end of the red quad from x 180 on.
        ASSERT_EQ(device_->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0), D3D_OK);
        ASSERT_EQ(DrawScreenQuad(300, 200, 320, 220, 0xFF00FF00), D3D_OK);
        ASSERT_EQ(device_->PresentRegion(rect), D3D_OK);
        // Lifted before the next round, whose clear has to reach the whole buffer.
        ASSERT_EQ(device_->SetScissorRect(nullptr), D3D_OK);
        // A partial present is expected only when drawing goes straight to the window and the
        // platform supports regions; in the other cases the device has to fall back to presenting
        // whole.
        EXPECT_EQ(present->GetPresentInfo().lastRegion, info.direct && info.regionCapable);
        p = Read();
        ASSERT_EQ(p.size(), 640u * 480u);
        EXPECT_EQ(p[120 * 640 + 150], 0xFFFF0000u);  // outside: the first picture
        // (190, 120) was red in the first picture and lies inside the rectangle, so it shows that
        // the second clear really replaced old content.
        EXPECT_EQ(p[120 * 640 + 190], 0xFF000080u);  // inside: cleared again
        EXPECT_EQ(p[210 * 640 + 310], 0xFF00FF00u);
        EXPECT_EQ(p[400 * 640 + 500], 0xFF102030u);
    }
}

// A region with nothing of it inside the back buffer presents the whole picture.
TEST_F(GlDeviceTest, ARegionOutsideTheBackBufferPresentsWhole) {
    auto* present = dynamic_cast<platform::PresentTesting*>(device_.get());
    ASSERT_NE(present, nullptr);
    ASSERT_EQ(device_->Clear(D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0), D3D_OK);
    // Left 700 and top 500 are past the 640 x 480 buffer on both axes, so cutting the region to
    // the buffer leaves nothing.
    const int outside[] = {700, 500, 800, 600};
    ASSERT_EQ(device_->PresentRegion(outside), D3D_OK);
    EXPECT_FALSE(present->GetPresentInfo().lastRegion);
    std::vector<uint32_t> p = Read();
    ASSERT_EQ(p.size(), 640u * 480u);
    // The last pixel of the picture, the corner nearest to the region asked for.
    EXPECT_EQ(p[479 * 640 + 639], 0xFF405060u);
}

TEST_F(GlDeviceTest, ADeviceOutlivingItsWindowLetsGoWithoutTouchingIt) {
    // Reverses the usual order: the device is destroyed when its window is already gone. There is
    // no assertion, as a crash would be the failure, and TearDown then finds both pointers empty.
    window_.reset();
    device_.reset();
}

TEST_F(GlDeviceTest, DesktopFormatAndCaps) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(adapter_->GetAdapterDisplayMode(&mode), D3D_OK);
    EXPECT_NE(mode.Format, D3DFMT_R8G8B8);  // the offscreen desktop is 32-bit
    D3DCAPS8 caps{};
    adapter_->GetDeviceCaps(D3DDEVTYPE_HAL, &caps);
    // Also the ground for the later checks: with a real limit of at least 1024, a value above 256
    // proves that the override is gone.
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    EXPECT_EQ(caps.MaxTextureWidth, caps.MaxTextureHeight);
    {
        // The limit holds as long as the object lives, so the braces decide which queries see it.
        platform::ScopedMaxTextureSizeLimit limit(256);
        adapter_->GetDeviceCaps(D3DDEVTYPE_HAL, &caps);
        EXPECT_EQ(caps.MaxTextureWidth, 256u);
        {
            // 0 lifts the limit instead of setting a size of nothing. Nested inside the other
            // object, it hides that one's value for the inner block only.
            platform::ScopedMaxTextureSizeLimit none(0);
            adapter_->GetDeviceCaps(D3DDEVTYPE_HAL, &caps);
            EXPECT_GT(caps.MaxTextureWidth, 256u);
        }
        // When the inner object ends, the limit of 256 must come back rather than no limit, so
        // each object has to restore the value it found.
        adapter_->GetDeviceCaps(D3DDEVTYPE_HAL, &caps);
        EXPECT_EQ(caps.MaxTextureWidth, 256u);
    }
    adapter_->GetDeviceCaps(D3DDEVTYPE_HAL, &caps);
    EXPECT_GT(caps.MaxTextureWidth, 256u);
}

}  // namespace
