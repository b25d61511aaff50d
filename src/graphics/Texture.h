#pragma once

// Textures of one level in six pixel formats, kept in the texture table by int handle:
// loaded from picture bytes or created empty and written pixel by pixel. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/DeviceResource.h"
#include "graphics/HandleTable.h"
#include "platform/D3DTypes.h"
#include "graphics/TextStyle.h"
#include "platform/GpuTexture.h"

class GraphicsDevice;

enum TextureType {
    TEXTURE_R8G8B8 = 0,
    TEXTURE_X8R8G8B8 = 1,
    TEXTURE_A8R8G8B8 = 2,
    TEXTURE_X1R5G5B5 = 3,
    TEXTURE_R5G6B5 = 4,
    TEXTURE_A1R5G5B5 = 5,
};
constexpr int kTextureTypeCount = 6;

// One record per texture type: its format, and 1 once the probe found it usable.
struct TextureFormatRecord {
    D3DFORMAT format;
    int supported;
};

// Where a text drawing stopped, so that text added to the end of it can be drawn on from
// there alone (a typed line grows by a character at a time).
struct TextPen {
    long long x = 0, y = 0;  // the pen, from the text's start
    size_t consumed = 0;     // bytes of the text taken (a lead byte without its trail is not)
    bool full = false;       // the drawing stopped below its height: nothing more is drawn
};

class TextureBase {
public:
    virtual ~TextureBase() = default;
    virtual void Bind(DWORD stage) = 0;
};

class Texture : public TextureBase {
public:
    // What the texture's pixels came from, for a reset to bring them back.
    static constexpr int kSourceCreated = 0;  // made empty (or released)
    static constexpr int kSourceImage = 1;    // loaded from image bytes

    explicit Texture(D3DFORMAT format);
    // Does not release the device texture: every deletion path calls Release first.
    ~Texture() override;

    // Sets the texture on a stage (none when the texture is missing).
    void Bind(DWORD stage) override;
    // Forgets the device texture without releasing it; managed pool, no name, not loaded.
    virtual void Init();
    // Releases the device texture; the texture counts as not loaded.
    virtual void Release();
    // A default-pool texture releases its device texture; the rest stays.
    virtual void OnLostDevice();
    // A default-pool texture comes back: a loaded picture is loaded again, a created one
    // is created again empty.
    virtual void OnResetDevice();
    // Makes an empty texture (a render target goes to the default pool); each side is cut
    // to the device's largest texture. D3D_OK, D3DERR_INVALIDCALL for a bad size, or
    // D3DERR_OUTOFVIDEOMEMORY.
    virtual HRESULT Create(int width, int height, int renderTarget, D3DPOOL pool);
    // Loads a picture file through the archives. 1, or 0 when missing or undecodable.
    virtual int LoadFromFile(const char* name, D3DPOOL pool);
    // Loads picture bytes at the picture's own size. 1 or 0.
    virtual int LoadFromMemory(const void* data, int size, D3DPOOL pool);
    // The stand-in device cannot draw into textures: D3DERR_NOTAVAILABLE
    // (D3DERR_INVALIDCALL without a texture).
    virtual HRESULT SetAsRenderTarget();
    // Locks the whole surface: its first pixel and the row step, or null.
    virtual uint8_t* Lock(int& pitch);
    // Locks the rectangle at (x, y) of w x h: pointer to pixel (x, y), or null when the
    // rectangle is empty or reaches outside the surface.
    virtual uint8_t* LockRect(int x, int y, int w, int h, int& pitch);
    virtual void Unlock();
    // Ends a lock in which only the pixels from (x0, y0) up to but not including (x1, y1)
    // were written; only they go up to the device.
    void UnlockChanged(int x0, int y0, int x1, int y1);
    // Pixels of colour (r, g, b) become transparent, all others opaque (alpha formats only).
    virtual void SetColorKey(int r, int g, int b);
    // Writes one pixel into locked memory; nothing outside the texture's size.
    virtual void SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) = 0;
    // Sets the texture's area to all-zero bytes.
    virtual void Clear() = 0;
    // Fills a rectangle with one colour; nothing when it reaches outside the surface.
    virtual void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) = 0;
    // Takes an alpha-layer file into the alpha channel. 1, or 0 (only A8R8G8B8 reads it).
    virtual int LoadAlphaFile(const char* name);

    // The level-0 surface, or null. The texture keeps owning it.
    platform::GpuTexture* GetSurface() const { return texture_.get(); }

    // Draws Shift-JIS text in the box, breaking lines at its width and stopping below its
    // height (see GlyphText.h).
    void DrawText(const TextBox& box, const char* text, const TextStyle& style);
    // As DrawText, with only line feeds starting new lines. With a pen, the drawing starts
    // where the pen stopped (the text's first `pen->consumed` bytes count as drawn, nothing
    // is cleared) and leaves the pen where it stops.
    void DrawTextNoWrap(const TextBox& box, const char* text, const TextStyle& style, TextPen* pen = nullptr);

    // The requested size (or the picture's) and the real surface size.
    int Width() const { return width_; }
    int Height() const { return height_; }
    int SurfaceWidth() const { return surfaceDesc_.width; }
    int SurfaceHeight() const { return surfaceDesc_.height; }
    D3DPOOL Pool() const { return pool_; }
    D3DFORMAT Format() const { return format_; }
    int SourceKind() const { return sourceKind_; }
    const std::string& FileName() const { return fileName_; }

protected:
    // Pixel writes stay inside both the requested size and the real surface.
    int WritableWidth() const;
    int WritableHeight() const;
    // Bytes per pixel of the format.
    int PixelBytes() const;
    // The address of pixel (x, y) in memory locked at `bits`, or null outside the writable
    // area.
    uint8_t* WritablePixel(int x, int y, uint8_t* bits, int pitch) const;
    // Sets the writable area to all-zero bytes (the Clear of every format).
    void ClearArea();
    // Locks the rectangle and sets each of its pixels to the PixelBytes() bytes at
    // `value`; nothing when the lock fails.
    void FillArea(int x, int y, int w, int h, const uint8_t* value);

private:
    void DrawTextImpl(const TextBox& box, const char* text, const TextStyle& style, bool wrap, TextPen* pen);
    int LoadBytes(const void* data, int size, D3DPOOL pool);
    void TakeSurface();
    // Frees the surface after unbinding it from every device stage.
    void DropSurface();

    std::unique_ptr<platform::GpuTexture> texture_;
    std::string fileName_;
    int sourceKind_ = kSourceCreated;
    int width_ = 0;
    int height_ = 0;
    platform::GpuSurfaceDesc surfaceDesc_;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    D3DFORMAT format_;
    // A picture loaded from bytes into the default pool keeps its bytes, so that a device
    // reset can load it again.
    std::unique_ptr<uint8_t[]> keptBytes_;
    int keptSize_ = 0;
};

class TextureR8G8B8 : public Texture {
public:
    TextureR8G8B8() : Texture(D3DFMT_R8G8B8) {}
    void SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) override;
    void Clear() override;
    void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) override;
};

class TextureX8R8G8B8 : public Texture {
public:
    TextureX8R8G8B8() : Texture(D3DFMT_X8R8G8B8) {}
    void SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) override;
    void Clear() override;
    void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) override;

protected:
    explicit TextureX8R8G8B8(D3DFORMAT format) : Texture(format) {}
};

class TextureA8R8G8B8 : public TextureX8R8G8B8 {
public:
    TextureA8R8G8B8() : TextureX8R8G8B8(D3DFMT_A8R8G8B8) {}
    void SetColorKey(int r, int g, int b) override;
    void SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) override;
    void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) override;
    int LoadAlphaFile(const char* name) override;
};

class TextureX1R5G5B5 : public Texture {
public:
    TextureX1R5G5B5() : Texture(D3DFMT_X1R5G5B5) {}
    void SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) override;
    void Clear() override;
    void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) override;

protected:
    explicit TextureX1R5G5B5(D3DFORMAT format) : Texture(format) {}
    // Fills with one little-endian 16-bit value.
    void FillRect16(int x, int y, int w, int h, uint16_t value);
};

class TextureR5G6B5 : public TextureX1R5G5B5 {
public:
    TextureR5G6B5() : TextureX1R5G5B5(D3DFMT_R5G6B5) {}
    void SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) override;
    void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) override;
};

class TextureA1R5G5B5 : public TextureX1R5G5B5 {
public:
    TextureA1R5G5B5() : TextureX1R5G5B5(D3DFMT_A1R5G5B5) {}
    void SetColorKey(int r, int g, int b) override;
    void SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) override;
    // A non-zero alpha sets the alpha bit; alpha 0 leaves it clear.
    void FillRect(int x, int y, int w, int h, int r, int g, int b, int a) override;
};

// The engine's textures and the formats the device can use, following the device's life:
// the formats are probed when the device is made.
class TextureResources final : public DeviceResource {
public:
    explicit TextureResources(GraphicsDevice& device) : device_(device) {}

    void OnDeviceCreated() override;
    void OnLost() override;
    void OnReset() override;
    void OnDeviceReleased() override;

    HandleTable<Texture>& Table() { return table_; }
    TextureFormatRecord* Formats() { return formats_; }
    // Checks the six formats against the device's adapter format; flags are only ever set.
    void ProbeFormats();

private:
    GraphicsDevice& device_;
    HandleTable<Texture> table_;
    TextureFormatRecord formats_[kTextureTypeCount] = {
        {D3DFMT_R8G8B8, 0},   {D3DFMT_X8R8G8B8, 0}, {D3DFMT_A8R8G8B8, 0},
        {D3DFMT_X1R5G5B5, 0}, {D3DFMT_R5G6B5, 0},   {D3DFMT_A1R5G5B5, 0},
    };
};

// The running engine's textures.
TextureResources& GetTextureResources();
// The table that owns every texture, and the format records by texture type.
HandleTable<Texture>& TextureTable();
TextureFormatRecord* TextureFormatTable();

// A new texture object of the type's class, or null for a type outside 0-5 or one whose
// format the device cannot use.
std::unique_ptr<Texture> NewTexture(int type);
// The handle of a new empty texture, or INVALID_HANDLE.
int CreateTexture(int type, int width, int height, int renderTarget, D3DPOOL pool);
// The handle of a texture loaded from picture bytes, or INVALID_HANDLE.
int LoadTextureFromMemory(int type, const void* data, int size, D3DPOOL pool);
// Releases and removes the texture: 1, or 0 for a bad handle.
int DeleteTexture(int handle);
// The texture, or null.
Texture* GetTexture(int handle);
// 1 when the probe found the type's format usable, else 0.
int IsTextureTypeSupported(int type);
// Binds the texture to the stage; a bad handle clears the stage.
void SetTextureByHandle(int handle, DWORD stage);
void ClearTextureStage(DWORD stage);
// The requested size; a bad handle leaves the outputs alone.
void GetTextureSize(int handle, int* width, int* height);
// The level-0 surface size; a bad handle leaves the outputs alone.
void GetTextureSurfaceSize(int handle, int* width, int* height);
// The level-0 surface, or null.
platform::GpuTexture* GetTextureSurface(int handle);
void FillTextureRect(int handle, int x, int y, int w, int h, int r, int g, int b, int a);
// Broadcasts over the table: Release, OnLostDevice, OnResetDevice.
void ReleaseAllTextures();
void LoseAllTextures();
void ResetAllTextures();
// Deletes every texture object (after ReleaseAllTextures).
void DeleteAllTextures();
// Checks the six formats against the device's adapter format; flags are only ever set.
void ProbeTextureFormats();

// Clips a width x height copy from (srcX, srcY) of a srcW x srcH source to (dstX, dstY) of
// a dstW x dstH destination, keeping source and destination pixels paired. 0 (nothing
// changed) when either rectangle lies wholly outside; else 1, even when the clipped size
// ends at 0 or below.
int ClipBlit(int* srcX, int* srcY, int* dstX, int* dstY, int* width, int* height, int srcW,
             int srcH, int dstW, int dstH);
