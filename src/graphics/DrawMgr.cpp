/*
 * Owns the sheets, their cuts and labels, the item pools and the sorted draw lists, and draws a
 * frame from them. PrepareFrame empties the lists and pool counters, callers then take items from
 * the pools, fill them in and submit them by pool index and key, and Draw empties the lists again
 * while executing each entry. Sheets supply the texture or tiled picture an item names, and cuts
 * give rectangles on a sheet with ready texture coordinates. SignFrame walks the same lists
 * without drawing, to describe what the frame would show, so it has to run between submission and
 * Draw.
 */
#include "graphics/DrawMgr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "archive/ArchiveFile.h"
#include "graphics/Device.h"
#include "graphics/Draw3DServices.h"
#include "graphics/FrameSignature.h"
#include "graphics/RenderStates.h"
#include "graphics/Texture.h"
#include "platform/ByteReader.h"

// Indexed by DrawItemKind. The numbers must match the array sizes in the constructor, because the
// pool accessors and SignFrame check their indices against this table and not against the arrays.
const int kDrawPoolSizes[kDrawItemKindCount] = {512, 256, 512, 256, 256, 512};

using platform::ReadLe16;
using platform::ReadLe32;

namespace {

// Exactly 16 characters with no terminating zero, so it is compared by its size and not as a
// string.
constexpr char kCutMagic[16] = {'Q', 'U', 'O', 'R', 'V', 'E', 'L', '_', 'T', 'E', 'X', '_', 'C', 'U', 'T', '_'};
constexpr size_t kCutHeaderSize = 20;
constexpr size_t kCutRecordSize = 12;

// (edge + 0.5) / size in double precision; 0 for a sheet without a texture size.
float TexelEdge(long long edge, int32_t size) {
    // The half moves the coordinate to a texel centre: edge 10 on a 512 wide texture gives 10.5 /
    // 512, about 0.0205. The zero test keeps a sheet that has no size yet from dividing by zero.
    if (size == 0) return 0.0f;
    return static_cast<float>((static_cast<double>(edge) + 0.5) / size);
}

// Bytes of one vertex of a fixed-function vertex format: the position (with its blend
// weights), normal, point size, diffuse and specular, then each texture-coordinate set at
// the size its two format bits give (0: two floats, 1: three, 2: four, 3: one).
uint32_t FvfVertexSize(DWORD fvf) {
    constexpr DWORD kPointSize = 0x020;
    uint32_t size = 0;
    // The position bits hold one value and not separate flags, so they are masked and compared
    // whole. A format with XYZRHW, diffuse and one two-float texture set comes to 16 + 4 + 8 = 28
    // bytes.
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0x002: size = 12; break;  // XYZ
    case 0x004: size = 16; break;  // XYZRHW
    case 0x006: size = 16; break;  // XYZ and 1 to 5 blend weights
    case 0x008: size = 20; break;
    case 0x00A: size = 24; break;
    case 0x00C: size = 28; break;
    case 0x00E: size = 32; break;
    default: break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & kPointSize) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    // Held to 8 because each set takes two bits from bit 16 up: the eighth uses bits 30 and 31,
    // and a ninth would shift by 32, past the width of the value.
    const DWORD sets = std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (DWORD i = 0; i < sets; ++i) {
        static constexpr uint32_t kSetSize[4] = {8, 12, 16, 4};
        size += kSetSize[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

}  // namespace

DrawMgr::DrawMgr(GraphicsDevice& device)
    : billboards_(new BillboardItem[512]),
      skinModels_(new SkinModelItem[256]),
      quads_(new QuadItem[512]),
      meshes_(new MeshItem[256]),
      models_(new ModelItem[256]),
      cutSprites_(new CutSpriteItem[512]),
      device_(device) {
}

DrawMgr::~DrawMgr() = default;

int DrawMgr::Init(int priority) {
    // CreateSheetTexture deletes whatever texture a sheet holds, so every sheet must say "none"
    // before the first call.
    for (Sheet& s : sheets_) s.textTexture = -1;
    modelHandle_ = -1;
    const D3DCAPS8& caps = device_.Caps();
    SetTileSize(static_cast<int>(caps.MaxTextureWidth), static_cast<int>(caps.MaxTextureHeight));
    CreateSheetTexture(0, 512, 512, D3DPOOL_MANAGED);
    CreateSheetTexture(1, 512, 512, D3DPOOL_MANAGED);
    for (int set = 0; set < kLabelSetCount; ++set) labelSets_[set].Bind(sheets_[set].textTexture);
    return Renderer::Init(priority);
}

void DrawMgr::PrepareFrame() {
    // Counters and lists are emptied together: list entries name pool items by index only, so an
    // old entry would draw whatever the new frame put in that item. The items keep their old field
    // values.
    for (int32_t& count : counts_) count = 0;
    for (DrawList& list : lists_) list.Reset();
}

namespace {

// Fills `map` when the quad shows an axis-aligned part of `texture` 1:1, reaching at most
// a texel past its edges (as a half-texel offset does); leaves it empty otherwise.
void MapTexture(const QuadItem& q, const platform::GpuTexture* texture, FrameItem::TextureMap& map) {
    if (!texture) return;
    const float w = static_cast<float>(texture->Desc().width);
    const float h = static_cast<float>(texture->Desc().height);
    const ScreenVertex& first = q.vertices[0];
    // Where texel (0, 0) lands, from the first vertex; every vertex must agree with it.
    const float originX = first.x - first.u * w;
    // With a 512 wide texture, a left vertex at x = 99.5 with u = 0 gives 99.5, and a right one at
    // x = 227.5 with u = 0.25 gives 227.5 - 128 = 99.5 as well. A stretched quad gives two
    // different origins and is turned down below.
    const float originY = first.y - first.v * h;
    if (!std::isfinite(originX) || !std::isfinite(originY)) return;
    constexpr float kTolerance = 1.0f / 64;
    float x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
    for (const ScreenVertex& v : q.vertices) {
        // These tests are written as "not inside" so that a NaN coordinate, for which every
        // comparison is false, also leaves the map empty.
        if (!(v.u >= -1 / w && v.u <= 1 + 1 / w && v.v >= -1 / h && v.v <= 1 + 1 / h)) return;
        if (!(std::fabs(v.x - v.u * w - originX) <= kTolerance) ||
            !(std::fabs(v.y - v.v * h - originY) <= kTolerance)) {
            return;
        }
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    // An axis-aligned rectangle: every corner on its edges (a triangle-strip order or any
    // other, as long as the four vertices are the four corners).
    int corners = 0;
    for (const ScreenVertex& v : q.vertices) {
        const bool onX = v.x == x0 || v.x == x1;
        const bool onY = v.y == y0 || v.y == y1;
        if (!onX || !onY) return;
        // Each corner sets its own bit, numbered x side plus twice y side, so four different
        // corners give 1 + 2 + 4 + 8 = 15. Two vertices on one corner, or a quad without width or
        // height, leave a bit unset.
        corners |= 1 << ((v.x == x1 ? 1 : 0) + (v.y == y1 ? 2 : 0));
    }
    if (corners != 0xF) return;
    // A pixel samples around its centre, which lies inside the quad; half a texel from the
    // texture's edge nothing reaches past it.
    constexpr float kEdge = 0.5f - 1.0f / 4096;
    float u0 = first.u, u1 = first.u, v0 = first.v, v1 = first.v;
    for (const ScreenVertex& v : q.vertices) {
        u0 = std::min(u0, v.u);
        u1 = std::max(u1, v.u);
        v0 = std::min(v0, v.v);
        v1 = std::max(v1, v.v);
    }
    // With w = 512, u0 = 0.5 / 512 lies half a texel in and passes, while u0 = 0 fails and marks
    // the map as wrapping, since filtering there can reach past the texture's edge. The 1/4096
    // taken off kEdge absorbs rounding.
    map.wrapsX = !(u0 * w >= kEdge && u1 * w <= w - kEdge);
    map.wrapsY = !(v0 * h >= kEdge && v1 * h <= h - kEdge);
    map.texture = texture;
    // The map is filled in only from here on, after all tests have passed, so a set texture
    // pointer tells the caller that every field is valid.
    map.stamp = texture->ContentStamp();
    map.originX = originX;
    map.originY = originY;
}

}  // namespace

// Builds one signature per list entry from all the fields its drawing depends on, and adds it with
// the rectangle it can touch. Returns false as soon as it meets a 3D item, in which case the
// signature is only partly filled and must not be used. A field newly read by the Draw of a quad
// or cut sprite has to be added here too, or a change in it would go unnoticed.
bool DrawMgr::SignFrame(FrameSignature& signature) const {
    auto addSheetTexture = [&](FrameSignature& item, int sheet) {
        const Sheet* s = SheetAt(sheet);
        item.AddValue(sheet);
        item.AddTexture(s && s->textTexture >= 0 ? GetTextureSurface(s->textTexture) : nullptr);
    };
    auto addPicture = [&](FrameSignature& item, int sheet) {
        const Sheet* s = SheetAt(sheet);
        // The number is signed even when it names no sheet; there are then no tiles to add.
        item.AddValue(sheet);
        if (!s) return;
        item.AddValue(s->picture.TilesAcross());
        item.AddValue(s->picture.TilesDown());
        for (int tile : s->picture.Tiles()) {
            item.AddValue(tile);
            item.AddTexture(GetTextureSurface(tile));
        }
    };
    for (int id = 0; id < kDrawListCount; ++id) {
        const DrawList& list = lists_[id];
        // Each list is walked in the direction Draw drains it, so that the order of the items
        // counts in the signature.
        const bool fromSmallest = id == DRAWLIST_OPAQUE;
        signature.AddValue(id);
        signature.AddValue(list.Count());
        // Bounds the walk by the entry count, so that it ends even if the links were to form a
        // loop.
        int guard = list.Count();
        for (int at = fromSmallest ? list.Last() : list.First();
             at != DrawList::kHead && at != DrawList::kTail && guard-- > 0;
             at = fromSmallest ? list.At(at).prev : list.At(at).next) {
            const DrawList::Entry& e = list.At(at);
            FrameSignature item;
            FrameItem::TextureMap map;
            item.AddValue(e.kind);
            // Where the item can draw; a pixel of margin for filtering and rounding.
            FrameRect rect{0, 0, 0, 0};
            // The same range checks as the pool accessors make. An entry that fails them is signed
            // by its kind alone, with an empty rectangle.
            if (e.poolIndex >= 0 && e.kind >= 0 && e.kind < kDrawItemKindCount &&
                e.poolIndex < kDrawPoolSizes[e.kind]) {
                switch (e.kind) {
                    case ITEM_QUAD: {
                        const QuadItem& q = quads_[e.poolIndex];
                        item.Add(q.vertices, sizeof q.vertices);
                        item.AddValue(q.blendMode);
                        // Taken before the sheet and its texture are added, so the shape covers
                        // kind, vertices and blend mode and stays the same when only the texture's
                        // content changes.
                        map.shape = item.Value();
                        addSheetTexture(item, q.sheet);
                        float x0 = q.vertices[0].x, x1 = x0, y0 = q.vertices[0].y, y1 = y0;
                        for (const ScreenVertex& v : q.vertices) {
                            x0 = std::min(x0, v.x);
                            x1 = std::max(x1, v.x);
                            y0 = std::min(y0, v.y);
                            y1 = std::max(y1, v.y);
                        }
                        // Far outside the screen or not a number: the whole screen.
                        if (!(x0 > -1e6f && y0 > -1e6f && x1 < 1e6f && y1 < 1e6f)) {
                            x0 = y0 = -1e6f;
                            x1 = y1 = 1e6f;
                        }
                        // A quad from x = 99.5 to 227.5 gives 98 to 229: rounded outward, then one
                        // pixel more on each side. The limit of a million above keeps these casts
                        // inside the int range.
                        rect = {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                                static_cast<int>(std::ceil(x1)) + 1, static_cast<int>(std::ceil(y1)) + 1};
                        const Sheet* s = SheetAt(q.sheet);
                        if (s && s->textTexture >= 0) MapTexture(q, GetTextureSurface(s->textTexture), map);
                        break;
                    }
                    case ITEM_CUT_SPRITE: {
                        const CutSpriteItem& c = cutSprites_[e.poolIndex];
                        const int32_t fields[] = {c.blendMode, c.dstX, c.dstY, c.dstW, c.dstH, c.screenW,
                                                  c.screenH,   c.srcX, c.srcY, c.srcW, c.srcH};
                        item.AddValue(fields);
                        const uint8_t colour[] = {c.a, c.r, c.g, c.b};
                        item.AddValue(colour);
                        item.AddValue(c.posZ);
                        addPicture(item, c.sheet);
                        // Summed in 64 bits, because position plus size may pass the int range;
                        // the result is then held to INT32_MAX. For dstX = 10 and dstW = 20 the
                        // rectangle runs from 9 to 31.
                        const int64_t right = static_cast<int64_t>(c.dstX) + std::max(c.dstW, 0) + 1;
                        const int64_t bottom = static_cast<int64_t>(c.dstY) + std::max(c.dstH, 0) + 1;
                        rect = {c.dstX - (c.dstX > INT32_MIN ? 1 : 0), c.dstY - (c.dstY > INT32_MIN ? 1 : 0),
                                static_cast<int>(std::min<int64_t>(right, INT32_MAX)),
                                static_cast<int>(std::min<int64_t>(bottom, INT32_MAX))};
                        break;
                    }
                    default:
                        return false;  // the 3D items read models, lights and animations
                }
            }  // else the entry draws nothing
            if (map.texture)
                signature.AddItem(item.Value(), rect, map);
            else
                signature.AddItem(item.Value(), rect);
        }
    }
    return true;
}

void DrawMgr::Draw() {
    // Frame-wide states come first, since the items set only the states they care about and rely
    // on these for the rest.
    device_.SetRenderStates(FrameStates, TableCount(FrameStates));
    device_.SetTextureStageStates(0, FrameStage, TableCount(FrameStage));
    platform::Device3D* device = device_.Device();
    auto setRenderState = [device](D3DRENDERSTATETYPE type, DWORD value) {
        if (device) device->SetRenderState(type, value);
    };
    // Each entry is unlinked before its item runs, so every list ends empty.
    auto drain = [this](DrawList& list, bool fromSmallest) {
        while (list.Count() > 0) {
            const int at = fromSmallest ? list.Last() : list.First();
            // A copy and not a reference, because the slot is free for reuse as soon as the entry
            // is unlinked.
            const DrawList::Entry e = list.At(at);
            list.Unlink(at);
            ExecuteItem(e.kind, e.poolIndex);
        }
    };
    // With the depth test off, the order alone decides what covers what: the largest key is drawn
    // first and the smallest ends on top. Among equal keys the newest entry is drawn first, so the
    // older one covers it.
    setRenderState(D3DRS_ZWRITEENABLE, 0);
    setRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    drain(lists_[DRAWLIST_2D], false);
    setRenderState(D3DRS_ZWRITEENABLE, 1);
    setRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Runs from the smallest key up, the reverse of the other two lists, and with depth writes on,
    // so that the blended items after it are tested against the depths left here.
    drain(lists_[DRAWLIST_OPAQUE], true);
    setRenderState(D3DRS_ZWRITEENABLE, 0);  // the depth test stays on
    drain(lists_[DRAWLIST_BLEND], false);
    // No texture stays bound: the next frame starts from the same states whatever the last
    // item drew with, so a text label typing as the topmost item changes only itself.
    ClearTextureStage(0);
}

Sheet* DrawMgr::SheetAt(int sheet) { return sheet >= 0 && sheet < kSheetCount ? &sheets_[sheet] : nullptr; }

const Sheet* DrawMgr::SheetAt(int sheet) const {
    return sheet >= 0 && sheet < kSheetCount ? &sheets_[sheet] : nullptr;
}

const Cut* DrawMgr::CutAt(int sheet, uint32_t index) const {
    // The index is unsigned, so a negative number cast to it is huge and fails the range test. The
    // pointer holds only until the sheet's cut table grows or is cleared.
    const Sheet* s = SheetAt(sheet);
    if (!s || index >= s->cuts.size()) return nullptr;
    return &s->cuts[index];
}

int DrawMgr::LoadSheetPicture(int sheet, const char* name) {
    Sheet* s = SheetAt(sheet);
    if (!s || !s->picture.Load(name)) return 0;
    // Both sizes are needed before any cut is made: SetCut checks against the image size and
    // divides by the texture size. Cuts that already exist are not recomputed here.
    s->picture.GetTextureSize(&s->textureWidth, &s->textureHeight);
    s->picture.GetImageSize(&s->width, &s->height);
    return 1;
}

int DrawMgr::CreateSheetTexture(int sheet, int width, int height, D3DPOOL pool) {
    Sheet* s = SheetAt(sheet);
    if (!s) return 0;
    if (s->textTexture != -1) DeleteTexture(s->textTexture);
    s->textTexture = CreateTexture(TEXTURE_A8R8G8B8, width, height, 0, pool);
    // Falls back to the 16-bit format, which has a single alpha bit, when the 32-bit texture
    // cannot be made.
    if (s->textTexture == INVALID_HANDLE) s->textTexture = CreateTexture(TEXTURE_A1R5G5B5, width, height, 0, pool);
    // A label set must never keep the handle of the texture just deleted.
    if (sheet < kLabelSetCount) labelSets_[sheet].Bind(s->textTexture);
    // On failure the sheet keeps the sizes it had before, though its old texture is gone.
    if (s->textTexture == INVALID_HANDLE) return 0;
    UpdateSheetTextureSize(sheet);
    return 1;
}

void DrawMgr::UpdateSheetTextureSize(int sheet) {
    Sheet* s = SheetAt(sheet);
    if (!s) return;
    // The surface may be larger than the size asked for, so the two are kept apart: the surface
    // size scales texture coordinates, the other bounds the cuts.
    GetTextureSurfaceSize(s->textTexture, &s->textureWidth, &s->textureHeight);
    GetTextureSize(s->textTexture, &s->width, &s->height);
}

int DrawMgr::LoadCutFile(int sheet, const char* name) {
    // The result is 1 for a complete file, also for one that counts no cuts, and 0 after any
    // failure.
    if (!SheetAt(sheet) || !name) return 0;
    ArchiveFile file;
    const uint8_t* data = file.Load(name);
    auto fail = [&](const std::string& why) {
        ReportLoadFailure("cut file", name, file, why);
        return 0;
    };
    if (!data) return fail({});
    const size_t size = file.GetSize();
    // The magic is tested before the full header size, so a foreign short file is reported as no
    // cut file, and only one that starts correctly but ends within 20 bytes as too short.
    if (size < sizeof kCutMagic || std::memcmp(data, kCutMagic, sizeof kCutMagic) != 0)
        return fail("damaged: not a cut file (no QUORVEL_TEX_CUT_ at its start)");
    if (size < kCutHeaderSize)
        return fail("damaged: " + std::to_string(size) + " bytes, shorter than its 20-byte header");
    // Cleared only once the header is accepted, so a file refused above leaves the old cuts alone.
    // A bad record further down leaves the new cuts read up to it.
    ClearCuts(sheet);
    const int32_t count = static_cast<int32_t>(ReadLe32(data + 16));
    if (count <= 0) return 1;
    // Counts whole records only: a file of 70 bytes holds (70 - 20) / 12 = 4 cuts, and the 2 bytes
    // left over are ignored.
    const size_t present = (size - kCutHeaderSize) / kCutRecordSize;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        // A count beyond the data keeps the complete records and fails like a bad record.
        if (i >= present)
            return fail("damaged: it counts " + std::to_string(count) + " cuts and holds " + std::to_string(present));
        const uint8_t* r = data + kCutHeaderSize + i * kCutRecordSize;
        // Position and size are unsigned 16-bit values, but the offsets go through int16_t to keep
        // their sign: 0xFFF0 is -16 and not 65520.
        if (!SetCut(sheet, static_cast<uint32_t>(i), ReadLe16(r), ReadLe16(r + 2), ReadLe16(r + 4), ReadLe16(r + 6),
                    static_cast<int16_t>(ReadLe16(r + 8)), static_cast<int16_t>(ReadLe16(r + 10)))) {
            const Sheet& s = *SheetAt(sheet);
            return fail("refused: cut " + std::to_string(i) + " starts at (" + std::to_string(ReadLe16(r)) + ", " +
                        std::to_string(ReadLe16(r + 2)) + "), outside the " + std::to_string(s.width) + " x " +
                        std::to_string(s.height) + " picture of sheet " + std::to_string(sheet));
        }
    }
    return 1;
}

int DrawMgr::SetCut(int sheet, uint32_t index, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ox,
                    int32_t oy) {
    Sheet* s = SheetAt(sheet);
    if (!s) return 0;
    // Only the start is held against the picture, and it may lie exactly on the right or bottom
    // edge; x + w is not compared. An empty cut at (0, 0) therefore fits any sheet, which AddLabel
    // relies on.
    if (x > s->width || y > s->height || w < 0 || h < 0) return 0;
    Cut* cut;
    if (index < s->cuts.size()) {
        cut = &s->cuts[index];
    } else {
        // The table never has holes: whatever index was asked for, the new cut is the next.
        s->cuts.push_back(Cut{});
        cut = &s->cuts.back();
    }
    cut->x = x;
    cut->y = y;
    cut->w = w;
    cut->h = h;
    cut->ox = ox;
    cut->oy = oy;
    cut->uLeft = TexelEdge(x, s->textureWidth);
    // The sum is widened first so that a large x and w cannot overflow an int. x = 10 and w = 20
    // on a 512 wide texture give 30.5 / 512, about 0.0596.
    cut->uRight = TexelEdge(static_cast<long long>(x) + w, s->textureWidth);
    cut->vTop = TexelEdge(y, s->textureHeight);
    cut->vBottom = TexelEdge(static_cast<long long>(y) + h, s->textureHeight);
    return 1;
}

void DrawMgr::ClearCuts(int sheet) {
    if (Sheet* s = SheetAt(sheet)) s->cuts.clear();
}

void DrawMgr::GetCutPos(int sheet, uint32_t index, int32_t& x, int32_t& y) const {
    // For a bad sheet or index the outputs are left untouched, here and in the getters below, so
    // callers should set them beforehand.
    if (const Cut* c = CutAt(sheet, index)) {
        x = c->x;
        y = c->y;
    }
}

void DrawMgr::GetCutSize(int sheet, uint32_t index, int32_t& w, int32_t& h) const {
    if (const Cut* c = CutAt(sheet, index)) {
        w = c->w;
        h = c->h;
    }
}

void DrawMgr::GetCutOffset(int sheet, uint32_t index, int32_t& ox, int32_t& oy) const {
    if (const Cut* c = CutAt(sheet, index)) {
        ox = c->ox;
        oy = c->oy;
    }
}

void DrawMgr::GetCutUV(int sheet, uint32_t index, float* uv, DWORD fvf) const {
    const Cut* c = CutAt(sheet, index);
    if (!c || !uv) return;
    // uv points at the first vertex's texture coordinates, and the step of one whole vertex leads
    // to the same field of the next. With 28-byte vertices the pairs land at bytes 0, 28, 56 and
    // 84.
    const uint32_t step = FvfVertexSize(fvf);
    // The order is top left, top right, bottom left, bottom right; the caller's four vertices must
    // stand in that order too.
    const float pairs[4][2] = {{c->uLeft, c->vTop}, {c->uRight, c->vTop}, {c->uLeft, c->vBottom}, {c->uRight, c->vBottom}};
    auto* at = reinterpret_cast<uint8_t*>(uv);
    for (const auto& pair : pairs) {
        // Copied as bytes, since the target is reached through a byte pointer with a computed
        // step.
        std::memcpy(at, pair, sizeof pair);
        at += step;
    }
}

void DrawMgr::GetSheetSize(int sheet, int32_t& width, int32_t& height) const {
    if (const Sheet* s = SheetAt(sheet)) {
        width = s->width;
        height = s->height;
    }
}

TiledPicture* DrawMgr::GetSheetPicture(int sheet) {
    Sheet* s = SheetAt(sheet);
    return s ? &s->picture : nullptr;
}

int DrawMgr::CutCount(int sheet) const {
    const Sheet* s = SheetAt(sheet);
    return s ? static_cast<int>(s->cuts.size()) : 0;
}

int DrawMgr::SheetTexture(int sheet) const {
    const Sheet* s = SheetAt(sheet);
    return s ? s->textTexture : -1;
}

TextLabelSet* DrawMgr::GetLabelSet(int set) {
    return set >= 0 && set < kLabelSetCount ? &labelSets_[set] : nullptr;
}

int DrawMgr::AddLabel(int set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontHeight, const char* face) {
    TextLabelSet* labels = GetLabelSet(set);
    if (!labels) return -1;
    // Label set n draws on sheet n, and a label's index is also the index of its cut there. The
    // two tables must therefore grow and be cleared together.
    const int index = labels->Add(x, y, w, h, fontHeight, face);
    if (index < 0) return index;
    // The cut keeps the box as asked for, unclipped; halves are truncated before the sign
    // is changed.
    if (!SetCut(set, static_cast<uint32_t>(index), x, y, w, h, -(w / 2), -(h / 2))) {
        // A box the sheet refuses still takes its cut index, as an empty cut: otherwise every
        // later label would be drawn through the cut of the label after it.
        SetCut(set, static_cast<uint32_t>(index), 0, 0, 0, 0, 0, 0);
    }
    return index;
}

void DrawMgr::SetLabelFont(int set, const char* face) {
    if (TextLabelSet* labels = GetLabelSet(set)) labels->SetFont(face);
}

void DrawMgr::RedrawLabels(int set) {
    if (TextLabelSet* labels = GetLabelSet(set)) labels->RedrawAll();
}

void DrawMgr::ClearLabels(int set) {
    TextLabelSet* labels = GetLabelSet(set);
    if (!labels) return;
    // Clearing only the labels would leave old cuts at the low indices, and new labels would no
    // longer match the table's length.
    labels->Clear();
    ClearCuts(set);
}

void DrawMgr::SetLabelText(int set, int label, const char* text, TextColor color, FontFlags flags) {
    if (TextLabelSet* labels = GetLabelSet(set)) labels->SetText(label, text, color, flags);
}

void DrawMgr::ClearLabelText(int set, int label) {
    if (TextLabelSet* labels = GetLabelSet(set)) labels->SetText(label, nullptr, {255, 255, 255});
}

QuadItem* DrawMgr::AllocQuad(int& index) {
    // Once the frame's share is used up the caller gets null and index stays as it was. Counters
    // go back to 0 only in PrepareFrame, so an item that is taken but never submitted still uses
    // up its place.
    if (counts_[ITEM_QUAD] >= kQuadsPerFrame) return nullptr;
    index = counts_[ITEM_QUAD]++;
    return &quads_[index];
}

CutSpriteItem* DrawMgr::AllocCutSprite(int& index) {
    if (counts_[ITEM_CUT_SPRITE] >= kCutSpritesPerFrame) return nullptr;
    index = counts_[ITEM_CUT_SPRITE]++;
    return &cutSprites_[index];
}

int DrawMgr::SubmitQuad(int list, int index, float key) { return InsertItem(list, ITEM_QUAD, index, key); }

int DrawMgr::SubmitCutSprite(int list, int index, float key) {
    return InsertItem(list, ITEM_CUT_SPRITE, index, key);
}

int DrawMgr::InsertItem(int list, int kind, int poolIndex, float key) {
    // The result is -1 for a bad list as well as for an entry the list drops. The pool index is
    // not checked here; ExecuteItem looks it up through the range-checked accessors.
    if (list < 0 || list >= kDrawListCount) return -1;
    return lists_[list].Insert(kind, poolIndex, key);
}

const DrawList* DrawMgr::GetList(int list) const {
    return list >= 0 && list < kDrawListCount ? &lists_[list] : nullptr;
}

// The literal indices into the size table here and below are the DrawItemKind values of the
// classes returned.
BillboardItem* DrawMgr::Billboard(int i) { return i >= 0 && i < kDrawPoolSizes[0] ? &billboards_[i] : nullptr; }
SkinModelItem* DrawMgr::SkinModel(int i) { return i >= 0 && i < kDrawPoolSizes[1] ? &skinModels_[i] : nullptr; }
QuadItem* DrawMgr::Quad(int i) { return i >= 0 && i < kDrawPoolSizes[2] ? &quads_[i] : nullptr; }
MeshItem* DrawMgr::Mesh(int i) { return i >= 0 && i < kDrawPoolSizes[3] ? &meshes_[i] : nullptr; }
ModelItem* DrawMgr::Model(int i) { return i >= 0 && i < kDrawPoolSizes[4] ? &models_[i] : nullptr; }
CutSpriteItem* DrawMgr::CutSprite(int i) { return i >= 0 && i < kDrawPoolSizes[5] ? &cutSprites_[i] : nullptr; }

bool DrawMgr::BindSheet(int sheet) {
    // -1 is the wanted "no texture" and succeeds; any other number outside the sheets returns
    // false, and the callers then skip the item.
    if (sheet == -1) {
        ClearTextureStage(0);
        return true;
    }
    // A number from a script that names no sheet must not turn into an untextured box.
    const Sheet* s = SheetAt(sheet);
    if (!s) return false;
    SetTextureByHandle(s->textTexture, 0);  // a sheet without a text texture binds none
    return true;
}

// Runs one entry by its kind. Entries with an unknown kind or a pool index out of range are passed
// over silently.
void DrawMgr::ExecuteItem(int kind, int poolIndex) {
    switch (kind) {
    case ITEM_BILLBOARD:
        if (BillboardItem* item = Billboard(poolIndex)) {
            if (BindSheet(item->sheet)) item->Draw(context_);
        }
        break;
    case ITEM_QUAD:
        if (QuadItem* item = Quad(poolIndex)) {
            if (BindSheet(item->sheet)) item->Draw(context_);
        }
        break;
    case ITEM_MESH:
        if (MeshItem* item = Mesh(poolIndex)) {
            if (BindSheet(item->sheet)) item->Draw(context_);
        }
        break;
    case ITEM_CUT_SPRITE:
        // No sheet is bound first, because this item draws from the sheet's tiled picture, which
        // it fetches through the context.
        if (CutSpriteItem* item = CutSprite(poolIndex)) item->Draw(context_);
        break;
    case ITEM_SKIN_MODEL:
        // Both model kinds bind their sheet inside their own draw functions, after the visibility
        // test.
        if (SkinModelItem* item = SkinModel(poolIndex)) DrawSkinModel(*item);
        break;
    case ITEM_MODEL:
        if (ModelItem* item = Model(poolIndex)) DrawModel(*item);
        break;
    default: break;
    }
}

void DrawMgr::DrawSkinModel(SkinModelItem& item) {
    Draw3DServices& s = GetDraw3DServices();
    const int h = modelHandle_;
    // This has to come first: it builds the world matrix that the sphere test below reads through
    // World(), and it selects the light that CurrentLight is asked about.
    item.Draw(context_);
    // The manager holds one bounding sphere and one bone animation, for handle 0.
    if (h != 0 || !s.IsSphereVisible(s.World(), device_.ViewMatrix(), device_.ClipPlanes())) return;
    // Starting values for the lighting passed to BeginSkinnedDraw: white ambient and diffuse, and
    // a direction along y.
    float ambient[4] = {1, 1, 1, 1};
    float diffuse[4] = {1, 1, 1, 1};
    float direction[3] = {0, 1, 0};
    s.CurrentLight(ambient, diffuse, direction);
    if (!BindSheet(item.sheet)) return;
    // -1 means no animation: the object is drawn with the plain world matrix and no bones.
    // Otherwise only animation 0 exists, and any other number draws nothing.
    if (item.animation == -1) {
        s.SetupObject3D(h);
        s.ApplyWorld();
        s.DrawObject3D(h);
        return;
    }
    if (item.animation != 0) return;
    int32_t a = 0, b = 0;
    float t = 0;
    item.GetFrames(a, b, t);
    // At either end of the blend one frame is enough. For example a = 4, b = 5 and t = 0.25 goes
    // to BlendBoneFrames, while t = 1 sets frame 5 alone.
    if (t == 0.0f) {
        s.SetBoneFrame(a);
    } else if (t == 1.0f) {
        s.SetBoneFrame(b);
    } else {
        s.BlendBoneFrames(a, b, t);
    }
    // The world and view matrices and the chosen bone frame are handed over before
    // BuildBoneLocalMatrices, and the bones are set up only after it.
    s.SetSkinWorldMatrix(s.World());
    s.SetSkinViewMatrix(device_.ViewMatrix());
    s.BuildBoneLocalMatrices();
    s.SetupObject3DSkin(h);
    s.SetupObject3DBones(h);
    s.BeginSkinnedDraw(s.GetObject3DFVF(h), device_.ProjectionMatrix(), direction, 1.0f, ambient, diffuse, 0);
    s.DrawObject3D(h);
    s.EndSkinnedDraw();
}

void DrawMgr::DrawModel(ModelItem& item) {
    Draw3DServices& s = GetDraw3DServices();
    // Unlike a skinned model, this item's Draw builds no matrix, so it is made here, in time for
    // the sphere test.
    item.BuildWorld();
    s.BuildWorld();
    const int h = modelHandle_;
    // noCull skips the handle test together with the sphere test, so the object is then drawn with
    // whatever handle the manager holds. Without it, any handle but 0 draws nothing.
    if (!item.noCull && (h != 0 || !s.IsSphereVisible(s.World(), device_.ViewMatrix(), device_.ClipPlanes()))) return;
    if (!BindSheet(item.sheet)) return;
    s.SetupObject3DSkin(h);
    s.ApplyWorld();
    // The item's shader and state tables are set last before the drawing, so they win over any
    // state the calls above also set.
    item.Draw(context_);
    s.DrawObject3D(h);
}
