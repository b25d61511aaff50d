#pragma once

// A picture file in textures so that any region of it can be drawn pixel for pixel: one
// texture when it is smaller than the tile size both ways, else a grid of tiles of that
// size. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/DrawItem.h"

// The tile size of every picture of an engine (the device's largest texture).
class TileSize {
public:
    void Set(int width, int height) {
        width_ = width;
        height_ = height;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
};

// The running engine's tile size.
TileSize& GetPictureTileSize();
void SetTileSize(int width, int height);
void GetTileSize(int* width, int* height);

class TiledPicture {
public:
    TiledPicture();
    virtual ~TiledPicture();
    TiledPicture(const TiledPicture&) = delete;
    TiledPicture& operator=(const TiledPicture&) = delete;

    // Loads a picture file through the archives. 1, or 0: a missing file keeps the old
    // picture; a bad picture, or one whose textures cannot be made, leaves no tiles. A
    // failure is told once on stderr (name, archive or loose file, why).
    int Load(const char* name);
    // Loads picture bytes as Load does after reading the file. 1 or 0.
    int LoadFromMemory(const void* data, int size);
    // Deletes every tile; the sizes stay.
    void FreeTiles();
    // Draws w x h pixels from (sx, sy) of the picture at (dx, dy) of a screenW x screenH
    // screen, clipped to both; colour is ARGB. Nothing without tiles.
    void DrawRegion(int dx, int dy, float z, int screenW, int screenH, int sx, int sy, int w, int h,
                    uint32_t color);
    void GetTextureSize(int* width, int* height) const;
    void GetImageSize(int* width, int* height) const;

    int TilesAcross() const { return tilesAcross_; }
    int TilesDown() const { return tilesDown_; }
    int IsTiled() const { return tiled_; }
    const std::vector<int>& Tiles() const { return tiles_; }

private:
    int LoadTiles(const void* data, int size, int type, int format);
    // Records why the load failed; returns 0.
    int Fail(std::string why);

    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    int tilesAcross_ = 0;
    int tilesDown_ = 0;
    std::vector<int> tiles_;
    ScreenVertex vertices_[4];
    int tiled_ = 0;
    std::string failure_;
};
