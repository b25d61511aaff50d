#pragma once

// The draw items: one draw command each, kept in the draw manager's fixed pools and reused
// from frame to frame without being reset, so whoever hands one out sets every field its
// drawing reads. Main thread only.

#include <cstdint>

#include "graphics/Vertex.h"
#include "graphics/VertexShader.h"
#include "platform/D3DTypes.h"

struct RenderStatePair;
struct TextureStagePair;
class TiledPicture;

// Where the items find the pictures of the sheets they name.
class SheetSource {
public:
    virtual ~SheetSource() = default;
    // The sheet's picture, or null.
    virtual TiledPicture* GetSheetPicture(int sheet) = 0;
};

// What the draw manager hands every item it draws.
struct DrawContext {
    SheetSource& sheets;
};

enum BlendMode : int32_t {
    BLEND_ADD = 0,    // source alpha, one
    BLEND_ALPHA = 1,  // source alpha, inverse source alpha
};

enum DrawItemKind : int32_t {
    ITEM_BILLBOARD = 0,
    ITEM_SKIN_MODEL = 1,
    ITEM_QUAD = 2,
    ITEM_MESH = 3,
    ITEM_MODEL = 4,
    ITEM_CUT_SPRITE = 5,
};
constexpr int kDrawItemKindCount = 6;

// A screen item's key per unit of z.
constexpr int32_t kScreenKeyScale = 458752;

// Base of every item class; the slot that does nothing is kept so the tree matches.
class DrawItem {
public:
    virtual ~DrawItem() = default;
    virtual void Unused() {}
    virtual void Draw(const DrawContext& context) = 0;
    // Writes the item's own key; nothing in the base.
    virtual void ComputeKey() {}

    void SetBlendMode(int32_t mode) { blendMode = mode; }
    int32_t GetKey() const { return key; }

    int32_t key = 0;
    int32_t blendMode = BLEND_ALPHA;
};

// Items with a position, rotation and scale for the shared item transform.
class TransformItem : public DrawItem {
public:
    // How the rotation is given; any other mode rotates nothing.
    static constexpr int32_t kRotationYawPitchRoll = 0;
    static constexpr int32_t kRotationFromVectors = 1;

    virtual void SetPosition(float x, float y, float z);
    // Rotation mode 0.
    virtual void SetRotation(float yaw, float pitch, float roll);
    // Rotation mode 1.
    virtual void SetRotationFromVectors(float ax, float ay, float az, float bx, float by, float bz);
    virtual void SetScale(float x, float y, float z);
    // Sets up the shared item transform from these fields; builds no matrix.
    virtual void BuildWorld();

    float posX = 0, posY = 0, posZ = 0;
    float yaw = 0, pitch = 0, roll = 0;
    float vectors[6] = {};
    float scaleX = 1, scaleY = 1, scaleZ = 1;
    int32_t rotationMode = kRotationYawPitchRoll;

protected:
    // The 3D items' key from the view depth.
    void SetKeyFromViewZ();
};

// A textured or plain quad in screen coordinates; the draw manager binds its sheet's text
// texture before Draw.
class QuadItem : public TransformItem {
public:
    QuadItem();
    void Draw(const DrawContext& context) override;
    // key = z x 458752, truncated toward zero and held to the int range.
    void ComputeKey() override;

    ScreenVertex vertices[4];
    int32_t sheet = -1;
};

class BillboardItem : public TransformItem {
public:
    void Draw(const DrawContext& context) override;
    void ComputeKey() override;

    WorldVertex vertices[4] = {};
    int32_t sheet = -1;
};

// Shader mode values of the mesh and model items.
enum ItemShaderMode : int32_t { SHADER_HANDLE = 0, SHADER_FVF = 1 };

// The shader, sheet, light and state tables that a mesh and a model item set when drawn.
class ShadedItem : public TransformItem {
public:
    int32_t shader = 0;
    int32_t shaderMode = SHADER_HANDLE;
    int32_t sheet = -1;
    int32_t light = -1;
    int32_t cull = 0;
    const VertexShaderConstantRecord* constants = nullptr;
    const RenderStatePair* renderStates = nullptr;
    int32_t renderStateCount = 0;
    const TextureStagePair* stageStates = nullptr;
    int32_t stageStateCount = 0;

protected:
    // The shader by its mode (neither for another mode), the cull mode and the light.
    void ApplyShaderCullAndLight() const;
    // The item's render-state and stage-0 state tables.
    void ApplyStateTables() const;
};

class MeshItem : public ShadedItem {
public:
    void Draw(const DrawContext& context) override;
    void ComputeKey() override;

    const void* vertexData = nullptr;
    const uint16_t* indexData = nullptr;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t vertexStride = 0;
};

// Sets the states of a skinned model; the draw manager draws the object.
class SkinModelItem : public TransformItem {
public:
    // How its world matrix is built; any other mode builds none.
    static constexpr int32_t kWorldOrdinary = 0;
    static constexpr int32_t kWorldCameraFacing = 1;

    void Draw(const DrawContext& context) override;
    void ComputeKey() override;
    void GetFrames(int32_t& a, int32_t& b, float& t) const {
        a = frameA;
        b = frameB;
        t = weight;
    }

    int32_t modelSlot = 0;
    int32_t sheet = -1;
    int32_t animation = -1;
    int32_t frameA = 0;
    int32_t frameB = 0;
    float weight = 0;
    int32_t light = -1;
    int32_t worldMode = kWorldOrdinary;
    int32_t cull = 0;
};

// Sets the states of a model; the draw manager draws the object.
class ModelItem : public ShadedItem {
public:
    void Draw(const DrawContext& context) override;
    void ComputeKey() override;

    int32_t modelSlot = 0;
    int32_t noCull = 0;
};

// A region of a sheet's picture drawn at its source size.
class CutSpriteItem : public TransformItem {
public:
    // Draws the region through DrawRegion of the sheet's picture (nothing for a bad sheet).
    void Draw(const DrawContext& context) override;
    void ComputeKey() override;
    virtual void SetSheet(int32_t s) { sheet = s; }
    // Stores the rectangles; z becomes the position z.
    virtual void SetRects(int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, int32_t dstX, int32_t dstY,
                          int32_t dstW, int32_t dstH, float z, int32_t screenW, int32_t screenH);
    // Keeps the low byte of each.
    void SetColor(int r, int g, int b, int a);

    int32_t sheet = -1;
    int32_t dstX = 0, dstY = 0, dstW = 0, dstH = 0;
    int32_t screenW = 0, screenH = 0;
    int32_t srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    uint8_t a = 0, r = 0, g = 0, b = 0;
};

// Blend states of the mode; any other mode sets none and keeps what the last item left.
void ApplyBlendStates(int32_t mode);
