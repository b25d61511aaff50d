#pragma once

#include <cstdio>
#include <string>

// The boundary between engine paths and the host's file system. Engine paths are
// Shift-JIS (CP932) with '\' separators; host paths are UTF-8 with '/'.
namespace platform {

// CP932 text to UTF-8. Returns false (and leaves `out` empty) on an invalid sequence.
bool Cp932ToUtf8(const std::string& in, std::string& out);
// UTF-8 text to CP932. Returns false (and leaves `out` empty) when a character has no CP932 code.
bool Utf8ToCp932(const std::string& in, std::string& out);

// Turns an engine path into the host path that names it: CP932 is decoded first, then
// '\' becomes '/'. When the exact path does not exist, each component is matched
// case-insensitively (ASCII) against its folder, as the original's file system did.
// Returns false when the name cannot be decoded or holds a 0 byte.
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
