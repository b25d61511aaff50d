/*
 * Remembers the current program folder before replacing it and puts it back on destruction, so
 * nested objects unwind correctly.
 */
#include "support/ScopedProgramFolder.h"

#include "core/Paths.h"

ScopedProgramFolder::ScopedProgramFolder(const TempDir& dir) : ScopedProgramFolder(dir.HostPath()) {}

ScopedProgramFolder::ScopedProgramFolder(const std::string& hostFolder) : saved_(ProgramHostFolder()) {
    SetProgramHostFolder(hostFolder);
}

ScopedProgramFolder::~ScopedProgramFolder() { SetProgramHostFolder(saved_); }
