/*
 * Turns an encoded picture into one texture or a grid of tile textures, and draws clipped regions
 * of it without scaling. Load reads the file and passes its bytes to LoadFromMemory, which sizes
 * the grid and leaves larger pictures to LoadTiles. Tiles are stored row by row, and DrawRegion
 * finds them again by the same order, drawing one quad per tile touched. The tile size is shared
 * by all pictures and is read both at load and at draw, so it must be set before loading and stay
 * the same while tiled pictures are in use.
 */
#include "graphics/TiledPicture.h"

#include <algorithm>
#include <cstring>

#include "archive/ArchiveFile.h"
#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "platform/ImageLoader.h"

namespace {

// ceil(size / tile) without overflow; 0 for a size or tile below 1.
int TileCount(int size, int tile) {
    // Rounds up so a partly filled last tile counts: 600 over 256 gives 855 / 256 = 3, while 512
    // gives 767 / 256 = 2. The 0 result tells LoadFromMemory that no grid is possible.
    if (size <= 0 || tile <= 0) return 0;
    return static_cast<int>((static_cast<long long>(size) + tile - 1) / tile);
}

}  // namespace

void SetTileSize(int width, int height) { GetPictureTileSize().Set(width, height); }

void GetTileSize(int* width, int* height) {
    const TileSize& tile = GetPictureTileSize();
    if (width) *width = tile.Width();
    if (height) *height = tile.Height();
}

TiledPicture::TiledPicture() {
    // The fourth value, rhw, stays 1 for the object's life; DrawRegion rewrites all the other
    // fields before drawing.
    for (ScreenVertex& v : vertices_) v = {0, 0, 0, 1.0f, 0, 0, 0};
}

TiledPicture::~TiledPicture() { FreeTiles(); }

void TiledPicture::FreeTiles() {
    // The picture owns its texture handles, so they are deleted before the list forgets them.
    for (int handle : tiles_) DeleteTexture(handle);
    tiles_.clear();
    tiled_ = 0;
}

int TiledPicture::Load(const char* name) {
    if (!name) return 0;
    ArchiveFile file;
    const uint8_t* data = file.Load(name);
    if (!data) {
        ReportLoadFailure("picture", name, file);
        return 0;
    }
    // LoadFromMemory takes an int size, so larger files stop here. Tiles are freed first because a
    // file that was found but can't be used drops the old picture, unlike a missing one.
    if (file.GetSize() > 0x7FFFFFFFu) {
        FreeTiles();
        ReportLoadFailure("picture", name, file,
                          "too large: " + std::to_string(file.GetSize()) + " bytes, past 2 GiB");
        return 0;
    }
    if (LoadFromMemory(data, static_cast<int>(file.GetSize())) == 1) return 1;
    ReportLoadFailure("picture", name, file, failure_);
    return 0;
}

int TiledPicture::LoadFromMemory(const void* data, int size) {
    FreeTiles();
    failure_.clear();
    // type is what textures are created with and format is what pixels are converted to; both must
    // name the same layout. The fallback has a single alpha bit.
    const int type = IsTextureTypeSupported(TEXTURE_A8R8G8B8) ? TEXTURE_A8R8G8B8 : TEXTURE_A1R5G5B5;
    const int format = type == TEXTURE_A8R8G8B8 ? platform::kGpuA8R8G8B8 : platform::kGpuA1R5G5B5;
    platform::ImageInfo info;
    if (platform::GetImageInfoFromMemory(data, size, info) != 0) return Fail(platform::LastImageError());
    imageWidth_ = info.width;
    imageHeight_ = info.height;
    const int tileWidth = GetPictureTileSize().Width();
    const int tileHeight = GetPictureTileSize().Height();
    tilesAcross_ = TileCount(imageWidth_, tileWidth);
    tilesDown_ = TileCount(imageHeight_, tileHeight);
    // Without a tile size the picture cannot be placed.
    if (tilesAcross_ == 0 || tilesDown_ == 0) return Fail("the graphics device gives no texture size");

    // Both sides must be strictly smaller. A 256 x 256 picture with 256 tiles therefore takes the
    // tiled path with a 1 x 1 grid.
    if (imageWidth_ < tileWidth && imageHeight_ < tileHeight) {
        const int handle = LoadTextureFromMemory(type, data, size, D3DPOOL_MANAGED);
        if (handle == INVALID_HANDLE) return Fail(platform::LastImageError());
        tiles_.push_back(handle);
        // The surface may be larger than the picture. DrawRegion divides by this size, not the
        // image size, to get texture coordinates.
        GetTextureSurfaceSize(handle, &textureWidth_, &textureHeight_);
        tiled_ = 0;
        return 1;
    }
    return LoadTiles(data, size, type, format);
}

int TiledPicture::LoadTiles(const void* data, int size, int type, int format) {
    // Decoded once; a picture whose decoded size does not fit in memory fails here.
    platform::DecodedImage image;
    if (platform::DecodeImageFromMemory(data, size, image, nullptr) != 0) return Fail(platform::LastImageError());
    const int tileWidth = GetPictureTileSize().Width();
    const int tileHeight = GetPictureTileSize().Height();
    // Covers the whole grid, not just the picture: 600 pixels in 256 tiles give 3 * 256 = 768. The
    // product is capped at the largest int.
    textureWidth_ = static_cast<int>(std::min<long long>(static_cast<long long>(tilesAcross_) * tileWidth, 0x7FFFFFFF));
    textureHeight_ = static_cast<int>(std::min<long long>(static_cast<long long>(tilesDown_) * tileHeight, 0x7FFFFFFF));

    // Each tile gets its rectangle of the image, converted row by row straight into the
    // locked tile; what lies past the image stays transparent black, as the new texture
    // starts.
    for (int row = 0; row < tilesDown_; ++row) {
        for (int column = 0; column < tilesAcross_; ++column) {
            const int handle = CreateTexture(type, tileWidth, tileHeight, 0, D3DPOOL_MANAGED);
            if (handle == INVALID_HANDLE) {
                FreeTiles();
                return Fail("too large: no texture can be made for its tile " + std::to_string(tiles_.size() + 1) +
                            " of " + std::to_string(tilesAcross_ * tilesDown_));
            }
            // Stored before locking, so that FreeTiles also deletes this texture if the lock
            // fails.
            tiles_.push_back(handle);
            Texture* tile = GetTexture(handle);
            int pitch = 0;
            uint8_t* bits = tile ? tile->Lock(pitch) : nullptr;
            if (!bits) {
                FreeTiles();
                return Fail("a tile's texture cannot be locked");
            }
            const long long left = static_cast<long long>(column) * tileWidth;
            const long long top = static_cast<long long>(row) * tileHeight;
            const platform::GpuSurfaceDesc& desc = tile->GetSurface()->Desc();
            // The grid was counted from the sizes in the image info, so each tile's origin is
            // checked against the decoded image too. The smaller of surface and tile size keeps
            // the copy inside the locked texture.
            if (left < image.width && top < image.height)
                platform::ConvertImageRectToSurface(image, static_cast<int>(left), static_cast<int>(top), format, bits,
                                                    pitch, std::min(desc.width, tileWidth),
                                                    std::min(desc.height, tileHeight));
            tile->Unlock();
        }
    }
    // Set only once every tile exists; after a failure it keeps the 0 that FreeTiles gave it.
    tiled_ = 1;
    return 1;
}

// Returns 0 so that a load step can record its reason and leave in one statement. Only Load
// reports the text; direct callers of LoadFromMemory just get the 0.
int TiledPicture::Fail(std::string why) {
    // A texture that could not be made for another reason than the picture leaves no text.
    failure_ = why.empty() ? "its texture cannot be made" : std::move(why);
    return 0;
}

void TiledPicture::DrawRegion(int dx, int dy, float z, int screenW, int screenH, int sx, int sy, int w, int h,
                              uint32_t color) {
    if (tiles_.empty()) return;
    // ClipBlit works on the arguments in place, so everything below uses the clipped region.
    if (!ClipBlit(&sx, &sy, &dx, &dy, &w, &h, imageWidth_, imageHeight_, screenW, screenH)) return;
    if (w <= 0 || h <= 0) return;
    const int tw = tiled_ ? GetPictureTileSize().Width() : textureWidth_;
    const int th = tiled_ ? GetPictureTileSize().Height() : textureHeight_;
    if (tw <= 0 || th <= 0) return;
    platform::Device3D* device = GetDevice3D();

    for (ScreenVertex& v : vertices_) {
        v.z = z;
        v.color = color;
    }
    const float srcLeft = static_cast<float>(sx);
    const float srcRight = static_cast<float>(static_cast<long long>(sx) + w);
    const float srcTop = static_cast<float>(sy);
    const float srcBottom = static_cast<float>(static_cast<long long>(sy) + h);
    const float dstLeft = static_cast<float>(dx);
    const float dstRight = static_cast<float>(static_cast<long long>(dx) + w);
    const float dstTop = static_cast<float>(dy);
    const float dstBottom = static_cast<float>(static_cast<long long>(dy) + h);

    // First tile touched and one past the last. With 256 tiles, sx 200 and w 100 give columns 0 up
    // to (300 + 255) / 256 = 2, so columns 0 and 1 are drawn.
    const int column0 = sx / tw;
    const int column1 = static_cast<int>((static_cast<long long>(sx) + w + tw - 1) / tw);
    const int row0 = sy / th;
    const int row1 = static_cast<int>((static_cast<long long>(sy) + h + th - 1) / th);
    for (int row = row0; row < row1; ++row) {
        const float tileTop = static_cast<float>(static_cast<long long>(row) * th);
        const float rowSrcTop = std::max(srcTop, tileTop);
        const float rowDstTop = dstTop + (rowSrcTop - srcTop);
        float rowSrcBottom = srcBottom;
        float rowDstBottom = dstBottom;
        if (tileTop + th < srcBottom) {
            rowSrcBottom = tileTop + th;
            // Measured back from the bottom edge. Source and target heights are equal, so this row
            // ends exactly where the next begins.
            rowDstBottom = dstBottom - (srcBottom - rowSrcBottom);
        }
        // Corners run top left, top right, bottom left, bottom right. v and y are the same for the
        // whole row, so they are set outside the column loop.
        vertices_[0].v = vertices_[1].v = (rowSrcTop - tileTop) / th;
        vertices_[2].v = vertices_[3].v = (rowSrcBottom - tileTop) / th;
        // Direct3D puts pixel centres at whole coordinates here; the half pixel shift lines texels
        // up with pixels, without which filtering would blur the picture.
        vertices_[0].y = vertices_[1].y = rowDstTop - 0.5f;
        vertices_[2].y = vertices_[3].y = rowDstBottom - 0.5f;
        for (int column = column0; column < column1; ++column) {
            const float tileLeft = static_cast<float>(static_cast<long long>(column) * tw);
            // For sx 200 and w 100, column 0 covers source 200 to 256 (u 0.78125 to 1) and lands
            // at dx to dx + 56; column 1 covers 256 to 300 (u 0 to 0.171875) and fills the
            // remaining 44 pixels.
            const float colSrcLeft = std::max(srcLeft, tileLeft);
            const float colSrcRight = std::min(srcRight, tileLeft + tw);
            const float colDstLeft = dstLeft + (colSrcLeft - srcLeft);
            const float colDstRight = dstRight - (srcRight - colSrcRight);
            vertices_[0].u = vertices_[2].u = (colSrcLeft - tileLeft) / tw;
            vertices_[1].u = vertices_[3].u = (colSrcRight - tileLeft) / tw;
            vertices_[0].x = vertices_[2].x = colDstLeft - 0.5f;
            vertices_[1].x = vertices_[3].x = colDstRight - 0.5f;
            // Row-major, as LoadTiles filled the list. The column needs its own check below: in a
            // grid 3 across, column 3 of row 0 would otherwise pick the first tile of row 1.
            const long long index = static_cast<long long>(row) * tilesAcross_ + column;
            // A grid that does not match the tile list (a failed load) draws nothing there.
            if (column >= tilesAcross_ || index >= static_cast<long long>(tiles_.size())) continue;
            SetTextureByHandle(tiles_[static_cast<size_t>(index)], 0);
            if (device)
                device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, QuadIndexTable, D3DFMT_INDEX16,
                                               vertices_, sizeof(ScreenVertex));
        }
    }
}

void TiledPicture::GetTextureSize(int* width, int* height) const {
    if (width) *width = textureWidth_;
    if (height) *height = textureHeight_;
}

void TiledPicture::GetImageSize(int* width, int* height) const {
    if (width) *width = imageWidth_;
    if (height) *height = imageHeight_;
}
