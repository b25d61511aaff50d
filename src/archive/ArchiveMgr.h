#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The 16 bytes every archive file starts with (the terminator is not part of them).
inline constexpr char kArchiveMagic[17] = "QUORVEL_ARC_FILE";
inline constexpr size_t kArchiveMagicSize = 16;

// One member of an opened archive, as its record gives it.
struct ArchiveEntry {
    std::string name;       // exact Shift-JIS bytes from the name table
    int32_t archiveIndex;   // position of its archive in the path table
    uint32_t offset;        // data offset from the start of the archive file
    uint32_t storedSize;
    uint32_t unpackedSize;  // 0 when the member is stored as is
    uint32_t reserved;
};

// The directory of every opened archive: the entries in reading order over all archives,
// and the full path of each archive that opened.
class ArchiveMgr {
public:
    virtual ~ArchiveMgr();

    const std::vector<ArchiveEntry>& Entries() const { return entries_; }
    const std::vector<std::string>& Paths() const { return paths_; }
    void AddEntry(ArchiveEntry entry) { entries_.push_back(std::move(entry)); }
    void AddPath(const std::string& path) { paths_.push_back(path); }
    // Empties both tables.
    void Clear();

private:
    std::vector<ArchiveEntry> entries_;
    std::vector<std::string> paths_;
};

// The one directory of the program.
ArchiveMgr& GetArchiveMgr();

// The identity text every archive carries as its first name-table string.
std::string ArchiveIdentityText();

// Opens every archive of the program folder with the engine's identity text.
// Returns what ScanArchives returns.
int OpenArchives();

// Clears the directory and opens every "*.adf" file of the program folder, sorted by
// name (ASCII case-folded, ties by bytes). Returns -1 when there is none, 0 when all
// opened, else the code of the first OpenArchive that failed (later ones are not opened).
int ScanArchives(const std::string& identity);

// Reads the archive at `path` into the directory. Returns 0 on success, or the code of
// the failing step: 1 not openable (existence test), 2 open fails, 3 header read, 4 magic,
// 5 no memory for the name table, 6 name-table read, 7 name-table unpacking, 8 identity
// length, 9 identity bytes, 11 entry records (also too few names for the records).
int OpenArchive(const std::string& path, const std::string& identity);
// The failing step of an OpenArchive result in plain words ("opened" for 0).
const char* ArchiveResultText(int result);

// Empties the entry table and the path table.
void ClearArchives();
