/*
 * Tests the path helpers in two ways: tables of byte strings in and out for the pure text
 * functions, and real files for those that touch the disk. Names are Shift-JIS bytes with
 * backslashes, so several cases place 0x5C or a slash where it is half of a character. The file
 * tests join a name to a base folder, read it, then ask LastReadSize for the length, which must
 * follow the read it belongs to. The last test changes the program folder, state shared with the
 * engine, so its checks depend on their order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "core/Paths.h"
#include "platform/HostPath.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

// "C:\ゲーム表\": the last character is 0x95 0x5C, whose trail byte is the code of '\'.
const std::string kSjisFolder = "C:\\\x83\x51\x81\x5B\x83\x80\x95\x5C\\";

TEST(Paths, JoinPath) {
    struct Case {
        const char* name;
        std::string base, relative, want;
    };
    // A parent step needs its separator: "..\" drops a folder, while a bare ".." is joined on as a
    // name. With three parents on C:\Games\Title\, the first two drop Title and Games, the third
    // finds only the root, and x lands in C:\.
    const Case cases[] = {
        {"plain name", "C:\\Games\\Title\\", "a.png", "C:\\Games\\Title\\a.png"},
        {"empty relative gives the base as passed", "C:/Games/Title", "", "C:/Games/Title"},
        {"base without a separator", "C:\\Games\\Title", "a.png", "C:\\Games\\Title\\a.png"},
        {"slashes become backslashes", "C:\\Games\\Title\\", "/data/a.png", "C:\\Games\\Title\\data\\a.png"},
        {"drive path", "C:\\Games\\Title\\", "D:\\x", "D:\\x"},
        {"network path", "C:\\Games\\Title\\", "\\\\srv\\share\\a", "\\\\srv\\share\\a"},
        {"parent alone", "C:\\Games\\Title\\", "..\\", "C:\\Games\\"},
        {"parent then name", "C:\\Games\\Title\\", "..\\save\\x.dat", "C:\\Games\\save\\x.dat"},
        {"dot and leading backslashes", "C:\\Games\\Title\\", ".\\\\.\\a", "C:\\Games\\Title\\a"},
        {"parents stop at the root", "C:\\Games\\Title\\", "..\\..\\..\\x", "C:\\x"},
        {"trail byte 0x5C is no separator", kSjisFolder, "..\\x", "C:\\x"},
        {"trail byte 0x5C in the relative name", "C:\\g\\", "\x95\x5C\\a", "C:\\g\\\x95\x5C\\a"},
        {"a bare parent name is kept as written", "C:\\g\\", "..", "C:\\g\\.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinPath(c.base, c.relative), c.want);
    }
}

TEST(Paths, RemoveLastComponent) {
    struct Case {
        const char* name;
        std::string path;
        int wantResult;
        std::string want;
    };
    // The result is 0 when a component was removed and 1 when there was none to remove; with 1 the
    // path must come back unchanged.
    const Case cases[] = {
        {"empty", "", 1, ""},
        {"one folder", "a\\b\\", 0, "a\\"},
        {"slashes count too", "a/b/", 0, "a/"},
        {"a drive root stays", "C:\\", 1, "C:\\"},
        {"two backslashes alone", "\\\\", 1, "\\\\"},
        {"a share stays", "\\\\srv\\share\\", 1, "\\\\srv\\share\\"},
        {"below a share", "\\\\srv\\share\\dir\\", 0, "\\\\srv\\share\\"},
        {"Shift-JIS folder name", kSjisFolder, 0, "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the function edits its argument in place and the table is const.
        std::string path = c.path;
        EXPECT_EQ(RemoveLastComponent(path), c.wantResult);
        EXPECT_EQ(path, c.want);
    }
}

TEST(Paths, SmallTextHelpers) {
    struct Case {
        const char* name;
        // The three helpers share one signature, so a single table can drive them all.
        std::string (*fn)(const std::string&);
        std::string in, want;
    };
    // Results without a match differ by helper: Extension gives back a whole name such as "readme"
    // but nothing for a single byte, and FolderPart returns its input. In the last case 0x81
    // claims the slash after it, so only the second slash is turned.
    const Case cases[] = {
        {"extension", Extension, "voice_001.wav", "wav"},
        {"extension after the last point", Extension, "a.b.OGG", "OGG"},
        {"no point: the whole name", Extension, "readme", "readme"},
        {"one byte", Extension, "a", ""},
        {"empty", Extension, "", ""},
        {"point at the end", Extension, "x.", ""},
        {"folder part", FolderPart, "C:\\a\\b.txt", "C:\\a\\"},
        {"folder part without a separator", FolderPart, "b.txt", "b.txt"},
        {"folder part: a leading separator alone does not count", FolderPart, "\\b.txt", "\\b.txt"},
        {"folder part: trail byte", FolderPart, "ab\x95\x5C", "ab\x95\x5C"},
        {"folder part: trail byte of the first character", FolderPart, "\x95\x5C" "b", "\x95\x5C" "b"},
        {"normalize", NormalizeSlashes, "a/b\\c/", "a\\b\\c\\"},
        {"normalize: a lead byte takes the next byte", NormalizeSlashes, "\x81/x/", "\x81/x\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.in), c.want);
    }
}

TEST(Paths, ReadWholeFileAndFileExists) {
    TempDir dir;
    dir.Write("abc.bin", "abc");
    dir.Write("empty.bin", "");
    // Gives the directory case below a folder named sub to find.
    dir.Write("sub/inner.txt", "x");
    const std::string base = dir.EnginePath();
    struct Case {
        const char* name;
        std::string relative;
        bool wantBuffer;
        uint32_t wantSize;
        std::string wantBytes;
    };
    const Case cases[] = {
        {"a file", "abc.bin", true, 3, "abc"},
        {"an empty file is a valid empty buffer", "empty.bin", true, 0, ""},
        {"a directory is no file", "sub", false, 0, ""},
        {"a missing file", "missing.bin", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = JoinPath(base, c.relative);
        EXPECT_EQ(FileExists(path), c.wantBuffer ? 1 : 0);
        std::unique_ptr<uint8_t[]> data = ReadWholeFile(path);
        // An empty file must give a non-null pointer with size 0, since null is what tells a
        // failed read from an empty one.
        ASSERT_EQ(data != nullptr, c.wantBuffer);
        // The failing cases end here; the size is checked only after a successful read.
        if (!data) continue;
        EXPECT_EQ(LastReadSize(), c.wantSize);
        // Built from pointer and length, so the buffer needs no terminating zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), LastReadSize()), c.wantBytes);
    }
}

TEST(Paths, ReadWholeFileFailsOnAShortRead) {
    // A kernel attribute file claims a whole page but holds a few bytes: the read comes up
    // short of the size, which must not pass for the file.
    const char* host = "/sys/devices/system/cpu/online";
    struct stat st;
    // The claimed size has to exceed the content for the read to fall short, so a host whose file
    // is absent, not regular or under 64 bytes skips the test.
    if (stat(host, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 64) GTEST_SKIP() << "no such file here";
    EXPECT_EQ(ReadWholeFile("\\sys\\devices\\system\\cpu\\online"), nullptr);
}

// The program folder is the host's own path, whatever characters it holds; names joined to
// it stay engine names below it.
TEST(Paths, TheProgramFolderIsAHostFolderOfAnyName) {
    // The folder has two forms: the host path, and the engine name ".\" that stands for it in
    // joined paths. The engine name stays the same when the host path changes below.
    EXPECT_EQ(ProgramHostFolder(), platform::ExecutableFolder()) << "an engine starts in the executable's folder";
    EXPECT_EQ(ProgramFolder(), ".\\");
    EXPECT_EQ(ProgramFolderError(), "");

    NonShiftJisTempDir game;
    // "Data/セーブ.dat", named "data\セーブ.dat": below the folder, case is matched without.
    game.Dir().Write("Data/\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.dat", "saved");
    // The file was written under UTF-8 bytes and is asked for in Shift-JIS: the first character is
    // E3 82 BB there and 83 5A here. Finding it takes a conversion of the name as well as the
    // match without case.
    const std::string name = "data\\\x83\x5A\x81\x5B\x83\x75.dat";
    {
        // Holds for this block only; the check after the block expects the executable's folder
        // again.
        ScopedProgramFolder folder(game.HostPath());
        EXPECT_EQ(ProgramHostFolder(), game.HostPath());
        EXPECT_EQ(ProgramFolder(), ".\\");
        const std::string path = JoinPath(ProgramFolder(), name);
        EXPECT_EQ(FileExists(path), 1);
        std::unique_ptr<uint8_t[]> data = ReadWholeFile(path);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), LastReadSize()), "saved");
        // The base has no folder to drop, so both parent steps vanish and x stays directly below
        // it.
        EXPECT_EQ(JoinPath(ProgramFolder(), "..\\..\\x"), ".\\x") << "no name climbs out of the folder";
        {
            // A test's second engine starts in the executable's folder and gives this one back.
            EngineStates<CoreState> inner;
            // The folder belongs to the engine state in force: a new CoreState starts with its
            // own, and the outer one shows again once inner is destroyed.
            EXPECT_EQ(ProgramHostFolder(), platform::ExecutableFolder());
        }
        EXPECT_EQ(ProgramHostFolder(), game.HostPath());
    }
    EXPECT_EQ(ProgramHostFolder(), platform::ExecutableFolder());

    SetProgramHostFolder("/tmp/x");
    EXPECT_EQ(ProgramHostFolder(), "/tmp/x/") << "the separator is added";
    // An empty host folder also empties the engine name, instead of leaving ".\". This comes last
    // because it replaces the folder the earlier checks compare with.
    SetProgramHostFolder("");
    EXPECT_EQ(ProgramFolder(), "") << "no folder";
}

}  // namespace
