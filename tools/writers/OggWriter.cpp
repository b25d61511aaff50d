/*
 * Encodes PCM samples to Ogg Vorbis in memory with libvorbis and libogg. Samples go to the
 * analysis state in chunks, come back as blocks, become packets, and are gathered into pages that
 * are appended to the result. The three header packets must enter the stream before any audio.
 */
#include "writers/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstddef>

namespace writers {
namespace {

// The page only points into libogg's buffers, so both parts are copied out before the stream is
// used again.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& pcm, int channels, int rate, float quality,
                                     int serial) {
    std::vector<uint8_t> out;
    if (channels < 1) return out;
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
    ogg_stream_init(&os, serial);

    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing here ends the header pages, so audio starts on a fresh page as Vorbis in Ogg
    // requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

    // Takes out each block that is ready; pageout yields only pages libogg considers full, so a
    // remainder can stay in the stream until the final flush.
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
    // An incomplete last frame is dropped: 5 samples in stereo give 2 frames.
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    for (size_t at = 0; at < frames;) {
        // 2500 frames go in as 1024, 1024 and 452. n is never 0 here, since writing 0 means end of
        // input.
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
    // Marks the end of input, so the next drain gets the remaining blocks and the last packet
    // carries the end-of-stream flag.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

    // The block and analysis state refer to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace writers
