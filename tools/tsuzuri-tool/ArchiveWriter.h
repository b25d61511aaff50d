#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One member to be written: its exact name (CP932) and its bytes.
struct ArchiveMember {
    std::string name;
    std::vector<uint8_t> data;
};

struct ArchiveWriteOptions {
    bool packNames = false;    // LZSS-pack the name table when the codec gains
    bool packMembers = false;  // LZSS-pack every member where the codec gains
    std::string identity;      // first name-table string; empty means the engine's own
};

// The bytes of an archive holding `members` in order: header, name table, records, then
// the member data in the same order.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMember>& members,
                                  const ArchiveWriteOptions& options);

// Applies the name-table byte transform that the reader undoes, in place.
void ObscureNameTable(std::vector<uint8_t>& table);
