#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writers/ByteWriter.h"

namespace writers {

// The 28-byte header of a code file: the magic "QZ_ZEM_CODE_FILE", then the code size in
// bytes, the string-table size in bytes and the data-area size in words, as given.
Bytes CodeFileHeader(uint32_t codeBytes, uint32_t stringBytes, uint32_t dataWords);
// A whole code file: the header with the sizes of what follows, the code words, then the
// stored string table.
Bytes CodeFile(const std::vector<uint32_t>& code, const Bytes& stringTable, uint32_t dataWords);
// A stored string table: each byte of each text raised by `key`, a key byte after each text.
Bytes CodeStringTable(const std::vector<std::string>& texts, uint8_t key);

}  // namespace writers
