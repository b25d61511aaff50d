/*
 * Checks how engine paths, written in CP932 with backslashes, become UTF-8 host paths with forward
 * slashes, and how file checks, opening and removal use them. Each test that needs files creates
 * them in a TempDir by host name, then reaches them through the engine path. Letter case may
 * differ between the two.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/HostPath.h"
#include "support/TempDir.h"

namespace {

// 表 is 0x95 0x5C in Shift-JIS: its trail byte is the code of '\'.
const std::string kHyouSjis = "\x95\x5C";
const std::string kHyouUtf8 = "\xE8\xA1\xA8";

TEST(HostPath, DecodesShiftJisBeforeMappingSeparators) {
    std::string utf8;
    // The bytes are 95 5C 5C 61. Only the second 5C is a backslash; splitting before decoding
    // would cut the character in two. Decoding alone leaves the separator as it is.
    ASSERT_TRUE(platform::Cp932ToUtf8(kHyouSjis + "\\a", utf8));
    EXPECT_EQ(utf8, kHyouUtf8 + "\\a");

    TempDir dir;
    dir.Write(kHyouUtf8 + "/a.txt", "x");
    std::string host;
    ASSERT_TRUE(platform::ToHostPath(dir.EnginePath() + kHyouSjis + "\\a.txt", host));
    EXPECT_EQ(host, dir.HostPath() + kHyouUtf8 + "/a.txt");
    EXPECT_EQ(platform::IsRegularHostFile(dir.EnginePath() + kHyouSjis + "\\a.txt"), 1);

    EXPECT_FALSE(platform::ToHostPath("\x85\x40", host)) << "no such CP932 character";
    EXPECT_FALSE(platform::ToHostPath("a\x81", host)) << "a lead byte without its trail";
}

TEST(HostPath, FallsBackToACaseInsensitiveMatch) {
    TempDir dir;
    dir.Write("Data/Voice.WAV", "v");
    // These two names are separate files only on a case-sensitive file system, which the
    // exact-match case below relies on.
    dir.Write("same.txt", "lower");
    dir.Write("SAME.TXT", "upper");
    const std::string base = dir.EnginePath();
    struct Case {
        const char* name;
        std::string engine, wantHost;
    };
    // Matching goes component by component. In "data\Missing\x.bin", data finds Data, Missing
    // finds nothing, and the rest is kept with its separators changed; the call still succeeds, so
    // a path to a new file can be formed.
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
        FILE* f = platform::OpenHostRegularFile(base + c.engine);
        // Opening must agree with the check above: a directory gives null, even though fopen can
        // succeed on one on some systems.
        EXPECT_EQ(f != nullptr, c.wantRegular == 1);
        if (f) std::fclose(f);
    }
    // This runs while the folder still holds its file, which the next removal needs.
    EXPECT_EQ(platform::RemoveHostFile(base + "sub"), 0) << "a folder is not deleted";
    EXPECT_EQ(platform::RemoveHostFile(base + "Sub\\File.bin"), 1);
    EXPECT_FALSE(dir.Exists("sub/file.bin"));
    // The file is already gone, so a second removal reports 0.
    EXPECT_EQ(platform::RemoveHostFile(base + "sub\\file.bin"), 0);
}

}  // namespace
