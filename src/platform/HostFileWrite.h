#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// How far a finished write is taken to the disk.
enum class WriteSync {
    kToDisk,       // fsync of the file before the rename and of the folder after it
    kRenameOnly,   // no fsync: safe against a killed process, not against a power loss
};

// Writes a whole file so that the old one is never lost: the bytes go to a temporary file
// in the same folder, which is closed and renamed over the target, so a reader sees the
// old file or the new one, whole. With WriteSync::kToDisk the file is flushed to the disk
// before the rename and the folder after it, so the new file also survives a power loss
// once this returns (the cost is one or two disk flushes). After a successful write,
// temporary files of the same target that an earlier, killed write left behind are
// removed. Returns 0; 2 when the temporary file cannot be created (or the path has no host
// form); 4 when a write, the flush, the close or the rename fails. On any failure the
// target is as it was and the temporary file is removed.
int WriteFileAtomic(const std::string& enginePath, const uint8_t* data, size_t size,
                    WriteSync sync = WriteSync::kToDisk);

}  // namespace platform
