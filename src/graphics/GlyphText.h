#pragma once

// Shift-JIS text drawn into textures: a font made for each drawing call, each character's
// antialiased glyph turned into alpha and written through the texture's SetPixel.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/Texture.h"
#include "platform/GlyphFaces.h"

// Gray level 0-64 of a glyph bitmap to alpha: 4 x level, and 255 for 64.
extern const uint8_t GlyphGrayMap[65];

class GlyphFont {
public:
    GlyphFont();
    virtual ~GlyphFont();

    // Makes the font of one drawing call (the style's height, face and flags) and reads its
    // metrics.
    void Create(const TextStyle& style);
    // Drops the font.
    void Destroy();
    // The glyph of `code` under `matrix` as alpha rows `pitch` bytes apart (boxWidth x
    // boxHeight), with the box's place relative to the pen and the line top, and the pen
    // advance. Null, with an empty box and the advance of a half-width (code below 0x100)
    // or full-width character, when there is no font or no glyph, or it has no pixels.
    const uint8_t* GetGlyphMat(unsigned code, int& boxWidth, int& boxHeight, int& originX,
                               int& top, int& advanceX, int& advanceY, int& pitch,
                               const platform::GlyphMatrix& matrix);
    // GetGlyphMat with the identity matrix.
    const uint8_t* GetGlyph(unsigned code, int& boxWidth, int& boxHeight, int& originX, int& top,
                            int& advanceX, int& advanceY, int& pitch);

    bool HasFont() const { return font_ != nullptr; }
    int Height() const { return height_; }
    int Ascent() const { return ascent_; }
    size_t GlyphBufferSize() const { return glyphBufferSize_; }

    // The source of fonts (the system one unless a test puts another in place; null
    // restores it).
    void SetSource(platform::GlyphSource* source);

private:
    int height_ = 0;
    std::unique_ptr<uint8_t[]> glyphBuffer_;
    size_t glyphBufferSize_ = 0;
    platform::GlyphSource* source_ = nullptr;
    std::unique_ptr<platform::GlyphFontHandle> font_;
    platform::GlyphTextMetrics metrics_;
    int ascent_ = 0;
};

// The one font object of the text drawing.
GlyphFont& GetGlyphFont();

// Starts a drawing call: the font of the style.
void BeginTextDraw(const TextStyle& style);
// Ends it: the font is dropped.
void EndTextDraw();

// Texture::DrawText / Texture::DrawTextNoWrap on the texture of a handle; a bad handle does
// nothing.
void DrawTextToTexture(int handle, const TextBox& box, const char* text, const TextStyle& style);
void DrawTextToTextureNoWrap(int handle, const TextBox& box, const char* text, const TextStyle& style,
                             TextPen* pen = nullptr);
