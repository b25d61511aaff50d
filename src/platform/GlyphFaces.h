#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Antialiased glyph bitmaps of Shift-JIS characters, as the engine's text drawing asks for
// them: a font made for one drawing call, its text metrics, and each character's glyph as
// 65 gray levels (0-64) in rows padded to 4 bytes.
namespace platform {

struct GlyphFontSpec {
    // Positive: the cell height (ascent plus descent) in pixels. Negative: the em height.
    int height = 0;
    // The width of a half-width character (half an em of a Japanese face); the glyphs are
    // stretched to it. 0: the face's own proportions.
    int width = 0;
    int italic = 0;
    int underline = 0;  // glyph bitmaps carry no lines; kept for the caller's record
    int strikeout = 0;
    std::string face;   // CP932 face name; empty for the default Japanese face
};

struct GlyphTextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
};

struct GlyphOutlineMetrics {
    int blackBoxX = 0;  // bitmap width
    int blackBoxY = 0;  // bitmap rows
    int originX = 0;    // from the pen to the left of the box
    int originY = 0;    // from the baseline up to the top of the box
    int cellIncX = 0;   // pen advance
    int cellIncY = 0;
};

// A 2 x 2 transform in 16.16 fixed point (eM11, eM12, eM21, eM22).
struct GlyphMatrix {
    int32_t m11 = 0x10000;
    int32_t m12 = 0;
    int32_t m21 = 0;
    int32_t m22 = 0x10000;
};

// A font of one size and style.
class GlyphFontHandle {
public:
    virtual ~GlyphFontHandle() = default;
    virtual GlyphTextMetrics Metrics() const = 0;
    // The gray bitmap of a character code (a byte, or lead x 256 + trail). With a null
    // buffer, fills `metrics` and returns the bytes the bitmap needs (0 for a glyph
    // without pixels); with a buffer of at least that size, also writes the bitmap.
    // Returns -1 when there is no glyph: the code has no character or no face has it.
    virtual long GetGray8(unsigned code, const GlyphMatrix& matrix, GlyphOutlineMetrics& metrics,
                          uint8_t* buffer, size_t bufferSize) = 0;
};

// Makes fonts. The system one is shared and keeps every opened face open.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // Null when no face at all can be opened (reason on stderr).
    virtual std::unique_ptr<GlyphFontHandle> CreateFont(const GlyphFontSpec& spec) = 0;
};

// The FreeType and fontconfig source. "ＭＳ ゴシック" maps to IPAGothic, "ＭＳ 明朝" to
// IPAMincho, any other name to the best match for Japanese, no name to the default
// Japanese sans; a character its face lacks comes from the default Japanese sans.
GlyphSource& SystemGlyphSource();

}  // namespace platform
