#pragma once

#include <cstdint>
#include <string>

// One character sprite as the presentation state queues it: the whole picture of a sheet,
// source (0, 0, width, height), drawn at its source size with alpha blending into draw list 0.
struct PresentationSprite {
    int32_t sheet = 0;
    int32_t width = 0, height = 0;
    int32_t left = 0, top = 0;  // destination on the 640 x 480 screen
    int32_t alpha = 0;          // 0 to 255, colour white
    float key = 0;              // depth key, also the item's z
};

// What the presentation state calls below it: the draw manager for pictures and sprites,
// the sound controller for music. The engine's forwards to the real ones; tests record.
class PresentationSinks {
public:
    virtual ~PresentationSinks() = default;
    // Loads a picture into a sheet: 1 loaded, 0 not.
    virtual int LoadSheetPicture(int sheet, const char* name) = 0;
    // The picture size of a sheet; the outputs stay untouched for a sheet that has none.
    virtual void GetSheetSize(int sheet, int32_t& width, int32_t& height) = 0;
    // Queues the sprite for this frame. False (nothing queued) once the frame's cut sprites
    // are used up.
    virtual bool DrawSprite(const PresentationSprite& sprite) = 0;
    // Opens the background music at a full path without starting it: 1 opened, 0 not.
    virtual int OpenBGM(const std::string& path) = 0;
};

// The sinks that forward to GetDrawMgr() and GetSoundController().
PresentationSinks& GetEnginePresentationSinks();
