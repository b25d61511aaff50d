#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    // The folder under `parent` (a host folder) when it is usable, else under /tmp.
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder as a host path with a trailing '/'.
    const std::string& HostPath() const { return host_; }
    // The folder as an engine path (CP932, '\' separators, trailing '\').
    std::string EnginePath() const;
    // Writes a file under the folder (name is a host-relative UTF-8 path, '/' separated).
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& name, const std::string& text) const;
    // Reads a file under the folder; empty when missing.
    std::vector<uint8_t> Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string host_;
};

// The folder name of the tests that run a game from a folder of any name: characters that
// Shift-JIS cannot write (ü, an emoji) beside ones it can (ゲーム) and a space.
inline const std::string kNonShiftJisFolderName =
    "j\xC3\xBCrgen/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xF0\x9F\x98\x80";

// A fresh folder whose path runs through kNonShiftJisFolderName, removed with everything
// above it up to a folder of its own under /tmp.
class NonShiftJisTempDir {
public:
    NonShiftJisTempDir();
    const TempDir& Dir() const { return inner_; }
    const std::string& HostPath() const { return inner_.HostPath(); }

private:
    TempDir outer_;
    TempDir inner_;
};
