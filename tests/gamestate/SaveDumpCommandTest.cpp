/*
 * Writes settings and save files with the engine's own functions, runs SaveDumpCommand on them
 * in-process and compares the text it prints. Dump hands the command two temporary streams and
 * returns their contents with the exit code. The accepted files are compared line by line, while
 * for refused ones the error text and an empty output are checked.
 */
#include "tsuzuri-tool/SaveDumpCommand.h"

#include <gtest/gtest.h>

#include "core/Paths.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "script/NovelFileMgrInfo.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "SaveTestUtil.h"

namespace {

struct Output {
    int code;
    std::string out, err;
};

// Takes over the stream: it is rewound, read to the end and closed, so it cannot be used
// afterwards. `c` is an int so that a byte 0xFF is not mistaken for EOF.
std::string ReadAll(FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    std::fclose(f);
    return s;
}

Output Dump(const std::string& hostPath) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    int code = SaveDumpCommand({hostPath}, out, err);
    return {code, ReadAll(out), ReadAll(err)};
}

class SaveDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        NovelFileMgrInfo::SetVarCount(512);
        TermSaveData();
        InitSaveData();
    }
    void TearDown() override {
        TermSaveData();
        // The flag sizes are global and would otherwise carry over into the next test.
        SetFlagSetSizes(0, 0);
    }
    TempDir dir;
    ScopedProgramFolder folder{dir};
};

TEST_F(SaveDumpTest, SettingsFile) {
    *GetSettingInt("MsgSpeed", 0) = 2;
    *GetSettingInt("BGMVolume", 0) = -1;
    // A flag set of 32 bits takes 4 bytes and is still no setting.
    SetFlagSetSizes(16, 32);
    // The flag setters write "cfg.cfg" themselves, so no separate write is needed, and the
    // settings made before go into the same file. The 16 read flags take 2 bytes.
    SetReaded(9, 1);
    SetCGShow(0, 1);
    Output o = Dump(dir.HostPath() + "cfg.cfg");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out,
              "header\n"
              "MsgSpeed 4\n"
              "BGMVolume 4\n"
              "ReadedFlags 2\n"
              "CGShowFlags 4\n"
              "setting MsgSpeed 2\n"
              "setting BGMVolume -1\n"
              "blob ReadedFlags 2\n"
              "blob CGShowFlags 4\n");
}

TEST_F(SaveDumpTest, SaveFileWithPickedVariables) {
    GetCurNovelFileMgrInfo()->GetVars()[4] = -4;
    // Picks variables 4 and 5 for the header, which the dump shows as -4 and 0. No script file is
    // open, so the first blob is just two counts and 512 variables: 8 + 2048 = 2056 bytes.
    AddSaveVarPick(1, 4);
    AddSaveVarPick(1, 5);
    ASSERT_EQ(SaveCurContext("save_003.sav"), 0);
    Output o = Dump(dir.HostPath() + "save_003.sav");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "header -4 0\nNovelFileMgrInfo 2056\nAVGZEMManager 556\n");
}

TEST_F(SaveDumpTest, RefusedImagesExitWithTheirCode) {
    SaveStore foreign;
    // The image is well formed but written under a key other than the one the dump uses, so it
    // gets a code of its own, 6, apart from the 4 of a broken image.
    foreign.SetKey(kKeyRecord2, sizeof(kKeyRecord2));
    ASSERT_EQ(foreign.SaveToFile(dir.EnginePath() + "foreign.sav"), 0);
    dir.Write("short.sav", std::string("KORVA"));
    // The code comes with its meaning.
    struct Case {
        const char* file;
        std::string said;
    };
    const Case cases[] = {
        {"foreign.sav", "foreign.sav refused: saved with another key (another game's save) (code 6)"},
        {"short.sav",
         "short.sav refused: not a save image (wrong magic, or a header that does not fit the file) (code 4)"},
        {"none.sav", "cannot read " + dir.HostPath() + "none.sav: the file cannot be opened or read (code 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Output o = Dump(dir.HostPath() + c.file);
        // The exit code is 1 for every refusal; the particular code appears only in the message.
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    }
}

}  // namespace
