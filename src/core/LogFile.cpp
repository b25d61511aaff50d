/*
 * Rebuilds the log path from the current program folder at each deletion.
 */
#include "core/LogFile.h"

#include "core/Paths.h"
#include "platform/HostPath.h"

int LogFile::DeleteFile() { return platform::RemoveHostFile(JoinPath(ProgramFolder(), "log.txt")); }
