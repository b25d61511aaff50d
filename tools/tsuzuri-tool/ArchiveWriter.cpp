/*
 * Serialises archive members into one byte buffer: a 32-byte header, the name table, one 16-byte
 * record per member, then the member data. The name table is obscured first and packed second, so
 * reading it takes the reverse order. Pack is shared by the table and the members, and whatever it
 * declines is stored unpacked.
 */
#include "tsuzuri-tool/ArchiveWriter.h"

#include <cstring>

#include "archive/ArchiveMgr.h"
#include "archive/LzssCodec.h"
#include "core/EngineConstants.h"

namespace {

// Little-endian, written over bytes that must already exist in `out`.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
}

void Append(std::vector<uint8_t>& out, const uint8_t* bytes, size_t size) {
    out.insert(out.end(), bytes, bytes + size);
}

// The packed form of `in`, or false when the codec declines.
bool Pack(const std::vector<uint8_t>& in, std::vector<uint8_t>& packed) {
    if (in.size() > 0xFFFFFFFFu) return false;
    LzssCodec codec;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    if (codec.Encode(in.data(), static_cast<uint32_t>(in.size()), &out, &size, 1) != 0)
        return false;
    packed.assign(out, out + size);
    // Encode hands over an array that the caller must free.
    delete[] out;
    return true;
}

}  // namespace

void ObscureNameTable(std::vector<uint8_t>& table) {
    // The sum wraps modulo 256 before the bits are inverted.
    for (uint8_t& b : table) b = static_cast<uint8_t>(~(b + kNameTableConstant));
}

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMember>& members,
                                  const ArchiveWriteOptions& options) {
    std::vector<uint8_t> table;
    std::string identity = options.identity.empty() ? ArchiveIdentityText() : options.identity;
    Append(table, reinterpret_cast<const uint8_t*>(identity.c_str()), identity.size() + 1);
    for (const ArchiveMember& m : members)
        Append(table, reinterpret_cast<const uint8_t*>(m.name.c_str()), m.name.size() + 1);
    // The names keep their terminating zeros, so this extra zero reads as an empty name that
    // closes the list.
    table.push_back(0);
    ObscureNameTable(table);

    // Stays 0 when the table is stored unpacked; members use the same convention.
    uint32_t unpackedTableSize = 0;
    std::vector<uint8_t> packedTable;
    if (options.packNames && Pack(table, packedTable)) {
        unpackedTableSize = static_cast<uint32_t>(table.size());
        table.swap(packedTable);
    }

    struct Stored {
        std::vector<uint8_t> bytes;
        uint32_t unpackedSize;
    };
    std::vector<Stored> stored;
    for (const ArchiveMember& m : members) {
        Stored s{{}, 0};
        if (options.packMembers && Pack(m.data, s.bytes))
            s.unpackedSize = static_cast<uint32_t>(m.data.size());
        else
            s.bytes = m.data;
        stored.push_back(std::move(s));
    }

    std::vector<uint8_t> out(32, 0);
    std::memcpy(out.data(), kArchiveMagic, kArchiveMagicSize);
    PutU32(out, 16, static_cast<uint32_t>(table.size()));
    PutU32(out, 20, unpackedTableSize);
    PutU32(out, 24, static_cast<uint32_t>(members.size()));
    Append(out, table.data(), table.size());

    size_t recordsAt = out.size();
    // Reserves all records before any data, so offsets count from the archive's start. With a
    // 20-byte table and two members, the records begin at 52 and the first data at 84.
    out.resize(out.size() + 16 * members.size(), 0);
    for (size_t i = 0; i < stored.size(); ++i) {
        size_t at = recordsAt + 16 * i;
        // The current end of the buffer is where this member's bytes are about to go.
        PutU32(out, at, static_cast<uint32_t>(out.size()));
        PutU32(out, at + 4, static_cast<uint32_t>(stored[i].bytes.size()));
        PutU32(out, at + 8, stored[i].unpackedSize);
        Append(out, stored[i].bytes.data(), stored[i].bytes.size());
    }
    return out;
}
