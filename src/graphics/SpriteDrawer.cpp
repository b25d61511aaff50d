/*
 * Turns sheet cells, full-screen fills and plain coloured rectangles into items on the draw
 * manager's 2D list. Each drawing call follows the same path: allocate an item, fill in its blend
 * mode, sheet, geometry and colour, then submit it by index with a sort key. When no item can be
 * allocated the call draws nothing. Cells can go out either as cut sprites or as quads with
 * explicit vertices.
 */
#include "graphics/SpriteDrawer.h"

#include <cmath>

#include "graphics/DrawMgr.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int32_t kDefaultCutSize = 16;

// Keeps the low 8 bits of each channel, so 256 becomes 0 and -1 becomes 255 instead of spilling
// into its neighbour. For example a=128, r=255, g=0, b=0 packs to 0x80FF0000.
uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
           (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

// A float position to an int, truncated, NaN as 0 and held to the int range.
int ToInt(float v) {
    if (std::isnan(v)) return 0;
    // As a float this literal rounds up to 2147483648, so the test catches every value too large
    // for the cast below, whose result would otherwise be undefined.
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

// x + offset held to the int range: positions and offsets come from scripts.
int32_t Offset(int32_t x, int32_t offset) {
    // Widened before adding, because a signed 32-bit overflow would be undefined before the clamp
    // could act.
    const long long sum = static_cast<long long>(x) + offset;
    if (sum > 2147483647LL) return 2147483647;
    if (sum < -2147483648LL) return -2147483647 - 1;
    return static_cast<int32_t>(sum);
}

// Writes the corners in the order top left, top right, bottom left, bottom right. Texture
// coordinates are not touched, so callers may set them beforehand.
void SetQuadCorners(QuadItem& quad, float x0, float y0, float x1, float y1, float z, uint32_t color) {
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        ScreenVertex& v = quad.vertices[i];
        v.x = xs[i];
        v.y = ys[i];
        v.z = z;
        v.rhw = 1.0f;
        v.color = color;
    }
}

void PlaceQuad(QuadItem& quad, float x, float y, float z) {
    quad.SetPosition(x, y, z);
    quad.SetRotation(0, 0, 0);
    quad.SetScale(1, 1, 1);
    quad.BuildWorld();
}

}  // namespace

// Maps priority 0 to depth 1.0 and 1048576 to 0.0, so a higher priority gives a smaller depth;
// 524288 gives 0.5. Nothing is clamped, and a priority outside that range gives a depth outside 0
// to 1.
float PriorityToDepth(Fixed16 priority) {
    const double difference = 1048576.0 - static_cast<double>(priority);
    return static_cast<float>(difference * (1.0 / 1048576.0));
}

void SpriteDrawer::DrawCell(int x, int y, int sheet, uint32_t cut, int alpha, float key) {
    DrawMgr& mgr = GetDrawMgr();
    int index = 0;
    CutSpriteItem* item = mgr.AllocCutSprite(index);
    if (!item) return;
    // These starting values, a 16 by 16 cell with no offset, are what gets drawn if the lookups
    // below leave them unwritten.
    int32_t sx = 0, sy = 0, w = kDefaultCutSize, h = kDefaultCutSize, ox = 0, oy = 0;
    mgr.GetCutPos(sheet, cut, sx, sy);
    mgr.GetCutSize(sheet, cut, w, h);
    mgr.GetCutOffset(sheet, cut, ox, oy);
    item->SetBlendMode(BLEND_ALPHA);
    item->SetSheet(sheet);
    const int32_t dx = Offset(x, ox);
    const int32_t dy = Offset(y, oy);
    // Source and destination share the same width and height, so the cell is drawn unscaled.
    item->SetRects(sx, sy, w, h, dx, dy, w, h, key, kScreenWidth, kScreenHeight);
    item->SetColor(255, 255, 255, alpha);
    mgr.SubmitCutSprite(DRAWLIST_2D, index, key);
}

void SpriteDrawer::DrawCellQuad(int x, int y, int sheet, uint32_t cut, int alpha, float key) {
    DrawMgr& mgr = GetDrawMgr();
    int index = 0;
    QuadItem* quad = mgr.AllocQuad(index);
    if (!quad) return;
    int32_t w = kDefaultCutSize, h = kDefaultCutSize, ox = 0, oy = 0;
    mgr.GetCutSize(sheet, cut, w, h);
    mgr.GetCutOffset(sheet, cut, ox, oy);
    quad->SetBlendMode(BLEND_ALPHA);
    quad->sheet = sheet;
    const float px = static_cast<float>(Offset(x, ox));
    const float py = static_cast<float>(Offset(y, oy));
    PlaceQuad(*quad, px, py, key);
    // A missing cut writes no texture coordinates: clear them first so that the quad does
    // not show whatever its last use left.
    for (ScreenVertex& v : quad->vertices) v.u = v.v = 0.0f;
    mgr.GetCutUV(sheet, cut, &quad->vertices[0].u, kScreenVertexFvf);
    SetQuadCorners(*quad, px, py, px + static_cast<float>(w), py + static_cast<float>(h), key,
                   Argb(alpha, 255, 255, 255));
    mgr.SubmitQuad(DRAWLIST_2D, index, key);
}

void SpriteDrawer::DrawScreen(ScreenFill fill) {
    DrawMgr& mgr = GetDrawMgr();
    int index = 0;
    // A sheet of -1 selects the plain colour path at the end. Otherwise the sheet's top-left 640
    // by 480 area is drawn with its position truncated to whole pixels and its depth fixed at 1.0.
    if (fill.sheet != -1) {
        CutSpriteItem* item = mgr.AllocCutSprite(index);
        if (!item) return;
        item->SetBlendMode(BLEND_ALPHA);
        item->SetSheet(fill.sheet);
        item->SetRects(0, 0, kScreenWidth, kScreenHeight, ToInt(fill.x), ToInt(fill.y), kScreenWidth, kScreenHeight,
                       1.0f, kScreenWidth, kScreenHeight);
        item->SetColor(fill.r, fill.g, fill.b, fill.a);
        mgr.SubmitCutSprite(DRAWLIST_2D, index, 1.0f);
        return;
    }
    // The vertices take their depth from the fill, while the sort key stays 1.0 as in the sheet
    // path.
    QueueColourQuad(fill.x, fill.y, fill.x + kScreenWidth, fill.y + kScreenHeight, fill.z, fill.r, fill.g, fill.b,
                    fill.a, 0, 0, 0, 1.0f);
}

// The corners and z go into the vertices, tx, ty and tz set the item's position, and key is used
// only for submission, so depth and sort order can differ.
void QueueColourQuad(float x0, float y0, float x1, float y1, float z, int r, int g, int b, int a, float tx,
                     float ty, float tz, float key) {
    DrawMgr& mgr = GetDrawMgr();
    int index = 0;
    QuadItem* quad = mgr.AllocQuad(index);
    if (!quad) return;
    quad->SetBlendMode(BLEND_ALPHA);
    quad->sheet = -1;
    PlaceQuad(*quad, tx, ty, tz);
    for (ScreenVertex& v : quad->vertices) v.u = v.v = 0.0f;
    SetQuadCorners(*quad, x0, y0, x1, y1, z, Argb(a, r, g, b));
    mgr.SubmitQuad(DRAWLIST_2D, index, key);
}
