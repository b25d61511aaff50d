/*
 * Turns picture bytes or a bare size into a device surface, writes pixels into it in six formats,
 * and brings it back after the device is lost. Loading and creating both drop the old surface
 * first, then record the new one's description, which later bounds checks and the reset rely on.
 * The format classes only turn a colour into bytes; locking, clipping and row stepping are shared
 * base code. The functions at the end work by handle on one table that owns the textures, and a
 * texture has to be released before the table deletes it. A loss drops only default-pool surfaces,
 * and the following reset rebuilds them from what each object still remembers.
 */
#include "graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/ArchiveFile.h"
#include "graphics/Device.h"
#include "platform/ByteReader.h"
#include "platform/ImageLoader.h"

using platform::ReadLe16;
using platform::ReadLe32;
using platform::WriteLe16;

HandleTable<Texture>& TextureTable() { return GetTextureResources().Table(); }

TextureFormatRecord* TextureFormatTable() { return GetTextureResources().Formats(); }

namespace {

// Exactly 16 characters with no terminator: LoadAlphaFile compares sizeof bytes and reads the
// width right behind them, at offset 16.
constexpr char kAlphaMagic[16] = {'Q', 'U', 'O', 'R', 'V', 'E', 'L', '_',
                                  'A', 'L', 'P', 'H', 'A', '_', 'L', 'F'};
// 16 bytes of magic, then width and height of 4 bytes each; the alpha bytes start here.
constexpr size_t kAlphaHeader = 24;

// Keeps the top five bits of each channel's low byte: red goes to bits 10-14, green to 5-9, blue
// to 0-4. Example: (255, 128, 8) gives 0x7C00 + 0x200 + 1 = 0x7E01. Bit 15 stays 0, and the
// A1R5G5B5 code counts on that when it adds its alpha bit.
uint16_t Pack555(int r, int g, int b) {
    return static_cast<uint16_t>((r & 0xF8) * 128 + (g & 0xF8) * 4 + (b & 0xFF) / 8);
}

// Green keeps six bits here, so red moves up to bits 11-15. Example: (255, 128, 8) gives 0xF800 +
// 0x400 + 1 = 0xFC01.
uint16_t Pack565(int r, int g, int b) {
    return static_cast<uint16_t>((r & 0xF8) * 256 + (g & 0xFC) * 8 + (b & 0xFF) / 8);
}

// The device's largest texture side, 0 when it sets no limit (or there is no device).
void MaxTextureSize(int& width, int& height) {
    width = height = 0;
    if (!GetDevice3D()) return;
    const D3DCAPS8& caps = GetDeviceCaps();
    // The caps are unsigned; a value that would not fit a positive int is treated as no limit, so
    // that the cast cannot turn it negative.
    width = caps.MaxTextureWidth > 0 && caps.MaxTextureWidth < 0x7FFFFFFF
                ? static_cast<int>(caps.MaxTextureWidth)
                : 0;
    height = caps.MaxTextureHeight > 0 && caps.MaxTextureHeight < 0x7FFFFFFF
                 ? static_cast<int>(caps.MaxTextureHeight)
                 : 0;
}

}  // namespace

Texture::Texture(D3DFORMAT format) : format_(format) {}

Texture::~Texture() {
    // Every deletion path has released the texture already; a texture still held here
    // (a table destroyed at exit) is dropped with the CPU copy only.
    if (texture_) texture_->AbandonGl();
}

void Texture::Bind(DWORD stage) { SetDeviceTexture(stage, texture_.get()); }

void Texture::Init() {
    // Forgotten, not released: the GL object is left alone.
    if (texture_) texture_->AbandonGl();
    // The stages must still forget the surface, even though its GL object was abandoned.
    DropSurface();
    pool_ = D3DPOOL_MANAGED;
    fileName_.clear();
    sourceKind_ = kSourceCreated;
}

// The size, name, pool and surface description survive; only the surface, the source kind and the
// kept picture bytes go.
void Texture::Release() {
    DropSurface();
    sourceKind_ = kSourceCreated;
    keptBytes_.reset();
    keptSize_ = 0;
}

// Calls DropSurface and not Release, because OnResetDevice needs the source kind and the kept
// bytes afterwards.
void Texture::OnLostDevice() {
    if (pool_ == D3DPOOL_DEFAULT) DropSurface();
}

void Texture::DropSurface() {
    // The device holds no reference of its own: a stage left pointing at the surface
    // would draw from freed memory.
    if (texture_) ForgetDeviceTexture(texture_.get());
    texture_.reset();
}

void Texture::OnResetDevice() {
    if (pool_ != D3DPOOL_DEFAULT) return;
    if (sourceKind_ == kSourceImage && keptBytes_) {
        // Moved out first: loading calls Release, which would free the bytes and zero the size
        // while they are being read. A load that lands in the default pool then keeps a fresh copy
        // for the next reset.
        std::unique_ptr<uint8_t[]> bytes = std::move(keptBytes_);
        const int size = keptSize_;
        LoadFromMemory(bytes.get(), size, D3DPOOL_DEFAULT);
    } else if (sourceKind_ == kSourceImage) {
        // A copy, so that the argument does not point into the member that LoadFromFile assigns.
        const std::string name = fileName_;
        LoadFromFile(name.c_str(), D3DPOOL_DEFAULT);
    } else {
        // The description of the dropped surface is still there to tell whether it was a render
        // target. width_ and height_ hold the requested size, so the cut to the device's limit is
        // worked out anew.
        Create(width_, height_, (surfaceDesc_.usage & D3DUSAGE_RENDERTARGET) ? 1 : 0,
               D3DPOOL_DEFAULT);
    }
}

// The pool is read back from the surface because it can differ from the one asked for: a render
// target requested as managed ends up in the default pool, and the loss and reset code must see
// that.
void Texture::TakeSurface() {
    surfaceDesc_ = texture_->Desc();
    pool_ = static_cast<D3DPOOL>(surfaceDesc_.pool);
}

// The old surface is released before the arguments are checked, so a failed call leaves the
// texture without one. The stored size changes only on success, which lets a later reset try the
// same size again.
HRESULT Texture::Create(int width, int height, int renderTarget, D3DPOOL pool) {
    Release();
    pool_ = pool;
    DWORD usage = 0;
    if (renderTarget == 1) {
        usage = D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    }
    if (width < 1 || height < 1 || width > platform::kMaxGpuTextureSide ||
        height > platform::kMaxGpuTextureSide) {
        return D3DERR_INVALIDCALL;
    }
    int maxW = 0;
    int maxH = 0;
    MaxTextureSize(maxW, maxH);
    // Only the surface is cut. With a limit of 2048, a request for 4096 x 512 makes a 2048 x 512
    // surface, while Width() still reports 4096.
    const int surfaceW = maxW > 0 ? std::min(width, maxW) : width;
    const int surfaceH = maxH > 0 ? std::min(height, maxH) : height;
    texture_ = platform::GpuTexture::Create(surfaceW, surfaceH, static_cast<int>(format_),
                                            static_cast<int>(usage), static_cast<int>(pool));
    if (!texture_) return D3DERR_OUTOFVIDEOMEMORY;
    width_ = width;
    height_ = height;
    TakeSurface();
    return D3D_OK;
}

// The common part of both loaders. It releases first, so data must not point at this texture's own
// kept bytes, and a picture that fails to decode leaves the texture empty.
int Texture::LoadBytes(const void* data, int size, D3DPOOL pool) {
    Release();
    int maxW = 0;
    int maxH = 0;
    MaxTextureSize(maxW, maxH);
    platform::ImageInfo info;
    std::unique_ptr<platform::GpuTexture> made;
    if (platform::CreateTextureFromImageInMemory(data, size, static_cast<int>(format_), 0,
                                                 static_cast<int>(pool), made, &info, maxW,
                                                 maxH) != 0) {
        return 0;
    }
    texture_ = std::move(made);
    width_ = info.width;
    height_ = info.height;
    TakeSurface();
    sourceKind_ = kSourceImage;
    return 1;
}

int Texture::LoadFromMemory(const void* data, int size, D3DPOOL pool) {
    if (!LoadBytes(data, size, pool)) return 0;
    // Nothing else could bring a default-pool picture back after a reset.
    if (pool_ == D3DPOOL_DEFAULT) {
        keptBytes_.reset(new (std::nothrow) uint8_t[size]);
        if (keptBytes_) {
            std::memcpy(keptBytes_.get(), data, static_cast<size_t>(size));
            keptSize_ = size;
        }
    }
    return 1;
}

int Texture::LoadFromFile(const char* name, D3DPOOL pool) {
    if (!name) return 0;
    ArchiveFile file;
    const uint8_t* data = file.Load(name);
    if (!data) return 0;
    const uint32_t size = file.GetSize();
    // Goes through LoadBytes and not LoadFromMemory: the name is enough to load the picture again,
    // so no copy of its bytes is kept. The size is checked first because LoadBytes takes an int.
    if (size > 0x7FFFFFFFu || !LoadBytes(data, static_cast<int>(size), pool)) return 0;
    fileName_ = name;
    return 1;
}

HRESULT Texture::SetAsRenderTarget() {
    return texture_ ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

// Null means nothing was locked, so callers return without Unlock; after a pointer they must call
// Unlock or UnlockChanged.
uint8_t* Texture::Lock(int& pitch) {
    if (!texture_) return nullptr;
    void* bits = nullptr;
    if (texture_->LockRect(nullptr, bits, pitch) != 0) return nullptr;
    return static_cast<uint8_t*>(bits);
}

uint8_t* Texture::LockRect(int x, int y, int w, int h, int& pitch) {
    if (!texture_) return nullptr;
    // Summed in 64 bits: x = 2147483647 with w = 1 would wrap negative in an int and pass the test
    // below. A negative origin or an empty size is not tested here; the surface's own lock decides
    // on those.
    const long long right = static_cast<long long>(x) + w;
    const long long bottom = static_cast<long long>(y) + h;
    if (right > surfaceDesc_.width || bottom > surfaceDesc_.height) return nullptr;
    const platform::GpuRect rect{x, y, static_cast<int>(right), static_cast<int>(bottom)};
    void* bits = nullptr;
    if (texture_->LockRect(&rect, bits, pitch) != 0) return nullptr;
    return static_cast<uint8_t*>(bits);
}

void Texture::Unlock() {
    if (texture_) texture_->UnlockRect();
}

void Texture::UnlockChanged(int x0, int y0, int x1, int y1) {
    if (texture_) texture_->UnlockRect(platform::GpuRect{x0, y0, x1, y1});
}

void Texture::SetColorKey(int, int, int) {}

int Texture::LoadAlphaFile(const char*) { return 0; }

// Either size can be the smaller one: a request of 4096 on a 2048 surface gives 2048.
int Texture::WritableWidth() const { return std::min(width_, surfaceDesc_.width); }
int Texture::WritableHeight() const { return std::min(height_, surfaceDesc_.height); }
int Texture::PixelBytes() const { return platform::GpuFormatBytes(static_cast<int>(format_)); }

// Bits and pitch must come from a lock of the whole surface, since x and y count from the
// texture's corner. Rows are pitch bytes apart, which may be more than the pixels fill: with
// 4-byte pixels and a pitch of 256, pixel (3, 2) lies at 2 * 256 + 3 * 4 = 524.
uint8_t* Texture::WritablePixel(int x, int y, uint8_t* bits, int pitch) const {
    if (x < 0 || y < 0 || x >= WritableWidth() || y >= WritableHeight() || !bits) return nullptr;
    return bits + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * PixelBytes();
}

void Texture::ClearArea() {
    int pitch = 0;
    uint8_t* bits = Lock(pitch);
    if (!bits) return;
    const size_t rowBytes = static_cast<size_t>(WritableWidth()) * PixelBytes();
    for (int y = 0; y < WritableHeight(); ++y) {
        // Row by row, so that bytes between the writable width and the pitch are not touched.
        std::memset(bits + static_cast<ptrdiff_t>(y) * pitch, 0, rowBytes);
    }
    Unlock();
}

// The rectangle is not clipped: one that passes the surface's right or bottom edge makes the lock
// fail and nothing is filled. The locked pointer is already at pixel (x, y), so the loops count
// from 0.
void Texture::FillArea(int x, int y, int w, int h, const uint8_t* value) {
    int pitch = 0;
    uint8_t* bits = LockRect(x, y, w, h, pitch);
    if (!bits) return;
    const int bytes = PixelBytes();
    for (int j = 0; j < h; ++j) {
        uint8_t* p = bits + static_cast<ptrdiff_t>(j) * pitch;
        for (int i = 0; i < w; ++i, p += bytes) std::memcpy(p, value, static_cast<size_t>(bytes));
    }
    Unlock();
}

// --- R8G8B8 ---

void TextureR8G8B8::SetPixel(int x, int y, int r, int g, int b, int, uint8_t* bits, int pitch) {
    uint8_t* p = WritablePixel(x, y, bits, pitch);
    if (!p) return;
    // Blue comes first in memory. The casts keep the low byte, so 256 becomes 0 and is not held at
    // 255.
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
}

void TextureR8G8B8::Clear() { ClearArea(); }

void TextureR8G8B8::FillRect(int x, int y, int w, int h, int r, int g, int b, int) {
    const uint8_t value[3] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(r)};
    FillArea(x, y, w, h, value);
}

// --- X8R8G8B8 and A8R8G8B8 ---

void TextureX8R8G8B8::SetPixel(int x, int y, int r, int g, int b, int, uint8_t* bits, int pitch) {
    uint8_t* p = WritablePixel(x, y, bits, pitch);
    if (!p) return;
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
    p[3] = 0;
}

// TextureA8R8G8B8 inherits this, and there all-zero bytes mean fully transparent black.
void TextureX8R8G8B8::Clear() { ClearArea(); }

void TextureX8R8G8B8::FillRect(int x, int y, int w, int h, int r, int g, int b, int) {
    const uint8_t value[4] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(r), 0};
    FillArea(x, y, w, h, value);
}

void TextureA8R8G8B8::SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) {
    uint8_t* p = WritablePixel(x, y, bits, pitch);
    if (!p) return;
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
    p[3] = static_cast<uint8_t>(a);
}

void TextureA8R8G8B8::FillRect(int x, int y, int w, int h, int r, int g, int b, int a) {
    const uint8_t value[4] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(r), static_cast<uint8_t>(a)};
    FillArea(x, y, w, h, value);
}

// Replaces whatever alpha was there, in the whole writable area. Only the alpha byte is written,
// so keyed pixels keep their colour.
void TextureA8R8G8B8::SetColorKey(int r, int g, int b) {
    int pitch = 0;
    uint8_t* bits = Lock(pitch);
    if (!bits) return;
    const uint8_t kb = static_cast<uint8_t>(b);
    const uint8_t kg = static_cast<uint8_t>(g);
    const uint8_t kr = static_cast<uint8_t>(r);
    for (int y = 0; y < WritableHeight(); ++y) {
        uint8_t* p = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < WritableWidth(); ++x, p += 4) {
            p[3] = (p[0] == kb && p[1] == kg && p[2] == kr) ? 0 : 255;
        }
    }
    Unlock();
}

int TextureA8R8G8B8::LoadAlphaFile(const char* name) {
    if (!name) return 0;
    ArchiveFile file;
    const uint8_t* data = file.Load(name);
    if (!data) return 0;
    const uint64_t size = file.GetSize();
    // The length test comes first: the comparison and both size reads need 24 bytes. Past this
    // point a 4 x 4 layer needs 24 + 16 = 40 bytes, and a longer file is accepted too.
    if (size < kAlphaHeader || std::memcmp(data, kAlphaMagic, sizeof kAlphaMagic) != 0) return 0;
    const uint32_t fileW = ReadLe32(data + 16);
    const uint32_t fileH = ReadLe32(data + 20);
    // In 64 bits: a width x height that wraps in 32 bits must not pass as a small file.
    if (kAlphaHeader + static_cast<uint64_t>(fileW) * fileH > size) return 0;
    // Only the top left area common to file and texture is copied; texture pixels outside it keep
    // their alpha.
    const uint32_t w = std::min(fileW, static_cast<uint32_t>(WritableWidth()));
    const uint32_t h = std::min(fileH, static_cast<uint32_t>(WritableHeight()));
    int pitch = 0;
    uint8_t* bits = Lock(pitch);
    if (!bits) return 0;
    for (uint32_t y = 0; y < h; ++y) {
        // Steps by the file's full width, not by w, or a layer wider than the texture would come
        // out slanted.
        const uint8_t* src = data + kAlphaHeader + static_cast<uint64_t>(y) * fileW;
        uint8_t* dst = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (uint32_t x = 0; x < w; ++x) dst[x * 4 + 3] = src[x];
    }
    Unlock();
    return 1;
}

// --- the 16-bit formats ---

void TextureX1R5G5B5::FillRect16(int x, int y, int w, int h, uint16_t value) {
    uint8_t bytes[2];
    // Stored low byte first, as two bytes that FillArea can repeat for each pixel.
    WriteLe16(bytes, value);
    FillArea(x, y, w, h, bytes);
}

void TextureX1R5G5B5::SetPixel(int x, int y, int r, int g, int b, int, uint8_t* bits, int pitch) {
    uint8_t* p = WritablePixel(x, y, bits, pitch);
    if (!p) return;
    WriteLe16(p, Pack555(r, g, b));
}

void TextureX1R5G5B5::Clear() { ClearArea(); }

void TextureX1R5G5B5::FillRect(int x, int y, int w, int h, int r, int g, int b, int) {
    FillRect16(x, y, w, h, Pack555(r, g, b));
}

void TextureR5G6B5::SetPixel(int x, int y, int r, int g, int b, int, uint8_t* bits, int pitch) {
    uint8_t* p = WritablePixel(x, y, bits, pitch);
    if (!p) return;
    WriteLe16(p, Pack565(r, g, b));
}

void TextureR5G6B5::FillRect(int x, int y, int w, int h, int r, int g, int b, int) {
    FillRect16(x, y, w, h, Pack565(r, g, b));
}

void TextureA1R5G5B5::SetPixel(int x, int y, int r, int g, int b, int a, uint8_t* bits, int pitch) {
    uint8_t* p = WritablePixel(x, y, bits, pitch);
    if (!p) return;
    // Masked before the test, so an alpha of 256 counts as 0. Alpha 0 writes a pixel of all zero
    // bits and drops the colour.
    a &= 0xFF;
    uint16_t value = 0;
    if (a != 0) {
        // One bit carries the alpha: partial coverage darkens the colour instead.
        value = static_cast<uint16_t>(
            0x8000 + Pack555(((r & 0xFF) * a) / 256, ((g & 0xFF) * a) / 256, ((b & 0xFF) * a) / 256));
    }
    WriteLe16(p, value);
}

void TextureA1R5G5B5::FillRect(int x, int y, int w, int h, int r, int g, int b, int a) {
    // Unlike SetPixel, the colour is neither darkened by a partial alpha nor dropped at alpha 0;
    // only bit 15 depends on it.
    FillRect16(x, y, w, h, static_cast<uint16_t>(Pack555(r, g, b) | ((a & 0xFF) ? 0x8000 : 0)));
}

void TextureA1R5G5B5::SetColorKey(int r, int g, int b) {
    int pitch = 0;
    uint8_t* bits = Lock(pitch);
    if (!bits) return;
    // The key is compared after packing, so colours that share their top five bits match as well:
    // a red of 250 and one of 255 are both 31.
    const uint16_t key = Pack555(r, g, b);
    for (int y = 0; y < WritableHeight(); ++y) {
        uint8_t* p = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < WritableWidth(); ++x, p += 2) {
            const uint16_t v = ReadLe16(p);
            // Only the alpha bit changes; the 15 colour bits are written back as they were.
            WriteLe16(p, (v & 0x7FFF) == key ? static_cast<uint16_t>(v & 0x7FFF)
                                           : static_cast<uint16_t>(v | 0x8000));
        }
    }
    Unlock();
}

// --- module functions ---

std::unique_ptr<Texture> NewTexture(int type) {
    // The range test must come first, as the type indexes the format table. The flags start at 0,
    // so no type can be made before a probe has run.
    if (type < 0 || type >= kTextureTypeCount || !TextureFormatTable()[type].supported) {
        return nullptr;
    }
    switch (type) {
    case TEXTURE_R8G8B8: return std::unique_ptr<Texture>(new (std::nothrow) TextureR8G8B8());
    case TEXTURE_X8R8G8B8: return std::unique_ptr<Texture>(new (std::nothrow) TextureX8R8G8B8());
    case TEXTURE_A8R8G8B8: return std::unique_ptr<Texture>(new (std::nothrow) TextureA8R8G8B8());
    case TEXTURE_X1R5G5B5: return std::unique_ptr<Texture>(new (std::nothrow) TextureX1R5G5B5());
    case TEXTURE_R5G6B5: return std::unique_ptr<Texture>(new (std::nothrow) TextureR5G6B5());
    // Only TEXTURE_A1R5G5B5 is left here after the range test above.
    default: return std::unique_ptr<Texture>(new (std::nothrow) TextureA1R5G5B5());
    }
}

int CreateTexture(int type, int width, int height, int renderTarget, D3DPOOL pool) {
    std::unique_ptr<Texture> texture = NewTexture(type);
    // On failure the unique_ptr deletes the object, and no handle is ever given out for it.
    if (!texture || texture->Create(width, height, renderTarget, pool) != D3D_OK) {
        return INVALID_HANDLE;
    }
    return TextureTable().Add(std::move(texture));
}

int LoadTextureFromMemory(int type, const void* data, int size, D3DPOOL pool) {
    std::unique_ptr<Texture> texture = NewTexture(type);
    if (!texture || !texture->LoadFromMemory(data, size, pool)) return INVALID_HANDLE;
    return TextureTable().Add(std::move(texture));
}

int DeleteTexture(int handle) {
    Texture* texture = TextureTable().Get(handle);
    if (!texture) return 0;
    // Must precede Remove: the destructor only abandons the GL object, while Release frees the
    // surface and unbinds it from the stages.
    texture->Release();
    return TextureTable().Remove(handle);
}

Texture* GetTexture(int handle) { return TextureTable().Get(handle); }

int IsTextureTypeSupported(int type) {
    if (type < 0 || type >= kTextureTypeCount) return 0;
    return TextureFormatTable()[type].supported;
}

void SetTextureByHandle(int handle, DWORD stage) {
    if (Texture* texture = TextureTable().Get(handle)) {
        // A valid handle whose texture has lost its surface passes null and so empties the stage
        // as well.
        texture->Bind(stage);
    } else {
        ClearTextureStage(stage);
    }
}

void ClearTextureStage(DWORD stage) { SetDeviceTexture(stage, nullptr); }

// An invalid handle leaves the outputs as they were.
void GetTextureSize(int handle, int* width, int* height) {
    const Texture* texture = TextureTable().Get(handle);
    if (!texture) return;
    if (width) *width = texture->Width();
    if (height) *height = texture->Height();
}

void GetTextureSurfaceSize(int handle, int* width, int* height) {
    const Texture* texture = TextureTable().Get(handle);
    if (!texture) return;
    // After a loss or release this is still the last surface's size, since the description is not
    // cleared.
    if (width) *width = texture->SurfaceWidth();
    if (height) *height = texture->SurfaceHeight();
}

// The pointer is borrowed and ends with the surface: a reload, release, delete or device loss can
// free it, so fetch it again by handle after any of these.
platform::GpuTexture* GetTextureSurface(int handle) {
    const Texture* texture = TextureTable().Get(handle);
    return texture ? texture->GetSurface() : nullptr;
}

void FillTextureRect(int handle, int x, int y, int w, int h, int r, int g, int b, int a) {
    if (Texture* texture = TextureTable().Get(handle)) texture->FillRect(x, y, w, h, r, g, b, a);
}

void ReleaseAllTextures() {
    TextureTable().ForEach([](Texture& t) { t.Release(); });
}

void LoseAllTextures() { GetTextureResources().OnLost(); }

void ResetAllTextures() { GetTextureResources().OnReset(); }

// Run alone, this would leave the destructors to abandon surfaces that are still held.
void DeleteAllTextures() { TextureTable().Clear(); }

void ProbeTextureFormats() { GetTextureResources().ProbeFormats(); }

int ClipBlit(int* srcX, int* srcY, int* dstX, int* dstY, int* width, int* height, int srcW,
             int srcH, int dstW, int dstH) {
    // Worked in 64 bits so that sizes from scripts cannot overflow.
    long long sx = *srcX, sy = *srcY, dx = *dstX, dy = *dstY, w = *width, h = *height;
    // Both rectangles are tested before anything is written, so a return of 0 leaves the arguments
    // as they were. Rectangles that merely touch an edge count as outside.
    if (sx >= srcW || sy >= srcH || sx + w <= 0 || sy + h <= 0) return 0;
    if (dx >= dstW || dy >= dstH || dx + w <= 0 || dy + h <= 0) return 0;
    // What is cut from the left of one side moves the start of the other by as much. Example: srcX
    // = -2, dstX = 5, width = 10 becomes 0, 7 and 8. The top edge works the same way.
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (sx + w >= srcW) w = srcW - sx;
    if (sy + h >= srcH) h = srcH - sy;
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    // The shift above can push the start past the destination. In that example a dstW of 6 gives a
    // width of 6 - 7 = -1, still with a return of 1, so callers must test the size.
    if (dx + w >= dstW) w = dstW - dx;
    if (dy + h >= dstH) h = dstH - dy;
    auto narrow = [](long long v) {
        // The shifts can leave the int range: a dstX of 2147483000 moved by 1000 no longer fits
        // and is held at the largest int.
        return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    };
    *srcX = narrow(sx);
    *srcY = narrow(sy);
    *dstX = narrow(dx);
    *dstY = narrow(dy);
    *width = narrow(w);
    *height = narrow(h);
    return 1;
}

void TextureResources::ProbeFormats() {
    for (TextureFormatRecord& record : formats_) {
        // Asked with usage 0, as a plain texture; the flag says nothing about use as a render
        // target.
        if (device_.CheckTextureFormat(D3DDEVTYPE_HAL, device_.ProbeAdapterFormat(), 0, D3DRTYPE_TEXTURE,
                                       record.format) == D3D_OK) {
            record.supported = 1;
        }
    }
}

void TextureResources::OnDeviceCreated() { ProbeFormats(); }

void TextureResources::OnLost() {
    // The objects stay in the table, so handles remain valid across a loss and reset.
    table_.ForEach([](Texture& t) { t.OnLostDevice(); });
}

void TextureResources::OnReset() {
    table_.ForEach([](Texture& t) { t.OnResetDevice(); });
}

void TextureResources::OnDeviceReleased() {
    // Release has to come before Clear, for the same reason as in DeleteTexture.
    table_.ForEach([](Texture& t) { t.Release(); });
    table_.Clear();
}
