/*
 * Turns a file name into bytes in memory. Load looks through the archive directory first, and only
 * a name that no entry carries goes on to the program folder. A member is read from its archive,
 * which is opened anew for each Load, and is unpacked when its entry gives an unpacked size.
 * OpenStream goes straight to the program folder and shares the found and failure fields with
 * Load. Fail keeps the reason there for ReportLoadFailure, so a caller has to report before it
 * uses the same object for another file.
 */
#include "archive/ArchiveFile.h"

#include <new>

#include "archive/ArchiveMgr.h"
#include "archive/LzssCodec.h"
#include "core/LogFile.h"
#include "core/Paths.h"
#include "platform/ErrorLog.h"
#include "platform/HostPath.h"

namespace {

constexpr const char* kNotFound = "not found (in no archive and no loose file)";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsSafeLooseName(const std::string& name) {
    // The system call stops at a 0 byte, so the check must not look past one either. A ':'
    // is refused wherever it stands: the join takes any name holding one as a drive name,
    // even where it would be the trail byte of a lead byte (which Shift-JIS never has).
    if (name.find('\0') != std::string::npos || name.find(':') != std::string::npos) return false;
    // A network name; a single leading separator stays in the program folder.
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return false;
    size_t componentStart = 0;
    // The loop runs one step past the last character so that the final component is compared too.
    // In "a\.." the separator at 1 sets componentStart to 2, and at i = 4 the two characters from
    // 2 are found to be "..".
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            uint8_t c = static_cast<uint8_t>(name[i]);
            // A lead byte at the very end skips that final comparison, which is harmless: the
            // component holds the lead byte and so cannot be "..".
            if (IsSjisLead(c)) {
                ++i;  // the trail byte may be 0x5C without being a separator
                continue;
            }
            if (!IsSeparator(name[i])) continue;
        }
        if (name.compare(componentStart, i - componentStart, "..") == 0) return false;
        componentStart = i + 1;
    }
    return true;
}

ArchiveFile::ArchiveFile() = default;

ArchiveFile::~ArchiveFile() { Close(); }

uint8_t* ArchiveFile::Load(const std::string& name) {
    FreeData();
    // Close frees the data only outside stream mode, so the mode has to be left before new data is
    // loaded. A stream that is still open stays in stream_ until Close.
    streamMode_ = 0;
    foundIn_ = Source::kNone;
    foundPath_.clear();
    failure_.clear();

    int index = FindEntry(name);
    if (index < 0) {
        // Without a program folder JoinPath would root the name at the top of the disk.
        if (ProgramFolder().empty()) return Fail("not found (in no archive, and there is no game folder)");
        if (!IsSafeLooseName(name)) return Fail("refused: in no archive, and not a name inside the game folder");
        std::string path = JoinPath(ProgramFolder(), name);
        if (!FileExists(path)) {
            // A regular file that FileExists turned down is recorded as found, so the report names
            // its path instead of calling it not found.
            if (!platform::IsRegularHostFile(path)) return Fail(kNotFound);
            foundIn_ = Source::kLoose;
            foundPath_ = path;
            return Fail("the file cannot be opened for reading");
        }
        foundIn_ = Source::kLoose;
        foundPath_ = path;
        data_ = ReadWholeFile(path);
        if (!data_) return Fail("the file cannot be read whole (too large for memory, or a read error)");
        size_ = LastReadSize();
        return data_.get();
    }

    const ArchiveMgr& mgr = GetArchiveMgr();
    const ArchiveEntry& entry = mgr.Entries()[index];
    foundIn_ = Source::kArchive;
    // OpenArchive adds an archive's path after its last record, so an index can lie past the paths
    // when the records were cut short. foundPath_ then stays empty and the load fails below.
    if (entry.archiveIndex >= 0 && static_cast<size_t>(entry.archiveIndex) < mgr.Paths().size())
        foundPath_ = mgr.Paths()[entry.archiveIndex];
    if (entry.storedSize == 0) return Fail("damaged: the archive holds it with no bytes");
    // Both sizes come from the archive, so the claim is checked before the codec is asked for that
    // much output. An unpacked size of 0 passes and means that the bytes are stored plain.
    if (entry.unpackedSize > LzssCodec::kMaxExpansion * entry.storedSize)
        return Fail("damaged: its unpacked size of " + std::to_string(entry.unpackedSize) +
                    " bytes is more than its " + std::to_string(entry.storedSize) + " packed bytes can give");
    if (foundPath_.empty()) return Fail("damaged: its entry names no archive");

    FILE* file = platform::OpenHostFile(foundPath_, "rb");
    if (!file) return Fail("the archive cannot be opened again");
    // The data must lie inside the archive before any memory is taken for it.
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long fileSize = ok ? std::ftell(file) : -1;
    // The sum is taken in 64 bits because in 32 it could wrap: offset 0xFFFFFFF0 plus 0x20 bytes
    // would look like 0x10. Passing also proves that the offset fits the long that fseek takes.
    ok = fileSize >= 0 && static_cast<uint64_t>(entry.offset) + entry.storedSize <=
                              static_cast<uint64_t>(fileSize);
    std::string why;
    if (!ok) why = "damaged: its bytes lie past the end of the archive";
    std::unique_ptr<uint8_t[]> stored;
    if (ok) {
        stored.reset(new (std::nothrow) uint8_t[entry.storedSize]);
        if (!stored) why = "too large: no memory for its " + std::to_string(entry.storedSize) + " bytes";
        ok = stored && std::fseek(file, static_cast<long>(entry.offset), SEEK_SET) == 0 &&
             std::fread(stored.get(), 1, entry.storedSize, file) == entry.storedSize;
        // A reason already set, such as the lack of memory, is kept. All these failures leave
        // through the one fclose below.
        if (!ok && why.empty()) why = "damaged: its bytes cannot be read from the archive";
    }
    std::fclose(file);
    if (!ok) return Fail(why);

    if (entry.unpackedSize == 0) {
        data_ = std::move(stored);
        size_ = entry.storedSize;
        return data_.get();
    }
    uint8_t* out = nullptr;
    LzssCodec codec;
    // With a null pointer and a last argument of 1 the codec supplies the output buffer, which
    // data_ then owns. OpenArchive passes its own buffer and 0 instead.
    if (codec.Decode(stored.get(), entry.storedSize, &out, entry.unpackedSize, 1) != 0)
        return Fail("damaged: its packed bytes do not unpack");
    data_.reset(out);
    size_ = entry.unpackedSize;
    return data_.get();
}

uint8_t* ArchiveFile::Fail(std::string why) {
    failure_ = std::move(why);
    return nullptr;
}

// A linear search on the exact bytes. When two archives hold the same name, the entry added first
// wins, which is the one from the archive that sorts first in the scan.
int ArchiveFile::FindEntry(const std::string& name) {
    const std::vector<ArchiveEntry>& entries = GetArchiveMgr().Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

int ArchiveFile::OpenStream(const std::string& name, const char* mode) {
    Close();
    foundIn_ = Source::kNone;
    foundPath_.clear();
    failure_.clear();
    if (ProgramFolder().empty()) {
        Fail("not found (there is no game folder)");
        return 1;
    }
    if (!IsSafeLooseName(name)) {
        Fail("refused: not a name inside the game folder");
        return 1;
    }
    std::string path = JoinPath(ProgramFolder(), name);
    // fopen would also open a folder for reading.
    if (!platform::IsRegularHostFile(path)) {
        Fail("not found (streamed music is always a loose file in the game folder)");
        return 1;
    }
    // Recorded before the open is tried, so that a report of a failed open can still name the
    // file.
    foundIn_ = Source::kLoose;
    foundPath_ = path;
    FILE* stream = platform::OpenHostFile(path, mode);
    if (!stream) {
        Fail("the file cannot be opened for reading");
        return 1;
    }
    stream_ = stream;
    streamMode_ = 1;
    return 0;
}

// Forgetting the pointer is what keeps Close and the destructor from closing the stream a second
// time under its new owner.
FILE* ArchiveFile::ReleaseStream() {
    FILE* stream = stream_;
    stream_ = nullptr;
    return stream;
}

void ArchiveFile::Close() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    // Stream mode has no loaded data to free: OpenStream calls Close before it sets the mode, and
    // Load clears the mode before it loads.
    if (!streamMode_) FreeData();
}

void ArchiveFile::FreeData() {
    if (ownsData_) data_.reset();
}

void ReportLoadFailure(const char* kind, const std::string& name, const ArchiveFile& file,
                       const std::string& why) {
    const std::string& reason = why.empty() ? file.Failure() : why;
    std::string where;
    if (file.FoundIn() == ArchiveFile::Source::kArchive) {
        const std::string& path = file.FoundPath();
        const std::string folder = FolderPart(path);
        where = " (in " + platform::LogText(folder.size() < path.size() ? path.substr(folder.size()) : path) + ")";
    } else if (file.FoundIn() == ArchiveFile::Source::kLoose) {
        where = " (loose file " + platform::LogPath(file.FoundPath()) + ")";
    }
    const std::string shown = name.empty() ? "(no name)" : platform::LogText(name);
    // The 0 byte keeps kind and name apart in the key, so "ab" with "c" and "a" with "bc" count as
    // two errors. The reason is not part of the key: a second failure of the same name stays
    // silent even if its cause differs.
    platform::LogErrorOnce(SaidErrors(), std::string(kind) + '\0' + name, "%s %s%s: %s", kind, shown.c_str(),
                           where.c_str(), reason.empty() ? "does not load" : reason.c_str());
}

void ReportLoadFailure(const char* kind, const std::string& name, const std::string& why) {
    ReportLoadFailure(kind, name, ArchiveFile(), why);
}
