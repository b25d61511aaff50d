#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/EngineConstants.h"

// The one-byte additive key shared by every string table of one engine.
class ScriptStringKey {
public:
    uint8_t Get() const { return key_; }
    void Set(uint8_t key) { key_ = key; }

private:
    uint8_t key_ = kScriptStringKey;
};

// Sets the current engine's string key.
void SetScriptStringKey(uint8_t key);
// The current engine's string key.
uint8_t GetScriptStringKey();

// The numbered texts (Shift-JIS) at the end of a code file.
class ScriptStringTable {
public:
    ScriptStringTable() = default;
    virtual ~ScriptStringTable();

    // Replaces the texts by those of n stored bytes: each text byte is stored as
    // (byte + key) mod 256 and a stored byte equal to the key ends a text.
    void Parse(const uint8_t* bytes, size_t n);
    // Text i, or the empty text when i (as unsigned) is out of range.
    const std::string& GetAt(int32_t i) const;
    // Number of texts.
    size_t Count() const { return texts_.size(); }
    // Removes every text.
    void Clear();

private:
    std::vector<std::string> texts_;
};
