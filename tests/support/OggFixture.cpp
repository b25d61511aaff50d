#include "support/OggFixture.h"

#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct MemFile {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

size_t MemRead(void* dst, size_t size, size_t count, void* src) {
    auto* f = static_cast<MemFile*>(src);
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
    if (to < 0 || to > static_cast<ogg_int64_t>(f->bytes->size())) return -1;
    f->pos = static_cast<size_t>(to);
    return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<MemFile*>(src)->pos); }

}  // namespace

std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& pcm, int channels, int rate, float quality) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);

    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) AppendPage(out, page);
            }
        }
    };
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    for (size_t at = 0; at < frames;) {
        int n = static_cast<int>(std::min<size_t>(1024, frames - at));
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = pcm[(at + static_cast<size_t>(i)) * static_cast<size_t>(channels) + static_cast<size_t>(c)] /
                               32768.0f;
        vorbis_analysis_wrote(&vd, n);
        drain();
        at += static_cast<size_t>(n);
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<int16_t> DecodeOggReference(const std::vector<uint8_t>& file) {
    std::vector<int16_t> pcm;
    MemFile mem{&file, 0};
    ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&mem, &vf, nullptr, 0, callbacks) != 0) return pcm;
    char buffer[4096];
    int bitstream = 0;
    for (;;) {
        long got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream);
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        size_t at = pcm.size();
        pcm.resize(at + static_cast<size_t>(got) / 2);
        std::memcpy(pcm.data() + at, buffer, static_cast<size_t>(got) / 2 * 2);
    }
    ov_clear(&vf);
    return pcm;
}
