// The archive directory of one archive file, then every member's load.
#include "archive/ArchiveFile.h"
#include "archive/ArchiveMgr.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    fuzz::WriteFile("a.adf", data, size);
    OpenArchive(fuzz::EngineFolder() + "a.adf", ArchiveIdentityText());
    const std::vector<ArchiveEntry> entries = GetArchiveMgr().Entries();
    ArchiveFile file;
    for (const ArchiveEntry& e : entries) {
        const uint8_t* bytes = file.Load(e.name);
        if (bytes && file.GetSize()) {
            // The volatile read keeps the compiler from dropping the access, so a reported size
            // larger than the buffer shows up as a bad read.
            volatile uint8_t last = bytes[file.GetSize() - 1];
            (void)last;
        }
    }
    // Inputs share one process, so this archive must be gone before the next a.adf is opened.
    ClearArchives();
    return 0;
}
