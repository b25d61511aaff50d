#pragma once

// Text boxes that share one texture: each label owns a rectangle of it, and its text is
// drawn there only when set or redrawn. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/HandleTable.h"
#include "graphics/TextStyle.h"
#include "graphics/Texture.h"
#include "platform/GpuTexture.h"

struct TextLabel {
    int32_t x = 0, y = 0, w = 0, h = 0;  // the box in the texture, clipped at creation
    int32_t originX = 0, originY = 0;    // where SetText starts the text
    std::string face;                    // the label's own copy of the face name
    int32_t fontHeight = 0;
    std::string text;
    uint8_t r = 0, g = 0, b = 0;
    int32_t italic = 0, underline = 0, strikeout = 0;
    // What the label's last SetText left in the texture: where its drawing stopped, the
    // texture's stamp right after it (0: not known) and the box with every pixel written.
    TextPen pen;
    uint64_t drawnStamp = 0;
    platform::GpuRect drawn{0, 0, 0, 0};
};

class TextLabelSet {
public:
    TextLabelSet() = default;
    virtual ~TextLabelSet();
    TextLabelSet(const TextLabelSet&) = delete;
    TextLabelSet& operator=(const TextLabelSet&) = delete;

    // Binds the texture and reads its requested and surface sizes.
    void Bind(int textureHandle);
    // A new label of the box clipped on one edge per axis (the left or top edge first);
    // returns its index (0, 1, 2, ... after each Clear).
    int Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontHeight, const char* face);
    // Clears the label's box, then draws the text (null: none) without wrapping in the
    // label's face and height, and keeps text, colour and flags; with no text only the text
    // is forgotten. A bad index does
    // nothing. A text that only adds to the label's last one, in its colour and style, is
    // drawn on from where that one stopped, as long as nothing else has written over it
    // since: the pixels are the same, and a typed line costs a glyph per character.
    void SetText(int label, const char* text, TextColor color, FontFlags flags = {});
    // Clears every box and draws each stored non-empty text again, wrapped within its box.
    void RedrawAll();
    // Every label takes this face from its next drawing on.
    void SetFont(const char* face);
    // Deletes every label; the binding stays.
    void Clear();

    // The label, or null.
    const TextLabel* Get(int label) const { return labels_.Get(label); }
    int Texture() const { return texture_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    platform::GpuRect BoxInTexture(const TextLabel& label) const;
    bool DrawsOn(const TextLabel& label, const platform::GpuTexture& surface, const char* text, TextColor color,
                 FontFlags flags) const;
    bool KeepBox(const platform::GpuTexture& surface, const platform::GpuRect& box);
    void NarrowToChanges(platform::GpuTexture& surface, uint64_t stampBefore, const platform::GpuRect& box);

    int texture_ = -1;
    int width_ = 0, height_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    HandleTable<TextLabel> labels_;
    // The label's box as it was before a new text, to find what the text really changed.
    std::unique_ptr<uint8_t[]> before_;
    size_t beforeSize_ = 0;
};
