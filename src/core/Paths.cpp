#include "core/Paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "platform/HostPath.h"

namespace {

// What engine paths call the program folder: names joined to it are relative engine paths,
// which the platform puts below the game folder (the host folder itself) at the system call.
const std::string kEngineProgramFolder = ".\\";
const std::string kNoFolder;

struct ExecutableFolder {
    std::string host;   // UTF-8 with a trailing '/', "" when unknown
    std::string error;  // why it is unknown
};

// The executable's folder never changes while the program runs: it is found once, and
// said once on stderr when it cannot be.
const ExecutableFolder& TheExecutableFolder() {
    static const ExecutableFolder folder = [] {
        ExecutableFolder f;
        f.host = platform::ExecutableFolder();
        if (f.host.empty()) {
            f.error = "cannot determine the program folder from /proc/self/exe";
            std::fprintf(stderr, "tsuzuri: %s\n", f.error.c_str());
        }
        return f;
    }();
    return folder;
}

// Calls fn(i) with the index of each single-byte character from `start` on, stepping over
// every lead byte with its trail; fn returns false to stop the scan.
template <class Fn>
void ForEachSingleByte(const std::string& text, size_t start, Fn fn) {
    for (size_t i = start; i < text.size(); ++i) {
        if (IsSjisLead(static_cast<uint8_t>(text[i]))) {
            ++i;
        } else if (!fn(i)) {
            return;
        }
    }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True when the last character of the path is a '\' that is not a trail byte.
bool EndsWithSeparator(const std::string& path) {
    size_t last = std::string::npos;
    ForEachSingleByte(path, 0, [&](size_t i) {
        last = i;
        return true;
    });
    return last != std::string::npos && last + 1 == path.size() && path[last] == '\\';
}

}  // namespace

ProgramFolderKeeper::ProgramFolderKeeper()
    : error_(TheExecutableFolder().error), outerGameFolder_(platform::SetGameFolder(TheExecutableFolder().host)) {}

ProgramFolderKeeper::~ProgramFolderKeeper() { platform::SetGameFolder(outerGameFolder_); }

const std::string& ProgramFolder() { return platform::GameFolder().empty() ? kNoFolder : kEngineProgramFolder; }

std::string ProgramHostFolder() { return platform::GameFolder(); }

const std::string& ProgramFolderError() { return GetProgramFolderKeeper().Error(); }

void SetProgramHostFolder(const std::string& hostFolder) {
    platform::SetGameFolder(hostFolder);
    GetProgramFolderKeeper().ClearError();
}

std::string NormalizeSlashes(const std::string& path) {
    std::string out = path;
    ForEachSingleByte(out, 0, [&](size_t i) {
        if (out[i] == '/') out[i] = '\\';
        return true;
    });
    return out;
}

std::string FolderPart(const std::string& path) {
    size_t lastSep = std::string::npos;
    ForEachSingleByte(path, 0, [&](size_t i) {
        if (path[i] == '\\' && i > 0) lastSep = i;
        return true;
    });
    return lastSep == std::string::npos ? path : path.substr(0, lastSep + 1);
}

int RemoveLastComponent(std::string& path) {
    if (path.empty()) return 1;
    size_t start = 0;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // Skip the server name: the scan starts after the separator that follows it.
        size_t serverEnd = std::string::npos;
        ForEachSingleByte(path, 2, [&](size_t i) {
            if (!IsSeparator(path[i])) return true;
            serverEnd = i;
            return false;
        });
        if (serverEnd == std::string::npos) return 1;
        start = serverEnd + 1;
    }
    size_t last = std::string::npos;
    size_t secondLast = std::string::npos;
    ForEachSingleByte(path, start, [&](size_t i) {
        if (IsSeparator(path[i])) {
            secondLast = last;
            last = i;
        }
        return true;
    });
    if (secondLast == std::string::npos) return 1;
    path.resize(secondLast + 1);
    return 0;
}

std::string JoinPath(const std::string& base, const std::string& relative) {
    std::string b = NormalizeSlashes(base);
    std::string r = NormalizeSlashes(relative);
    if (r.empty()) return base;
    if (r.size() >= 2 && r[0] == '\\' && r[1] == '\\') return r;
    if (!EndsWithSeparator(b)) b += '\\';
    if (r.find(':') != std::string::npos) return r;
    for (;;) {
        if (r.compare(0, 3, "..\\") == 0) {
            RemoveLastComponent(b);
            r.erase(0, 3);
        } else if (r.compare(0, 2, ".\\") == 0) {
            r.erase(0, 2);
        } else if (!r.empty() && r[0] == '\\') {
            r.erase(0, 1);
        } else {
            break;
        }
        if (r.empty()) break;
    }
    return b + r;
}

int FileExists(const std::string& path) {
    FILE* f = platform::OpenHostRegularFile(path);
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

std::unique_ptr<uint8_t[]> ReadWholeFile(const std::string& path) {
    FILE* f = platform::OpenHostRegularFile(path);
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > 0xFFFFFFFFull) {
        std::fclose(f);
        return nullptr;
    }
    uint32_t size = static_cast<uint32_t>(st.st_size);
    GetProgramFolderKeeper().SetLastReadSize(size);
    // An empty file is a valid empty buffer, so even 0 bytes get an allocation.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!buffer) {
        std::fclose(f);
        return nullptr;
    }
    size_t got = size == 0 ? 0 : std::fread(buffer.get(), 1, size, f);
    std::fclose(f);
    if (got != size) return nullptr;
    return buffer;
}

uint32_t LastReadSize() { return GetProgramFolderKeeper().LastReadSize(); }

std::string Extension(const std::string& name) {
    if (name.size() < 2) return "";
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}
