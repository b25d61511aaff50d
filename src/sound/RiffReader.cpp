/*
 * Walks RIFF chunks with one cursor, pos_, over a memory block or a stdio stream. DescendRiff and
 * Descend scan forward through FindChunk and leave the cursor at the found chunk's data. Read
 * advances it from there, and Ascend puts it behind the chunk so that the next sibling can be
 * found.
 */
#include "sound/RiffReader.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteReader.h"

using platform::ReadLe32;

RiffReader::RiffReader(const uint8_t* data, uint32_t size) : data_(data), size_(data ? size : 0) {}

RiffReader::RiffReader(FILE* stream) : stream_(stream) {
    if (!stream_) return;
    if (std::fseek(stream_, 0, SEEK_END) == 0) {
        long end = std::ftell(stream_);
        if (end > 0) size_ = static_cast<uint32_t>(std::min<long>(end, 0xFFFFFFFFL));
    }
    std::fseek(stream_, 0, SEEK_SET);
}

uint32_t RiffReader::ReadAt(uint64_t offset, void* dst, uint32_t count) {
    if (offset >= size_) return 0;
    // The test above keeps the subtraction from wrapping. With 100 bytes of data, offset 90 and
    // count 20 give 10.
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, size_ - offset));
    if (data_) {
        std::memcpy(dst, data_ + offset, n);
        return n;
    }
    if (!stream_ || std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return static_cast<uint32_t>(std::fread(dst, 1, n, stream_));
}

// Changes out and pos_ only on success, so after a failed search the cursor is still where the
// scan began. A RIFF chunk of another form type is stepped over like any other chunk.
bool RiffReader::FindChunk(uint32_t id, uint64_t end, RiffChunk& out, bool wantForm, uint32_t formType) {
    end = std::min<uint64_t>(end, size_);
    uint64_t at = pos_;
    // A chunk header takes 8 bytes, so fewer left over at the end are not read as a chunk.
    while (at + 8 <= end) {
        uint8_t header[12];
        if (ReadAt(at, header, 8) != 8) return false;
        uint32_t chunkId = ReadLe32(header);
        uint32_t chunkSize = ReadLe32(header + 4);
        uint64_t dataStart = at + 8;
        // The 64-bit sum cannot wrap for a stored size near 4 GiB; a wrapped one would send the
        // scan backwards.
        uint64_t dataEnd = dataStart + chunkSize;
        if (chunkId == id) {
            RiffChunk found;
            found.id = chunkId;
            found.size = chunkSize;
            uint64_t present = std::min<uint64_t>(dataEnd, end);
            if (wantForm) {
                // The form type is the first 4 bytes of the chunk's data and must be present in
                // full.
                if (present < dataStart + 4 || ReadAt(dataStart, header + 8, 4) != 4) return false;
                found.formType = ReadLe32(header + 8);
                if (found.formType == formType) {
                    found.dataOffset = static_cast<uint32_t>(dataStart + 4);
                    found.available = static_cast<uint32_t>(present - dataStart - 4);
                    out = found;
                    pos_ = found.dataOffset;
                    return true;
                }
            } else {
                found.dataOffset = static_cast<uint32_t>(dataStart);
                found.available = static_cast<uint32_t>(present - dataStart);
                out = found;
                pos_ = dataStart;
                return true;
            }
        }
        // Chunks are padded to an even size.
        at = dataEnd + (chunkSize & 1);
    }
    return false;
}

bool RiffReader::DescendRiff(uint32_t formType, RiffChunk& out) {
    return FindChunk(RiffFourCC('R', 'I', 'F', 'F'), size_, out, true, formType);
}

bool RiffReader::Descend(uint32_t id, const RiffChunk& parent, RiffChunk& out) {
    uint64_t end = static_cast<uint64_t>(parent.dataOffset) + parent.available;
    // Enters the parent when the cursor is still before its data. A cursor further on stays, so
    // the search goes on after the children already passed.
    if (pos_ < parent.dataOffset) pos_ = parent.dataOffset;
    return FindChunk(id, end, out, false, 0);
}

// The stored size of a RIFF chunk includes the form type, while dataOffset lies 4 bytes after it,
// hence the step back. A "fmt " chunk with data at 20 and size 17 ends at 37, and the pad byte
// moves the cursor to 38.
void RiffReader::Ascend(const RiffChunk& chunk) {
    uint64_t start = chunk.dataOffset;
    if (chunk.id == RiffFourCC('R', 'I', 'F', 'F') || chunk.id == RiffFourCC('L', 'I', 'S', 'T')) start -= 4;
    pos_ = start + chunk.size + (chunk.size & 1);
}

uint32_t RiffReader::Read(void* dst, uint32_t count) {
    uint32_t n = ReadAt(pos_, dst, count);
    pos_ += n;
    return n;
}
