/*
 * Loads small map files built in memory through MapAttr and compares cells, grid size, return code
 * and stderr text with fixed answers. Files are written to a temporary program folder, and one
 * test also packs a copy into an archive. Load gives 1 for an accepted file and 0 for a refused or
 * absent one, so the failure cases first fill the map from a good file and then check what is left
 * of it.
 */
#include "gamestate/MapAttr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "writers/MapFileWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

using writers::MapFile;

// Cells numbered from `first` up.
Bytes Cells(size_t n, uint8_t first) {
    // The values are bytes and wrap after 255: Cells(6, 201) gives 201 to 206, while seven cells
    // from 250 would end in 0.
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
    return b;
}

Bytes Cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

// Works on its own copy of the image; `at` must be below the size, since the index is not checked.
Bytes WithByte(Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
}

class MapAttrTest : public ::testing::Test {
protected:
    // `folder` is built from `dir`, so `dir` has to be declared first; it is then also destroyed
    // last.
    TempDir dir;
    ScopedProgramFolder folder{dir};
};

TEST_F(MapAttrTest, ReadsLayersRowByRow) {
    // 3 x 2 cells, two layers: layer 0 holds 1..6, layer 1 holds 201..206.
    dir.Write("m.atb", MapFile(3, 2, {Cells(6, 1), Cells(6, 201)}));
    MapAttr map;
    ASSERT_EQ(map.Load("m.atb"), 1);
    EXPECT_EQ(map.LayerCount(), 2);
    EXPECT_EQ(map.Width(), 3);
    EXPECT_EQ(map.Height(), 2);

    struct Case {
        const char* name;
        int layer, x, y, want;
    };
    // Cells follow each other row by row: (0, 1) in layer 0 is cell 1 * 3 + 0 = 3, which holds 4,
    // and (1, 1) in layer 1 is cell 4, which holds 201 + 4 = 205. Outside the grid or the layers
    // the answer is -1, which no byte cell can hold.
    const Case cases[] = {
        {"first cell", 0, 0, 0, 1},
        {"end of row 0", 0, 2, 0, 3},
        {"start of row 1", 0, 0, 1, 4},
        {"last cell", 0, 2, 1, 6},
        {"layer 1", 1, 1, 1, 205},
        {"x = width", 0, 3, 0, -1},
        {"x = -1", 0, -1, 0, -1},
        {"y = height", 0, 0, 2, -1},
        {"y = -1", 0, 0, -1, -1},
        {"layer = count", 2, 0, 0, -1},
        {"layer -1", -1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.Get(c.layer, c.x, c.y), c.want);
    }
}

TEST_F(MapAttrTest, RefusedFilesAndTheGridTheyLeave) {
    struct Case {
        const char* name;
        Bytes file;  // empty: no such file
        int want;
        int32_t width, height;  // the grid's size afterwards
        int layers;
        const char* why;  // what stderr says after the file's name and path, once
    };
    // The header takes 28 bytes, so 34 cells make a file of 62 bytes where 5 x 7 needs 63. The
    // huge sizes multiply to about 2^93, more than 64 bits hold, and must still count as not
    // fitting. Layers of 0 x 9 cells need no bytes at all, so size alone cannot refuse 2147483647
    // of them, yet three are accepted.
    const Case cases[] = {
        {"count 0", MapFile(5, 7, 0, {}), 1, 5, 7, 0, nullptr},
        {"count -3", MapFile(5, 7, -3, {}), 1, 5, 7, 0, nullptr},
        {"bad magic", WithByte(MapFile(5, 7, 1, Cells(35, 0)), 15, 'X'), 0, 2, 2, 0,
         "damaged: not a map file (no QUORVEL_MAP_ATB_ at its start)"},
        {"missing file", {}, 0, 2, 2, 1, nullptr},
        {"header cut short", Cut(MapFile(5, 7, 1, {}), 24), 0, 2, 2, 0,
         "damaged: 24 bytes, shorter than its 28-byte header"},
        {"one cell missing", MapFile(5, 7, 1, Cells(34, 0)), 0, 2, 2, 0,
         "damaged: 1 layer of 5 x 7 cells do not fit in its 62 bytes"},
        {"second layer missing", MapFile(5, 7, 2, Cells(35, 0)), 0, 2, 2, 0,
         "damaged: 2 layers of 5 x 7 cells do not fit in its 63 bytes"},
        {"negative width", MapFile(-1, 7, 1, Cells(64, 0)), 0, 2, 2, 0, "damaged: a grid of -1 x 7 cells"},
        {"negative height", MapFile(5, -7, 0, {}), 0, 2, 2, 0, "damaged: a grid of 5 x -7 cells"},
        {"huge count", MapFile(1, 1, 0x7FFFFFFF, Cells(8, 0)), 0, 2, 2, 0,
         "damaged: 2147483647 layers of 1 x 1 cells do not fit in its 36 bytes"},
        {"huge cells", MapFile(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, Cells(8, 0)), 0, 2, 2, 0,
         "damaged: 2147483647 layers of 2147483647 x 2147483647 cells do not fit in its 36 bytes"},
        {"endless empty layers", MapFile(0, 9, 0x7FFFFFFF, {}), 0, 2, 2, 0,
         "damaged: 2147483647 layers of 0 x 9 cells do not fit in its 28 bytes"},
        {"a few empty layers", MapFile(0, 9, 3, {}), 1, 0, 9, 3, nullptr},
    };
    // A missing file leaves this grid untouched, whereas a damaged one keeps only its 2 x 2 size
    // and drops the layer.
    dir.Write("old.atb", MapFile(2, 2, 1, {10, 11, 12, 13}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapAttr map;
        ASSERT_EQ(map.Load("old.atb"), 1);
        // A name of its own for each case keeps the missing file really missing; with one shared
        // name it would find the file of the case before. The index comes from the address of `c`,
        // so the loop must iterate by reference.
        const std::string name = "new" + std::to_string(&c - cases) + ".atb";
        if (!c.file.empty()) dir.Write(name, c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(map.Load(name), c.want);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(map.Width(), c.width);
        EXPECT_EQ(map.Height(), c.height);
        EXPECT_EQ(map.LayerCount(), c.layers);
        // 13 is the old grid's cell 1 * 2 + 1 = 3, still there only when no file was found.
        // Otherwise there is no layer, or in the 0 x 9 grid no column 1.
        EXPECT_EQ(map.Get(0, 1, 1), c.file.empty() ? 13 : -1);
        if (c.want == 1)
            EXPECT_EQ(said, "");
        else if (!c.why)
            EXPECT_EQ(said, "tsuzuri: map file " + name + ": not found (in no archive and no loose file)\n");
        else
            EXPECT_EQ(said,
                      "tsuzuri: map file " + name + " (loose file " + dir.HostPath() + name + "): " + c.why + "\n");
        // A grid loaded again after a saved game is activated says nothing more.
        testing::internal::CaptureStderr();
        map.Load(name);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// The file comes from an archive member before a loose file of the same name.
TEST(MapAttrArchive, AnArchiveMemberComesBeforeTheLooseFile) {
    TempDir dir;
    // The two copies of "m.atb" have the same size but different cells, 7 and 8 against 1 and 2,
    // so the values tell which one was read.
    WriteArchive(dir, "data.adf", {{"m.atb", MapFile(2, 1, 1, {7, 8})}, {"map\\only.atb", MapFile(1, 1, 1, {5})}});
    dir.Write("m.atb", MapFile(2, 1, 1, {1, 2}));
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);
    MapAttr map;
    ASSERT_EQ(map.Load("m.atb"), 1);
    EXPECT_EQ(map.Get(0, 0, 0), 7);
    EXPECT_EQ(map.Get(0, 1, 0), 8);
    ASSERT_EQ(map.Load("map\\only.atb"), 1);
    EXPECT_EQ(map.Width(), 1);
    EXPECT_EQ(map.Get(0, 0, 0), 5);
}

TEST_F(MapAttrTest, ClearKeepsTheSizeAndAddLayerIsZeroFilled) {
    dir.Write("m.atb", MapFile(2, 2, 1, {1, 2, 3, 4}));
    MapAttr map;
    ASSERT_EQ(map.Load("m.atb"), 1);
    map.Clear();
    EXPECT_EQ(map.LayerCount(), 0);
    EXPECT_EQ(map.Get(0, 0, 0), -1);
    EXPECT_EQ(map.Width(), 2);
    // The cleared map takes this as layer 0 again; 0 here means a cell that exists, unlike the -1
    // just before.
    map.AddLayer(2, 2);
    EXPECT_EQ(map.Get(0, 1, 1), 0);
    // A layer smaller than the grid has no cells past its own size.
    map.AddLayer(1, 1);
    EXPECT_EQ(map.Get(1, 0, 0), 0);
    EXPECT_EQ(map.Get(1, 1, 1), -1);
    // A negative size adds nothing: the count stays at the two layers above.
    map.AddLayer(-1, 2);
    EXPECT_EQ(map.LayerCount(), 2);
}

}  // namespace
