#include "archive/ArchiveFile.h"

#include <new>

#include "archive/ArchiveMgr.h"
#include "archive/LzssCodec.h"
#include "core/Paths.h"
#include "platform/HostPath.h"

namespace {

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
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            uint8_t c = static_cast<uint8_t>(name[i]);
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
    streamMode_ = 0;

    int index = FindEntry(name);
    if (index < 0) {
        // Without a program folder JoinPath would root the name at the top of the disk.
        if (ProgramFolder().empty() || !IsSafeLooseName(name)) return nullptr;
        std::string path = JoinPath(ProgramFolder(), name);
        if (!FileExists(path)) return nullptr;
        data_ = ReadWholeFile(path);
        if (!data_) return nullptr;
        size_ = LastReadSize();
        return data_.get();
    }

    const ArchiveMgr& mgr = GetArchiveMgr();
    const ArchiveEntry& entry = mgr.Entries()[index];
    if (entry.storedSize == 0) return nullptr;
    if (entry.unpackedSize > LzssCodec::kMaxExpansion * entry.storedSize) return nullptr;
    if (entry.archiveIndex < 0 || static_cast<size_t>(entry.archiveIndex) >= mgr.Paths().size())
        return nullptr;

    FILE* file = platform::OpenHostFile(mgr.Paths()[entry.archiveIndex], "rb");
    if (!file) return nullptr;
    // The data must lie inside the archive before any memory is taken for it.
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long fileSize = ok ? std::ftell(file) : -1;
    ok = fileSize >= 0 && static_cast<uint64_t>(entry.offset) + entry.storedSize <=
                              static_cast<uint64_t>(fileSize);
    std::unique_ptr<uint8_t[]> stored;
    if (ok) {
        stored.reset(new (std::nothrow) uint8_t[entry.storedSize]);
        ok = stored && std::fseek(file, static_cast<long>(entry.offset), SEEK_SET) == 0 &&
             std::fread(stored.get(), 1, entry.storedSize, file) == entry.storedSize;
    }
    std::fclose(file);
    if (!ok) return nullptr;

    if (entry.unpackedSize == 0) {
        data_ = std::move(stored);
        size_ = entry.storedSize;
        return data_.get();
    }
    uint8_t* out = nullptr;
    LzssCodec codec;
    if (codec.Decode(stored.get(), entry.storedSize, &out, entry.unpackedSize, 1) != 0)
        return nullptr;
    data_.reset(out);
    size_ = entry.unpackedSize;
    return data_.get();
}

int ArchiveFile::FindEntry(const std::string& name) {
    const std::vector<ArchiveEntry>& entries = GetArchiveMgr().Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

int ArchiveFile::OpenStream(const std::string& name, const char* mode) {
    Close();
    if (ProgramFolder().empty() || !IsSafeLooseName(name)) return 1;
    std::string path = JoinPath(ProgramFolder(), name);
    // fopen would also open a folder for reading.
    if (!platform::IsRegularHostFile(path)) return 1;
    FILE* stream = platform::OpenHostFile(path, mode);
    if (!stream) return 1;
    stream_ = stream;
    streamMode_ = 1;
    return 0;
}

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
    if (!streamMode_) FreeData();
}

void ArchiveFile::FreeData() {
    if (ownsData_) data_.reset();
}
