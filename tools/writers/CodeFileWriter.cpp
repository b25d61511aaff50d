/*
 * Builds code files in memory. CodeFile copies its string table unchanged, so the texts go through
 * CodeStringTable first.
 */
#include "writers/CodeFileWriter.h"

namespace writers {

Bytes CodeFileHeader(uint32_t codeBytes, uint32_t stringBytes, uint32_t dataWords) {
    Bytes out;
    PutText(out, "QZ_ZEM_CODE_FILE");
    PutLe32(out, codeBytes);
    PutLe32(out, stringBytes);
    PutLe32(out, dataWords);
    return out;
}

Bytes CodeFile(const std::vector<uint32_t>& code, const Bytes& stringTable, uint32_t dataWords) {
    // Code is counted in bytes, data in words: 3 code words give 12.
    Bytes out = CodeFileHeader(static_cast<uint32_t>(code.size() * 4), static_cast<uint32_t>(stringTable.size()),
                               dataWords);
    out.reserve(out.size() + code.size() * 4 + stringTable.size());
    for (uint32_t w : code) PutLe32(out, w);
    out.insert(out.end(), stringTable.begin(), stringTable.end());
    return out;
}

Bytes CodeStringTable(const std::vector<std::string>& texts, uint8_t key) {
    Bytes out;
    for (const std::string& text : texts) {
        // The sum wraps at 8 bits: FF with key 2 is stored as 01.
        for (char c : text) out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + key));
        // This is a terminating 0 raised by the key, so an empty text takes one byte.
        out.push_back(key);
    }
    return out;
}

}  // namespace writers
