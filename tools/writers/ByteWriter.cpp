/*
 * Appends values to a byte vector by shifting, not by copying memory, so the result does not
 * depend on the host's byte order.
 */
#include "writers/ByteWriter.h"

#include <bit>
#include <cstring>

namespace writers {

void PutLe16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The low half goes first: 0x11223344 gives 44 33 22 11.
void PutLe32(Bytes& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

void PutBe32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void PutFloat(Bytes& out, float v) { PutLe32(out, std::bit_cast<uint32_t>(v)); }

void PutText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

}  // namespace writers
