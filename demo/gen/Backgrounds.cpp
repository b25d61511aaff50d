/*
 * Paints the 640 x 480 scenery pictures and the town map, and hands them to an OutDir. Each scene
 * lays down opaque layers over its canvas first and then paints from back to front, so the order
 * of the calls decides what hides what. Random detail comes from generators with constant seeds,
 * so running it again repeats the pictures; one more draw from a generator changes all that it
 * places afterwards. The map's picture and its attribute grid are built from one table of areas,
 * which keeps the two aligned.
 */
#include <cmath>

#include "Pictures.h"
#include "writers/MapFileWriter.h"

namespace demogen {
namespace {

constexpr int kW = 640;
constexpr int kH = 480;

// Cells of the map attribute grid: the story screen reads it in 16 x 16 pixel cells.
constexpr int kCell = 16;
// 40 columns by 30 rows. The picture size must stay a multiple of the cell size, or the strip left
// over at the right or bottom would have no cells.
constexpr int kMapCols = kW / kCell;
constexpr int kMapRows = kH / kCell;

// A soft halo of rings around a disc at (cx, cy) of radius r.
void Glow(Canvas& c, float cx, float cy, float r, uint32_t rgb, float reach) {
    // The rings are filled discs that overlap, so their faint alphas add up towards the middle:
    // the rim lies under one layer (0.06), the edge of the inner disc under all eight, about 1 -
    // 0.94^8 = 0.39. The solid disc has to be painted after this call.
    for (int i = 8; i >= 1; --i) c.FillEllipse(cx, cy, r + reach * i / 8, r + reach * i / 8, Rgb(rgb, 0.06f));
}

// Two noise scales with weights that sum to 1 keep n in 0 to 1, and stretching y makes the clouds
// wider than high. Only noise above 1 - cover shows: with cover 0.45 the threshold is 0.55, so n =
// 0.75 gives alpha 0.5. The cap lets some sky through the densest parts.
void Clouds(Canvas& c, int y0, int y1, uint32_t seed, float cover) {
    c.Shade(0, y0, kW, y1, [&](float x, float y) {
        float n = ValueNoise(x, y * 2.2f, 90, seed) * 0.6f + ValueNoise(x, y * 2.2f, 30, seed + 1) * 0.4f;
        float a = (n - (1 - cover)) * 2.5f;
        a = a < 0 ? 0 : (a > 0.85f ? 0.85f : a);
        return Color{1, 1, 1, a};
    });
}

Canvas DrawStreet() {
    Canvas c(kW, kH);
    // Both gradients have the same colour at row 300, so the sky shows no seam there.
    c.GradientV(0, 300, Rgb(0x3A2A6A), Rgb(0xF4A060));
    c.GradientV(300, kH, Rgb(0xF4A060), Rgb(0xC06848));
    Glow(c, 380, 96, 40, 0xFFE0A0, 40);
    c.FillEllipse(380, 96, 40, 40, Rgb(0xFFF0C8));
    Rng rng(0x5EED0002);
    // Two rows of buildings, the far row paler.
    for (int row = 0; row < 2; ++row) {
        Color wall = row == 0 ? Rgb(0x6A4A7A) : Rgb(0x3A2848);
        // Starting left of the picture lets its edge cut the first building.
        int x = -10;
        while (x < kW) {
            int w = static_cast<int>(rng.Range(50, 110));
            int h = static_cast<int>(rng.Range(row == 0 ? 120 : 80, row == 0 ? 230 : 170));
            // The walls run 10 pixels below row 340, where the strip painted later covers their
            // feet.
            int top = 340 - h;
            c.FillRect(x, top, w, h + 10, wall);
            // The last window row starts above 320 and so ends above the strip at 340.
            for (int wy = top + 12; wy < 320; wy += 22)
                for (int wx = x + 8; wx + 10 < x + w - 4; wx += 18)
                    if (rng.Unit() < (row == 0 ? 0.35f : 0.5f))
                        c.FillRect(wx, wy, 10, 12, Rgb(0xFFD878, row == 0 ? 0.6f : 0.9f));
            x += w + static_cast<int>(rng.Range(0, 12));
        }
    }
    c.FillRect(0, 340, kW, 30, Rgb(0x8A7A80));
    c.FillRect(0, 370, kW, 110, Rgb(0x3A3A44));
    for (int x = 10; x < kW; x += 80) c.FillRect(x, 422, 44, 6, Rgb(0xE8E0C0));
    // Poles stand 230 pixels apart and each wire runs to the next pole, so the third one, at 550,
    // starts none.
    for (int p = 0; p < 3; ++p) {
        float px = 90 + p * 230.0f;
        c.FillRect(static_cast<int>(px), 150, 8, 200, Rgb(0x2A2030));
        c.FillRect(static_cast<int>(px) - 20, 162, 48, 5, Rgb(0x2A2030));
        if (p < 2) {
            c.StrokeLine(px + 4, 165, px + 234, 165, 1.5f, Rgb(0x2A2030, 0.8f));
            c.StrokeLine(px - 16, 165, px + 214, 175, 1.2f, Rgb(0x2A2030, 0.6f));
        }
    }
    return c;
}

Canvas DrawPark() {
    Canvas c(kW, kH);
    c.GradientV(0, 300, Rgb(0x4A8AE0), Rgb(0xB8DCF8));
    Clouds(c, 0, 240, 0x5EED0003, 0.45f);
    c.FillEllipse(120, 330, 260, 80, Rgb(0x6AAA6A));
    c.FillEllipse(520, 320, 240, 70, Rgb(0x7AB87A));
    c.Shade(0, 300, kW, kH, [](float x, float y) {
        float n = ValueNoise(x, y, 14, 0x5EED0004) * 0.5f + ValueNoise(x, y, 5, 0x5EED0005) * 0.5f;
        return Mix(Rgb(0x4A9A40), Rgb(0x6ABA58), n);
    });
    // The path narrows from 140 pixels at the bottom edge to 20 at row 300, which gives it depth.
    c.FillPolygon({250, kH, 390, kH, 330, 300, 310, 300}, Rgb(0xE0D0A0));
    // A tree: trunk, then clusters of leaves from dark to light.
    c.FillPolygon({500, 420, 530, 420, 522, 250, 508, 250}, Rgb(0x6A4A30));
    Rng rng(0x5EED0006);
    for (int layer = 0; layer < 3; ++layer) {
        // The float division gives the three layers 0, 0.5 and 1; in integers the middle layer
        // would be as dark as the first.
        Color leaf = Mix(Rgb(0x2A6A30), Rgb(0x5AA848), layer / 2.0f);
        for (int i = 0; i < 9; ++i)
            c.FillEllipse(515 + rng.Range(-80, 80), 200 + rng.Range(-70, 50) - layer * 8, rng.Range(30, 50),
                          rng.Range(26, 40), leaf);
    }
    // A bench.
    c.FillRect(120, 380, 130, 10, Rgb(0x8A5A30));
    c.FillRect(120, 360, 130, 8, Rgb(0x8A5A30));
    c.FillRect(128, 390, 6, 30, Rgb(0x3A3A3A));
    c.FillRect(236, 390, 6, 30, Rgb(0x3A3A3A));
    return c;
}

Canvas DrawNight() {
    Canvas c(kW, kH);
    c.GradientV(0, kH, Rgb(0x060A24), Rgb(0x2A2050));
    Rng rng(0x5EED0007);
    // Stars go down before the moon and the hills, which then hide the ones behind them.
    for (int i = 0; i < 220; ++i) {
        float r = rng.Range(0.5f, 1.6f);
        c.FillEllipse(rng.Range(0, kW), rng.Range(0, 330), r, r, Rgb(0xFFFFFF, rng.Range(0.3f, 1.0f)));
    }
    Glow(c, 160, 110, 40, 0xFFF8D0, 40);
    c.FillEllipse(160, 110, 40, 40, Rgb(0xFFF8D0));
    c.FillEllipse(148, 100, 8, 7, Rgb(0xE8E0B0));
    c.FillEllipse(172, 124, 6, 5, Rgb(0xE8E0B0));
    c.FillEllipse(180, 400, 300, 90, Rgb(0x141830));
    c.FillEllipse(520, 410, 260, 80, Rgb(0x0E1226));
    c.FillRect(0, 420, kW, 60, Rgb(0x0A0C1C));
    for (int i = 0; i < 60; ++i)
        c.FillRect(static_cast<int>(rng.Range(0, kW)), static_cast<int>(rng.Range(425, 470)), 3, 3,
                   Rgb(0xFFD070, rng.Range(0.5f, 1.0f)));
    return c;
}

Canvas DrawEventPicture() {
    Canvas c(kW, kH);
    c.GradientV(0, kH, Rgb(0xF8B070), Rgb(0x8A3A6A));
    Glow(c, 320, 330, 120, 0xFFE8B0, 60);
    c.FillEllipse(320, 330, 120, 120, Rgb(0xFFF0D0));
    // The centre lies below the picture, so only the top of the ellipse shows, as curved ground
    // that peaks at row 380 and covers the foot of the sun.
    c.FillEllipse(320, 560, 520, 180, Rgb(0x3A2040));
    DrawCharacter(c, 1, 1, 330, 70, 1.0f);
    DrawCharacter(c, 0, 1, 30, 50, 1.0f);
    // Petals drifting across.
    Rng rng(0x5EED0008);
    for (int i = 0; i < 40; ++i) {
        float x = rng.Range(0, kW), y = rng.Range(0, kH);
        c.FillEllipse(x, y, 5, 3, Rgb(0xFFC8D8, 0.9f));
    }
    return c;
}

Canvas DrawTitle() {
    Canvas c(kW, kH);
    c.GradientV(0, kH, Rgb(0x1A1A4A), Rgb(0xC06090));
    Rng rng(0x5EED0009);
    for (int i = 0; i < 26; ++i) {
        float r = rng.Range(12, 50);
        c.FillEllipse(rng.Range(0, kW), rng.Range(0, kH), r, r, Rgb(0xFFE0F0, rng.Range(0.05f, 0.18f)));
    }
    // The dark panel dims the discs behind it so that the text stands out.
    c.FillRoundRect(90, 70, 460, 150, 20, Rgb(0x000000, 0.25f));
    c.TextCentred(90, 80, 460, 100, "TSUZURI", 12, Rgb(0xFFF4FA), Rgb(0x401040, 0.8f));
    c.TextCentred(90, 170, 460, 40, "A VISUAL NOVEL DEMO", 3, Rgb(0xFFD8E8), Rgb(0x401040, 0.8f));
    return c;
}

Canvas DrawSystemBackdrop() {
    Canvas c(kW, kH);
    c.GradientV(0, kH, Rgb(0x1A2440), Rgb(0x2A3A5A));
    // Each stripe moves 480 pixels to the right on its way up, so the first must start at -480 to
    // reach the top left corner.
    for (int x = -kH; x < kW; x += 24) c.StrokeLine(static_cast<float>(x), kH, x + 480.0f, 0, 6, Rgb(0xFFFFFF, 0.03f));
    c.FillRoundRect(20, 20, 600, 440, 12, Rgb(0xFFFFFF, 0.08f));
    // Taking the absolute distance minus 1 turns the filled box into an outline, one pixel to each
    // side of its edge. The painted box is 10 pixels larger all round so that the line isn't
    // clipped.
    c.FillSdf(
        10, 10, 630, 470, [](float px, float py) { return std::fabs(SdRoundBox(px, py, 20, 20, 600, 440, 12)) - 1.0f; },
        Rgb(0xC8D8F0, 0.6f));
    return c;
}

// One area of the town map, in map cells.
struct MapArea {
    // Value stored in the grid for each cell of the area; 0 is left for cells outside the areas.
    int code;
    int col, row, cols, rows;
    const char* label;
    uint32_t colour;
};

// Areas must stay inside the 40 x 30 grid, since MakeMap writes their cells without a bounds
// check. STATION, for example, ends before column 36 and row 26. Where two overlapped, the later
// one would win.
const MapArea kAreas[] = {
    {1, 3, 3, 10, 8, "SCHOOL", 0xE8E0D0},
    {2, 25, 3, 9, 7, "SHOP", 0xF0B070},
    {3, 24, 18, 12, 8, "STATION", 0xA0B8D8},
    {4, 3, 18, 10, 9, "PARK", 0x58A050},
};

void MakeMap(OutDir& out) {
    Canvas c(kW, kH);
    c.Shade(0, 0, kW, kH,
            [](float x, float y) { return Mix(Rgb(0xA8C888), Rgb(0xB8D898), ValueNoise(x, y, 24, 0x5EED000A)); });
    // Roads on whole cells: one across, one down.
    c.FillRect(0, 14 * kCell, kW, 2 * kCell, Rgb(0x8A8A90));
    c.FillRect(19 * kCell, 0, 2 * kCell, kH, Rgb(0x8A8A90));
    // The dashes are two pixels thick and straddle the middle of the road, here rows 239 and 240.
    for (int x = 0; x < kW; x += 32) c.FillRect(x, 15 * kCell - 1, 16, 2, Rgb(0xF0F0E0));
    for (int y = 0; y < kH; y += 32) c.FillRect(20 * kCell - 1, y, 2, 16, Rgb(0xF0F0E0));
    // One byte per cell, row by row from the top.
    std::vector<uint8_t> layer(static_cast<size_t>(kMapCols) * kMapRows, 0);
    for (const MapArea& a : kAreas) {
        float x = static_cast<float>(a.col * kCell), y = static_cast<float>(a.row * kCell);
        float w = static_cast<float>(a.cols * kCell), h = static_cast<float>(a.rows * kCell);
        // Shadow, then a dark shape grown by 1.5 pixels, then the fill, which leaves only a rim of
        // the dark one visible.
        c.FillRoundRect(x + 3, y + 5, w, h, 6, Rgb(0x000000, 0.25f));
        c.FillRoundRect(x, y, w, h, 6, Rgb(0x303030), 1.5f);
        c.FillRoundRect(x, y, w, h, 6, Rgb(a.colour));
        // Code 4 is the park, which gets trees where the other areas get windows.
        if (a.code == 4) {
            Rng rng(0x5EED000B);
            for (int i = 0; i < 12; ++i)
                c.FillEllipse(x + rng.Range(14, w - 14), y + rng.Range(14, h - 30), 10, 10, Rgb(0x2A7A30));
        } else {
            // Windows are 10 pixels high and start above h - 36, so they end before the label at h
            // - 26.
            for (float wy = y + 12; wy < y + h - 36; wy += 20)
                for (float wx = x + 12; wx < x + w - 16; wx += 22)
                    c.FillRect(static_cast<int>(wx), static_cast<int>(wy), 12, 10, Rgb(0x4A6A9A, 0.8f));
        }
        int labelW = Canvas::TextWidth(a.label, 2) + 12;
        c.FillRoundRect(x + (w - labelW) / 2, y + h - 26, static_cast<float>(labelW), 20, 4, Rgb(0x202040, 0.85f));
        c.TextCentred(static_cast<int>(x), static_cast<int>(y + h - 26), static_cast<int>(w), 20, a.label, 2,
                      Rgb(0xFFFFFF));
        // Marks the cells under the rectangle just drawn; the first cell of SCHOOL, row 3 and
        // column 3, is index 3 * 40 + 3 = 123.
        for (int r = a.row; r < a.row + a.rows; ++r)
            for (int col = a.col; col < a.col + a.cols; ++col)
                layer[static_cast<size_t>(r) * kMapCols + col] = static_cast<uint8_t>(a.code);
    }
    out.Png("map.png", c);
    out.Bytes("map.atb", writers::MapFile(kMapCols, kMapRows, {layer}));
}

}  // namespace

Canvas DrawRoom() {
    Canvas c(kW, kH);
    c.GradientV(0, 330, Rgb(0xF0E4CC), Rgb(0xD8C8A8));
    // Floor boards.
    c.GradientV(330, kH, Rgb(0xA87850), Rgb(0x805030));
    // Odd rows shift their joints by 70, half a board, so that joints never line up between
    // neighbouring rows.
    for (int y = 330, row = 0; y < kH; y += 25, ++row) {
        c.FillRect(0, y, kW, 2, Rgb(0x5A3820, 0.6f));
        for (int x = (row % 2) * 70; x < kW; x += 140) c.FillRect(x, y, 2, 25, Rgb(0x5A3820, 0.4f));
    }
    // Covers the seam between wall and floor at row 330.
    c.FillRect(0, 322, kW, 10, Rgb(0x8A6A4A));
    // The window with sky and curtains.
    c.FillRect(372, 52, 216, 196, Rgb(0xF8F8F0));
    c.Shade(380, 60, 580, 240, [](float, float y) { return Mix(Rgb(0x70A8F0), Rgb(0xC8E4FF), (y - 60) / 180); });
    // Clouds fill the same opening as the sky; the window bars come later so that they stay in
    // front.
    c.Shade(380, 60, 580, 240, [](float x, float y) {
        float n = ValueNoise(x, y * 2, 40, 0x5EED0001);
        float a = (n - 0.55f) * 3;
        return Color{1, 1, 1, a < 0 ? 0 : (a > 0.9f ? 0.9f : a)};
    });
    c.FillRect(476, 60, 8, 180, Rgb(0xF8F8F0));
    c.FillRect(380, 146, 200, 8, Rgb(0xF8F8F0));
    c.FillPolygon({360, 40, 410, 40, 395, 150, 405, 270, 350, 270}, Rgb(0xE08890));
    c.FillPolygon({550, 40, 600, 40, 610, 270, 555, 270, 565, 150}, Rgb(0xE08890));
    c.FillRect(350, 34, 262, 8, Rgb(0x8A6A4A));
    // Light from the window on the floor.
    c.FillPolygon({380, 332, 580, 332, 520, 480, 260, 480}, Rgb(0xFFF8E0, 0.18f));
    // A bookshelf.
    c.FillRect(40, 110, 170, 220, Rgb(0x7A5030));
    c.FillRect(48, 118, 154, 204, Rgb(0x5A3820));
    Rng rng(0x5EED0000);
    const uint32_t spines[] = {0xC04040, 0x4070C0, 0x40A060, 0xE0C050, 0x8050A0, 0xD08040};
    for (int shelf = 0; shelf < 3; ++shelf) {
        // Shelves lie 68 pixels apart and are 6 thick, which leaves 62 for books less than 58
        // high.
        int base = 182 + shelf * 68;
        c.FillRect(48, base, 154, 6, Rgb(0x7A5030));
        for (int x = 52; x < 194;) {
            int w = static_cast<int>(rng.Range(8, 16));
            int h = static_cast<int>(rng.Range(40, 58));
            // Ends the row once a book would pass x = 198, four pixels short of the inner right
            // side.
            if (x + w > 198) break;
            c.FillRect(x, base - h, w, h, Rgb(spines[rng.Next() % 6]));
            c.FillRect(x + 2, base - h + 6, w - 4, 3, Rgb(0xFFFFFF, 0.5f));
            x += w + 1;
        }
    }
    return c;
}

// A failed write doesn't stop the ones after it; OutDir keeps the failure for the caller to check
// with Ok().
void MakeBackgrounds(OutDir& out) {
    out.Png("bg_room.png", DrawRoom());
    out.Png("bg_street.png", DrawStreet());
    out.Png("bg_park.png", DrawPark());
    out.Png("bg_night.png", DrawNight());
    out.Png("cg_01.png", DrawEventPicture());
    out.Png("title.png", DrawTitle());
    out.Png("sys_bg.png", DrawSystemBackdrop());
    MakeMap(out);
}

}  // namespace demogen
