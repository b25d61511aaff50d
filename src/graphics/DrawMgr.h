#pragma once

// The one draw manager: sixteen sheets (a picture, a text texture and a cut table each),
// the per-frame item pools, the three depth-sorted draw lists and the two text-label sets.
// Tasks take items, fill them and submit them while the task list runs; the renderer list
// draws the lists inside the scene. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/DrawItem.h"
#include "graphics/DrawList.h"
#include "graphics/Renderer.h"
#include "graphics/TextLabel.h"
#include "graphics/TiledPicture.h"

enum DrawListId : int32_t {
    DRAWLIST_2D = 0,      // no depth test, drawn from the largest key
    DRAWLIST_OPAQUE = 1,  // depth test and write, drawn from the smallest key
    DRAWLIST_BLEND = 2,   // depth test without write, drawn from the largest key
};

constexpr int kSheetCount = 16;
constexpr int kLabelSetCount = 2;
constexpr int kDrawListCount = 3;
constexpr int kQuadsPerFrame = 512;
constexpr int kCutSpritesPerFrame = 256;

// A sub-rectangle of a sheet with its draw offset and texture coordinates.
struct Cut {
    float uLeft, uRight, vTop, vBottom;
    int32_t x, y, w, h;
    int32_t ox, oy;
};

struct Sheet {
    TiledPicture picture;
    int textTexture = -1;
    int32_t width = 0, height = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    std::vector<Cut> cuts;
};

class GraphicsDevice;

class DrawMgr : public Renderer, public SheetSource {
public:
    // Draws on `device`.
    explicit DrawMgr(GraphicsDevice& device);
    ~DrawMgr() override;
    DrawMgr(const DrawMgr&) = delete;
    DrawMgr& operator=(const DrawMgr&) = delete;

    // Tile size from the device, text textures of 512 x 512 for sheets 0 and 1 bound to the
    // label sets, then joins the renderer list. Returns 1.
    int Init(int priority) override;
    // Sets the common states and draws the three lists, emptying them.
    void Draw() override;
    void Release() override {}
    // Takes back every item and empties every list.
    void PrepareFrame() override;
    // The three lists in drawing order with every field their items draw from and the
    // stamps of the textures they bind; false while a 3D item is listed.
    bool SignFrame(FrameSignature& signature) const override;

    // Sheets and cuts; a sheet outside 0-15 does nothing (0 where a result is given).
    // 1, or 0 with the sheet's sizes unchanged.
    int LoadSheetPicture(int sheet, const char* name);
    // Replaces the sheet's text texture (A8R8G8B8, else A1R5G5B5). 1, or 0 leaving the sheet
    // without one. The label set of sheet 0 or 1 is bound to the result.
    int CreateSheetTexture(int sheet, int width, int height, D3DPOOL pool);
    void UpdateSheetTextureSize(int sheet);
    // Replaces the cut table from a cut file. 1; 0 for a missing, short or wrong file (table
    // unchanged) or for a rejected or missing record (the cuts before it stay), which is
    // told once on stderr.
    int LoadCutFile(int sheet, const char* name);
    // Overwrites cut `index`, or appends one when index is past the end. 0 (nothing stored)
    // when x or y lies past the sheet's size or w or h is negative; else 1.
    int SetCut(int sheet, uint32_t index, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ox, int32_t oy);
    void ClearCuts(int sheet);
    // Each leaves the outputs untouched for a cut the sheet does not have.
    void GetCutPos(int sheet, uint32_t index, int32_t& x, int32_t& y) const;
    void GetCutSize(int sheet, uint32_t index, int32_t& w, int32_t& h) const;
    void GetCutOffset(int sheet, uint32_t index, int32_t& ox, int32_t& oy) const;
    // Writes the cut's four (u, v) pairs, one vertex of `fvf` apart, from `uv` on: top-left,
    // top-right, bottom-left, bottom-right. Nothing for a missing cut.
    void GetCutUV(int sheet, uint32_t index, float* uv, DWORD fvf) const;
    void GetSheetSize(int sheet, int32_t& width, int32_t& height) const;
    // The sheet's picture, or null.
    TiledPicture* GetSheetPicture(int sheet) override;
    int CutCount(int sheet) const;
    int SheetTexture(int sheet) const;

    // Text labels of set 0 or 1 (another set does nothing; AddLabel gives -1).
    // Adds the label and the cut of the same index, centred on its draw point; a box that the
    // sheet refuses as a cut gets an empty cut, so cut and label indices stay equal.
    int AddLabel(int set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontHeight, const char* face);
    void SetLabelFont(int set, const char* face);
    void RedrawLabels(int set);
    // Deletes the set's labels and its sheet's cuts.
    void ClearLabels(int set);
    void SetLabelText(int set, int label, const char* text, TextColor color, FontFlags flags = {});
    void ClearLabelText(int set, int label);
    // The set, or null.
    TextLabelSet* GetLabelSet(int set);

    // Items of this frame: the item and its pool index, or null once the frame's share is
    // handed out (512 quads, 256 cut sprites).
    QuadItem* AllocQuad(int& index);
    CutSpriteItem* AllocCutSprite(int& index);
    // Sorted inserts; a bad list or a NaN key is dropped (an unknown kind or pool index is
    // linked and draws nothing). The entry, or -1.
    int SubmitQuad(int list, int index, float key);
    int SubmitCutSprite(int list, int index, float key);
    int InsertItem(int list, int kind, int poolIndex, float key);
    // Draws one entry's item by its kind; an item whose sheet is outside -1 to 15 draws
    // nothing.
    void ExecuteItem(int kind, int poolIndex);

    // The list, or null.
    const DrawList* GetList(int list) const;
    // The model slot's 3D-object handle (-1: none). Nothing in the 2D program sets it; the
    // setter is for the 3D side.
    int ModelHandle() const { return modelHandle_; }
    void SetModelHandle(int handle) { modelHandle_ = handle; }

    // Pool access for the 3D paths and tests; null for a bad index.
    BillboardItem* Billboard(int index);
    SkinModelItem* SkinModel(int index);
    QuadItem* Quad(int index);
    MeshItem* Mesh(int index);
    ModelItem* Model(int index);
    CutSpriteItem* CutSprite(int index);

private:
    Sheet* SheetAt(int sheet);
    const Sheet* SheetAt(int sheet) const;
    const Cut* CutAt(int sheet, uint32_t index) const;
    // Binds the sheet's text texture, or none for sheet -1. False for a number outside
    // -1 to 15: the item draws nothing.
    bool BindSheet(int sheet);
    void DrawSkinModel(SkinModelItem& item);
    void DrawModel(ModelItem& item);

    DrawContext context_{*this};
    Sheet sheets_[kSheetCount];
    int modelHandle_ = -1;
    DrawList lists_[kDrawListCount];
    TextLabelSet labelSets_[kLabelSetCount];

    std::unique_ptr<BillboardItem[]> billboards_;
    std::unique_ptr<SkinModelItem[]> skinModels_;
    std::unique_ptr<QuadItem[]> quads_;
    std::unique_ptr<MeshItem[]> meshes_;
    std::unique_ptr<ModelItem[]> models_;
    std::unique_ptr<CutSpriteItem[]> cutSprites_;
    int32_t counts_[kDrawItemKindCount] = {};
    GraphicsDevice& device_;
};

// Pool sizes by kind.
extern const int kDrawPoolSizes[kDrawItemKindCount];

// The program's draw manager.
DrawMgr& GetDrawMgr();
