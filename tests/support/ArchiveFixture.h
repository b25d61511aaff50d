#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/ArchiveWriter.h"

// Writes the archive of `members` as `fileName` (UTF-8, relative) into `dir` and returns
// its bytes, so a test can damage a copy.
std::vector<uint8_t> WriteArchive(const TempDir& dir, const std::string& fileName,
                                  const std::vector<ArchiveMember>& members,
                                  const ArchiveWriteOptions& options = {});

// Little-endian 32-bit field access into archive bytes.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at);

// A member from text.
ArchiveMember TextMember(const std::string& name, const std::string& text);

// Makes `dir` the program folder and opens its archives; clears the directory and
// restores the folder when it goes.
class ScopedArchives {
public:
    explicit ScopedArchives(const TempDir& dir);
    ~ScopedArchives();
    // What ScanArchives returned.
    int Result() const { return result_; }

private:
    ScopedProgramFolder folder_;
    int result_;
};
