#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"

namespace demogen {

// One cut of a sheet: its rectangle in the picture and its draw offset.
struct CutRect {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    int ox = 0, oy = 0;
};

// A sheet picture and its cut table. Cuts are placed left to right in rows by a shelf
// packer, two pixels apart, in the order they are added, which is their cut index.
class Sheet {
public:
    Sheet(std::string name, int width, int height) : name_(std::move(name)), canvas_(width, height) {}

    // Places a cut of w x h and returns it; it gets the next cut index.
    CutRect Add(const std::string& cutName, int w, int h, int ox = 0, int oy = 0);
    // Starts a new row of the packer.
    void NewRow();

    Canvas& Picture() { return canvas_; }
    const std::string& Name() const { return name_; }
    const std::vector<CutRect>& Cuts() const { return cuts_; }

private:
    std::string name_;
    Canvas canvas_;
    std::vector<CutRect> cuts_;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
};

// The bytes of a cut file holding the cuts in index order.
std::vector<uint8_t> CutFileBytes(const std::vector<CutRect>& cuts);
// The bytes of a RIFF WAVE file of 16-bit PCM.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& pcm, int channels, int rate);
// Interleaved 16-bit PCM as an Ogg Vorbis file, serial number fixed so the output repeats.
std::vector<uint8_t> OggBytes(const std::vector<int16_t>& pcm, int channels, int rate, float quality);

// Writes `bytes` to `path`; false (and a message on stderr) on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The folder the generator writes into; remembers the first failure.
class OutDir {
public:
    explicit OutDir(std::string dir) : dir_(std::move(dir)) {}
    void Png(const std::string& name, const Canvas& picture);
    void Bytes(const std::string& name, const std::vector<uint8_t>& bytes);
    // The sheet's picture as NAME.png and its cut table as NAME.cut.
    void WriteSheet(Sheet& sheet);
    bool Ok() const { return ok_; }
    // The name of every file written, in order.
    const std::vector<std::string>& Written() const { return written_; }

private:
    std::string dir_;
    bool ok_ = true;
    std::vector<std::string> written_;
};

}  // namespace demogen
