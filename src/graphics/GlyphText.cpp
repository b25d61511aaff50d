/*
 * Draws strings into a locked texture one glyph at a time, with a font that lives only as long as
 * the drawing call. DrawTextImpl has the shared GlyphFont make the font, locks the texture, walks
 * the bytes while moving a pen, writes each glyph's alpha through SetPixel and unlocks with the
 * rectangle it touched. All calls share that one font object and its glyph buffer, so a glyph must
 * be used up before the next is fetched, and drawing calls must not overlap.
 */
#include "graphics/GlyphText.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "core/Paths.h"
#include "graphics/Texture.h"

// Levels run from 0 to 64 inclusive, hence 65 entries; 4 x 64 would be 256, which a byte cannot
// hold, so the last one is 255.
const uint8_t GlyphGrayMap[65] = {
    0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,  64,
    68,  72,  76,  80,  84,  88,  92,  96,  100, 104, 108, 112, 116, 120, 124, 128, 132,
    136, 140, 144, 148, 152, 156, 160, 164, 168, 172, 176, 180, 184, 188, 192, 196, 200,
    204, 208, 212, 216, 220, 224, 228, 232, 236, 240, 244, 248, 252, 255,
};

GlyphFont::GlyphFont() : source_(&platform::SystemGlyphSource()) {}

GlyphFont::~GlyphFont() = default;

void GlyphFont::SetSource(platform::GlyphSource* source) {
    source_ = source ? source : &platform::SystemGlyphSource();
}

// The requested cell width is half the height: 24 asks for 12. If no font can be made, the metrics
// are zeroed but the height is still stored, because GetGlyphMat derives its fallback advance from
// it.
void GlyphFont::Create(const TextStyle& style) {
    font_.reset();
    platform::GlyphFontSpec spec;
    spec.height = style.height;
    spec.width = style.height / 2;
    spec.italic = style.flags.italic;
    spec.underline = style.flags.underline;
    spec.strikeout = style.flags.strikeout;
    if (style.face) spec.face = style.face;
    font_ = source_->CreateFont(spec);
    metrics_ = font_ ? font_->Metrics() : platform::GlyphTextMetrics();
    height_ = style.height;
    ascent_ = metrics_.ascent;
}

// The glyph buffer is kept, so the next call's font can reuse the allocation.
void GlyphFont::Destroy() { font_.reset(); }

// Asks the font twice: first without a buffer for the size and metrics, then for the pixels. The
// returned pointer is into the object's own buffer and holds only until the next call.
const uint8_t* GlyphFont::GetGlyphMat(unsigned code, int& boxWidth, int& boxHeight, int& originX,
                                      int& top, int& advanceX, int& advanceY, int& pitch,
                                      const platform::GlyphMatrix& matrix) {
    boxWidth = boxHeight = originX = top = advanceY = pitch = 0;
    // Without a glyph the pen still moves on, by a half-width or a full-width cell.
    advanceX = code > 0xFF ? height_ : height_ / 2;
    if (!font_) return nullptr;
    platform::GlyphOutlineMetrics gm;
    const long need = font_->GetGray8(code, matrix, gm, nullptr, 0);
    if (need < 0) return nullptr;
    advanceX = static_cast<int16_t>(gm.cellIncX);
    advanceY = static_cast<int16_t>(gm.cellIncY);
    // A glyph without pixels still has its own advance, already stored above, so the pen moves
    // correctly although null is returned.
    if (need == 0 || gm.blackBoxX <= 0 || gm.blackBoxY <= 0) return nullptr;
    const size_t size = static_cast<size_t>(need);
    if (glyphBufferSize_ < size) {
        glyphBuffer_.reset();
        // Zeroed before allocating, so a failed allocation leaves a null buffer with size 0 and
        // the next call tries again.
        glyphBufferSize_ = 0;
        glyphBuffer_.reset(new (std::nothrow) uint8_t[size]);
        if (!glyphBuffer_) return nullptr;
        glyphBufferSize_ = size;
    }
    const long got = font_->GetGray8(code, matrix, gm, glyphBuffer_.get(), glyphBufferSize_);
    // Rows are padded to a multiple of 4 bytes: a box 13 wide has a pitch of 16. The check below
    // makes sure that all rows lie within the bytes delivered.
    const size_t rowBytes = (static_cast<size_t>(gm.blackBoxX) + 3) & ~static_cast<size_t>(3);
    if (got < 0 || static_cast<size_t>(got) > glyphBufferSize_ || gm.blackBoxY <= 0 ||
        rowBytes * static_cast<size_t>(gm.blackBoxY) > static_cast<size_t>(got)) {
        return nullptr;
    }
    for (long i = 0; i < got; ++i) {
        // The clamp to 64 keeps the index inside the table.
        glyphBuffer_[i] = GlyphGrayMap[std::min<uint8_t>(glyphBuffer_[i], 64)];
    }
    boxWidth = gm.blackBoxX;
    boxHeight = gm.blackBoxY;
    pitch = static_cast<int>(rowBytes);
    originX = gm.originX;
    // originY counts upwards from the baseline: with ascent 20 and originY 15 the box starts 5
    // rows below the line top.
    top = ascent_ - gm.originY;
    return glyphBuffer_.get();
}

const uint8_t* GlyphFont::GetGlyph(unsigned code, int& boxWidth, int& boxHeight, int& originX,
                                   int& top, int& advanceX, int& advanceY, int& pitch) {
    return GetGlyphMat(code, boxWidth, boxHeight, originX, top, advanceX, advanceY, pitch,
                       platform::GlyphMatrix());
}

void BeginTextDraw(const TextStyle& style) { GetGlyphFont().Create(style); }

void EndTextDraw() { GetGlyphFont().Destroy(); }

void Texture::DrawText(const TextBox& box, const char* text, const TextStyle& style) {
    DrawTextImpl(box, text, style, true, nullptr);
}

void Texture::DrawTextNoWrap(const TextBox& box, const char* text, const TextStyle& style, TextPen* pen) {
    DrawTextImpl(box, text, style, false, pen);
}

void Texture::DrawTextImpl(const TextBox& box, const char* text, const TextStyle& style, bool wrap, TextPen* pen) {
    const int x = box.x, y = box.y, height = style.height;
    const int r = style.color.r, g = style.color.g, b = style.color.b;
    const auto* start = reinterpret_cast<const uint8_t*>(text ? text : "");
    const auto* p = start;
    if (pen) {
        // Nothing left to draw: no font is made and nothing is locked.
        if (pen->full || start[pen->consumed] == 0) return;
        // consumed is a byte offset, so a resumed call must pass text that begins with the bytes
        // already drawn.
        p += pen->consumed;
    }
    BeginTextDraw(style);
    GlyphFont& font = GetGlyphFont();
    int lockedPitch = 0;
    uint8_t* bits = Lock(lockedPitch);
    if (bits) {
        // The pixels written, so that only they are uploaded (a typed line adds one glyph).
        long long changedX0 = LLONG_MAX, changedY0 = LLONG_MAX, changedX1 = LLONG_MIN, changedY1 = LLONG_MIN;
        // Positions in 64 bits: coordinates and heights come from scripts.
        long long penX = pen ? pen->x : 0;
        long long penY = pen ? pen->y : 0;
        bool full = false;
        while (*p) {
            unsigned code = *p;
            if (IsSjisLead(static_cast<uint8_t>(code))) {
                // p stays on the lead byte, so the pen's consumed count excludes it and a later
                // call with the trail present draws the whole character.
                if (p[1] == 0) break;  // a lead byte without its trail ends the text
                code = code * 256 + p[1];
                p += 2;
            } else {
                ++p;
            }
            if (code == 0x0A) {
                penY += height;
                penX = 0;
            } else if (code == 0x20) {
                penX += height / 2;
            } else if (code == 0x8140) {
                penX += height;
            } else {
                int boxW = 0, boxH = 0, originX = 0, top = 0, advX = 0, advY = 0, gPitch = 0;
                const uint8_t* glyph =
                    font.GetGlyph(code, boxW, boxH, originX, top, advX, advY, gPitch);
                if (glyph && boxW > 0 && boxH > 0) {
                    const long long left = x + penX + originX;
                    const long long upper = y + penY + top;
                    changedX0 = std::min(changedX0, left);
                    changedY0 = std::min(changedY0, upper);
                    changedX1 = std::max(changedX1, left + boxW);
                    changedY1 = std::max(changedY1, upper + boxH);
                    for (int j = 0; j < boxH; ++j) {
                        const long long py = upper + j;
                        // Tested before narrowing to int, where an oversized position would change
                        // its value.
                        if (py < 0 || py > INT_MAX) continue;
                        const uint8_t* row = glyph + static_cast<size_t>(j) * gPitch;
                        for (int i = 0; i < boxW; ++i) {
                            const long long px = left + i;
                            if (px < 0 || px > INT_MAX) continue;
                            SetPixel(static_cast<int>(px), static_cast<int>(py), r, g, b, row[i],
                                     bits, lockedPitch);
                        }
                    }
                }
                penX += advX;
            }
            // Room for a full-width cell is required whatever comes next: with height 24 and
            // maxWidth 100, a pen at 72 stays (96) and one at 84 wraps (108).
            if (wrap && penX + height > box.maxWidth) {
                penY += height;
                penX = 0;
            }
            // Tested after a character is handled, so a line starting exactly at maxHeight is
            // still drawn.
            if (penY > box.maxHeight) {
                full = true;
                break;
            }
        }
        // Saved only when the lock succeeded; otherwise the pen is unchanged and the same text can
        // be tried again.
        if (pen) *pen = {penX, penY, static_cast<size_t>(p - start), full};
        auto clampInt = [](long long v) {
            return static_cast<int>(std::clamp<long long>(v, 0, INT_MAX));
        };
        // With no glyph drawn the bounds keep their inverted start values, and the lock is
        // released with an empty rectangle. A left edge of -3 is clamped to 0.
        if (changedX0 < changedX1)
            UnlockChanged(clampInt(changedX0), clampInt(changedY0), clampInt(changedX1), clampInt(changedY1));
        else
            UnlockChanged(0, 0, 0, 0);
    }
    EndTextDraw();
}

void DrawTextToTexture(int handle, const TextBox& box, const char* text, const TextStyle& style) {
    if (Texture* texture = GetTexture(handle)) texture->DrawText(box, text, style);
}

void DrawTextToTextureNoWrap(int handle, const TextBox& box, const char* text, const TextStyle& style,
                             TextPen* pen) {
    if (Texture* texture = GetTexture(handle)) texture->DrawTextNoWrap(box, text, style, pen);
}
