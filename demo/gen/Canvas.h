#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demogen {

// A colour with straight (not premultiplied) alpha, each channel 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

// Colour from 0xRRGGBB and an alpha of 0 to 1.
Color Rgb(uint32_t rgb, float a = 1.0f);
// The colour a + (b - a) x t, alpha included.
Color Mix(const Color& a, const Color& b, float t);

// A picture in straight-alpha floating point that the drawing functions paint with
// anti-aliased edges; shapes are given by signed distance (negative inside).
class Canvas {
public:
    Canvas(int width, int height, Color fill = {0, 0, 0, 0});

    int Width() const { return width_; }
    int Height() const { return height_; }
    Color& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Color& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Paints `c` over pixel (x, y) with `coverage` (0 to 1); outside pixels are ignored.
    void Blend(int x, int y, const Color& c, float coverage);
    // Paints over the pixels of the box [x0, x1) x [y0, y1) whose centres the distance
    // function `sdf(px, py)` puts inside; `grow` widens the shape by that many pixels.
    template <class Sdf>
    void FillSdf(int x0, int y0, int x1, int y1, Sdf sdf, const Color& c, float grow = 0) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                float d = sdf(x + 0.5f, y + 0.5f) - grow;
                float cover = 0.5f - d;
                if (cover <= 0) continue;
                Blend(x, y, c, cover > 1 ? 1 : cover);
            }
    }
    // Per-pixel colour from `shade(px, py)` painted over the box.
    template <class ShadeFn>
    void Shade(int x0, int y0, int x1, int y1, ShadeFn shade) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Blend(x, y, shade(x + 0.5f, y + 0.5f), 1.0f);
    }

    void FillRect(int x, int y, int w, int h, const Color& c);
    void FillRoundRect(float x, float y, float w, float h, float radius, const Color& c, float grow = 0);
    void FillEllipse(float cx, float cy, float rx, float ry, const Color& c, float grow = 0);
    // A closed polygon, convex or not, by its corners in order.
    void FillPolygon(const std::vector<float>& xy, const Color& c, float grow = 0);
    // A line segment with round ends, `width` pixels wide.
    void StrokeLine(float x0, float y0, float x1, float y1, float width, const Color& c);
    // Vertical gradient from `top` to `bottom` over rows [y0, y1).
    void GradientV(int y0, int y1, const Color& top, const Color& bottom);

    // Text of the built-in 5 x 7 font (upper-case letters, digits, space and - . : / ! ? < >),
    // each font pixel `scale` screen pixels, glyphs 6 font pixels apart, with its top left
    // at (x, y).
    void Text(int x, int y, const std::string& text, int scale, const Color& c);
    // Text centred in the box (x, y, w, h), with a one-pixel shadow when `shadow` has alpha.
    void TextCentred(int x, int y, int w, int h, const std::string& text, int scale, const Color& c,
                     const Color& shadow = {0, 0, 0, 0});
    static int TextWidth(const std::string& text, int scale);

    // The pixels as 8-bit R, G, B, A rows from the top.
    std::vector<uint8_t> ToRgba8() const;
    // Writes the picture as a PNG with alpha; false (and a message on stderr) on failure.
    bool WritePng(const std::string& path) const;

private:
    int width_;
    int height_;
    std::vector<Color> pixels_;
};

// Signed distances.
float SdEllipse(float px, float py, float cx, float cy, float rx, float ry);
float SdRoundBox(float px, float py, float x, float y, float w, float h, float radius);
float SdPolygon(float px, float py, const std::vector<float>& xy);
float SdSegment(float px, float py, float x0, float y0, float x1, float y1);

// A small deterministic generator (xorshift32) for noise and star fields.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t Next();
    // Uniform in [0, 1).
    float Unit() { return (Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

private:
    uint32_t s_;
};

// Smooth value noise in [0, 1] at (x, y), cells `cell` pixels wide, from `seed`.
float ValueNoise(float x, float y, float cell, uint32_t seed);

}  // namespace demogen
