#include "core/Paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "platform/HostPath.h"

namespace {

struct FolderState {
    std::string folder;
    std::string error;
};

FolderState ComputeProgramFolder() {
    FolderState state;
    std::string host = platform::ExecutableFolder();
    if (host.empty()) {
        state.error = "cannot determine the program folder from /proc/self/exe";
        return state;
    }
    std::string sjis;
    if (!platform::Utf8ToCp932(host, sjis)) {
        state.error = "the program folder '" + host +
                      "' cannot be written in Shift-JIS; move the game to a folder whose name can";
        return state;
    }
    for (char& c : sjis)
        if (c == '/') c = '\\';
    // The conversion to CP932 can only produce '/' as itself, but a trail byte can be 0x5C;
    // that is fine, since '\' is our separator in Shift-JIS-aware scans.
    state.folder = sjis;
    return state;
}

FolderState& Folder() {
    static FolderState state = ComputeProgramFolder();
    return state;
}

uint32_t g_lastReadSize = 0;

// True when the last character of the path is a '\' that is not a trail byte.
bool EndsWithSeparator(const std::string& path) {
    bool sep = false;
    for (size_t i = 0; i < path.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(path[i]);
        sep = false;
        if (IsSjisLead(c)) {
            ++i;
        } else if (c == '\\') {
            sep = true;
        }
    }
    return sep;
}

}  // namespace

const std::string& ProgramFolder() { return Folder().folder; }

const std::string& ProgramFolderError() { return Folder().error; }

void SetProgramFolder(const std::string& folder) {
    FolderState& state = Folder();
    state.folder = folder;
    state.error.clear();
    if (!state.folder.empty() && !EndsWithSeparator(state.folder)) state.folder += '\\';
}

std::string NormalizeSlashes(const std::string& path) {
    std::string out = path;
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(out[i]);
        if (IsSjisLead(c)) {
            ++i;
        } else if (c == '/') {
            out[i] = '\\';
        }
    }
    return out;
}

std::string FolderPart(const std::string& path) {
    size_t lastSep = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(path[i]);
        if (IsSjisLead(c)) {
            ++i;
        } else if (c == '\\' && i > 0) {
            lastSep = i;
        }
    }
    return lastSep == std::string::npos ? path : path.substr(0, lastSep + 1);
}

int RemoveLastComponent(std::string& path) {
    if (path.empty()) return 1;
    size_t start = 0;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // Skip the server name: the scan starts after the separator that follows it.
        size_t i = 2;
        bool found = false;
        for (; i < path.size(); ++i) {
            uint8_t c = static_cast<uint8_t>(path[i]);
            if (IsSjisLead(c)) {
                ++i;
            } else if (c == '\\' || c == '/') {
                found = true;
                break;
            }
        }
        if (!found) return 1;
        start = i + 1;
    }
    size_t last = std::string::npos;
    size_t secondLast = std::string::npos;
    for (size_t i = start; i < path.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(path[i]);
        if (IsSjisLead(c)) {
            ++i;
        } else if (c == '\\' || c == '/') {
            secondLast = last;
            last = i;
        }
    }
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
    if (!platform::IsRegularHostFile(path)) return 0;
    FILE* f = platform::OpenHostFile(path, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

std::unique_ptr<uint8_t[]> ReadWholeFile(const std::string& path) {
    if (!platform::IsRegularHostFile(path)) return nullptr;
    FILE* f = platform::OpenHostFile(path, "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > 0xFFFFFFFFull) {
        std::fclose(f);
        return nullptr;
    }
    uint32_t size = static_cast<uint32_t>(st.st_size);
    g_lastReadSize = size;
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

uint32_t LastReadSize() { return g_lastReadSize; }

std::string Extension(const std::string& name) {
    if (name.size() < 2) return "";
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}
