#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "core/NamedSavable.h"
#include "FuzzSupport.h"

namespace fuzz {

// The item a read image hands a component: an empty name, then the payload.
inline std::unique_ptr<NamedBlob> BlobOfItem(const std::vector<uint8_t>& item) {
    auto blob = std::make_unique<NamedBlob>();
    if (!blob->Load(item.data())) Fail("no blob");
    return blob;
}

inline std::unique_ptr<NamedBlob> BlobOfPayload(const uint8_t* data, size_t size) {
    std::vector<uint8_t> item(8 + size, 0);
    WriteLe32(item.data() + 4, static_cast<uint32_t>(size));
    if (size) std::memcpy(item.data() + 8, data, size);
    return BlobOfItem(item);
}

inline std::vector<uint8_t> ItemOf(const NamedSavable& c) {
    std::vector<uint8_t> item(c.GetTotalSize());
    if (c.Save(item.data()) != item.data() + item.size()) Fail("Save wrote another size than it gave");
    return item;
}

// Restores a payload into a fresh component; when it is accepted, the component's save
// must restore into another fresh one and save to the same bytes.
template <class Component, class Prepare>
void RestoreSaveRestore(const uint8_t* data, size_t size, Prepare prepare) {
    auto first = std::make_unique<Component>();
    prepare(*first);
    if (first->Restore(*BlobOfPayload(data, size)) != 0) return;
    const std::vector<uint8_t> saved = ItemOf(*first);
    auto second = std::make_unique<Component>();
    prepare(*second);
    if (second->Restore(*BlobOfItem(saved)) != 0) Fail("a saved payload does not restore");
    if (ItemOf(*second) != saved) Fail("a restored payload saves differently");
}

}  // namespace fuzz
