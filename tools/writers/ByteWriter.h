#pragma once

#include <cstdint>
#include <vector>

// Appending the fields of a file in the byte order its format gives.
namespace writers {

using Bytes = std::vector<uint8_t>;

void PutLe16(Bytes& out, uint32_t v);
void PutLe32(Bytes& out, uint32_t v);
void PutBe32(Bytes& out, uint32_t v);
// A float's bits as a little-endian word.
void PutFloat(Bytes& out, float v);
// The bytes of `text` without its terminator (a file's magic).
void PutText(Bytes& out, const char* text);

}  // namespace writers
