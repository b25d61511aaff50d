/*
 * Checks the translation of version 1.1 vertex shaders by running the same tokens twice, once
 * through the CPU evaluator and once on the OpenGL device, and comparing colours. A case writes
 * instructions for r1, the loop wraps them with a position move and a final mad, and Draw returns
 * the centre pixel of a quad. Registers c94 and c95 carry the scale and bias of that mad, so cases
 * must leave them alone. Further tests feed broken programs and declarations to both the device
 * and the translator, and check the vertex layout that the translator derives from a declaration.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GlDevice.h"
#include "platform/VertexShaderTranslator.h"
#include "support/HiddenWindow.h"
#include "support/VertexShaderReference.h"

namespace {

using namespace vs11;

// Memory layout of one vertex as kDeclaration describes it: position at byte 0, v1 at 12, colour
// at 28 and the four bytes at 32. A change here needs the same change there.
struct Vertex {
    float pos[3];
    float v1[4];
    uint32_t color;  // D3DCOLOR: bytes b, g, r, a
    uint8_t ub[4];
};
// 12 + 16 + 4 + 4 = 36: padding would shift the fields away from the offsets that follow from the
// declaration.
static_assert(sizeof(Vertex) == 36);

const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT4),
                              D3DVSD_REG(2, D3DVSDT_D3DCOLOR), D3DVSD_REG(3, D3DVSDT_UBYTE4), D3DVSD_END()};
const float kV1[4] = {0.9f, 0.1f, 0.5f, 0.3f};
// As a D3DCOLOR this is alpha 0x40, red 0x30, green 0x20 and blue 0x10. The four values differ, so
// swapped channels show up.
constexpr uint32_t kColor = 0x40302010u;
const uint8_t kUbyte[4] = {1, 2, 3, 4};
constexpr int kSize = 32;

// Version 1.1 programs drawn over the whole back buffer on the OpenGL device: each case
// computes r1, which `mad oD0, r1.<swizzle>, c94, c95` brings into colour range, and the
// centre pixel is held against the CPU evaluation of the same tokens.
class VertexShaderRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = MakeHiddenWindow("vertex shader test");
        ASSERT_TRUE(window_);
        adapter_ = platform::CreateGlDirect3D();
        ASSERT_TRUE(adapter_);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = kSize;
        params.BackBufferHeight = kSize;
        params.BackBufferCount = 1;
        params.Windowed = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        ASSERT_EQ(adapter_->CreateDevice(D3DDEVTYPE_HAL, window_.get(), 0x44, &params, &device_), D3D_OK);
        // Depth test, culling and lighting are switched off so that neither the quad's depth, nor
        // its winding, nor fixed lighting can affect the pixel.
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_LIGHTING, 0);
    }
    void TearDown() override {
        // The device goes first, then the adapter that made it, and last the window it draws into.
        device_.reset();
        adapter_.reset();
        window_.reset();
    }

    // The centre pixel after drawing the quad with `program` and the machine's constants;
    // 0 when the shader was refused.
    uint32_t Draw(const std::vector<DWORD>& program, const Machine& m) {
        DWORD handle = 0;
        // The size is passed in bytes, four for each token.
        if (device_->CreateVertexShader(kDeclaration, program.data(), static_cast<uint32_t>(program.size() * 4),
                                        &handle, 0) != D3D_OK)
            return 0;
        // All 96 registers are loaded, so values from an earlier case cannot linger, and the scale
        // and bias in c94 and c95 arrive with them.
        device_->SetVertexShaderConstant(0, m.c, 96);
        EXPECT_EQ(device_->SetVertexShader(handle), D3D_OK);
        Vertex v[4] = {};
        // The shader passes these corners on as clip coordinates, where -1 to 1 spans the whole
        // target.
        const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            // Apart from the position the four vertices are equal, so the shader gives them the
            // same colour and interpolation leaves it unchanged at the centre.
            v[i] = Vertex{{corners[i][0], corners[i][1], 0.5f}, {kV1[0], kV1[1], kV1[2], kV1[3]}, kColor,
                          {kUbyte[0], kUbyte[1], kUbyte[2], kUbyte[3]}};
        }
        // Two triangles that share the edge between corners 1 and 2.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        device_->Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, v,
                                                  sizeof(Vertex)),
                  D3D_OK);
        // A fixed vertex format is selected before the deletion, so the shader is no longer the
        // current one when its handle goes.
        device_->SetVertexShader(D3DFVF_XYZ);
        device_->DeleteVertexShader(handle);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_EQ(device_->ReadBackBuffer(&pixels, &w, &h), D3D_OK);
        // With a width of 32 this is row 16, column 16, index 16 * 32 + 16 = 528. An empty
        // readback gives 0 too, which the caller reports as a refusal.
        return pixels.empty() ? 0 : pixels[static_cast<size_t>(kSize / 2) * w + kSize / 2];
    }

    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::Direct3D> adapter_;
    std::unique_ptr<platform::Device3D> device_;
};

// One row of the instruction table. Each constant is a register number with its values; scale and
// bias bring results outside 0 to 1 into the range a colour can show. An empty r1 leaves the CPU
// evaluation as the only yardstick.
struct Case {
    const char* name;
    std::function<void(std::vector<DWORD>&)> body;  // writes r1
    std::vector<std::pair<int, std::vector<float>>> constants;
    float scale = 1, bias = 0;
    std::vector<float> r1 = {};  // when given, r1 as worked out by hand
};

TEST_F(VertexShaderRunTest, InstructionsMatchTheCpuEvaluation) {
    const std::vector<Case> cases = {
        {"mov with swizzle and negation",
         [](auto& c) { Emit(c, MOV, {Dst(TEMP, 1), Src(CONST, 0, "wzyx", true)}); },
         {{0, {-0.1f, -0.2f, -0.3f, -0.4f}}}},
        {"add, sub under a mask",
         [](auto& c) {
             // The add gives (0.4, 0.3, 0.7, 0.8); the masked sub then replaces only w with 0.6 -
             // 0.2 = 0.4. A mask that was ignored would spoil x, y and z.
             Emit(c, ADD, {Dst(TEMP, 1), Src(CONST, 0), Src(CONST, 1)});
             Emit(c, SUB, {Dst(TEMP, 1, "w"), Src(CONST, 0), Src(CONST, 1)});
         },
         {{0, {0.1f, 0.2f, 0.3f, 0.6f}}, {1, {0.3f, 0.1f, 0.4f, 0.2f}}}},
        {"mul and mad into parts",
         [](auto& c) {
             // The two masks fill r1 between them: x = 0.3 and z = 0.45 from mul, y = 0.4 * 0.5 +
             // 0.1 = 0.3 and w = 0.2 * 2 + 0.3 = 0.7 from mad.
             Emit(c, MUL, {Dst(TEMP, 1, "xz"), Src(CONST, 0), Src(CONST, 1)});
             Emit(c, MAD, {Dst(TEMP, 1, "yw"), Src(CONST, 0), Src(CONST, 1), Src(CONST, 2)});
         },
         {{0, {0.5f, 0.4f, 0.9f, 0.2f}}, {1, {0.6f, 0.5f, 0.5f, 2.0f}}, {2, {0, 0.1f, 0, 0.3f}}}},
        {"dp3, dp4",
         [](auto& c) {
             // dp3 leaves out the fourth product and gives 0.3, dp4 adds 0.4 * 0.5 and gives 0.5.
             // The mov fills z, which neither of them writes.
             Emit(c, DP3, {Dst(TEMP, 1, "x"), Src(CONST, 0), Src(CONST, 1)});
             Emit(c, DP4, {Dst(TEMP, 1, "yw"), Src(CONST, 0), Src(CONST, 1)});
             Emit(c, MOV, {Dst(TEMP, 1, "z"), Src(CONST, 2, "x")});
         },
         {{0, {0.1f, 0.2f, 0.3f, 0.4f}}, {1, {0.5f, 0.5f, 0.5f, 0.5f}}, {2, {0.7f, 0, 0, 0}}}},
        {"rcp, rsq on replicated and default components",
         [](auto& c) {
             Emit(c, RCP, {Dst(TEMP, 1, "x"), Src(CONST, 0, "x")});
             Emit(c, RSQ, {Dst(TEMP, 1, "y"), Src(CONST, 0, "y")});
             // No swizzle here: c0.x is 4 and c0.w is 2, so a result of 0.25 or 0.5 tells which
             // component was used.
             Emit(c, RCP, {Dst(TEMP, 1, "z"), Src(CONST, 0)});
             // c0.z is -4. rsq works on the absolute value, so the result is 1 / sqrt(4) = 0.5.
             Emit(c, RSQ, {Dst(TEMP, 1, "w"), Src(CONST, 0, "z")});
         },
         {{0, {4, 16, -4, 2}}}},
        {"min, max",
         [](auto& c) {
             // min gives 0.1 and 0.2 in x and y, max gives 0.9 and 0.6 in z and w; in each pair
             // the winner comes once from c0 and once from c1.
             Emit(c, MIN, {Dst(TEMP, 1, "xy"), Src(CONST, 0), Src(CONST, 1)});
             Emit(c, MAX, {Dst(TEMP, 1, "zw"), Src(CONST, 0), Src(CONST, 1)});
         },
         {{0, {0.1f, 0.8f, 0.3f, 0.6f}}, {1, {0.4f, 0.2f, 0.9f, 0.5f}}}},
        {"slt, sge with equal parts",
         [](auto& c) {
             // The equal pairs of 0.5 are the edge: slt gives 0 for them in y, sge gives 1 in z.
             // The unequal pairs give 1 in both.
             Emit(c, SLT, {Dst(TEMP, 1, "xy"), Src(CONST, 0), Src(CONST, 1)});
             Emit(c, SGE, {Dst(TEMP, 1, "zw"), Src(CONST, 0), Src(CONST, 1)});
         },
         {{0, {0.1f, 0.5f, 0.5f, 0.9f}}, {1, {0.2f, 0.5f, 0.5f, 0.1f}}}},
        {"expp", [](auto& c) { Emit(c, EXPP, {Dst(TEMP, 1), Src(CONST, 0, "x")}); }, {{0, {1.5f, 0, 0, 0}}}, 0.25f},
        {"logp", [](auto& c) { Emit(c, LOGP, {Dst(TEMP, 1), Src(CONST, 0, "y")}); }, {{0, {0, 6, 0, 0}}}, 0.25f},
        {"logp of 0", [](auto& c) { Emit(c, LOGP, {Dst(TEMP, 1), Src(CONST, 0, "x")}); }, {{0, {0, 6, 0, 0}}}, 0.25f,
         0.5f, {-FLT_MAX, 1, -FLT_MAX, 1}},
        // The most negative float, not minus infinity: adding the largest float gives 0.
        {"logp and log of 0 against the largest float",
         [](auto& c) {
             // logp leaves the most negative float in x and z, and log puts it in r2.x. Adding
             // FLT_MAX makes x, z and w 0, while y keeps the 1 from logp. Minus infinity would
             // stay infinite after the addition.
             Emit(c, LOGP, {Dst(TEMP, 1), Src(CONST, 0, "x")});
             Emit(c, LOG, {Dst(TEMP, 2, "x"), Src(CONST, 0, "x")});
             Emit(c, ADD, {Dst(TEMP, 1, "xz"), Src(TEMP, 1), Src(CONST, 1)});
             Emit(c, ADD, {Dst(TEMP, 1, "w"), Src(TEMP, 2, "x"), Src(CONST, 1, "x")});
         },
         {{0, {0, 6, 0, 0}}, {1, {FLT_MAX, 0, FLT_MAX, 0}}},
         0.25f,
         0.5f,
         {0, 1, 0, 0}},
        {"exp, log, frc",
         [](auto& c) {
             // exp of -1 is 0.5, log of 0.25 is -2, and frc gives 0.75 for both 2.75 and -0.25,
             // because it subtracts the next lower whole number. The scale and bias turn -2 into
             // -2 * 0.25 + 0.5 = 0, just inside the colour range.
             Emit(c, EXP, {Dst(TEMP, 1, "x"), Src(CONST, 0, "x")});
             Emit(c, LOG, {Dst(TEMP, 1, "y"), Src(CONST, 0, "y")});
             Emit(c, FRC, {Dst(TEMP, 1, "zw"), Src(CONST, 0)});
         },
         {{0, {-1, 0.25f, 2.75f, -0.25f}}},
         0.25f,
         0.5f},
        {"lit, lit", [](auto& c) { Emit(c, LIT, {Dst(TEMP, 1), Src(CONST, 0)}); }, {{0, {0.5f, 0.8f, 0, 2}}}},
        {"lit facing away", [](auto& c) { Emit(c, LIT, {Dst(TEMP, 1), Src(CONST, 0)}); }, {{0, {-0.5f, 0.8f, 0, 2}}}},
        {"lit without highlight", [](auto& c) { Emit(c, LIT, {Dst(TEMP, 1), Src(CONST, 0)}); },
         {{0, {0.5f, -0.1f, 0, 2}}}},
        {"dst", [](auto& c) { Emit(c, DST, {Dst(TEMP, 1), Src(CONST, 0), Src(CONST, 1)}); },
         {{0, {9, 0.5f, 0.3f, 9}}, {1, {9, 0.4f, 9, 0.7f}}}},
        {"m4x4", [](auto& c) { Emit(c, M4X4, {Dst(TEMP, 1), Src(CONST, 0), Src(CONST, 10)}); },
         {{0, {0.5f, 0.25f, 1, 1}},
          {10, {0.2f, 0.4f, 0.1f, 0.1f}},
          {11, {0.4f, 0, 0.2f, 0.3f}},
          {12, {0, 0.8f, 0.3f, 0}},
          {13, {0.1f, 0.1f, 0.1f, 0.5f}}}},
        {"m4x3",
         [](auto& c) {
             // Three rows, c10 to c12, give 0.4, 0.7 and 0.5. The nines in c13 would show if a
             // fourth row were read; w comes from the mov.
             Emit(c, M4X3, {Dst(TEMP, 1, "xyz"), Src(CONST, 0), Src(CONST, 10)});
             Emit(c, MOV, {Dst(TEMP, 1, "w"), Src(CONST, 1, "x")});
         },
         {{0, {0.5f, 0.25f, 1, 1}}, {1, {0.6f, 0, 0, 0}}, {10, {0.2f, 0.4f, 0.1f, 0.1f}}, {11, {0.4f, 0, 0.2f, 0.3f}},
          {12, {0, 0.8f, 0.3f, 0}}, {13, {9, 9, 9, 9}}}},
        {"m3x4", [](auto& c) { Emit(c, M3X4, {Dst(TEMP, 1), Src(CONST, 0), Src(CONST, 10)}); },
         {{0, {0.5f, 0.25f, 1, 9}},
          {10, {0.2f, 0.4f, 0.1f, 9}},
          {11, {0.4f, 0, 0.2f, 9}},
          {12, {0, 0.8f, 0.3f, 9}},
          {13, {0.1f, 0.1f, 0.1f, 9}}}},
        {"m3x3 and m3x2",
         [](auto& c) {
             // The nines in the w places must not enter a three-part product: m3x3 gives 0.3, 0.4
             // and 0.5. m3x2 starts one row later, so r2.y is the product with c12, again 0.5.
             Emit(c, M3X3, {Dst(TEMP, 1, "xyz"), Src(CONST, 0), Src(CONST, 10)});
             Emit(c, M3X2, {Dst(TEMP, 2, "xy"), Src(CONST, 0), Src(CONST, 11)});
             Emit(c, MOV, {Dst(TEMP, 1, "w"), Src(TEMP, 2, "y")});
         },
         {{0, {0.5f, 0.25f, 1, 9}}, {10, {0.2f, 0.4f, 0.1f, 9}}, {11, {0.4f, 0, 0.2f, 9}}, {12, {0, 0.8f, 0.3f, 9}}}},
        {"address register rounds down",
         [](auto& c) {
             // 2.7 becomes 2, so c10 plus the address is c12. Rounding to the nearest number would
             // read the 0.9s in c13.
             Emit(c, MOV, {Dst(ADDR, 0, "x"), Src(CONST, 0, "x")});
             Emit(c, MOV, {Dst(TEMP, 1), Src(CONST, 10, "xyzw", false, true)});
         },
         {{0, {2.7f, 0, 0, 0}}, {12, {0.1f, 0.2f, 0.3f, 0.4f}}, {13, {0.9f, 0.9f, 0.9f, 0.9f}}}},
        {"address register below zero",
         [](auto& c) {
             // -0.5 becomes -1, so c11 plus the address is c10, which swizzled and negated gives
             // (0.4, 0.3, 0.2, 0.1). Cutting towards zero would stay at c11 and its 0.9s.
             Emit(c, MOV, {Dst(ADDR, 0, "x"), Src(CONST, 0, "x")});
             Emit(c, MOV, {Dst(TEMP, 1), Src(CONST, 11, "wzyx", true, true)});
         },
         {{0, {-0.5f, 0, 0, 0}}, {10, {-0.1f, -0.2f, -0.3f, -0.4f}}, {11, {-0.9f, -0.9f, -0.9f, -0.9f}}}},
        {"address past the constants reads zero",
         [](auto& c) {
             // 10 + 90 = 100 lies past c95. The read has to give zeros, so the add leaves c1
             // unchanged in r1.
             Emit(c, MOV, {Dst(ADDR, 0, "x"), Src(CONST, 0, "y")});
             Emit(c, ADD, {Dst(TEMP, 1), Src(CONST, 10, "xyzw", false, true), Src(CONST, 1)});
         },
         {{0, {0, 90, 0, 0}}, {1, {0.3f, 0.4f, 0.5f, 0.6f}}}},
        {"address register in matrix rows",
         [](auto& c) {
             // The address 2 moves the whole matrix: its rows are c12, c13 and c14, giving 0.3,
             // 0.4 and 0.5. r1.w is not written and keeps its starting zero.
             Emit(c, MOV, {Dst(ADDR, 0, "x"), Src(CONST, 0, "x")});
             Emit(c, M3X3, {Dst(TEMP, 1, "xyz"), Src(CONST, 1), Src(CONST, 10, "xyzw", false, true)});
         },
         {{0, {2, 0, 0, 0}}, {1, {0.5f, 0.25f, 1, 0}}, {12, {0.2f, 0.4f, 0.1f, 0}}, {13, {0.4f, 0, 0.2f, 0}},
          {14, {0, 0.8f, 0.3f, 0}}}},
        {"FLOAT4 input", [](auto& c) { Emit(c, MOV, {Dst(TEMP, 1), Src(INPUT, 1)}); }, {}},
        {"D3DCOLOR input in r, g, b, a order", [](auto& c) { Emit(c, MOV, {Dst(TEMP, 1), Src(INPUT, 2)}); }, {}},
        {"UBYTE4 input unscaled", [](auto& c) { Emit(c, MUL, {Dst(TEMP, 1), Src(INPUT, 3), Src(CONST, 0)}); },
         {{0, {0.1f, 0.1f, 0.1f, 0.1f}}}},
        {"undeclared input", [](auto& c) { Emit(c, MOV, {Dst(TEMP, 1), Src(INPUT, 7)}); }, {}},
        {"temporaries start at zero", [](auto& c) { Emit(c, ADD, {Dst(TEMP, 1), Src(TEMP, 5), Src(CONST, 0)}); },
         {{0, {0.1f, 0.2f, 0.3f, 0.4f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The length comes from the list, so a list of more than four floats would run on into the
        // next register.
        for (const auto& [reg, values] : c.constants) std::memcpy(m.c[reg], values.data(), values.size() * 4);
        for (int i = 0; i < 4; ++i) {
            // Set after the case's own constants, so values that a case gave for c94 or c95 would
            // be overwritten.
            m.c[94][i] = c.scale;
            m.c[95][i] = c.bias;
            m.v[1][i] = kV1[i];
            // UBYTE4 reaches the shader as plain numbers, 1 to 4, not divided by 255.
            m.v[3][i] = kUbyte[i];
            // v7 is not in kDeclaration; such a register reads as (0, 0, 0, 1).
            m.v[7][i] = i == 3 ? 1.0f : 0.0f;
        }
        // The shader sees a D3DCOLOR as r, g, b, a fractions, although its bytes lie in memory as
        // b, g, r, a.
        m.v[2][0] = 0x30 / 255.0f;
        m.v[2][1] = 0x20 / 255.0f;
        m.v[2][2] = 0x10 / 255.0f;
        m.v[2][3] = 0x40 / 255.0f;
        // Only red, green and blue are compared, so the second round spreads r1.w over the three
        // to check it as well.
        for (const char* swizzle : {"xyzw", "wwww"}) {
            SCOPED_TRACE(swizzle);
            std::vector<DWORD> body;
            Emit(body, MOV, {Dst(RASTOUT, 0), Src(INPUT, 0)});
            c.body(body);
            Emit(body, MAD, {Dst(ATTROUT, 0), Src(TEMP, 1, swizzle), Src(CONST, 94), Src(CONST, 95)});
            const std::vector<DWORD> program = Program(body);
            // Run changes the registers of the machine it is given, so it gets a copy; Draw needs
            // the starting constants.
            Machine cpu = m;
            std::string error;
            ASSERT_TRUE(vs11::Run(program, cpu, &error)) << error;
            if (!c.r1.empty()) {
                // Compared exactly, and only for the CPU side: it ties the evaluator to a value
                // worked out by hand, so that both sides cannot agree on the same mistake.
                EXPECT_EQ(std::vector<float>(cpu.r[1], cpu.r[1] + 4), c.r1);
            }
            const uint32_t pixel = Draw(program, m);
            ASSERT_NE(pixel, 0u) << "refused";
            // Red sits in bits 16 to 23 of the pixel, green in 8 to 15 and blue in 0 to 7.
            const int got[3] = {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                                static_cast<int>(pixel & 0xFF)};
            for (int k = 0; k < 3; ++k) {
                // The CPU result is clamped as a colour is, then held against the byte with two
                // steps of slack for rounding. For example, 0.625 becomes 159.4, so 158 to 161
                // pass.
                const float want = std::fmin(1.0f, std::fmax(0.0f, cpu.oD0[k])) * 255.0f;
                EXPECT_NEAR(got[k], want, 2.0f) << "channel " << k;
            }
        }
    }
}

TEST_F(VertexShaderRunTest, ShadersOutsideVersionOnePointOneAreRefused) {
    // Each program starts with a valid position write, so a refusal has to come from what the body
    // adds or from the declaration.
    auto with = [](std::function<void(std::vector<DWORD>&)> body) {
        std::vector<DWORD> c;
        Emit(c, MOV, {Dst(RASTOUT, 0), Src(INPUT, 0)});
        body(c);
        return Program(c);
    };
    struct Bad {
        const char* name;
        std::vector<DWORD> program;
        std::vector<DWORD> declaration;  // empty: the test's own
    };
    // Several rows sit one past the end of a register file: r0 to r11, c0 to c95, v0 to v15, oD0
    // and oD1, and oT0 to oT7 exist. From "stream 1" on the program is sound and the declaration
    // carries the error.
    const std::vector<Bad> cases = {
        {"unknown instruction", with([](auto& c) { c.push_back(0x40); c.push_back(Dst(TEMP, 0)); }), {}},
        {"source bias", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 0), Src(CONST, 0) | (2u << 24)}); }), {}},
        {"relative temporary", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 0), Src(TEMP, 1, "xyzw", false, true)}); }),
         {}},
        {"r12", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 12), Src(CONST, 0)}); }), {}},
        {"c96", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 0), Src(CONST, 96)}); }), {}},
        {"v16", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 0), Src(INPUT, 16)}); }), {}},
        {"oD2", with([](auto& c) { Emit(c, MOV, {Dst(ATTROUT, 2), Src(CONST, 0)}); }), {}},
        {"oT8", with([](auto& c) { Emit(c, MOV, {Dst(TEXOUT, 8), Src(CONST, 0)}); }), {}},
        {"reading an output", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 0), Src(ATTROUT, 0)}); }), {}},
        {"destination shift", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 0) | (1u << 24), Src(CONST, 0)}); }), {}},
        {"empty write mask", with([](auto& c) { Emit(c, MOV, {Dst(TEMP, 0) & ~0x000F0000u, Src(CONST, 0)}); }), {}},
        {"address by add", with([](auto& c) { Emit(c, ADD, {Dst(ADDR, 0, "x"), Src(CONST, 0), Src(CONST, 1)}); }), {}},
        {"cut short", with([](auto& c) { c.push_back(MAD); c.push_back(Dst(TEMP, 0)); }), {}},
        {"stream 1", with([](auto&) {}), {D3DVSD_STREAM(1), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()}},
        {"constant in the declaration", with([](auto&) {}),
         {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), (4u << 29) | (1u << 25), 0, 0, 0, 0, D3DVSD_END()}},
        {"register 16", with([](auto&) {}), {D3DVSD_STREAM(0), D3DVSD_REG(16, D3DVSDT_FLOAT3), D3DVSD_END()}},
        {"register twice", with([](auto&) {}),
         {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(0, D3DVSDT_FLOAT1), D3DVSD_END()}},
        {"unknown type", with([](auto&) {}), {D3DVSD_STREAM(0), D3DVSD_REG(0, 9), D3DVSD_END()}},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD handle = 0;
        const DWORD* declaration = c.declaration.empty() ? kDeclaration : c.declaration.data();
        // The device is given no length for the declaration, which therefore has to finish with
        // its end token.
        EXPECT_EQ(device_->CreateVertexShader(declaration, c.program.data(),
                                              static_cast<uint32_t>(c.program.size() * 4), &handle, 0),
                  D3DERR_INVALIDCALL);
        platform::TranslatedVertexShader out;
        std::string error;
        // The translator counts tokens for both arrays, where the device call above takes the
        // program's size in bytes. It is called directly because it also hands back an error text.
        size_t declarationTokens = c.declaration.empty() ? std::size(kDeclaration) : c.declaration.size();
        EXPECT_FALSE(platform::TranslateVertexShader(declaration, declarationTokens, c.program.data(),
                                                     c.program.size(), &out, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Offsets add up in declaration order: FLOAT3 takes bytes 0 to 11, FLOAT1 12 to 15, the skip 16 to
// 23, D3DCOLOR 24 to 27 and FLOAT2 28 to 35, so the vertex is 36 bytes.
TEST(VertexShaderTranslator, DeclarationGivesTheStreamLayout) {
    const DWORD declaration[] = {D3DVSD_STREAM(0),
                                 D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(1, D3DVSDT_FLOAT1),
                                 (2u << 29) | (1u << 28) | (2u << 16),  // skip two words
                                 D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(4, D3DVSDT_FLOAT2),
                                 D3DVSD_END()};
    std::vector<DWORD> body;
    Emit(body, MOV, {Dst(RASTOUT, 0), Src(INPUT, 0)});
    const std::vector<DWORD> program = Program(body);
    platform::TranslatedVertexShader out;
    std::string error;
    ASSERT_TRUE(platform::TranslateVertexShader(declaration, std::size(declaration), program.data(), program.size(),
                                                &out, &error))
        << error;
    // The skip moves the offset but makes no input of its own, so five entries give four inputs.
    ASSERT_EQ(out.inputs.size(), 4u);
    const uint32_t offsets[4] = {0, 12, 24, 28};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out.inputs[i].offset, offsets[i]);
    // Register 3 is left out of the declaration, so the fourth input must carry register number 4
    // and not its position in the list.
    EXPECT_EQ(out.inputs[3].reg, 4u);
    EXPECT_EQ(out.vertexSize, 36u);
    // A comment block is skipped.
    std::vector<DWORD> commented = {D3DVS_VERSION(1, 1), 0xFFFE | (2u << 16), 0x12345678, 0x9ABCDEF0};
    // The 2 in the upper half of the comment token counts the words that follow it, so the first
    // instruction is the fifth token. Read as instructions, those two words would get the program
    // refused.
    commented.insert(commented.end(), body.begin(), body.end());
    // The end token is added by hand, since this program is put together without Program() to
    // place the comment right after the version.
    commented.push_back(D3DVS_END_TOKEN);
    EXPECT_TRUE(platform::TranslateVertexShader(declaration, std::size(declaration), commented.data(),
                                                commented.size(), &out, &error))
        << error;
}

}  // namespace
