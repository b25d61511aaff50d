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

private:
    uint8_t streamMode_ = 0;
    std::unique_ptr<uint8_t[]> data_;
    uint32_t size_ = 0;
    int32_t ownsData_ = 1;
    FILE* stream_ = nullptr;
};

// True when a name from a script or a save may be looked up in the program folder: no
// drive or network name, no ':', no 0 byte and no ".." component ('\' and '/' both
// separate components). A leading separator is allowed: the join keeps it in the folder.
bool IsSafeLooseName(const std::string& name);
