#pragma once

#include <string>

namespace platform {

// The error box: the CP932 text and caption, always on stderr, and in a modal box when
// there is a display to show one on. A termination signal closes the box and returns.
void ShowErrorBox(const std::string& textCp932, const std::string& captionCp932);

}  // namespace platform
