#pragma once

// Presentation sinks that record every picture load, music open and sprite instead of
// reaching the draw manager and the sound controller.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gamestate/AVGZEMManager.h"
#include "gamestate/PresentationSinks.h"

class RecordingPresentationSinks final : public PresentationSinks {
public:
    // One picture load (sheet 0 to 15) or music open (sheet -1, the full path as name).
    struct Load {
        int sheet;
        std::string name;
        bool operator==(const Load&) const = default;
    };

    std::vector<Load> loads;
    std::vector<PresentationSprite> sprites;
    std::set<std::string> failing;        // names whose load or open returns 0
    std::map<int, std::pair<int32_t, int32_t>> sheetSizes;  // a sheet without one keeps the outputs
    int spritesLeft = 256;                // cut sprites left in this frame

    int LoadSheetPicture(int sheet, const char* name) override {
        loads.push_back({sheet, name});
        return failing.count(name) ? 0 : 1;
    }
    void GetSheetSize(int sheet, int32_t& width, int32_t& height) override {
        auto it = sheetSizes.find(sheet);
        if (it == sheetSizes.end()) return;
        width = it->second.first;
        height = it->second.second;
    }
    bool DrawSprite(const PresentationSprite& sprite) override {
        if (spritesLeft <= 0) return false;
        --spritesLeft;
        sprites.push_back(sprite);
        return true;
    }
    int OpenBGM(const std::string& path) override {
        loads.push_back({-1, path});
        return failing.count(path) ? 0 : 1;
    }
};

// Points a presentation state at the sinks for the life of the object, then back at the
// engine's.
class ScopedPresentationSinks {
public:
    ScopedPresentationSinks(AVGZEMManager& manager, PresentationSinks& sinks) : manager_(manager) {
        manager_.SetSinks(sinks);
    }
    ~ScopedPresentationSinks() { manager_.SetSinks(GetEnginePresentationSinks()); }
    ScopedPresentationSinks(const ScopedPresentationSinks&) = delete;
    ScopedPresentationSinks& operator=(const ScopedPresentationSinks&) = delete;

private:
    AVGZEMManager& manager_;
};
