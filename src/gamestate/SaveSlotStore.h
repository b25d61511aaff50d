#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// In-memory save slots: each holds one save image until it is replaced or the program ends.
class SaveSlotStore {
public:
    SaveSlotStore() = default;
    ~SaveSlotStore() = default;

    // Frees every slot image and removes all slots.
    void FreeAll();
    // FreeAll, then n empty slots (none for n <= 0).
    void Init(int n);
    // A new buffer of size bytes (the caller fills it) that replaces the slot's image.
    // Null when the slot does not exist or memory runs out; the old image then stays.
    uint8_t* AllocSlot(int slot, uint32_t size);
    // The slot's image, or null (no image, or no such slot).
    const uint8_t* GetData(int slot) const;
    // The slot's image size; 0 for no such slot.
    uint32_t GetSize(int slot) const;
    int SlotCount() const { return static_cast<int>(slots_.size()); }

private:
    struct Slot {
        std::unique_ptr<uint8_t[]> image;
        uint32_t size = 0;
    };
    bool Valid(int slot) const { return slot >= 0 && slot < SlotCount(); }
    std::vector<Slot> slots_;
};

// The one slot store of the program.
SaveSlotStore& GetSaveSlotStore();
// Init(n) on the global slot store.
void InitSaveSlots(int n);
