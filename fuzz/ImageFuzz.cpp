// Pictures (PNG, JPEG, BMP and DDS by their signature): the header, the whole decode and
// the conversion into each texture format on a surface of the picture's size.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/GpuTexture.h"
#include "platform/ImageLoader.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    const int n = static_cast<int>(size);
    platform::ImageInfo info;
    const int infoResult = platform::GetImageInfoFromMemory(data, n, info);
    platform::DecodedImage image;
    const int decoded = platform::DecodeImageFromMemory(data, n, image, &info);
    if (decoded != 0) return 0;
    if (infoResult != 0) fuzz::Fail("a picture decodes whose header is refused");
    if (!image.bgra || image.width < 1 || image.height < 1) fuzz::Fail("an empty picture decoded");
    const int w = std::min(image.width, 1024);
    const int h = std::min(image.height, 1024);
    for (int format : {platform::kGpuA8R8G8B8, platform::kGpuX8R8G8B8, platform::kGpuR8G8B8, platform::kGpuR5G6B5,
                       platform::kGpuX1R5G5B5, platform::kGpuA1R5G5B5}) {
        const int pitch = w * 4;
        std::vector<uint8_t> surface(static_cast<size_t>(pitch) * h + 1, 0);
        surface.back() = 0xA5;
        platform::ConvertImageToSurface(image, format, surface.data(), pitch, w, h);
        if (surface.back() != 0xA5) fuzz::Fail("the conversion wrote past the surface");
    }
    return 0;
}
