#include "gamestate/BufferRegistry.h"

#include <cstddef>
#include <vector>

namespace {

struct Entry {
    int id;
    int count;
    const void* buffer;
};

struct Registry {
    std::vector<Entry> entries;
    int nextId = 1;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

int BufferRegistry::Register(const void* buffer) {
    Registry& r = TheRegistry();
    for (Entry& e : r.entries) {
        if (e.buffer == buffer) {
            ++e.count;
            return e.id;
        }
    }
    r.entries.push_back(Entry{r.nextId, 1, buffer});
    return r.nextId++;
}

int BufferRegistry::Release(int id) {
    std::vector<Entry>& entries = TheRegistry().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id != id) continue;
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
