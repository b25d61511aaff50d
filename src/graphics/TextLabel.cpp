#include "graphics/TextLabel.h"

#include <algorithm>
#include <memory>
#include <new>

#include "graphics/GlyphText.h"
#include "graphics/Texture.h"

namespace {

// Clips [pos, pos + size) against [0, limit) on one edge: the near one when it lies
// outside, else the far one. Worked in 64 bits so that script values cannot overflow.
void ClipEdge(int32_t& pos, int32_t& size, int32_t limit) {
    if (pos < 0) {
        const long long grown = static_cast<long long>(size) + pos;
        size = static_cast<int32_t>(grown < INT32_MIN ? INT32_MIN : grown);
        pos = 0;
    } else if (static_cast<long long>(pos) + size > limit) {
        size = limit - pos;
    }
}

// Clears the part of a box that lies inside the texture: a box may reach past the
// texture's edge, and a fill that reaches outside would clear nothing at all.
void ClearBox(int texture, int width, int height, const TextLabel& label) {
    long long x0 = label.x, y0 = label.y;
    long long x1 = x0 + label.w, y1 = y0 + label.h;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > width ? width : x1;
    y1 = y1 > height ? height : y1;
    if (x1 <= x0 || y1 <= y0) return;
    FillTextureRect(texture, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                    static_cast<int>(y1 - y0), 0, 0, 0, 0);
}

}  // namespace

TextLabelSet::~TextLabelSet() {
    labels_.Clear();
    texture_ = -1;
}

void TextLabelSet::Bind(int textureHandle) {
    texture_ = textureHandle;
    GetTextureSize(textureHandle, &width_, &height_);
    GetTextureSurfaceSize(textureHandle, &textureWidth_, &textureHeight_);
}

int TextLabelSet::Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontHeight, const char* face) {
    ClipEdge(x, w, width_);
    ClipEdge(y, h, height_);
    std::unique_ptr<TextLabel> label(new (std::nothrow) TextLabel);
    if (!label) return INVALID_HANDLE;
    label->x = label->originX = x;
    label->y = label->originY = y;
    label->w = w;
    label->h = h;
    label->face = face ? face : "";
    label->fontHeight = fontHeight;
    return labels_.Add(std::move(label));
}

void TextLabelSet::SetText(int index, const char* text, int r, int g, int b, int italic, int underline,
                           int strikeout) {
    TextLabel* label = labels_.Get(index);
    if (!label) return;
    ClearBox(texture_, std::min(width_, textureWidth_), std::min(height_, textureHeight_), *label);
    if (!text) {
        label->text.clear();
        return;
    }
    DrawTextToTextureNoWrap(texture_, label->originX, label->originY, text, label->w, label->h, r, g, b,
                            label->fontHeight, label->face.c_str(), italic, underline, strikeout);
    label->text = text;
    label->r = static_cast<uint8_t>(r);
    label->g = static_cast<uint8_t>(g);
    label->b = static_cast<uint8_t>(b);
    label->italic = italic;
    label->underline = underline;
    label->strikeout = strikeout;
}

void TextLabelSet::RedrawAll() {
    labels_.ForEach([this](TextLabel& label) {
        ClearBox(texture_, std::min(width_, textureWidth_), std::min(height_, textureHeight_), label);
        if (label.text.empty()) return;
        DrawTextToTexture(texture_, label.x, label.y, label.text.c_str(), label.w, label.h, label.r, label.g,
                          label.b, label.fontHeight, label.face.c_str(), label.italic, label.underline,
                          label.strikeout);
    });
}

void TextLabelSet::SetFont(const char* face) {
    labels_.ForEach([face](TextLabel& label) { label.face = face ? face : ""; });
}

void TextLabelSet::Clear() { labels_.Clear(); }
