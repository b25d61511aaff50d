/*
 * Turns the stored fields of each draw item into Direct3D states and draw calls. Quads,
 * billboards, meshes and cut sprites issue their drawing here, while the two model classes only
 * set states and leave the object to the draw manager. BuildWorld loads an item's position,
 * rotation and scale into one transform shared by all items, from which the 3D services then build
 * a matrix. Device states outlive the item that set them, so whatever an item does not set, it
 * draws with as it finds it.
 */
#include "graphics/DrawItem.h"

#include <cmath>

#include "graphics/Device.h"
#include "graphics/Draw3DServices.h"
#include "graphics/RenderStates.h"
#include "graphics/TiledPicture.h"

namespace {

// z x 458752 truncated toward zero; NaN gives 0 and values past the int range stop at it.
int32_t ScreenKey(float z) {
    // The product is taken in double so that it can pass the int range before it is held: z = 0.5
    // gives 229376, while z = 5000 gives 2293760000 and is held to 2147483647.
    const double key = std::trunc(static_cast<double>(z) * kScreenKeyScale);
    // This must come before the cast, because converting NaN to an integer is undefined; both
    // range tests below are false for NaN and would let it through.
    if (std::isnan(key)) return 0;
    if (key >= 2147483647.0) return 2147483647;
    if (key <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(key);
}

void SetVertexFormat(DWORD fvf) {
    // Without a device this does nothing, and so do the two helpers below.
    if (platform::Device3D* device = GetDevice3D()) device->SetVertexShader(fvf);
}

void SetCullMode(DWORD mode) {
    if (platform::Device3D* device = GetDevice3D()) device->SetRenderState(D3DRS_CULLMODE, mode);
}

void DrawQuadVertices(const void* vertices, uint32_t stride) {
    if (platform::Device3D* device = GetDevice3D())
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, QuadIndexTable, D3DFMT_INDEX16, vertices, stride);
}

// True when the alpha test rejects every pixel of the quad, so that drawing it changes
// nothing: the stage multiplies the texture's alpha by the vertex alpha, every vertex alpha
// is 0, and only alphas greater than the reference pass.
bool AlphaTestRejectsQuad(const ScreenVertex* vertices) {
    // The top byte of the colour is its alpha. One vertex above 0 is enough to draw the quad,
    // since interpolation then gives some pixels an alpha.
    for (int i = 0; i < 4; ++i)
        if ((vertices[i].color >> 24) != 0) return false;
    platform::Device3D* device = GetDevice3D();
    // A missing device or a state that cannot be read counts as "not rejected", so doubt leads to
    // drawing the quad and not to losing it.
    if (!device) return false;
    DWORD test = 0, func = 0, op = 0;
    if (device->GetRenderState(D3DRS_ALPHATESTENABLE, &test) < 0 || test == 0) return false;
    if (device->GetRenderState(D3DRS_ALPHAFUNC, &func) < 0 || func != D3DCMP_GREATER) return false;
    return device->GetTextureStageState(0, D3DTSS_ALPHAOP, &op) >= 0 && op == D3DTOP_MODULATE;
}

void PointSampling() { SetTextureStageStates(0, PointModulateStage, TableCount(PointModulateStage)); }

void ApplyShader(int32_t mode, int32_t shader, const VertexShaderConstantRecord* constants) {
    // Constants go with a shader handle only. Any mode other than the two leaves the device's
    // current shader in place.
    if (mode == SHADER_HANDLE) {
        SetVertexShaderByHandle(shader);
        if (constants) SetVertexShaderConstantTable(constants);
    } else if (mode == SHADER_FVF) {
        SetVertexFormat(static_cast<DWORD>(shader));
    }
}

// CULLMODE CCW for cull flag 1, else NONE; then lighting off for light -1, else on with
// that light as device light 0.
void ApplyCullAndLight(int32_t cull, int32_t light) {
    SetCullMode(cull == 1 ? D3DCULL_CCW : D3DCULL_NONE);
    Draw3DServices& s = GetDraw3DServices();
    if (light == -1) {
        s.DisableLighting();
    } else {
        s.EnableLighting();
        s.SelectLight(light, 0);
    }
}

}  // namespace

void ApplyBlendStates(int32_t mode) {
    if (mode == BLEND_ADD) {
        SetRenderStates(AddBlendStates, TableCount(AddBlendStates));
    } else if (mode == BLEND_ALPHA) {
        SetRenderStates(AlphaBlendStates, TableCount(AlphaBlendStates));
    }
}

void TransformItem::SetPosition(float x, float y, float z) {
    posX = x;
    posY = y;
    posZ = z;
}

void TransformItem::SetRotation(float yawValue, float pitchValue, float rollValue) {
    yaw = yawValue;
    pitch = pitchValue;
    roll = rollValue;
    // Both setters keep their own values and the last one called decides which set BuildWorld
    // uses.
    rotationMode = kRotationYawPitchRoll;
}

void TransformItem::SetRotationFromVectors(float ax, float ay, float az, float bx, float by, float bz) {
    const float v[6] = {ax, ay, az, bx, by, bz};
    for (int i = 0; i < 6; ++i) vectors[i] = v[i];
    rotationMode = kRotationFromVectors;
}

void TransformItem::SetScale(float x, float y, float z) {
    scaleX = x;
    scaleY = y;
    scaleZ = z;
}

void TransformItem::BuildWorld() {
    Draw3DServices& s = GetDraw3DServices();
    // The transform is shared, so it is reset first; otherwise an item whose mode sets no rotation
    // could inherit the one of the item before.
    s.ResetTransform();
    s.SetTransformPosition(posX, posY, posZ);
    if (rotationMode == kRotationYawPitchRoll) {
        s.SetTransformRotation(yaw, pitch, roll);
    } else if (rotationMode == kRotationFromVectors) {
        s.SetTransformRotationFromVectors(vectors);
    }
    s.SetTransformScale(scaleX, scaleY, scaleZ);
}

void TransformItem::SetKeyFromViewZ() {
    // The depth window this key is scaled by is never set, so every 3D item gets the
    // key of a screen item at z = 1.
    key = kScreenKeyScale;
}

QuadItem::QuadItem() {
    // The zero colour includes alpha 0, so a quad whose vertices were never filled in can be
    // dropped by the alpha test in Draw.
    for (ScreenVertex& v : vertices) v = {0, 0, 0, 1.0f, 0, 0, 0};
}

void QuadItem::Draw(const DrawContext&) {
    PointSampling();
    SetVertexFormat(kScreenVertexFvf);
    ApplyBlendStates(blendMode);
    // The test reads device state, so it has to follow PointSampling, which sets stage 0. The
    // blend states are already applied by now and stay for the next item even when the quad is
    // skipped.
    if (AlphaTestRejectsQuad(vertices)) return;  // a layer faded out to nothing
    DrawQuadVertices(vertices, sizeof(ScreenVertex));
}

void QuadItem::ComputeKey() { key = ScreenKey(posZ); }

void BillboardItem::Draw(const DrawContext&) {
    Draw3DServices& s = GetDraw3DServices();
    BuildWorld();
    // BuildWorld only filled in the shared transform; this makes the matrix from it, and
    // ApplyWorld then uses that matrix.
    s.BuildBillboardWorld();
    s.ApplyWorld();
    PointSampling();
    ApplyBlendStates(blendMode);
    s.DisableLighting();
    SetCullMode(D3DCULL_NONE);
    SetVertexFormat(kWorldVertexFvf);
    DrawQuadVertices(vertices, sizeof(WorldVertex));
}

void BillboardItem::ComputeKey() { SetKeyFromViewZ(); }

void ShadedItem::ApplyShaderCullAndLight() const {
    ApplyShader(shaderMode, shader, constants);
    ApplyCullAndLight(cull, light);
}

void ShadedItem::ApplyStateTables() const {
    SetRenderStates(renderStates, renderStateCount);
    SetTextureStageStates(0, stageStates, stageStateCount);
}

void MeshItem::Draw(const DrawContext&) {
    ApplyShaderCullAndLight();
    Draw3DServices& s = GetDraw3DServices();
    BuildWorld();
    s.BuildWorld();
    s.ApplyWorld();
    ApplyStateTables();
    // The states above are set even when there is nothing to draw. Leftover indices are ignored:
    // 10 indices give 10 / 3 = 3 triangles.
    if (!vertexData || !indexData || vertexCount <= 0 || indexCount < 3 || vertexStride <= 0) return;
    if (platform::Device3D* device = GetDevice3D())
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(vertexCount),
                                       static_cast<uint32_t>(indexCount / 3), indexData, D3DFMT_INDEX16, vertexData,
                                       static_cast<uint32_t>(vertexStride));
}

void MeshItem::ComputeKey() { SetKeyFromViewZ(); }

void SkinModelItem::Draw(const DrawContext&) {
    SetRenderStates(OpaqueStates, TableCount(OpaqueStates));
    SetTextureStageStates(0, LinearTextureAlphaStage, TableCount(LinearTextureAlphaStage));
    ApplyCullAndLight(cull, light);
    BuildWorld();
    // The matrix is left in the 3D services and not applied here; the draw manager reads it back
    // for its visibility test and its bone setup.
    if (worldMode == kWorldOrdinary) {
        GetDraw3DServices().BuildWorld();
    } else if (worldMode == kWorldCameraFacing) {
        GetDraw3DServices().BuildBillboardWorld();
    }
}

void SkinModelItem::ComputeKey() { SetKeyFromViewZ(); }

void ModelItem::Draw(const DrawContext&) {
    // No world matrix is built here, so the caller must have built and applied one already.
    ApplyShaderCullAndLight();
    ApplyStateTables();
}

void ModelItem::ComputeKey() { SetKeyFromViewZ(); }

void CutSpriteItem::Draw(const DrawContext& context) {
    PointSampling();
    SetVertexFormat(kScreenVertexFvf);
    ApplyBlendStates(blendMode);
    TiledPicture* picture = context.sheets.GetSheetPicture(sheet);
    if (!picture) return;
    // Packed as ARGB: a = 255, r = 16, g = 32, b = 48 gives 0xFF102030.
    const uint32_t color = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
                           (static_cast<uint32_t>(g) << 8) | b;
    picture->DrawRegion(dstX, dstY, posZ, screenW, screenH, srcX, srcY, srcW, srcH, color);
}

void CutSpriteItem::ComputeKey() { key = ScreenKey(posZ); }

void CutSpriteItem::SetRects(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw,
                             int32_t dh, float z, int32_t scrW, int32_t scrH) {
    srcX = sx;
    srcY = sy;
    srcW = sw;
    srcH = sh;
    dstX = dx;
    dstY = dy;
    dstW = dw;
    dstH = dh;
    posZ = z;
    screenW = scrW;
    screenH = scrH;
}

void CutSpriteItem::SetColor(int red, int green, int blue, int alpha) {
    // The casts wrap and do not clamp: 256 becomes 0 and -1 becomes 255.
    r = static_cast<uint8_t>(red);
    g = static_cast<uint8_t>(green);
    b = static_cast<uint8_t>(blue);
    a = static_cast<uint8_t>(alpha);
}
