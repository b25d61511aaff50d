#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes a whole file so that the old one is never lost: the bytes go to a temporary file
// in the same folder, which is flushed, closed and then renamed over the target. Returns
// 0; 2 when the temporary file cannot be created (or the path has no host form); 4 when a
// write, the flush, the close or the rename fails. On any failure the target is as it was
// and the temporary file is removed.
int WriteFileAtomic(const std::string& enginePath, const uint8_t* data, size_t size);

}  // namespace platform
