/*
 * Keeps a set of text labels drawn into one bound texture and rewrites as little of it as it can.
 * SetText either continues a label's earlier drawing or clears its box and sets the whole text
 * again, then trims the texture's change record to the pixels that differ. The choice rests on
 * each label's stamp, drawn area and pen, which the last drawing left behind. Bind must come
 * before Add, since labels are clipped to the bound size.
 */
#include "graphics/TextLabel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/GlyphText.h"
#include "graphics/Texture.h"
#include "platform/GpuTexture.h"

namespace {

// Clips [pos, pos + size) against [0, limit) on one edge: the near one when it lies
// outside, else the far one. Worked in 64 bits so that script values cannot overflow.
void ClipEdge(int32_t& pos, int32_t& size, int32_t limit) {
    // With a limit of 640, position -10 and size 50 become 0 and 40, and position 600 with size
    // 100 keeps 40. A position past the limit gives a negative size, which BoxInTexture later
    // treats as empty.
    if (pos < 0) {
        const long long grown = static_cast<long long>(size) + pos;
        size = static_cast<int32_t>(grown < INT32_MIN ? INT32_MIN : grown);
        pos = 0;
    } else if (static_cast<long long>(pos) + size > limit) {
        size = limit - pos;
    }
}

// Clears a box already cut to the texture (BoxInTexture): a fill that reaches outside would
// clear nothing at all.
void ClearBox(int texture, const platform::GpuRect& box) {
    if (box.right <= box.left || box.bottom <= box.top) return;
    FillTextureRect(texture, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, 0, 0);
}

// An empty rectangle is left out, since its corners would otherwise stretch the result, for
// example to (0, 0).
platform::GpuRect Union(const platform::GpuRect& a, const platform::GpuRect& b) {
    if (a.left >= a.right || a.top >= a.bottom) return b;
    if (b.left >= b.right || b.top >= b.bottom) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Strict comparisons: rectangles that merely share an edge do not overlap.
bool Overlap(const platform::GpuRect& a, const platform::GpuRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The label's text starts at (x, y) and stays within the label's size.
TextBox BoxOf(const TextLabel& label, int x, int y) { return {x, y, label.w, label.h}; }

// The label's face and height in that colour and with those flags.
TextStyle StyleOf(const TextLabel& label, TextColor color, FontFlags flags) {
    return {color, label.fontHeight, label.face.c_str(), flags};
}

}  // namespace

TextLabelSet::~TextLabelSet() {
    labels_.Clear();
    texture_ = -1;
}

// Both sizes are kept: Add clips against the texture's size, and BoxInTexture also against its
// surface's. Labels already in the set are not clipped again.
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

void TextLabelSet::SetText(int index, const char* text, TextColor color, FontFlags flags) {
    TextLabel* label = labels_.Get(index);
    if (!label) return;
    platform::GpuTexture* surface = GetTextureSurface(texture_);
    // Taken before anything is written, so that the later ChangedSince calls cover the clearing as
    // well as the glyphs.
    const uint64_t stampBefore = surface ? surface->ContentStamp() : 0;
    const TextBox box = BoxOf(*label, label->originX, label->originY);
    const TextStyle style = StyleOf(*label, color, flags);
    // The pen is passed on as the last drawing left it, and the box is not cleared. Colour and
    // flags need no storing here, because DrawsOn has just found them equal.
    if (surface && DrawsOn(*label, *surface, text, color, flags)) {
        DrawTextToTextureNoWrap(texture_, box, text, style, &label->pen);
        platform::GpuRect written;
        if (surface->ChangedSince(stampBefore, written)) {
            label->drawn = Union(label->drawn, written);
            label->drawnStamp = surface->ContentStamp();
        } else {
            // Stamp 0 means the drawing cannot be continued, so the next SetText sets the whole
            // text again.
            label->drawnStamp = 0;
        }
        label->text = text;
        return;
    }
    // Otherwise the whole text is set again. Keep the box as it was, so that afterwards the
    // texture records only the pixels that really changed (a text set again unchanged after
    // something else wrote over it changes little).
    const platform::GpuRect inTexture = BoxInTexture(*label);
    const bool kept = surface && KeepBox(*surface, inTexture);
    // A fresh pen, because the box is about to be cleared and the text starts over.
    label->pen = TextPen();
    ClearBox(texture_, inTexture);
    if (text) DrawTextToTextureNoWrap(texture_, box, text, style, &label->pen);
    platform::GpuRect written;
    const bool known = surface && surface->ChangedSince(stampBefore, written);
    // Must follow the ChangedSince call above: `written` has to hold everything that was touched,
    // not just the pixels that ended up different, as it becomes part of the label's drawn area.
    if (kept) NarrowToChanges(*surface, stampBefore, inTexture);
    label->drawn = Union(inTexture, written);
    label->drawnStamp = known ? surface->ContentStamp() : 0;
    // A null text leaves the box cleared and the stored colour and flags unchanged.
    if (!text) {
        label->text.clear();
        return;
    }
    label->text = text;
    label->r = static_cast<uint8_t>(color.r);
    label->g = static_cast<uint8_t>(color.g);
    label->b = static_cast<uint8_t>(color.b);
    label->italic = flags.italic;
    label->underline = flags.underline;
    label->strikeout = flags.strikeout;
}

// True when the new text starts with the old one in the same colour and flags, and the old pixels
// are still intact. After "Hel", "Hello" can be drawn on; after "Help" it cannot. An empty old
// text matches any new one.
bool TextLabelSet::DrawsOn(const TextLabel& label, const platform::GpuTexture& surface, const char* text,
                           TextColor color, FontFlags flags) const {
    if (!text || label.drawnStamp == 0) return false;
    if (label.r != static_cast<uint8_t>(color.r) || label.g != static_cast<uint8_t>(color.g) ||
        label.b != static_cast<uint8_t>(color.b) || label.italic != flags.italic ||
        label.underline != flags.underline || label.strikeout != flags.strikeout) {
        return false;
    }
    if (std::strncmp(text, label.text.c_str(), label.text.size()) != 0) return false;
    // Whatever was written since the label's drawing must lie clear of it.
    platform::GpuRect since;
    // When the surface cannot tell what changed, the old pixels cannot be relied on and the text
    // is set anew.
    if (!surface.ChangedSince(label.drawnStamp, since)) return false;
    return !Overlap(since, label.drawn);
}

// The label's box cut to the smaller of the two sizes on each axis, or all zeros when nothing is
// left. This also cuts the far edge that ClipEdge leaves alone after moving a negative position.
// The sums are 64-bit, so large label sizes cannot overflow.
platform::GpuRect TextLabelSet::BoxInTexture(const TextLabel& label) const {
    const long long width = std::min(width_, textureWidth_), height = std::min(height_, textureHeight_);
    const long long x0 = std::max<long long>(label.x, 0), y0 = std::max<long long>(label.y, 0);
    const long long x1 = std::min(static_cast<long long>(label.x) + label.w, width);
    const long long y1 = std::min(static_cast<long long>(label.y) + label.h, height);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

// Copies the box's rows, tightly packed, into before_ for NarrowToChanges to compare with. On
// false there is no usable copy, and the caller must skip the narrowing.
bool TextLabelSet::KeepBox(const platform::GpuTexture& surface, const platform::GpuRect& box) {
    const int bytes = platform::GpuFormatBytes(surface.Desc().format);
    if (box.right <= box.left || box.bottom <= box.top || bytes <= 0 || box.right > surface.Desc().width ||
        box.bottom > surface.Desc().height) {
        return false;
    }
    const uint8_t* pixels = surface.Pixels();
    if (!pixels) return false;
    const size_t row = static_cast<size_t>(box.right - box.left) * bytes;
    const size_t size = row * static_cast<size_t>(box.bottom - box.top);
    // The copy buffer only grows and is reused by later calls. After a failed allocation its size
    // is 0, so the next call tries again.
    if (size > beforeSize_) {
        before_.reset(new (std::nothrow) uint8_t[size]);
        beforeSize_ = before_ ? size : 0;
        if (!before_) return false;
    }
    for (int y = box.top; y < box.bottom; ++y) {
        std::memcpy(before_.get() + static_cast<size_t>(y - box.top) * row,
                    pixels + static_cast<size_t>(y) * surface.Pitch() + static_cast<size_t>(box.left) * bytes, row);
    }
    return true;
}

// Needs before_ filled by KeepBox for the same box, since rows are located in it by that box's
// width.
void TextLabelSet::NarrowToChanges(platform::GpuTexture& surface, uint64_t stampBefore,
                                   const platform::GpuRect& box) {
    platform::GpuRect written;
    // Only when everything written lies in the kept box (glyphs may reach past it).
    if (!surface.ChangedSince(stampBefore, written) || written.left >= written.right) return;
    if (written.left < box.left || written.top < box.top || written.right > box.right ||
        written.bottom > box.bottom) {
        return;
    }
    const uint8_t* pixels = surface.Pixels();
    if (!pixels) return;
    const int bytes = platform::GpuFormatBytes(surface.Desc().format);
    const size_t row = static_cast<size_t>(box.right - box.left) * bytes;
    // Starts inside out, so the first differing row sets all four edges; if no row differs, left
    // stays at or beyond right and the result is made empty.
    platform::GpuRect changed{box.right, box.bottom, box.left, box.top};
    for (int y = box.top; y < box.bottom; ++y) {
        const uint8_t* now = pixels + static_cast<size_t>(y) * surface.Pitch() + static_cast<size_t>(box.left) * bytes;
        const uint8_t* was = before_.get() + static_cast<size_t>(y - box.top) * row;
        if (std::memcmp(now, was, row) == 0) continue;
        // The rows are known to differ here, which stops both scans before they run off the row.
        size_t first = 0, last = row;
        while (now[first] == was[first]) ++first;
        while (now[last - 1] == was[last - 1]) --last;
        // Byte positions are rounded out to whole pixels. At 4 bytes a pixel, first 9 and last 13
        // give pixels 2 to 3, so left is box.left + 2 and right is box.left + 4.
        changed.left = std::min(changed.left, box.left + static_cast<int>(first / bytes));
        changed.right = std::max(changed.right, box.left + static_cast<int>((last - 1) / bytes) + 1);
        changed.top = std::min(changed.top, y);
        changed.bottom = std::max(changed.bottom, y + 1);
    }
    if (changed.left >= changed.right) changed = {0, 0, 0, 0};
    surface.NarrowChangesSince(stampBefore, changed);
}

// Sets every stored text again in handle order, with wrapping and each label's own colour and
// flags. Where boxes overlap, a later label's clearing wipes what an earlier one drew.
void TextLabelSet::RedrawAll() {
    labels_.ForEach([this](TextLabel& label) {
        label.drawnStamp = 0;  // wrapped, so not to be drawn on
        ClearBox(texture_, BoxInTexture(label));
        if (label.text.empty()) return;
        DrawTextToTexture(texture_, BoxOf(label, label.x, label.y), label.text.c_str(),
                          StyleOf(label, {label.r, label.g, label.b}, {label.italic, label.underline, label.strikeout}));
    });
}

void TextLabelSet::SetFont(const char* face) {
    labels_.ForEach([face](TextLabel& label) {
        label.face = face ? face : "";
        // Nothing is redrawn here. The pixels still show the former face, so the next SetText must
        // not continue them.
        label.drawnStamp = 0;
    });
}

void TextLabelSet::Clear() { labels_.Clear(); }
