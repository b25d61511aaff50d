/*
 * Encodes through the Ogg writer and decodes with vorbisfile, which reads the bytes in memory
 * through the MemFile callbacks. The MemFile and the vector it points to must last until ov_clear.
 */
#include "support/OggFixture.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "writers/OggWriter.h"

namespace {

struct MemFile {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

size_t MemRead(void* dst, size_t size, size_t count, void* src) {
    auto* f = static_cast<MemFile*>(src);
    // Clamped to the bytes left; at the end this gives 0, which vorbisfile takes as end of file.
    size_t n = std::min(size * count, f->bytes->size() - f->pos);
    std::memcpy(dst, f->bytes->data() + f->pos, n);
    f->pos += n;
    return size ? n / size : 0;
}

int MemSeek(void* src, ogg_int64_t offset, int whence) {
    auto* f = static_cast<MemFile*>(src);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->pos)
                                                                   : static_cast<ogg_int64_t>(f->bytes->size());
    ogg_int64_t to = base + offset;
    // The end itself is a valid position, and a refused seek leaves pos unchanged.
    if (to < 0 || to > static_cast<ogg_int64_t>(f->bytes->size())) return -1;
    f->pos = static_cast<size_t>(to);
    return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<MemFile*>(src)->pos); }

}  // namespace

std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& pcm, int channels, int rate, float quality) {
    return writers::EncodeOggVorbis(pcm, channels, rate, quality, 7);
}

std::vector<int16_t> DecodeOggReference(const std::vector<uint8_t>& file) {
    std::vector<int16_t> pcm;
    MemFile mem{&file, 0};
    // No close callback, as MemFile owns nothing.
    ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&mem, &vf, nullptr, 0, callbacks) != 0) return pcm;
    char buffer[4096];
    int bitstream = 0;
    for (;;) {
        long got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream);
        // A hole is a gap in the data after which decoding can go on. Other errors end the loop
        // and keep the samples so far.
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        size_t at = pcm.size();
        // got counts bytes, so 4096 bytes add 2048 samples.
        pcm.resize(at + static_cast<size_t>(got) / 2);
        std::memcpy(pcm.data() + at, buffer, static_cast<size_t>(got) / 2 * 2);
    }
    ov_clear(&vf);
    return pcm;
}
