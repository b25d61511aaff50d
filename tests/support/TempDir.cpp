/*
 * Makes test folders with mkdtemp, fills and reads them, and deletes them in the destructor. Names
 * given to the read and write methods are appended straight to the stored host path, which ends in
 * '/'. NonShiftJisTempDir nests one such folder inside another, so the members' declaration order
 * matters: the outer path must exist before the inner one is made.
 */
#include "support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/HostPath.h"

TempDir::TempDir() : TempDir("/tmp") {}

namespace {

// Makes the folder kNonShiftJisFolderName under `outer` and returns it.
std::string NonShiftJisParent(const TempDir& outer) {
    const std::string parent = outer.HostPath() + kNonShiftJisFolderName;
    std::filesystem::create_directories(parent);
    return parent;
}

}  // namespace

NonShiftJisTempDir::NonShiftJisTempDir() : inner_(NonShiftJisParent(outer_)) {
    // TempDir falls back to /tmp, which would make such a test pass for the wrong reason.
    if (inner_.HostPath().rfind(outer_.HostPath() + kNonShiftJisFolderName + "/", 0) != 0)
        throw std::runtime_error("cannot make a folder under " + kNonShiftJisFolderName);
}

TempDir::TempDir(const std::string& parent) {
    // The first base that mkdtemp accepts wins; the constructor throws only when both fail.
    for (const std::string& base : {parent, std::string("/tmp")}) {
        std::string pattern = base + "/tsuzuri-test-XXXXXX";
        // mkdtemp replaces the X letters in place, so afterwards the pattern holds the real folder
        // name.
        if (mkdtemp(pattern.data())) {
            host_ = pattern + "/";
            return;
        }
    }
    throw std::runtime_error("mkdtemp failed");
}

TempDir::~TempDir() {
    // With an error code, remove_all reports failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
}

std::string TempDir::EnginePath() const {
    std::string sjis;
    platform::Utf8ToCp932(host_, sjis);
    for (char& c : sjis)
        if (c == '/') c = '\\';
    return sjis;
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path path = host_ + name;
    // A name such as "a/b.bin" needs the folder "a" first, since ofstream makes no folders.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& name, const std::string& text) const {
    Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> TempDir::Read(const std::string& name) const {
    std::ifstream in(host_ + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(host_ + name); }
