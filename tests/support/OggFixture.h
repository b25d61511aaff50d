#pragma once

#include <cstdint>
#include <vector>

// Encodes interleaved 16-bit PCM as an Ogg Vorbis file in memory.
std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& pcm, int channels, int rate, float quality = 0.2f);
// Decodes an Ogg Vorbis file in memory to interleaved 16-bit PCM, as a plain decoder loop
// does; empty when the bytes are not Ogg Vorbis.
std::vector<int16_t> DecodeOggReference(const std::vector<uint8_t>& file);
