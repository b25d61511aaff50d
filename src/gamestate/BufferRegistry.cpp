/*
 * Keeps one count per buffer address in a list held by the current SaveDataState, so several
 * BufferHandle objects on the same address delete it once. Each handle stores the id it got when
 * it was built and gives it back in Reset; as ids belong to one state, that same state must still
 * be current then.
 */
#include "gamestate/BufferRegistry.h"

#include <cstddef>
#include <vector>

#include "gamestate/SaveDataState.h"


int BufferRegistry::Register(const void* buffer) {
    SaveDataState& r = SaveData();
    for (BufferCountEntry& e : r.buffers) {
        if (e.buffer == buffer) {
            ++e.count;
            return e.id;
        }
    }
    r.buffers.push_back(BufferCountEntry{r.nextBufferId, 1, buffer});
    return r.nextBufferId++;
}

int BufferRegistry::Release(int id) {
    std::vector<BufferCountEntry>& entries = SaveData().buffers;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id != id) continue;
        // With two handles on one address the count goes 2 to 1 here and nothing is deleted; the
        // second release reaches 0 and reports 1.
        if (--entries[i].count > 0) return 0;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        return 1;
    }
    return 0;
}

BufferHandle::BufferHandle(uint8_t* buffer) : buffer_(buffer) {
    if (buffer_) id_ = BufferRegistry::Register(buffer_);
}

void BufferHandle::Reset() {
    if (buffer_ && BufferRegistry::Release(id_) == 1) delete[] buffer_;
    buffer_ = nullptr;
    id_ = 0;
}
