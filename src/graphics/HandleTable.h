#pragma once

// Items owned by int handle. A handle is the item's slot; a freed handle is reused before
// the table grows, the most recently freed first. Main thread only.

#include <memory>
#include <utility>
#include <vector>

constexpr int INVALID_HANDLE = -1;

template <class T>
class HandleTable {
public:
    HandleTable() = default;
    virtual ~HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Stores the item; its handle, or INVALID_HANDLE for a null item.
    int Add(std::unique_ptr<T> item) {
        if (!item) return INVALID_HANDLE;
        if (!freeStack_.empty()) {
            int handle = freeStack_.back();
            freeStack_.pop_back();
            items_[handle] = std::move(item);
            return handle;
        }
        items_.push_back(std::move(item));
        return static_cast<int>(items_.size()) - 1;
    }

    // Deletes the item and frees its handle; 0 for a handle that names no item.
    int Remove(int handle) {
        if (!Get(handle)) return 0;
        items_[handle].reset();
        freeStack_.push_back(handle);
        return 1;
    }

    // The item, or null for a negative, out-of-range or freed handle.
    T* Get(int handle) const {
        if (handle < 0 || static_cast<size_t>(handle) >= items_.size()) return nullptr;
        return items_[handle].get();
    }

    // Deletes every item in handle order; handles start again at 0.
    void Clear() {
        for (auto& slot : items_) slot.reset();
        items_.clear();
        freeStack_.clear();
    }

    // Calls fn(item) on every live item in handle order, over the slots the table had at
    // the start; items removed during the walk are skipped.
    template <class Fn>
    void ForEach(Fn&& fn) {
        const size_t count = items_.size();
        for (size_t i = 0; i < count && i < items_.size(); ++i) {
            if (T* item = items_[i].get()) fn(*item);
        }
    }

    // Number of slots, live or freed.
    int SlotCount() const { return static_cast<int>(items_.size()); }

private:
    std::vector<std::unique_ptr<T>> items_;
    std::vector<int> freeStack_;  // freed handles, the most recently freed last
};
