#pragma once

#include <cstdint>
#include <vector>

namespace writers {

// Encodes interleaved 16-bit PCM as an Ogg Vorbis file in memory: variable bit rate at
// `quality`, one logical stream numbered `serial`, pages flushed after the headers and at
// the end. Empty when the encoder refuses the channels, rate or quality.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& pcm, int channels, int rate, float quality,
                                     int serial);

}  // namespace writers
