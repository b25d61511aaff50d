#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Gives a data file whole in memory: the archive member of that exact name first, the
// loose file in the program folder second. Also opens a loose file as a stdio stream.
class ArchiveFile {
public:
    ArchiveFile();
    virtual ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Releases the previous data, then loads `name` (Shift-JIS, case-sensitive for
    // members). Returns the bytes, owned by this object until the next Load, FreeData,
    // Close or destruction, or null when the file is nowhere or cannot be read.
    uint8_t* Load(const std::string& name);
    // The size of the data of the last Load that returned data.
    uint32_t GetSize() const { return size_; }
    // The index of the first directory entry named exactly `name`, or -1.
    static int FindEntry(const std::string& name);

    // Close, then opens the loose file `name` of the program folder with the stdio `mode`
    // and enters stream mode. Archives are never searched. Returns 0, or 1 on failure.
    int OpenStream(const std::string& name, const char* mode);
    // The open stream in stream mode, else null.
    FILE* GetStream() const { return streamMode_ ? stream_ : nullptr; }
    // Hands the open stream to the caller, who closes it from then on (vorbisfile does);
    // the object forgets it. Null when no stream is open.
    FILE* ReleaseStream();

    // Closes the stream if one is open; then, unless in stream mode, FreeData.
    void Close();
    // Releases the loaded data (the size is kept).
    void FreeData();

    // Where the last Load or OpenStream found its name.
    enum class Source { kNone, kArchive, kLoose };
    Source FoundIn() const { return foundIn_; }
    // The engine path of that archive or loose file; "" when the name was found nowhere.
    const std::string& FoundPath() const { return foundPath_; }
    // Why the last Load returned null or the last OpenStream failed, in words ("not
    // found", "damaged: ...", "too large: ..."); "" after a success.
    const std::string& Failure() const { return failure_; }

private:
    // Records why the load failed; returns null for the caller to return.
    uint8_t* Fail(std::string why);

    uint8_t streamMode_ = 0;
    std::unique_ptr<uint8_t[]> data_;
    uint32_t size_ = 0;
    int32_t ownsData_ = 1;
    FILE* stream_ = nullptr;
    Source foundIn_ = Source::kNone;
    std::string foundPath_;
    std::string failure_;
};

// Tells on stderr, once per kind and name in the engine's run, that a data file did not
// load: the kind ("picture", "sound", ...) and name, where `file` found it (the archive's
// file name or the loose file's path) and why (`why`, or the reader's own reason when it
// is empty). A name found nowhere is said to be not found.
void ReportLoadFailure(const char* kind, const std::string& name, const ArchiveFile& file,
                       const std::string& why = {});
// The same for a name refused before any reader looked for it.
void ReportLoadFailure(const char* kind, const std::string& name, const std::string& why);

// True when a name from a script or a save may be looked up in the program folder: no
// drive or network name, no ':', no 0 byte and no ".." component ('\' and '/' both
// separate components). A leading separator is allowed: the join keeps it in the folder.
bool IsSafeLooseName(const std::string& name);
