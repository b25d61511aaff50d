/*
 * Resolves the global directory accessor to the current ArchiveState's directory member.
 */
#include "archive/ArchiveState.h"

ArchiveMgr& GetArchiveMgr() { return Archives().directory; }
