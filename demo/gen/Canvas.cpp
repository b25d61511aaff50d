/*
 * Implements a canvas of float colours with straight alpha, its drawing calls and its PNG output,
 * along with the distance functions, random generator and noise that the pictures are built from.
 * Rectangles, gradients and text end in Blend, which clips and mixes one pixel. Curved and slanted
 * shapes instead hand FillSdf a bounding box and a function giving the signed distance to their
 * edge, negative inside. Colours remain floats until ToRgba8 rounds them for WritePng.
 */
#include "Canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demogen {
namespace {

struct Glyph {
    char ch;
    // Seven rows of five characters each, '#' for a painted dot. Text reads all five without
    // checking, so a row must not be shorter.
    const char* rows[7];
};

// The built-in 5 x 7 font.
const Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
};

// Gives null for a character without a glyph, such as a lower-case letter; Text then leaves its
// place empty.
const Glyph* FindGlyph(char ch) {
    for (const Glyph& g : kFont)
        if (g.ch == ch) return &g;
    return nullptr;
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

// Red is the highest of the three bytes: 0xFF8000 gives 1, about 0.502 and 0.
Color Rgb(uint32_t rgb, float a) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

Color Mix(const Color& a, const Color& b, float t) {
    // t is not clamped: 0 gives a, 1 gives b, and values beyond that run past the two colours.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The width is widened to size_t before the multiplication, so the pixel count is not computed in
// int.
Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::Blend(int x, int y, const Color& c, float coverage) {
    // Pixels off the canvas are dropped here, so callers may let shapes run over the edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Color& d = At(x, y);
    float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    // Standard "over" mixing for colours not multiplied by their alpha, hence the division by
    // outA. White at 0.5 over opaque black gives alpha 1 and grey 0.5; over an empty pixel, keep
    // is 0, so the white stays pure with alpha 0.5.
    float outA = a + d.a * (1 - a);
    if (outA <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    float keep = d.a * (1 - a);
    d.r = (c.r * a + d.r * keep) / outA;
    d.g = (c.g * a + d.g * keep) / outA;
    d.b = (c.b * a + d.b * keep) / outA;
    d.a = outA;
}

void Canvas::FillRect(int x, int y, int w, int h, const Color& c) {
    // The loops are cut to the canvas before they start, so a large rectangle costs only its
    // visible part and a width or height of 0 or less paints nothing.
    for (int yy = std::max(0, y); yy < std::min(height_, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(width_, x + w); ++xx) Blend(xx, yy, c, 1.0f);
}

void Canvas::FillRoundRect(float x, float y, float w, float h, float radius, const Color& c, float grow) {
    // The box needs room for the growth, the soft edge and the casts, which cut toward zero; a
    // tight box would clip the rim. A grow of 1.5 gives a margin of 4.
    int m = static_cast<int>(std::ceil(grow)) + 2;
    FillSdf(
        static_cast<int>(x) - m, static_cast<int>(y) - m, static_cast<int>(x + w) + m, static_cast<int>(y + h) + m,
        [&](float px, float py) { return SdRoundBox(px, py, x, y, w, h, radius); }, c, grow);
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, const Color& c, float grow) {
    int m = static_cast<int>(std::ceil(grow)) + 2;
    FillSdf(
        static_cast<int>(cx - rx) - m, static_cast<int>(cy - ry) - m, static_cast<int>(cx + rx) + m,
        static_cast<int>(cy + ry) + m, [&](float px, float py) { return SdEllipse(px, py, cx, cy, rx, ry); }, c, grow);
}

void Canvas::FillPolygon(const std::vector<float>& xy, const Color& c, float grow) {
    // The limits start inside out so that the first point replaces them. Coordinates are x, y
    // pairs, and an odd number left at the end is ignored.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        x0 = std::min(x0, xy[i]);
        x1 = std::max(x1, xy[i]);
        y0 = std::min(y0, xy[i + 1]);
        y1 = std::max(y1, xy[i + 1]);
    }
    int m = static_cast<int>(std::ceil(grow)) + 2;
    FillSdf(
        static_cast<int>(x0) - m, static_cast<int>(y0) - m, static_cast<int>(x1) + m, static_cast<int>(y1) + m,
        [&](float px, float py) { return SdPolygon(px, py, xy); }, c, grow);
}

// Taking half the width off the distance to the segment turns it into a solid stroke with round
// ends.
void Canvas::StrokeLine(float x0, float y0, float x1, float y1, float width, const Color& c) {
    int m = static_cast<int>(std::ceil(width)) + 2;
    FillSdf(
        static_cast<int>(std::min(x0, x1)) - m, static_cast<int>(std::min(y0, y1)) - m,
        static_cast<int>(std::max(x0, x1)) + m, static_cast<int>(std::max(y0, y1)) + m,
        [&](float px, float py) { return SdSegment(px, py, x0, y0, x1, y1) - width / 2; }, c);
}

void Canvas::GradientV(int y0, int y1, const Color& top, const Color& bottom) {
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
        // Dividing by the height less 1 makes the last row exactly the bottom colour: rows 0 to
        // 299 give 299 / 299 = 1. A single row takes the top colour and avoids dividing by 0.
        // Measuring from y0 keeps the slope right when the top rows are clipped.
        float t = y1 - y0 > 1 ? static_cast<float>(y - y0) / (y1 - y0 - 1) : 0;
        Color c = Mix(top, bottom, t);
        for (int x = 0; x < width_; ++x) Blend(x, y, c, 1.0f);
    }
}

int Canvas::TextWidth(const std::string& text, int scale) {
    // A character takes 5 columns and a gap of 1, and the last gap is not counted: four characters
    // at scale 2 are (4 * 6 - 1) * 2 = 46 pixels.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

void Canvas::Text(int x, int y, const std::string& text, int scale, const Color& c) {
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = FindGlyph(text[i]);
        if (!g) continue;
        // Placed by index, so a skipped character still takes up its 6 columns and the result
        // agrees with TextWidth.
        int gx = x + static_cast<int>(i) * 6 * scale;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g->rows[row][col] == '#') FillRect(gx + col * scale, y + row * scale, scale, scale, c);
    }
}

void Canvas::TextCentred(int x, int y, int w, int h, const std::string& text, int scale, const Color& c,
                         const Color& shadow) {
    // Nineteen characters at scale 3 are 339 wide; in a box of 460 at x = 90 they start at 90 +
    // 121 / 2 = 150. Text wider than the box starts left of it.
    int tx = x + (w - TextWidth(text, scale)) / 2;
    int ty = y + (h - 7 * scale) / 2;
    // The shadow goes first, so that the text covers it, and is moved by one pixel at any scale. A
    // shadow with alpha 0 is skipped.
    if (shadow.a > 0) Text(tx + 1, ty + 1, text, scale, shadow);
    Text(tx, ty, text, scale, c);
}

std::vector<uint8_t> Canvas::ToRgba8() const {
    std::vector<uint8_t> out(pixels_.size() * 4);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Color& c = pixels_[i];
        // Clamping first keeps the rounded value within a byte; 0.5 becomes 127.5 and rounds to
        // 128.
        out[i * 4 + 0] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255));
        out[i * 4 + 1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255));
        out[i * 4 + 2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255));
        out[i * 4 + 3] = static_cast<uint8_t>(std::lround(Clamp01(c.a) * 255));
    }
    return out;
}

bool Canvas::WritePng(const std::string& path) const {
    std::vector<uint8_t> rgba = ToRgba8();
    // libpng's simplified interface wants the structure zeroed and the version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are tightly packed, as ToRgba8 lays them out.
    // It returns 0 on failure and leaves the reason in image.message.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "demo-gen: cannot write '%s': %s\n", path.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

// k is 1 on the edge, and dividing k - 1 by the length of its gradient, g / k, turns it into
// pixels. For a circle of radius 10 and a point 12 from the centre, k = 1.2 and g = 0.12, so the
// result is 0.2 * 1.2 / 0.12 = 2. Both radii must be nonzero.
float SdEllipse(float px, float py, float cx, float cy, float rx, float ry) {
    float dx = (px - cx) / rx, dy = (py - cy) / ry;
    float k = std::sqrt(dx * dx + dy * dy);
    // Scaled to pixels by the gradient length, which keeps the edge one pixel soft.
    float gx = dx / rx, gy = dy / ry;
    float g = std::sqrt(gx * gx + gy * gy);
    // At the centre the gradient vanishes, so the distance to the nearest edge, the smaller
    // radius, is returned directly.
    if (g < 1e-6f) return -std::min(rx, ry);
    return (k - 1) * k / g;
}

float SdRoundBox(float px, float py, float x, float y, float w, float h, float radius) {
    float cx = x + w / 2, cy = y + h / 2;
    // Measured from an inner box shrunk by the radius, which is taken off again at the end to
    // round the corners. The first term counts outside that box, the second inside: the middle of
    // a 20 x 20 box with radius 4 gives 0 - 6 - 4 = -10.
    float qx = std::fabs(px - cx) - (w / 2 - radius);
    float qy = std::fabs(py - cy) - (h / 2 - radius);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Finds the smallest squared distance to an edge and flips the sign at each edge crossed by a ray
// from the point, so the points may run in either direction. Fewer than 3 points count as far
// outside.
float SdPolygon(float px, float py, const std::vector<float>& xy) {
    size_t n = xy.size() / 2;
    if (n < 3) return 1e9f;
    float d = 1e18f;
    float s = 1.0f;
    // j trails i and starts at the last point, which closes the outline without repeating the
    // first one.
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        float vix = xy[2 * i], viy = xy[2 * i + 1], vjx = xy[2 * j], vjy = xy[2 * j + 1];
        float ex = vjx - vix, ey = vjy - viy;
        float wx = px - vix, wy = py - viy;
        // The clamp keeps the nearest point on the edge itself. Neighbouring points must differ,
        // because an edge of length 0 makes this 0 / 0.
        float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        // One end of the edge is included and the other left out, so a corner level with the point
        // is not counted twice.
        bool c1 = py >= viy, c2 = py<vjy, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float SdSegment(float px, float py, float x0, float y0, float x1, float y1) {
    float ex = x1 - x0, ey = y1 - y0, wx = px - x0, wy = py - y0;
    float len2 = ex * ex + ey * ey;
    // A segment whose ends coincide has no direction; t = 0 then gives the distance to that point.
    float t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0f, 1.0f) : 0.0f;
    float dx = wx - ex * t, dy = wy - ey * t;
    return std::sqrt(dx * dx + dy * dy);
}

// A 32-bit xorshift step. The state must not be 0, since every later result would then be 0 as
// well.
uint32_t Rng::Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
}

namespace {
float Hash(int x, int y, uint32_t seed) {
    // The casts make negative cell numbers wrap in a defined way before they are mixed with the
    // seed.
    uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<uint32_t>(y) * 0x85EBCA77u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24, so the result is at
    // least 0 and below 1.
    return (h >> 8) * (1.0f / 16777216.0f);
}
}  // namespace

float ValueNoise(float x, float y, float cell, uint32_t seed) {
    float fx = x / cell, fy = y / cell;
    // floor rather than a plain cast, so that -0.5 falls in cell -1 and not in cell 0 with its
    // positive neighbours.
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - ix, ty = fy - iy;
    // Eases the position so that the slope is 0 at the cell borders and the grid does not show:
    // 0.25 becomes 0.0625 * 2.5, about 0.156.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    // Mixes the upper two corners by tx, then the lower two, then both results by ty. The value
    // therefore stays between those of the four corners.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace demogen
