/*
 * Switches the program folder on construction and restores the saved one on destruction, so nested
 * scopes must end in reverse order.
 */
#include "support/ScopedProgramFolder.h"

#include "core/Paths.h"

ScopedProgramFolder::ScopedProgramFolder(const TempDir& dir) : saved_(ProgramFolder()) {
    SetProgramFolder(dir.EnginePath());
}

ScopedProgramFolder::~ScopedProgramFolder() { SetProgramFolder(saved_); }
