#pragma once

// A compact fingerprint of what one frame submits for drawing: the draw items with their
// resolved fields, the contents stamps of the textures they bind, the device states and the
// clear colour. Two frames with equal signatures put the same picture on the screen.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
class Device3D;
class GpuTexture;
}  // namespace platform

// A rectangle of the back buffer, right and bottom exclusive.
struct FrameRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One drawn item: its own fingerprint and the rectangle it can touch.
struct FrameItem {
    uint64_t hash = 0;
    FrameRect rect;
    // Set for an item that draws one texture 1:1 onto the screen (a text label): texel
    // (x, y) lands on pixel (x + originX, y + originY). When only that texture's contents
    // changed, only the texels written since `stamp` need drawing again.
    struct TextureMap {
        const platform::GpuTexture* texture = nullptr;
        uint64_t stamp = 0;
        uint64_t shape = 0;  // the item's fingerprint without the texture's contents
        float originX = 0, originY = 0;
        // Filtering may reach past the texture's left or right (top or bottom) edge and wrap
        // to the other side.
        bool wrapsX = true, wrapsY = true;
    } map;
};

class FrameSignature {
public:
    // Mixes `size` bytes in (the frame's global part: states, colour, list shapes).
    void Add(const void* data, size_t size);
    // One item in drawing order: its fingerprint goes into the whole and the item is kept
    // with the rectangle it can touch, so two frames can be compared item by item.
    void AddItem(uint64_t itemHash, const FrameRect& rect);
    void AddItem(uint64_t itemHash, const FrameRect& rect, const FrameItem::TextureMap& map);
    const std::vector<FrameItem>& Items() const { return items_; }
    // The fingerprint of everything but the items' own.
    uint64_t GlobalValue() const { return global_; }
    template <class T>
    void AddValue(const T& value) {
        Add(&value, sizeof value);
    }
    // The texture's identity and contents stamp; null adds a fixed marker.
    void AddTexture(const platform::GpuTexture* texture);
    // The device's transforms, render states and stage-0 states as they stand.
    void AddDeviceStates(platform::Device3D& device);

    uint64_t Value() const { return hash_; }
    // The screen rectangle an item with a texture map must draw again when `now` follows
    // `was`: the texels written in between, through the map, with a pixel of margin for
    // filtering, within the item's rectangle. False when the item changed otherwise, or
    // what was written is not known.
    static bool TextureDamage(const FrameItem& now, const FrameItem& was, FrameRect& damage);
    // Empty again, keeping the room the items took.
    void Reset();

private:
    static uint64_t Mix(uint64_t h, const void* data, size_t size);

    uint64_t hash_ = 14695981039346656037ull;
    uint64_t global_ = 14695981039346656037ull;
    std::vector<FrameItem> items_;
};
