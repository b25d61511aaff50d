#pragma once

// What the archives keep once per engine: the directory of every opened archive. The
// engine object owns one; Archives() is the current one, and GetArchiveMgr() finds the
// directory in it.

#include "archive/ArchiveMgr.h"
#include "core/CurrentScope.h"

class ArchiveState {
public:
    ArchiveState() = default;
    ArchiveState(const ArchiveState&) = delete;
    ArchiveState& operator=(const ArchiveState&) = delete;

private:
    CurrentScope<ArchiveState> scope_{this};

public:
    ArchiveMgr directory;
};

inline ArchiveState& Archives() { return CurrentScope<ArchiveState>::Require("archive state"); }
