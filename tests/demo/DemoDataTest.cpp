// The demo game's generated data, as the build lays it out in build/demo/ (and the
// benchmark scene's set in build/bench/), read back through the engine's own loaders.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveFile.h"
#include "archive/ArchiveMgr.h"
#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "graphics/TiledPicture.h"
#include "platform/ImageLoader.h"
#include "sound/SoundReader.h"
#include "sound/SoundTestSupport.h"
#include "support/ArchiveFixture.h"
#include "support/RecordingDevice.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns an empty vector for a file that can't be opened as well as for an empty one; GameFolder
// reports both as not built.
Bytes ReadHost(const std::string& path) {
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    // Takes up to 64 KiB at a time; a short last block is appended by its real count, and a count
    // of 0 ends the loop.
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    return bytes;
}

// A game folder holding copies of the built files of `folder`, opened as the program's.
class GameFolder {
public:
    // A missing file is reported but does not stop the constructor, since the fatal gtest checks
    // need a function that returns void. Tests therefore check Result() before they use the data.
    GameFolder(const std::string& folder, const std::vector<std::string>& files) {
        for (const std::string& name : files) {
            Bytes bytes = ReadHost(folder + "/" + name);
            EXPECT_FALSE(bytes.empty()) << folder << "/" << name << " was not built";
            dir_.Write(name, bytes);
        }
        // Opened only after the copies are written, which is why the member is a pointer filled in
        // here and not a plain object.
        archives_ = std::make_unique<ScopedArchives>(dir_);
    }
    // The result of opening the archives; 0 is success.
    int Result() const { return archives_->Result(); }

private:
    // Declared before archives_, so it is destroyed after it: the archives go first, then the
    // folder they were opened from.
    TempDir dir_;
    std::unique_ptr<ScopedArchives> archives_;
};

// Reads the shared archive manager, so the names are those of whichever GameFolder is alive at the
// time.
std::vector<std::string> MemberNames() {
    std::vector<std::string> names;
    for (const ArchiveEntry& e : GetArchiveMgr().Entries()) names.push_back(e.name);
    return names;
}

// The order is part of the check. A new generated member has to be entered at its place in the
// archive; left out, it shifts the names after it or is taken for a script and fails the ".bin"
// test.
const std::vector<std::string> kDemoMembers = {
    "bg_room.png", "bg_street.png", "bg_park.png",   "bg_night.png",  "cg_01.png",     "title.png",     "sys_bg.png",
    "map.png",     "map.atb",       "chara_a_1.png", "chara_a_2.png", "chara_b_1.png", "chara_b_2.png", "sys.png",
    "sys.cut",     "window.png",    "window.cut",    "gchoice.png",   "gchoice.cut",   "se_click.wav",  "se_chime.wav",
    "se_door.wav", "se_rumble.wav", "va_001.ogg",    "va_002.ogg",    "va_003.ogg",    "vb_001.ogg",    "vb_002.ogg",
};

class DemoData : public ::testing::Test {
protected:
    // gtest builds the fixture anew for each test, so every test copies and opens its own folder.
    GameFolder folder_{TSUZURI_DEMO_DIR, {"demo.adf", "bgm01.ogg"}};
};

// The generated members come first, in order; only the assembled scripts follow them.
TEST_F(DemoData, ArchiveHoldsEveryMemberAndTheMusicStaysLoose) {
    ASSERT_EQ(folder_.Result(), 0);
    std::vector<std::string> names = MemberNames();
    // Fatal, because the next check takes an iterator 28 names past the start, which must not run
    // beyond the end.
    ASSERT_GE(names.size(), kDemoMembers.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + kDemoMembers.size()), kDemoMembers);
    // The test for more than 4 characters comes first so that size() - 4 can't wrap below zero; it
    // also rejects a name that is only ".bin".
    for (size_t i = kDemoMembers.size(); i < names.size(); ++i)
        EXPECT_TRUE(names[i].size() > 4 && names[i].compare(names[i].size() - 4, 4, ".bin") == 0) << names[i];
    // The music was copied beside the archive, so -1 shows that it is reached as a loose file and
    // not as a member.
    EXPECT_EQ(ArchiveFile::FindEntry("bgm01.ogg"), -1);
}

// Opaque pictures are covered edge to edge; pictures with alpha are clear at a corner that
// nothing is drawn on, and solid somewhere.
enum class Alpha { Opaque, Cutout };

struct PictureCase {
    const char* name;
    int width, height;
    Alpha alpha;
};

const PictureCase kPictures[] = {
    {"bg_room.png", 640, 480, Alpha::Opaque},   {"bg_street.png", 640, 480, Alpha::Opaque},
    {"bg_park.png", 640, 480, Alpha::Opaque},   {"bg_night.png", 640, 480, Alpha::Opaque},
    {"cg_01.png", 640, 480, Alpha::Opaque},     {"title.png", 640, 480, Alpha::Opaque},
    {"sys_bg.png", 640, 480, Alpha::Opaque},    {"map.png", 640, 480, Alpha::Opaque},
    {"chara_a_1.png", 280, 440, Alpha::Cutout}, {"chara_a_2.png", 280, 440, Alpha::Cutout},
    {"chara_b_1.png", 280, 440, Alpha::Cutout}, {"chara_b_2.png", 280, 440, Alpha::Cutout},
    {"sys.png", 1024, 848, Alpha::Cutout},      {"window.png", 1024, 576, Alpha::Cutout},
    {"gchoice.png", 512, 576, Alpha::Cutout},
};

// The fatal checks leave only this function, so after one bad picture the caller's loop still goes
// on to the next.
void CheckPicture(const PictureCase& c) {
    SCOPED_TRACE(c.name);
    ArchiveFile file;
    const uint8_t* bytes = file.Load(c.name);
    ASSERT_NE(bytes, nullptr);
    platform::DecodedImage image;
    platform::ImageInfo info;
    ASSERT_EQ(platform::DecodeImageFromMemory(bytes, static_cast<int>(file.GetSize()), image, &info), 0);
    EXPECT_EQ(info.fileFormat, platform::kImagePng);
    // Both sizes must hold before the pixels are looked at, since the corner checks below index
    // the image with the expected width and height.
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    // Four bytes a pixel with alpha last, rows without padding. In a 640 wide picture, pixel (2,
    // 1) has its alpha at (640 + 2) * 4 + 3 = 2571.
    auto alphaAt = [&](int x, int y) { return image.bgra[(static_cast<size_t>(y) * image.width + x) * 4 + 3]; };
    // Half transparent pixels, such as soft edges, count as neither clear nor solid.
    int clear = 0, solid = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            clear += alphaAt(x, y) == 0;
            solid += alphaAt(x, y) == 255;
        }
    if (c.alpha == Alpha::Opaque) {
        // Every pixel has to be solid: 307200 of them for a 640 x 480 background.
        EXPECT_EQ(solid, c.width * c.height);
    } else {
        EXPECT_EQ(alphaAt(c.width - 1, c.height - 1), 0);
        EXPECT_EQ(alphaAt(0, 0), 0);
        EXPECT_GT(solid, 0);
        EXPECT_GT(clear, 0);
    }
}

TEST_F(DemoData, PicturesDecodeAtTheirSizes) {
    ASSERT_EQ(folder_.Result(), 0);
    for (const PictureCase& c : kPictures) CheckPicture(c);
}

// Each sheet's cut table, loaded onto its picture by the draw manager: the count the
// scripts count on, every cut inside the picture, and the cuts whose size or offset
// matters to a part.
struct SheetCase {
    const char* picture;
    const char* cuts;
    int count;
};

// sheetCase is an index into kSheets, not the draw manager's sheet number, which is 2 higher.
struct CutCase {
    int sheetCase;
    int index;
    int w, h, ox, oy;
};

// The position in this list is what kCuts refers to, so a reordering here has to be carried over
// there.
const SheetCase kSheets[] = {
    {"sys.png", "sys.cut", 83}, {"window.png", "window.cut", 37}, {"gchoice.png", "gchoice.cut", 9}};
// Offsets may be negative. The choice boxes are 400 x 36, and -200, -18 is minus half of each
// side, which puts the middle of the box on the drawing position.
const CutCase kCuts[] = {
    {0, 0, 200, 40, 0, 0},        // START normal
    {0, 20, 200, 40, 0, 0},       // QUIT pressed
    {0, 25, 16, 24, 0, 0},        // digit 0
    {0, 34, 16, 24, 0, 0},        // digit 9
    {0, 35, 560, 64, 0, 0},       // save row used
    {0, 40, 14, 20, 3, 4},        // slider cell, inset into its step
    {0, 42, 200, 16, 0, 0},       // gauge full
    {0, 59, 160, 24, 0, 0},       // label FONT
    {0, 60, 200, 40, 0, 0},       // Q.SAVE normal
    {0, 77, 120, 32, 0, 0},       // option FULL selected
    {0, 79, 160, 24, 0, 0},       // label SCREEN
    {0, 80, 18, 26, -2, -2},      // pointer arrow: the tip at the mouse
    {0, 81, 22, 26, -7, -2},      // pointer hand: the fingertip at the mouse
    {0, 82, 28, 26, -2, -2},      // pointer with a question mark
    {1, 0, 620, 140, 0, 0},       // message window
    {1, 25, 400, 36, -200, -18},  // choice box hovered, centred on the choice
    {1, 26, 400, 36, -200, -18},  // choice box
    {1, 36, 600, 300, 0, 0},      // log panel
    {2, 8, 150, 180, 0, 0},       // STAR chosen
};

TEST_F(DemoData, CutTablesFitTheirSheets) {
    ASSERT_EQ(folder_.Result(), 0);
    // Has to exist before the draw manager, which is handed the current graphics device, and as
    // the earlier local it also outlives it.
    RecordingDevice device;
    ASSERT_EQ(device.CreateResult(), 0);
    // Larger than the biggest sheet, 1024 x 848, in both directions.
    SetTileSize(2048, 2048);
    auto mgr = std::make_unique<DrawMgr>(GetGraphicsDevice());
    for (int s = 0; s < 3; ++s) {
        const SheetCase& c = kSheets[s];
        SCOPED_TRACE(c.cuts);
        int sheet = 2 + s;
        ASSERT_EQ(mgr->LoadSheetPicture(sheet, c.picture), 1);
        ASSERT_EQ(mgr->LoadCutFile(sheet, c.cuts), 1);
        // Fatal, so that the loop below never asks for a cut the sheet does not have.
        ASSERT_EQ(mgr->CutCount(sheet), c.count);
        int32_t sw = 0, sh = 0;
        mgr->GetSheetSize(sheet, sw, sh);
        for (int i = 0; i < c.count; ++i) {
            // Starting at -1 makes a call that leaves its outputs untouched fail the range check.
            int32_t x = -1, y = -1, w = -1, h = -1;
            mgr->GetCutPos(sheet, i, x, y);
            mgr->GetCutSize(sheet, i, w, h);
            // A cut may end exactly on the picture's right or bottom edge, hence <= for the far
            // sides.
            EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= sw && y + h <= sh) << "cut " << i;
        }
    }
    for (const CutCase& c : kCuts) {
        SCOPED_TRACE(std::string(kSheets[c.sheetCase].cuts) + " cut " + std::to_string(c.index));
        // 0 is a common expected offset, so the offsets start at 99 to show a call that writes
        // nothing. For the sizes 0 serves, as no expected size is 0.
        int32_t w = 0, h = 0, ox = 99, oy = 99;
        mgr->GetCutSize(2 + c.sheetCase, c.index, w, h);
        mgr->GetCutOffset(2 + c.sheetCase, c.index, ox, oy);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(ox, c.ox);
        EXPECT_EQ(oy, c.oy);
    }
}

// The map's attribute grid: 16 x 16 pixel cells over the 640 x 480 map, one layer, the
// area code of each building under its middle and 0 on the roads.
TEST_F(DemoData, MapAttributesMarkTheFourAreas) {
    ASSERT_EQ(folder_.Result(), 0);
    ArchiveFile file;
    const uint8_t* p = file.Load("map.atb");
    ASSERT_NE(p, nullptr);
    Bytes b(p, p + file.GetSize());
    // The header is a 16 byte tag and three 4 byte numbers, 28 bytes; then one byte per cell, 640
    // / 16 = 40 columns by 480 / 16 = 30 rows, for 1228 in all.
    ASSERT_EQ(b.size(), 28u + 40 * 30);
    // The tag fills its 16 bytes exactly, with no terminating zero.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 16), "QUORVEL_MAP_ATB_");
    // The three numbers are columns, rows and layers, in that order.
    EXPECT_EQ(GetU32(b, 16), 40u);
    EXPECT_EQ(GetU32(b, 20), 30u);
    EXPECT_EQ(GetU32(b, 24), 1u);
    struct Point {
        int x, y, code;
    };
    // The last point is the map's bottom right pixel: column 39, row 29, the final byte of the
    // file at 28 + 1199 = 1227.
    const Point points[] = {{128, 112, 1}, {472, 104, 2}, {480, 352, 3}, {128, 360, 4},
                            {320, 240, 0}, {8, 8, 0},     {639, 479, 0}};
    for (const Point& pt : points) {
        SCOPED_TRACE(std::to_string(pt.x) + "," + std::to_string(pt.y));
        // Cells are stored row by row. Point (128, 112) is column 8 of row 7, so its byte is at 28
        // + 7 * 40 + 8 = 316.
        EXPECT_EQ(b[28 + (pt.y / 16) * 40 + pt.x / 16], pt.code);
    }
}

// Lengths are given as a range, both ends included, so a sound can be retuned a little without a
// change here.
struct SoundCase {
    const char* name;
    int channels;
    int minMs, maxMs;
};

const SoundCase kSounds[] = {
    {"se_click.wav", 1, 50, 200},    {"se_chime.wav", 1, 1000, 2500}, {"se_door.wav", 1, 300, 1000},
    {"se_rumble.wav", 1, 800, 2000}, {"va_001.ogg", 1, 800, 3000},    {"va_002.ogg", 1, 800, 3000},
    {"va_003.ogg", 1, 800, 3000},    {"vb_001.ogg", 1, 400, 3000},    {"vb_002.ogg", 1, 800, 3000},
};

TEST_F(DemoData, SoundsOpenThroughTheSoundReaders) {
    ASSERT_EQ(folder_.Result(), 0);
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SoundReader> reader;
        // The reader is chosen from the name: kind 0 is a wave file, and the other names in this
        // table are Ogg files.
        if (SoundReaderKind(c.name) == 0)
            reader = std::make_unique<WaveReader>();
        else
            reader = std::make_unique<OggReader>();
        ASSERT_EQ(reader->OpenWhole(c.name), 0);
        EXPECT_EQ(reader->Format().channels, c.channels);
        EXPECT_EQ(reader->Format().samplesPerSec, 22050u);
        EXPECT_EQ(reader->Format().bitsPerSample, 16);
        EXPECT_GE(reader->LengthMs(), c.minMs);
        EXPECT_LE(reader->LengthMs(), c.maxMs);
    }
}

TEST_F(DemoData, MusicStreamsFromTheLooseFileAndIsNotSilent) {
    ASSERT_EQ(folder_.Result(), 0);
    soundtest::DeviceScope device;
    ASSERT_EQ(device.Ok(), 1);
    OggReader reader;
    SoundBufferTarget ring;
    reader.SetTarget(&ring);
    // The order matters: the target is set first, then the stream is opened, and the buffer is
    // created from the opened stream before anything is read.
    ASSERT_EQ(reader.OpenStream("bgm01.ogg"), 0);
    ASSERT_EQ(reader.CreateStreamBuffer(), 0);
    EXPECT_EQ(reader.Format().channels, 2);
    EXPECT_EQ(reader.Format().samplesPerSec, 22050u);
    EXPECT_NEAR(reader.LengthMs(), 20000, 50);
    // One second of sound: 22050 frames of two channels, 44100 samples.
    std::vector<int16_t> pcm(22050 * 2);
    // The count is in bytes, 88200 here. Read takes the wanted amount and leaves the amount
    // delivered, so the check after the call catches a short read.
    uint32_t count = static_cast<uint32_t>(pcm.size() * 2);
    ASSERT_EQ(reader.Read(pcm.data(), count), 0);
    ASSERT_EQ(count, pcm.size() * 2);
    int peak = 0;
    // The samples widen to int before the sign is turned, so -32768 becomes 32768 without
    // overflow.
    for (int16_t s : pcm) peak = std::max(peak, s < 0 ? -s : static_cast<int>(s));
    // About an eighth of full scale, enough to tell music from silence or faint noise in its first
    // second.
    EXPECT_GT(peak, 4000);
}

// A plain TEST, because the DemoData fixture would open the demo's folder instead of the
// benchmark's.
TEST(BenchData, BenchmarkSetHoldsTheSceneAndItsMusic) {
    GameFolder folder(TSUZURI_BENCH_DIR, {"bench.adf", "bgm01.ogg"});
    ASSERT_EQ(folder.Result(), 0);
    // The whole list is compared, scripts included, so an extra member fails here, whereas the
    // demo archive may hold more scripts.
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"bg_room.png", "chara_a_1.png", "window.png", "window.cut",
                                                  "bench01.bin", "bench_wnd.bin"}));
    // The names also occur in the demo set; CheckPicture loads from the archives open now, so
    // these are the benchmark's own copies.
    CheckPicture({"bg_room.png", 640, 480, Alpha::Opaque});
    CheckPicture({"chara_a_1.png", 280, 440, Alpha::Cutout});
    CheckPicture({"window.png", 1024, 576, Alpha::Cutout});
    OggReader reader;
    EXPECT_EQ(reader.OpenStream("bgm01.ogg"), 0);
}

}  // namespace
