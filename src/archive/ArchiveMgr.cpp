/*
 * Builds the directory of archive members that ArchiveFile searches. ScanArchives empties it,
 * sorts the *.adf files of the program folder by name and gives them one by one to OpenArchive,
 * stopping at the first that fails. OpenArchive checks the header, decodes the name table,
 * compares its first string with the expected identity and then adds one entry per record. The
 * sorted order decides which archive supplies a name that several of them hold.
 */
#include "archive/ArchiveMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "archive/LzssCodec.h"
#include "core/EngineConstants.h"
#include "core/Paths.h"
#include "platform/ByteReader.h"
#include "platform/ErrorLog.h"
#include "platform/HostFolder.h"
#include "platform/HostPath.h"

using platform::ReadLe32;

namespace {

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kRecordSize = 16;

// Closes the archive on whichever return OpenArchive takes; unique_ptr does not call it for a null
// file.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The size of an open file, or -1.
int64_t SizeOf(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    // Goes back to the start because the caller reads the header next without a seek.
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return size;
}

bool ReadExact(FILE* f, void* buffer, size_t size) {
    return size == 0 || std::fread(buffer, 1, size, f) == size;
}

bool EndsWithAdf(const std::string& name) {
    if (name.size() < 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    for (int i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ".adf"[i]) return false;
    }
    return true;
}

uint8_t FoldAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Name order of the scan: ASCII letters folded to upper case, as a Windows folder listing
// orders them (so '[', '_' and '`' sort after the letters), ties broken by the bytes
// themselves.
bool NameBefore(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = FoldAscii(static_cast<uint8_t>(a[i]));
        uint8_t y = FoldAscii(static_cast<uint8_t>(b[i]));
        if (x != y) return x < y;
    }
    // A name that is the beginning of another sorts first. Names that differ only in case fall
    // through to the byte comparison, where "A" (65) precedes "a" (97), so the order never depends
    // on how the folder was listed.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

ArchiveMgr::~ArchiveMgr() { Clear(); }

void ArchiveMgr::Clear() {
    entries_.clear();
    paths_.clear();
}

// The record is a 16-bit little-endian length followed by the text, complemented and back to
// front. Inserting at the front turns it round: bytes b0 b1 b2 become ~b2 ~b1 ~b0.
std::string ArchiveIdentityText() {
    const uint8_t* record = kArchiveIdentityRecord;
    size_t length = platform::ReadLe16(record);
    // A length larger than the record is cut to the bytes that are there, so the loop stays inside
    // the array.
    if (length > sizeof kArchiveIdentityRecord - 2) length = sizeof kArchiveIdentityRecord - 2;
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text.insert(text.begin(), static_cast<char>(~record[2 + i]));
    return text;
}

int OpenArchives() { return ScanArchives(ArchiveIdentityText()); }

int ScanArchives(const std::string& identity) {
    ClearArchives();
    if (ProgramFolder().empty()) {
        platform::LogError("archives: no program folder to search for *.adf archives");
        return -1;
    }
    std::vector<std::string> names = platform::ListRegularFiles(ProgramFolder());
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return !EndsWithAdf(n); }),
                names.end());
    if (names.empty()) {
        platform::LogError("archives: no *.adf archive in the folder %s",
                           platform::LogPath(ProgramFolder()).c_str());
        return -1;
    }
    std::sort(names.begin(), names.end(), NameBefore);
    for (const std::string& name : names) {
        std::string path = JoinPath(ProgramFolder(), name);
        int result = OpenArchive(path, identity);
        // Archives opened before the failing one keep their entries; the next scan clears them.
        if (result != 0) {
            platform::LogError("archives: %s does not open: %s (code %d)", platform::LogPath(path).c_str(),
                               ArchiveResultText(result), result);
            return result;
        }
    }
    return 0;
}

const char* ArchiveResultText(int result) {
    switch (result) {
        case 0: return "opened";
        case 1: return "the file does not exist";
        case 2: return "the file cannot be opened";
        case 3: return "the header cannot be read";
        case 4: return "not an archive (wrong magic)";
        case 5: return "no memory for the name table";
        case 6: return "the name table cannot be read";
        case 7: return "the packed name table does not unpack";
        case 8: return "the archive's identity has the wrong length";
        case 9: return "the archive belongs to another game";
        case 11: return "the entry records are cut short";
        default: return "unknown result";
    }
}

// The layout is a 32-byte header, storedSize bytes of name table, then count records of 16 bytes.
// Results 1 to 9 come before the directory is touched.
int OpenArchive(const std::string& path, const std::string& identity) {
    if (!FileExists(path)) return 1;
    FilePtr file(platform::OpenHostFile(path, "rb"));
    if (!file) return 2;
    const int64_t fileSize = SizeOf(file.get());
    if (fileSize < 0) return 3;

    uint8_t header[kHeaderSize];
    if (!ReadExact(file.get(), header, sizeof header)) return 3;
    if (std::memcmp(header, kArchiveMagic, kArchiveMagicSize) != 0) return 4;
    const uint32_t storedSize = ReadLe32(header + 16);
    const uint32_t unpackedSize = ReadLe32(header + 20);
    const uint32_t count = ReadLe32(header + 24);

    if (kHeaderSize + static_cast<uint64_t>(storedSize) > static_cast<uint64_t>(fileSize))
        return 6;
    // One byte more than the table, for the closing zero set below. The 1ull makes the sum 64-bit,
    // so a size of 0xFFFFFFFF does not wrap to 0.
    std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[storedSize + 1ull]);
    if (!stored) return 5;
    if (!ReadExact(file.get(), stored.get(), storedSize)) return 6;

    uint8_t* table = stored.get();
    uint32_t tableSize = storedSize;
    std::unique_ptr<uint8_t[]> unpacked;
    if (unpackedSize != 0) {
        if (unpackedSize > LzssCodec::kMaxExpansion * storedSize) return 7;
        unpacked.reset(new (std::nothrow) uint8_t[unpackedSize + 1ull]);
        if (!unpacked) return 7;
        uint8_t* out = unpacked.get();
        LzssCodec codec;
        if (codec.Decode(stored.get(), storedSize, &out, unpackedSize, 0) != 0) return 7;
        table = unpacked.get();
        tableSize = unpackedSize;
    }
    // Set outside the range that the next loop decodes, so it stays zero and ends a last string
    // that has no terminator of its own.
    table[tableSize] = 0;
    for (uint32_t i = 0; i < tableSize; ++i)
        table[i] = static_cast<uint8_t>(static_cast<uint8_t>(~table[i]) - kNameTableConstant);

    std::string archiveIdentity;
    std::vector<std::string> names;
    bool haveIdentity = false;
    size_t pos = 0;
    // The first string is the identity and the rest are member names, up to an empty string or the
    // end of the table. From "id", 0, "a", 0, "b", 0, 0 come the identity "id" and the names "a"
    // and "b".
    while (pos < tableSize) {
        const char* start = reinterpret_cast<const char*>(table + pos);
        size_t length = std::strlen(start);  // the zero after the table bounds it
        std::string text(start, length);
        if (!haveIdentity) {
            archiveIdentity = std::move(text);
            haveIdentity = true;
        } else {
            names.push_back(std::move(text));
        }
        pos += length + 1;
        if (pos >= tableSize || table[pos] == 0) break;
    }
    stored.reset();
    unpacked.reset();

    // An empty identity is refused even if an empty one is expected.
    if (archiveIdentity.empty() || archiveIdentity.size() != identity.size()) return 8;
    if (archiveIdentity != identity) return 9;

    ArchiveMgr& mgr = GetArchiveMgr();
    // The position this archive's path will take when it is added at the end.
    const int32_t archiveIndex = static_cast<int32_t>(mgr.Paths().size());
    const uint64_t recordsStart = kHeaderSize + static_cast<uint64_t>(storedSize);
    for (uint32_t k = 0; k < count; ++k) {
        if (k >= names.size()) return 11;
        // With a name table of 100 bytes the records start at 132, and the third (k = 2) needs a
        // file of at least 132 + 48 = 180 bytes.
        if (recordsStart + (k + 1ull) * kRecordSize > static_cast<uint64_t>(fileSize)) return 11;
        uint8_t record[kRecordSize];
        // The records are read without a seek, since reading the name table left the file exactly
        // at recordsStart. Record k belongs to name k; names beyond count are dropped.
        if (!ReadExact(file.get(), record, sizeof record)) return 11;
        mgr.AddEntry({std::move(names[k]), archiveIndex, ReadLe32(record), ReadLe32(record + 4),
                      ReadLe32(record + 8), ReadLe32(record + 12)});
    }
    file.reset();
    mgr.AddPath(path);
    return 0;
}

void ClearArchives() { GetArchiveMgr().Clear(); }
