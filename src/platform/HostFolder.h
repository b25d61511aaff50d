#pragma once

#include <string>
#include <vector>

namespace platform {

// The names (CP932) of the regular files directly in the engine folder, in the order the
// host lists them. Names that an engine path cannot name (no CP932 form, one that does not
// decode back to the same name, or a '\' or ':' of their own) are left out; a folder
// that does not open gives an empty list.
std::vector<std::string> ListRegularFiles(const std::string& engineFolder);

}  // namespace platform
