#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/SoundObject.h"

// Integer handle of a sound in the sound table; -1 for none.
using SoundId = int32_t;
constexpr SoundId INVALID_SOUND = -1;

// Owns every sound of the program by handle; the last freed handle is reused first.
class SoundTable {
public:
    SoundTable() = default;
    virtual ~SoundTable();
    SoundTable(const SoundTable&) = delete;
    SoundTable& operator=(const SoundTable&) = delete;

    // A new empty whole-buffer sound; its handle, or -1 without memory.
    SoundId CreateStatic();
    // A new empty streamed sound; its handle, or -1 without memory.
    SoundId CreateStream();
    // The sound, or null for a bad or freed handle.
    SoundObject* Get(SoundId id) const;
    // Deletes the sound; a bad or freed handle changes nothing.
    void Delete(SoundId id);
    // Deletes every sound in handle order; the next handle is 0.
    void DeleteAll();

private:
    SoundId Add(std::unique_ptr<SoundObject> sound);

    std::vector<std::unique_ptr<SoundObject>> sounds_;
    std::vector<SoundId> freeSlots_;  // the most recently freed last
};

// The one table.
SoundTable& GetSoundTable();
