#pragma once

#include <string>
#include <vector>

namespace platform {

// The names (CP932) of the regular files directly in the engine folder, in the order the
// host lists them. Names with no CP932 form are left out; a folder that does not open
// gives an empty list.
std::vector<std::string> ListRegularFiles(const std::string& engineFolder);

}  // namespace platform
