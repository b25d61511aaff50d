/*
 * Keeps one owned byte buffer per slot in a vector sized by Init. Before Init there are no slots,
 * so AllocSlot and GetData give null.
 */
#include "gamestate/SaveSlotStore.h"
#include "gamestate/SaveDataState.h"

#include <new>

void SaveSlotStore::FreeAll() { slots_.clear(); }

void SaveSlotStore::Init(int n) {
    // Emptying first makes resize build every slot anew, so a repeated Init keeps no earlier
    // image.
    FreeAll();
    if (n > 0) slots_.resize(static_cast<size_t>(n));
}

uint8_t* SaveSlotStore::AllocSlot(int slot, uint32_t size) {
    if (!Valid(slot)) return nullptr;
    // Allocate before freeing, so a failed save keeps the slot's old image.
    std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!fresh) return nullptr;
    // Pointers got earlier from GetData for this slot die here with the old image.
    slots_[slot].image = std::move(fresh);
    slots_[slot].size = size;
    return slots_[slot].image.get();
}

const uint8_t* SaveSlotStore::GetData(int slot) const {
    return Valid(slot) ? slots_[slot].image.get() : nullptr;
}

uint32_t SaveSlotStore::GetSize(int slot) const { return Valid(slot) ? slots_[slot].size : 0; }

SaveSlotStore& GetSaveSlotStore() { return SaveData().slots; }

void InitSaveSlots(int n) { GetSaveSlotStore().Init(n); }
