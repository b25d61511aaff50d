#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Paths are Shift-JIS with '\' separators. A lead byte (0x81-0x9F, 0xE0-0xFC) takes the
// next byte with it, so a trail byte equal to '\' or '/' is never a separator.

// True for a Shift-JIS lead byte.
inline bool IsSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The program folder is the game's folder, the executable's unless pointed elsewhere. Its
// name is the host's own: it is never converted to Shift-JIS, so it may hold any character.

// The program folder of one engine: the executable's folder is the game folder while the
// engine lives, and the game folder it replaced comes back when it goes. It also keeps why
// the program has no folder and the size of the last whole-file read.
class ProgramFolderKeeper {
public:
    ProgramFolderKeeper();
    ~ProgramFolderKeeper();
    ProgramFolderKeeper(const ProgramFolderKeeper&) = delete;
    ProgramFolderKeeper& operator=(const ProgramFolderKeeper&) = delete;

    // Why the program has no folder; "" when it has one.
    const std::string& Error() const { return error_; }
    void ClearError() { error_.clear(); }
    uint32_t LastReadSize() const { return lastReadSize_; }
    void SetLastReadSize(uint32_t size) { lastReadSize_ = size; }

private:
    std::string error_;
    uint32_t lastReadSize_ = 0;
    std::string outerGameFolder_;
};

// The current engine's program folder.
ProgramFolderKeeper& GetProgramFolderKeeper();

// The program folder as engine paths name it: ".\" (a name joined to it is a relative engine
// path, which the platform puts below ProgramHostFolder at the system call), or "" when the
// program has no folder (see ProgramFolderError).
const std::string& ProgramFolder();
// The program folder as the host names it (UTF-8, '/' separators, a trailing '/'), or "" when
// it could not be determined. This is the folder the game runs from.
std::string ProgramHostFolder();
// Why the program has no folder, as a message for the user; "" when it has one.
const std::string& ProgramFolderError();
// Points the program folder at another host folder (tests, tools); a missing trailing '/' is
// added, and "" leaves the program without a folder.
void SetProgramHostFolder(const std::string& hostFolder);

// Copy with every '/' that is not a trail byte replaced by '\'.
std::string NormalizeSlashes(const std::string& path);
// The path up to and including its last '\'; unchanged when it has none after its first byte.
std::string FolderPart(const std::string& path);
// On a path ending with a separator: removes its last folder and returns 0, or returns 1
// when nothing can be removed (a root, a bare server name).
int RemoveLastComponent(std::string& path);
// Joins a relative name onto a base folder, resolving leading ".\" and "..\" and taking
// drive and network names as they are.
std::string JoinPath(const std::string& base, const std::string& relative);

// 1 when the path names a regular file that can be opened for reading, else 0.
int FileExists(const std::string& path);
// The whole regular file in a new buffer (an empty file gives a valid empty buffer), or
// null. Records the size for LastReadSize.
std::unique_ptr<uint8_t[]> ReadWholeFile(const std::string& path);
// The size recorded by the last ReadWholeFile.
uint32_t LastReadSize();

// The text after the last '.', the whole name when it has none, "" for names under 2 bytes.
std::string Extension(const std::string& name);
