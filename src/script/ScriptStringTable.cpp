/*
 * Decodes the key-coded string block into numbered texts that GetAt returns by reference, good
 * only until the next Parse or Clear.
 */
#include "script/ScriptStringTable.h"

namespace {
const std::string kEmpty;
}  // namespace

ScriptStringTable::~ScriptStringTable() { Clear(); }

void ScriptStringTable::Parse(const uint8_t* bytes, size_t n) {
    Clear();
    if (!bytes) return;
    const uint8_t key = GetScriptStringKey();
    std::string current;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        if (b == key) {
            texts_.push_back(std::move(current));
            current.clear();
        } else {
            // The cast wraps below zero: with key 5, stored 0x46 gives 0x41 and stored 2 gives
            // 0xFD.
            current.push_back(static_cast<char>(static_cast<uint8_t>(b - key)));
        }
    }
    // Keeps a last text that has no end byte.
    if (!current.empty()) texts_.push_back(std::move(current));
}

const std::string& ScriptStringTable::GetAt(int32_t i) const {
    uint32_t index = static_cast<uint32_t>(i);
    return index < texts_.size() ? texts_[index] : kEmpty;
}

void ScriptStringTable::Clear() { texts_.clear(); }
