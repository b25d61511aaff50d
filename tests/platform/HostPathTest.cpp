/*
 * Checks how engine paths, written in Shift-JIS with backslashes, become UTF-8 host paths, and how
 * the file calls behave when given such a path. The tests build real folders through TempDir, pass
 * engine-style names to the platform functions and compare the result with the name on disk. The
 * game folder is process-wide state behind SetGameFolder, so tests that change it do so through a
 * scope object that puts the old value back. Several cases keep names that differ only in case, so
 * they count on a host file system that tells case apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ErrorLog.h"
#include "platform/HostFileTime.h"
#include "platform/HostFileWrite.h"
#include "platform/HostFolder.h"
#include "platform/HostPath.h"
#include "support/TempDir.h"

namespace {

// 表 is 0x95 0x5C in Shift-JIS: its trail byte is the code of '\'.
const std::string kHyouSjis = "\x95\x5C";
const std::string kHyouUtf8 = "\xE8\xA1\xA8";

// Decoding has to come first: if separators were mapped on the raw bytes, the 0x5C inside the
// character would turn into '/', and the name would split in the middle of 表.
TEST(HostPath, DecodesShiftJisBeforeMappingSeparators) {
    std::string utf8;
    ASSERT_TRUE(platform::Cp932ToUtf8(kHyouSjis + "\\a", utf8));
    EXPECT_EQ(utf8, kHyouUtf8 + "\\a");

    // The same bytes are then tried against a real folder, where the trail byte must stay part of
    // the name while the backslash after it becomes '/'.
    TempDir dir;
    dir.Write(kHyouUtf8 + "/a.txt", "x");
    std::string host;
    ASSERT_TRUE(platform::ToHostPath(dir.EnginePath() + kHyouSjis + "\\a.txt", host));
    EXPECT_EQ(host, dir.HostPath() + kHyouUtf8 + "/a.txt");
    EXPECT_EQ(platform::IsRegularHostFile(dir.EnginePath() + kHyouSjis + "\\a.txt"), 1);

    EXPECT_FALSE(platform::ToHostPath("\x85\x40", host)) << "no such CP932 character";
    EXPECT_FALSE(platform::ToHostPath("a\x81", host)) << "a lead byte without its trail";
}

// Components are resolved one at a time from the left. For "data\\Missing\\x.bin" the first is
// found as "Data"; "Missing" has no counterpart on disk, so it and the part after it keep the
// caller's spelling, which lets a path to a new file be formed.
TEST(HostPath, FallsBackToACaseInsensitiveMatch) {
    TempDir dir;
    dir.Write("Data/Voice.WAV", "v");
    dir.Write("same.txt", "lower");
    dir.Write("SAME.TXT", "upper");
    const std::string base = dir.EnginePath();
    struct Case {
        const char* name;
        std::string engine, wantHost;
    };
    const Case cases[] = {
        {"exact", "Data\\Voice.WAV", "Data/Voice.WAV"},
        {"every component differs in case", "dATA\\vOICE.wav", "Data/Voice.WAV"},
        {"an exact match wins", "SAME.TXT", "SAME.TXT"},
        {"no match keeps the rest as written", "data\\Missing\\x.bin", "Data/Missing/x.bin"},
        {"a folder path", "DATA\\", "Data/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host;
        ASSERT_TRUE(platform::ToHostPath(base + c.engine, host));
        EXPECT_EQ(host, dir.HostPath() + c.wantHost);
    }
}

// The table runs the query and the open side by side, so the two must agree on what counts as a
// file.
TEST(HostPath, ADirectoryIsNoFile) {
    TempDir dir;
    dir.Write("sub/file.bin", "abc");
    const std::string base = dir.EnginePath();
    struct Case {
        const char* name;
        std::string engine;
        int wantRegular;
    };
    const Case cases[] = {
        {"file", "sub\\file.bin", 1},
        {"file in another case", "SUB\\FILE.BIN", 1},
        {"directory", "sub", 0},
        {"directory with a separator", "sub\\", 0},
        {"missing", "sub\\none.bin", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::IsRegularHostFile(base + c.engine), c.wantRegular);
        // On Linux a plain fopen for reading succeeds on a directory, so the null expected for
        // "sub" needs a check of its own.
        FILE* f = platform::OpenHostRegularFile(base + c.engine);
        EXPECT_EQ(f != nullptr, c.wantRegular == 1);
        if (f) std::fclose(f);
    }
    // The order matters: the folder is tried while it still holds the file, the file then goes by
    // a name in another case, and the last call finds nothing left and returns 0.
    EXPECT_EQ(platform::RemoveHostFile(base + "sub"), 0) << "a folder is not deleted";
    EXPECT_EQ(platform::RemoveHostFile(base + "Sub\\File.bin"), 1);
    EXPECT_FALSE(dir.Exists("sub/file.bin"));
    EXPECT_EQ(platform::RemoveHostFile(base + "sub\\file.bin"), 0);
}

// Makes a folder the game folder for one test, then gives the old one back.
class GameFolderScope {
public:
    // SetGameFolder hands back the folder it replaces, so one call both installs the new one and
    // fills saved_. The destructor also runs when a failed ASSERT leaves the test early, so later
    // tests still see the old folder.
    explicit GameFolderScope(const std::string& folder) : saved_(platform::SetGameFolder(folder)) {}
    ~GameFolderScope() { platform::SetGameFolder(saved_); }

private:
    std::string saved_;
};

// "セーブ.dat" in Shift-JIS and in UTF-8.
const std::string kSaveSjis = "\x83\x5A\x81\x5B\x83\x75.dat";
// The dot also ends the hex escape. An escape takes every hex digit that follows, so a 'd'
// directly after \x96 would be read as part of the number.
const std::string kSaveUtf8 = "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.dat";

// Relative engine paths are joined to the game folder at the system call: the folder is
// taken as the host has it (any characters, exact case), and only the engine name below it
// is decoded and matched without case.
TEST(HostPath, RelativePathsGoBelowTheGameFolderAsItIs) {
    NonShiftJisTempDir game;
    game.Dir().Write(kSaveUtf8, "save");
    game.Dir().Write("Data/Voice.WAV", "voice");
    // Declared after game, so it is destroyed first: the old folder is back in place before the
    // directory object goes.
    GameFolderScope scope(game.HostPath());
    EXPECT_EQ(platform::GameFolder(), game.HostPath());

    struct Case {
        const char* name;
        std::string engine, wantHost;
    };
    const Case cases[] = {
        {"a Shift-JIS name", kSaveSjis, kSaveUtf8},
        {"after \".\\\"", ".\\" + kSaveSjis, kSaveUtf8},
        {"case is matched below the folder", "dATA\\vOICE.wav", "Data/Voice.WAV"},
        {"a missing name is kept as written", "data\\none.wav", "Data/none.wav"},
        {"the folder itself", ".\\", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host;
        ASSERT_TRUE(platform::ToHostPath(c.engine, host));
        EXPECT_EQ(host, game.HostPath() + c.wantHost);
    }
    std::string host;
    ASSERT_TRUE(platform::ToHostPath("\\tmp\\" + kSaveSjis, host));
    EXPECT_EQ(host, "/tmp/" + kSaveUtf8) << "an absolute engine path is not put below the folder";

    // Every system call takes the joined path.
    EXPECT_EQ(platform::IsRegularHostFile(kSaveSjis), 1);
    FILE* f = platform::OpenHostRegularFile(".\\" + kSaveSjis);
    ASSERT_NE(f, nullptr);
    // Zero-filled and larger than the four bytes read, so the text is terminated when it is made
    // into a string.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::string(text), "save");
    platform::LocalFileTime time;
    EXPECT_EQ(platform::GetHostFileLocalTime(kSaveSjis, time), 1);
    EXPECT_GE(time.year, 2000);
    const std::vector<uint8_t> bytes = {1, 2, 3};
    // Success is 0 here, while the query and remove calls around it report success as 1.
    EXPECT_EQ(platform::WriteFileAtomic(".\\cfg.cfg", bytes.data(), bytes.size()), 0);
    EXPECT_EQ(game.Dir().Read("cfg.cfg"), bytes);
    std::vector<std::string> listed = platform::ListRegularFiles(".\\");
    // A directory listing has no fixed order. std::string compares bytes as unsigned, so "cfg.cfg"
    // (0x63) sorts before the Shift-JIS name (0x83). The names come back in the engine's encoding,
    // and the folder Data is left out.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"cfg.cfg", kSaveSjis})) << "no temporary file is left";
    EXPECT_EQ(platform::LogPath(".\\data\\voice.wav"), game.HostPath() + "Data/Voice.WAV");
    // Comes last because the checks above still need the file.
    EXPECT_EQ(platform::RemoveHostFile(kSaveSjis), 1);
    EXPECT_FALSE(game.Dir().Exists(kSaveUtf8));
}

TEST(HostPath, TheGameFolderIsTakenExactly) {
    TempDir parent;
    parent.Write("Game/a.txt", "a");
    {
        // A folder is the host's: one that differs in case is another folder.
        GameFolderScope scope(parent.HostPath() + "game");
        EXPECT_EQ(platform::GameFolder(), parent.HostPath() + "game/") << "the separator is added";
        EXPECT_EQ(platform::IsRegularHostFile("a.txt"), 0);
        std::string host;
        // The folder "game" does not exist, so nothing can match and the name keeps its capitals,
        // although "Game" holds an "a.txt".
        ASSERT_TRUE(platform::ToHostPath("A.TXT", host));
        EXPECT_EQ(host, parent.HostPath() + "game/A.TXT");
    }
    // Without a game folder relative paths start from the working folder.
    GameFolderScope none("");
    std::string host;
    ASSERT_TRUE(platform::ToHostPath(".\\a\\b.txt", host));
    EXPECT_EQ(host, "a/b.txt");
}

}  // namespace
