// The presentation payload, restored, saved and restored again.
#include "gamestate/AVGZEMManager.h"
#include "PayloadFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RestoreSaveRestore<AVGZEMManager>(data, size, [](AVGZEMManager&) {});
    return 0;
}
