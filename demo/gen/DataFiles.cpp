/*
 * Lays out cuts on sheet pictures, turns cut tables and sound samples into file bytes, and writes
 * the results to the output folder. A Sheet only assigns rectangles; the caller paints inside them
 * through Picture() and then passes the sheet to OutDir::WriteSheet. OutDir writes everything it
 * is given and keeps a single success flag for the whole run.
 */
#include "DataFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "writers/CutFileWriter.h"
#include "writers/OggWriter.h"

using writers::PutLe16;
using writers::PutLe32;
using writers::PutText;

namespace demogen {
namespace {

constexpr int kPad = 2;

}  // namespace

// Wraps when the cut would pass the right edge: on a sheet 100 wide, a cut of 60 moves the pen to
// 62, so one of 40 goes to a new row. The first cut of a row isn't wrapped, as a new row would
// give it no more room.
CutRect Sheet::Add(const std::string& cutName, int w, int h, int ox, int oy) {
    if (penX_ > 0 && penX_ + w > canvas_.Width()) NewRow();
    CutRect c{cutName, penX_, penY_, w, h, ox, oy};
    // A cut that doesn't fit is reported but still added, so later cuts keep their index.
    if (c.x + w > canvas_.Width() || c.y + h > canvas_.Height())
        std::fprintf(stderr, "demo-gen: cut '%s' does not fit on sheet '%s'\n", cutName.c_str(), name_.c_str());
    penX_ += w + kPad;
    rowHeight_ = std::max(rowHeight_, h);
    cuts_.push_back(c);
    return c;
}

void Sheet::NewRow() {
    // An empty row is kept, so repeated calls leave no gap.
    if (penX_ == 0) return;
    penY_ += rowHeight_ + kPad;
    penX_ = 0;
    rowHeight_ = 0;
}

// Nothing checks the ranges: position and size must fit 16 bits unsigned, while the offsets may be
// negative.
std::vector<uint8_t> CutFileBytes(const std::vector<CutRect>& cuts) {
    std::vector<writers::CutRecord> records;
    for (const CutRect& c : cuts)
        records.push_back({static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), static_cast<uint16_t>(c.w),
                           static_cast<uint16_t>(c.h), static_cast<int16_t>(c.ox), static_cast<int16_t>(c.oy)});
    return writers::CutFile(records);
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& pcm, int channels, int rate) {
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    PutText(out, "RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data header, then the samples.
    PutLe32(out, 36 + dataBytes);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    PutLe32(out, 16);
    PutLe16(out, 1);  // PCM
    PutLe16(out, static_cast<uint32_t>(channels));
    PutLe32(out, static_cast<uint32_t>(rate));
    // Bytes per second, with two bytes per sample: 44100 Hz stereo gives 176400.
    PutLe32(out, static_cast<uint32_t>(rate * channels * 2));
    PutLe16(out, static_cast<uint32_t>(channels * 2));
    PutLe16(out, 16);
    PutText(out, "data");
    PutLe32(out, dataBytes);
    for (int16_t s : pcm) PutLe16(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<uint8_t> OggBytes(const std::vector<int16_t>& pcm, int channels, int rate, float quality) {
    return writers::EncodeOggVorbis(pcm, channels, rate, quality, 20);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "demo-gen: cannot create '%s': %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Empty input skips fwrite, since data() may be null then, and leaves an empty file.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a failed write; it can
    // also fail itself while flushing buffered bytes.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "demo-gen: cannot write '%s'\n", path.c_str());
    return ok;
}

void OutDir::Png(const std::string& name, const Canvas& picture) {
    // The write stands left of the &&, so it's still tried after an earlier failure, and ok_ never
    // returns to true.
    ok_ = picture.WritePng(dir_ + "/" + name) && ok_;
    written_.push_back(name);
}

void OutDir::Bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    ok_ = WriteBytes(dir_ + "/" + name, bytes) && ok_;
    written_.push_back(name);
}

// Writes the picture as it is now, so painting must be finished before.
void OutDir::WriteSheet(Sheet& sheet) {
    Png(sheet.Name() + ".png", sheet.Picture());
    Bytes(sheet.Name() + ".cut", CutFileBytes(sheet.Cuts()));
}

}  // namespace demogen
