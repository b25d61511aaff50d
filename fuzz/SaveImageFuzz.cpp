// The save image: read raw with the engine's key; then the input made the body of an image
// that carries that key (stored as is or packed), so that the items are reached. Every
// image that loads must save and load again.
#include <cstring>
#include <memory>
#include <vector>

#include "archive/LzssCodec.h"
#include "core/EngineConstants.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveStore.h"
#include "script/NovelFileMgrInfo.h"
#include "FuzzSupport.h"

namespace {

// A save set's store: the key and both components.
struct Store {
    SaveStore store;
    NovelFileMgrInfo files;
    AVGZEMManager presentation;
    Store() {
        store.SetKey(kKeyRecord1, sizeof kKeyRecord1);
        files.AllocVars();
        store.Register(&files, "NovelFileMgrInfo");
        store.Register(&presentation, "AVGZEMManager");
    }
};

void Check(const uint8_t* image, size_t size) {
    auto first = std::make_unique<Store>();
    if (first->store.RestoreImage(image, size) != SAVE_OK) return;
    std::unique_ptr<uint8_t[]> again;
    uint32_t againSize = 0;
    if (first->store.BuildImage(again, againSize) != SAVE_OK) return;  // too big to save
    auto second = std::make_unique<Store>();
    if (second->store.RestoreImage(again.get(), againSize) != SAVE_OK) fuzz::Fail("a loaded save does not load after saving");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    Check(data, size);
    if (size < 5) return 0;

    // Input: item count (4 bytes), a flag byte (bit 0: pack the body), the plain body.
    SaveStore keyed;
    keyed.SetKey(kKeyRecord1, sizeof kKeyRecord1);
    const std::string& key = keyed.Key();
    std::vector<uint8_t> body(data + 5, data + size);
    ScrambleBody(body.data(), body.size(), key);
    std::vector<uint8_t> stored = body;
    uint32_t unpacked = 0;
    if (data[4] & 1) {
        auto codec = std::make_unique<LzssCodec>();
        uint8_t* packed = nullptr;
        uint32_t packedSize = 0;
        if (codec->Encode(body.data(), uint32_t(body.size()), &packed, &packedSize, 1) == 0) {
            stored.assign(packed, packed + packedSize);
            delete[] packed;
            unpacked = uint32_t(body.size());
        }
    }
    std::vector<uint8_t> image(kSaveImageHeaderSize, 0);
    std::memcpy(image.data(), kSaveImageMagic, 16);
    std::memcpy(image.data() + 16, data, 4);
    WriteLe32(image.data() + 20, uint32_t(key.size()));
    WriteLe32(image.data() + 24, uint32_t(stored.size()));
    WriteLe32(image.data() + 28, unpacked);
    for (char c : key) image.push_back(StoreKeyByte(uint8_t(c)));
    image.insert(image.end(), stored.begin(), stored.end());
    Check(image.data(), image.size());
    SetScriptVarTable(nullptr, 0);
    return 0;
}
