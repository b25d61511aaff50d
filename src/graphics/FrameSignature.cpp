/*
 * Folds raw bytes into 64-bit hashes to fingerprint a frame, and works out which pixels of a
 * texture-mapped item need drawing again. Two hashes run side by side: Add and the calls built on
 * it feed both, while AddItem feeds only the whole-frame one and stores the item, so a changed
 * state can be told from a changed item. Folding depends on order, so equal frames must add the
 * same values in the same sequence after a Reset. TextureDamage uses neither hash; it compares two
 * stored items.
 */
#include "graphics/FrameSignature.h"

#include "platform/Device3D.h"
#include "platform/GpuTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint64_t FrameSignature::Mix(uint64_t h, const void* data, size_t size) {
    // Eight bytes a step (multiply and xor-shift, each step a bijection of h, so inputs
    // that differ in one word never meet), the rest a byte a step (FNV-1a).
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // Copied out because the input need not be aligned for a 64-bit read. An input of 20 bytes
        // takes two word steps, then four byte steps.
        std::memcpy(&word, bytes + i, sizeof word);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

void FrameSignature::Add(const void* data, size_t size) {
    hash_ = Mix(hash_, data, size);
    global_ = Mix(global_, data, size);
}

void FrameSignature::Reset() {
    hash_ = global_ = 14695981039346656037ull;
    items_.clear();
}

void FrameSignature::AddItem(uint64_t itemHash, const FrameRect& rect) {
    hash_ = Mix(hash_, &itemHash, sizeof itemHash);
    items_.push_back({itemHash, rect, {}});
}

void FrameSignature::AddItem(uint64_t itemHash, const FrameRect& rect, const FrameItem::TextureMap& map) {
    hash_ = Mix(hash_, &itemHash, sizeof itemHash);
    items_.push_back({itemHash, rect, map});
}

bool FrameSignature::TextureDamage(const FrameItem& now, const FrameItem& was, FrameRect& damage) {
    const FrameItem::TextureMap& a = now.map;
    const FrameItem::TextureMap& b = was.map;
    // Everything but the texture's contents must agree, or the written texels would not be the
    // whole difference. The rectangle must also be ordered, since std::clamp below needs its low
    // bound no greater than its high one.
    if (!a.texture || a.texture != b.texture || a.shape != b.shape || a.originX != b.originX ||
        a.originY != b.originY || a.wrapsX != b.wrapsX || a.wrapsY != b.wrapsY ||
        std::memcmp(&now.rect, &was.rect, sizeof now.rect) != 0 ||
        now.rect.right < now.rect.left || now.rect.bottom < now.rect.top) {
        return false;
    }
    platform::GpuRect t;
    if (!a.texture->ChangedSince(b.stamp, t)) return false;
    // True with an empty rectangle means nothing to redraw; false would mean the damage cannot be
    // narrowed down.
    if (t.left >= t.right || t.top >= t.bottom) {
        damage = {0, 0, 0, 0};
        return true;
    }
    // Filtering at the edges may wrap around to the other side of the texture, and the item
    // may reach a texel past them.
    const platform::GpuSurfaceDesc& desc = a.texture->Desc();
    // With a width of 512, a write touching column 0, 1, 510 or 511 is refused.
    if ((a.wrapsX && (t.left < 2 || t.right > desc.width - 2)) ||
        (a.wrapsY && (t.top < 2 || t.bottom > desc.height - 2))) {
        return false;
    }
    // Texels 10 to 20 at origin 100.5 span 110.5 to 120.5, which rounds outward and widens to
    // pixels 109 to 122.
    const double left = std::floor(t.left + static_cast<double>(a.originX)) - 1;
    const double top = std::floor(t.top + static_cast<double>(a.originY)) - 1;
    const double right = std::ceil(t.right + static_cast<double>(a.originX)) + 1;
    const double bottom = std::ceil(t.bottom + static_cast<double>(a.originY)) + 1;
    const FrameRect& r = now.rect;
    damage = {static_cast<int>(std::clamp<double>(left, r.left, r.right)),
              static_cast<int>(std::clamp<double>(top, r.top, r.bottom)),
              static_cast<int>(std::clamp<double>(right, r.left, r.right)),
              static_cast<int>(std::clamp<double>(bottom, r.top, r.bottom))};
    return true;
}

void FrameSignature::AddTexture(const platform::GpuTexture* texture) {
    const uint64_t stamp = texture ? texture->ContentStamp() : ~0ull;
    AddValue(stamp);
}

void FrameSignature::AddDeviceStates(platform::Device3D& device) {
    for (D3DTRANSFORMSTATETYPE type : {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD}) {
        D3DMATRIX m{};
        if (device.GetTransform(type, &m) >= 0) AddValue(m);
    }
    // Every render state the device keeps; the ones it does not keep answer with a failure.
    for (DWORD type = 0; type < 256; ++type) {
        DWORD value = 0;
        if (device.GetRenderState(static_cast<D3DRENDERSTATETYPE>(type), &value) >= 0) {
            // The state number fills the upper half, so one value under two states gives different
            // words: state 7 with value 1 adds 0x700000001.
            AddValue(static_cast<uint64_t>(type) << 32 | value);
        }
    }
    for (DWORD type = 0; type < 32; ++type) {
        DWORD value = 0;
        if (device.GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value) >= 0) {
            AddValue(static_cast<uint64_t>(type) << 32 | value);
        }
    }
    AddTexture(device.GetTexture(0));
}
