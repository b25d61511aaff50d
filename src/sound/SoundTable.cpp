/*
 * Stores sounds in a vector whose index is the handle. Delete leaves a null slot and stacks its
 * index, and Add uses up that stack before it grows the vector, so a live sound's handle stays the
 * same.
 */
#include "sound/SoundTable.h"

#include <new>

#include "sound/StreamSound.h"
#include "sound/SoundState.h"

SoundTable::~SoundTable() { DeleteAll(); }

SoundId SoundTable::Add(std::unique_ptr<SoundObject> sound) {
    // Null when the nothrow new of a Create method failed; no slot is spent.
    if (!sound) return INVALID_SOUND;
    if (!freeSlots_.empty()) {
        SoundId id = freeSlots_.back();
        freeSlots_.pop_back();
        sounds_[static_cast<size_t>(id)] = std::move(sound);
        return id;
    }
    sounds_.push_back(std::move(sound));
    return static_cast<SoundId>(sounds_.size() - 1);
}

SoundId SoundTable::CreateStatic() { return Add(std::unique_ptr<SoundObject>(new (std::nothrow) StaticSound)); }

SoundId SoundTable::CreateStream() { return Add(std::unique_ptr<SoundObject>(new (std::nothrow) StreamSound)); }

SoundObject* SoundTable::Get(SoundId id) const {
    if (id < 0 || static_cast<size_t>(id) >= sounds_.size()) return nullptr;
    return sounds_[static_cast<size_t>(id)].get();
}

void SoundTable::Delete(SoundId id) {
    // Also keeps a handle from entering the free stack twice.
    if (!Get(id)) return;
    sounds_[static_cast<size_t>(id)].reset();
    freeSlots_.push_back(id);
}

void SoundTable::DeleteAll() {
    for (auto& sound : sounds_) sound.reset();
    sounds_.clear();
    freeSlots_.clear();
}

SoundTable& GetSoundTable() { return Sound().sounds; }
