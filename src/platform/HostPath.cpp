#include "platform/HostPath.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// One iconv descriptor per direction, opened on first use; iconv_t is not thread-safe,
// so each use holds the lock.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Convert(const std::string& in, std::string& out) {
        out.clear();
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> buffer(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
                if (errno != E2BIG) return false;
                size_t used = dst - buffer.data();
                buffer.resize(buffer.size() * 2);
                dst = buffer.data() + used;
                dstLeft = buffer.size() - used;
            }
        }
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
        out.assign(buffer.data(), dst - buffer.data());
        return true;
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

Converter& FromCp932() {
    static Converter c("UTF-8", "CP932");
    return c;
}
Converter& ToCp932() {
    static Converter c("CP932", "UTF-8");
    return c;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Finds `name` in `folder` ignoring ASCII case; returns the name as stored, or "".
std::string MatchInFolder(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::mutex& GameFolderLock() {
    static std::mutex lock;
    return lock;
}
std::string& GameFolderPath() {
    static std::string folder;
    return folder;
}

}  // namespace

bool Cp932ToUtf8(const std::string& in, std::string& out) { return FromCp932().Convert(in, out); }

bool Utf8ToCp932(const std::string& in, std::string& out) { return ToCp932().Convert(in, out); }

std::string GameFolder() {
    std::lock_guard<std::mutex> lock(GameFolderLock());
    return GameFolderPath();
}

std::string SetGameFolder(const std::string& hostFolder) {
    std::string folder = hostFolder;
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    std::lock_guard<std::mutex> lock(GameFolderLock());
    folder.swap(GameFolderPath());
    return folder;
}

bool ToHostPath(const std::string& enginePath, std::string& hostPath) {
    // The system calls would stop at a 0 byte and name a different file than was checked.
    if (enginePath.find('\0') != std::string::npos) return false;
    std::string utf8;
    if (!Cp932ToUtf8(enginePath, utf8)) return false;
    // After decoding, a 0x5C byte can only be a separator: UTF-8 never uses it in a sequence.
    for (char& c : utf8)
        if (c == '\\') c = '/';

    // `resolved` is taken as it stands; only the components of `rest` are looked up.
    std::string resolved;
    size_t pos = 0;
    if (!utf8.empty() && utf8[0] == '/') {
        resolved = "/";
        pos = 1;
    } else {
        resolved = GameFolder();
        while (utf8.compare(pos, 2, "./") == 0) pos += 2;
    }
    hostPath = resolved + utf8.substr(pos);
    if (pos == utf8.size() || Exists(hostPath)) return true;

    // Walk the components, fixing the case of each one that does not exist as written.
    while (pos <= utf8.size()) {
        size_t slash = utf8.find('/', pos);
        if (slash == std::string::npos) slash = utf8.size();
        std::string part = utf8.substr(pos, slash - pos);
        bool last = slash == utf8.size();
        if (!part.empty()) {
            std::string candidate = resolved + part;
            if (part != "." && part != ".." && !Exists(candidate)) {
                std::string match = MatchInFolder(resolved, part);
                if (match.empty()) {
                    // Nothing matches: keep the rest as written; the open will fail.
                    hostPath = resolved + utf8.substr(pos);
                    return true;
                }
                candidate = resolved + match;
            }
            resolved = candidate;
        }
        if (last) break;
        resolved += '/';
        pos = slash + 1;
    }
    hostPath = resolved;
    return true;
}

FILE* OpenHostFile(const std::string& enginePath, const char* mode) {
    std::string host;
    if (!ToHostPath(enginePath, host)) return nullptr;
    return std::fopen(host.c_str(), mode);
}

int IsRegularHostFile(const std::string& enginePath) {
    std::string host;
    if (!ToHostPath(enginePath, host)) return 0;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

FILE* OpenHostRegularFile(const std::string& enginePath) {
    std::string host;
    if (!ToHostPath(enginePath, host)) return nullptr;
    // Tested before the open too: opening a FIFO for reading would block.
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return nullptr;
    // The name may have been replaced between the test and the open.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int RemoveHostFile(const std::string& enginePath) {
    std::string host;
    if (!ToHostPath(enginePath, host)) return 0;
    return unlink(host.c_str()) == 0 ? 1 : 0;
}

std::string ExecutableFolder() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return "";
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), n);
            size_t slash = path.rfind('/');
            return slash == std::string::npos ? "" : path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
