#pragma once

#include <string>

#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

// Points ProgramFolder at a folder for the life of the object, then back.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const TempDir& dir);
    // The same for any host folder (UTF-8, '/').
    explicit ScopedProgramFolder(const std::string& hostFolder);
    ~ScopedProgramFolder();

private:
    std::string saved_;
};
