#pragma once

// A glyph source for the text-label and sprite-drawer pixel tests: every character but a
// space is a solid 4-pixel-wide block of the font height at gray level 64, advancing half
// the height. The faces asked for are kept.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GlyphText.h"

namespace draw_fixture {

class BlockGlyphs final : public platform::GlyphSource {
public:
    std::vector<std::string> faces;

    std::unique_ptr<platform::GlyphFontHandle> CreateFont(const platform::GlyphFontSpec& spec) override {
        faces.push_back(spec.face);
        return std::make_unique<Font>(spec.height);
    }

private:
    class Font final : public platform::GlyphFontHandle {
    public:
        explicit Font(int height) : height_(height) {}
        platform::GlyphTextMetrics Metrics() const override { return {height_, height_, 0}; }
        long GetGray8(unsigned, const platform::GlyphMatrix&, platform::GlyphOutlineMetrics& m, uint8_t* buffer,
                      size_t size) override {
            m = {};
            m.blackBoxX = 4;
            m.blackBoxY = height_;
            m.originY = height_;
            m.cellIncX = height_ / 2;
            const size_t bytes = static_cast<size_t>(4) * height_;
            if (buffer) {
                if (size < bytes) return -1;
                std::memset(buffer, 64, bytes);
            }
            return static_cast<long>(bytes);
        }

    private:
        int height_;
    };
};

}  // namespace draw_fixture
