#pragma once

#include <cstdio>
#include <string>

// The boundary between engine paths and the host's file system. Engine paths are
// Shift-JIS (CP932) with '\' separators; host paths are UTF-8 with '/'. An engine path that
// starts with '\' names a host path from the root. Any other engine path is relative: it
// names a file below the game folder, the host folder that relative engine paths start from
// (as a process's relative paths start from its working folder). The game folder is the
// host's own path, used exactly as it is: only the engine part below it is converted, so
// the game runs from a folder whose name Shift-JIS cannot write.
namespace platform {

// The game folder: a host path with a trailing '/', or "" when relative engine paths start
// from the working folder. Any thread.
std::string GameFolder();
// Makes `hostFolder` the game folder ('/' added when missing; "" for the working folder).
// Returns the game folder it replaces.
std::string SetGameFolder(const std::string& hostFolder);

// CP932 text to UTF-8. Returns false (and leaves `out` empty) on an invalid sequence.
bool Cp932ToUtf8(const std::string& in, std::string& out);
// UTF-8 text to CP932. Returns false (and leaves `out` empty) when a character has no CP932 code.
bool Utf8ToCp932(const std::string& in, std::string& out);

// Turns an engine path into the host path that names it: CP932 is decoded first, then
// '\' becomes '/'; a relative path (leading ".\" dropped) goes below the game folder. When
// the exact path does not exist, each component below the game folder (below the root for
// an absolute path) is matched case-insensitively (ASCII) against its folder, as the
// original's file system did; the game folder itself is the host's and is taken exactly.
// Returns false when the engine path cannot be decoded or holds a 0 byte.
bool ToHostPath(const std::string& enginePath, std::string& hostPath);

// fopen of an engine path; null when it cannot be converted or opened.
FILE* OpenHostFile(const std::string& enginePath, const char* mode);
// 1 when the engine path names a regular file, else 0.
int IsRegularHostFile(const std::string& enginePath);
// fopen(.., "rb") of an engine path that names a regular file; null for anything else
// (a folder, a device, a missing or unreadable file).
FILE* OpenHostRegularFile(const std::string& enginePath);
// Deletes the file that an engine path names. Returns 1 when it was deleted, else 0.
int RemoveHostFile(const std::string& enginePath);

// The folder of the running executable as a UTF-8 host path with a trailing '/', or ""
// when /proc/self/exe cannot be read.
std::string ExecutableFolder();

}  // namespace platform
