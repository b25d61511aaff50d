/*
 * Paints two cartoon characters out of flat ellipses, polygons and lines, back to front, so that
 * later shapes hide parts of earlier ones. DrawCharacter picks a colour set and sends shapes in
 * design-box coordinates through a Pen, which scales and moves them onto the canvas.
 * CharacterSprite does this at scale 1 on an empty canvas, and MakeCharacters writes the four
 * sprites to the output folder.
 */
#include "Pictures.h"

namespace demogen {
namespace {

constexpr int kSpriteW = 280;
constexpr int kSpriteH = 440;
// In design units: Pen multiplies it by its scale, so the outline keeps its proportion to the
// figure.
constexpr float kOutline = 1.6f;

struct Style {
    uint32_t hair, uniform, accent, eyes, skin;
    bool longHair;
};

const Style kStyles[2] = {
    {0x4A2A4A, 0x2E3A6A, 0xD03040, 0x7A3A2A, 0xFBE3D0, true},
    {0xB07A40, 0x3A4A3A, 0x3050A0, 0x304060, 0xF6DCC4, false},
};

// Draws in the character's design box, scaled and moved onto the canvas, each shape with
// a dark outline under it.
class Pen {
public:
    Pen(Canvas& c, float x, float y, float s) : c_(c), x_(x), y_(y), s_(s) {}

    void Ellipse(float cx, float cy, float rx, float ry, uint32_t rgb, bool outline = true, float a = 1) {
        // The outline is the whole shape in the dark colour, 1.6 design units wider, not a ring.
        // It must go first, and with `a` below 1 it would show through the fill.
        if (outline) c_.FillEllipse(X(cx), Y(cy), rx * s_, ry * s_, Rgb(kLine, a), kOutline * s_);
        c_.FillEllipse(X(cx), Y(cy), rx * s_, ry * s_, Rgb(rgb, a));
    }
    void Poly(std::vector<float> xy, uint32_t rgb, bool outline = true, float a = 1) {
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            xy[i] = X(xy[i]);
            xy[i + 1] = Y(xy[i + 1]);
        }
        if (outline) c_.FillPolygon(xy, Rgb(kLine, a), kOutline * s_);
        c_.FillPolygon(xy, Rgb(rgb, a));
    }
    void Line(float x0, float y0, float x1, float y1, float w, uint32_t rgb) {
        c_.StrokeLine(X(x0), Y(y0), X(x1), Y(y1), w * s_, Rgb(rgb));
    }

private:
    static constexpr uint32_t kLine = 0x2A1A24;
    // Design x 140 with the pen at x 100 and scale 0.5 lands on 100 + 140 x 0.5 = 170.
    float X(float v) const { return x_ + v * s_; }
    float Y(float v) const { return y_ + v * s_; }
    Canvas& c_;
    float x_, y_, s_;
};

}  // namespace

void DrawCharacter(Canvas& c, int who, int face, float x, float y, float scale) {
    // Only the lowest bit picks the style, so the index stays within the table for any `who`.
    const Style& st = kStyles[who & 1];
    Pen p(c, x, y, scale);
    if (st.longHair) p.Poly({62, 110, 218, 110, 232, 330, 48, 330}, st.hair);
    // Body: torso, collar, arms.
    p.Poly({60, 215, 220, 215, 236, 440, 44, 440}, st.uniform);
    p.Poly({28, 250, 64, 216, 78, 300, 62, 440, 30, 440}, st.uniform);
    p.Poly({252, 250, 216, 216, 202, 300, 218, 440, 250, 440}, st.uniform);
    p.Poly({118, 178, 162, 178, 160, 222, 120, 222}, st.skin);
    p.Poly({104, 212, 140, 262, 176, 212, 164, 204, 140, 236, 116, 204}, 0xF4F4F4);
    if (st.longHair) {
        p.Poly({140, 236, 112, 226, 112, 258}, st.accent);
        p.Poly({140, 236, 168, 226, 168, 258}, st.accent);
        p.Ellipse(140, 238, 8, 8, st.accent);
    } else {
        p.Poly({132, 232, 148, 232, 154, 320, 140, 336, 126, 320}, st.accent);
    }
    p.Line(70, 300, 80, 430, 1.5f, 0x1A2040);
    p.Line(210, 300, 200, 430, 1.5f, 0x1A2040);
    // Head.
    p.Ellipse(140, 112, 72, 78, st.hair);
    p.Ellipse(72, 128, 10, 16, st.skin);
    p.Ellipse(208, 128, 10, 16, st.skin);
    p.Ellipse(140, 124, 64, 70, st.skin);
    // Fringe: a zigzag over the forehead.
    std::vector<float> fringe = {64, 120, 70, 66, 100, 40, 140, 32, 180, 40, 210, 66, 216, 120};
    // The top edge above runs left to right, so the tips run back right to left and the closed
    // outline does not cross itself. Their y alternates between lock ends (104 to 112) and gaps
    // (82 to 86).
    const float tips[] = {206, 112, 192, 86, 176, 108, 160, 82, 140, 104, 120, 82, 104, 108, 88, 86, 74, 112};
    fringe.insert(fringe.end(), std::begin(tips), std::end(tips));
    p.Poly(fringe, st.hair);
    if (st.longHair) {
        p.Poly({58, 110, 78, 110, 74, 260, 52, 250}, st.hair);
        p.Poly({222, 110, 202, 110, 206, 260, 228, 250}, st.hair);
        p.Ellipse(196, 62, 14, 10, st.accent);
    }
    // Face.
    if (face == 0) {
        for (float ex : {112.0f, 168.0f}) {
            p.Ellipse(ex, 132, 11, 15, 0xFFFFFF);
            // Only the white carries an outline; iris, pupil and highlight go on top of it,
            // smallest last.
            p.Ellipse(ex, 134, 8, 12, st.eyes, false);
            p.Ellipse(ex, 136, 4, 6, 0x1A1010, false);
            p.Ellipse(ex - 3, 129, 3, 3, 0xFFFFFF, false);
        }
        p.Line(132, 166, 148, 166, 2.2f, 0x8A3A3A);
    } else {
        for (float ex : {112.0f, 168.0f}) {
            p.Line(ex - 11, 136, ex, 126, 3.0f, 0x2A1A24);
            p.Line(ex, 126, ex + 11, 136, 3.0f, 0x2A1A24);
        }
        p.Poly({126, 160, 154, 160, 148, 172, 140, 175, 132, 172}, 0xC84850);
    }
    p.Line(112, 106, 124, 104, 2.0f, st.hair);
    p.Line(156, 104, 168, 106, 2.0f, st.hair);
    // No outline here: at this low alpha the dark shape would show through the blush.
    p.Ellipse(98, 156, 11, 6, 0xF08080, false, face == 0 ? 0.25f : 0.45f);
    p.Ellipse(182, 156, 11, 6, 0xF08080, false, face == 0 ? 0.25f : 0.45f);
}

Canvas CharacterSprite(int who, int face) {
    Canvas c(kSpriteW, kSpriteH);
    DrawCharacter(c, who, face, 0, 0, 1.0f);
    return c;
}

void MakeCharacters(OutDir& out) {
    out.Png("chara_a_1.png", CharacterSprite(0, 0));
    out.Png("chara_a_2.png", CharacterSprite(0, 1));
    out.Png("chara_b_1.png", CharacterSprite(1, 0));
    out.Png("chara_b_2.png", CharacterSprite(1, 1));
}

}  // namespace demogen
