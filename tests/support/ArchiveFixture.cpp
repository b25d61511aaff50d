/*
 * Builds archives inside a test directory, edits 32-bit fields in their bytes and keeps a
 * directory's archives open while a ScopedArchives lives.
 */
#include "support/ArchiveFixture.h"

#include "archive/ArchiveMgr.h"

std::vector<uint8_t> WriteArchive(const TempDir& dir, const std::string& fileName,
                                  const std::vector<ArchiveMember>& members,
                                  const ArchiveWriteOptions& options) {
    std::vector<uint8_t> bytes = BuildArchive(members, options);
    dir.Write(fileName, bytes);
    return bytes;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01. at() throws when the field
    // runs past the end.
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes.at(at + i)) << (8 * i);
    return v;
}

ArchiveMember TextMember(const std::string& name, const std::string& text) {
    return {name, std::vector<uint8_t>(text.begin(), text.end())};
}

// folder_ is declared before result_, so the program folder is set before the scan runs.
ScopedArchives::ScopedArchives(const TempDir& dir)
    : folder_(dir), result_(ScanArchives(ArchiveIdentityText())) {}

ScopedArchives::~ScopedArchives() { ClearArchives(); }
