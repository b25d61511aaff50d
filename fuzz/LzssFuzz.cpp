// LZSS: any packed stream unpacks without reading or writing out of bounds, and whatever
// packs unpacks to the same bytes.
#include <cstring>
#include <memory>
#include <new>

#include "archive/LzssCodec.h"
#include "core/NamedSavable.h"
#include "FuzzSupport.h"

// The first four input bytes give an unpacked length, cut to below 1 MiB so that one input cannot
// ask for a huge buffer; the rest is the packed stream. It is decoded twice, into memory the codec
// allocates and then into a buffer owned here. Last, the whole input, length bytes included, is
// packed and unpacked again. Each pass takes a fresh codec, so no state carries over between them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t length = ReadLe32(data) % (1u << 20);
    const uint8_t* in = data + 4;
    const uint32_t inSize = static_cast<uint32_t>(size - 4);
    {
        auto codec = std::make_unique<LzssCodec>();
        uint8_t* out = nullptr;
        if (codec->Decode(in, inSize, &out, length, 1) == 0) delete[] out;
    }
    {
        // Into a caller's buffer, with a sentinel byte after it.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[length + 1]);
        // The buffer is one byte longer than the length told to Decode, so with length 0 the
        // sentinel is the only byte and a single written byte already shows.
        buffer[length] = 0xA5;
        uint8_t* out = buffer.get();
        auto codec = std::make_unique<LzssCodec>();
        codec->Decode(in, inSize, &out, length, 0);
        if (buffer[length] != 0xA5) fuzz::Fail("decode wrote past the buffer");
    }
    {
        auto codec = std::make_unique<LzssCodec>();
        uint8_t* packed = nullptr;
        uint32_t packedSize = 0;
        const uint32_t n = static_cast<uint32_t>(size);
        if (codec->Encode(data, n, &packed, &packedSize, 1) == 0) {
            std::unique_ptr<uint8_t[]> owner(packed);
            if (packedSize >= n - 8) fuzz::Fail("packed size not below n - 8");
            auto decoder = std::make_unique<LzssCodec>();
            uint8_t* back = nullptr;
            if (decoder->Decode(packed, packedSize, &back, n, 1) != 0) fuzz::Fail("packed bytes do not unpack");
            std::unique_ptr<uint8_t[]> backOwner(back);
            if (std::memcmp(back, data, n) != 0) fuzz::Fail("round trip changed the bytes");
        }
    }
    return 0;
}
