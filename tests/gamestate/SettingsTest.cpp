/*
 * Checks the integer settings and flag sets that live in the system store, and their round trip
 * through "cfg.cfg". Each test has a temporary program folder of its own, and SetUp restarts the
 * save data there, so it begins without a file. Tests change values through the engine's functions
 * and then look at them in memory, after Restart, or in the file itself, which FileBlobs decodes
 * with a separate SaveStore. A flag call writes the file at once, while the settings tests call
 * WriteSystemFile themselves.
 */
#include "gamestate/Settings.h"

#include <gtest/gtest.h>

#include "core/Helpers.h"
#include "gamestate/SaveStore.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "SaveTestUtil.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }
    void TearDown() override {
        TermSaveData();
        // UndeclaredAndShortStoredSets relies on starting with no declared bits, so sizes declared
        // by another test must not stay behind.
        SetFlagSetSizes(0, 0);
    }
    // Exit and start-up as the program does them: "cfg.cfg" is read again.
    void Restart() {
        // The old store goes first, so a value found after InitSaveData came from the file and not
        // from memory.
        TermSaveData();
        InitSaveData();
    }
    // The blobs of "cfg.cfg" as the engine reads it; empty when it is refused.
    std::vector<std::pair<std::string, Bytes>> FileBlobs() {
        SaveStore store;
        store.SetKey(kKeyRecord1, sizeof(kKeyRecord1));
        std::vector<std::pair<std::string, Bytes>> out;
        // A refused file and a file without blobs both give an empty list, so callers compare
        // against the exact bytes they expect.
        if (store.LoadFromFile(dir.EnginePath() + "cfg.cfg") != 0) return out;
        for (size_t i = 0; i < store.BlobCount(); ++i) {
            const NamedBlob& b = store.BlobAt(i);
            out.emplace_back(b.Name(), Bytes(b.GetData(), b.GetData() + b.DataSize()));
        }
        return out;
    }
    Bytes FileBlob(const std::string& name) {
        for (auto& [n, bytes] : FileBlobs())
            if (n == name) return bytes;
        return {};
    }
    Bytes Flags() {
        uint32_t size = 0;
        uint8_t* p = GetReadedFlags(&size);
        return p ? Bytes(p, p + size) : Bytes();
    }

    // Must be declared before folder, which is built from it and has to be destroyed first.
    TempDir dir;
    ScopedProgramFolder folder{dir};
};

TEST_F(SettingsTest, SettingsStartAtTheirDefaultAndOutliveARestart) {
    int32_t* speed = GetSettingInt("MsgSpeed", 0);
    ASSERT_NE(speed, nullptr);
    // The returned pointer is the live cell: writing through it changes the setting without any
    // set call.
    EXPECT_EQ(*speed, 0);
    *speed = 2;
    EXPECT_EQ(*GetSettingInt("MsgSpeed", 5), 2) << "an existing setting keeps its value";
    // Asking for a setting creates it with its default, so this 80 reaches the file too and beats
    // the default of 0 given after the restart.
    EXPECT_EQ(*GetSettingInt("BGMVolume", 80), 80);
    ASSERT_EQ(WriteSystemFile("cfg.cfg"), 0);

    Restart();
    EXPECT_EQ(*GetSettingInt("MsgSpeed", 0), 2);
    EXPECT_EQ(*GetSettingInt("BGMVolume", 0), 80);
    // Never asked for before the write, so the file has no such blob and the new default applies.
    EXPECT_EQ(*GetSettingInt("SEVolume", 7), 7);
    EXPECT_EQ(FileBlob("MsgSpeed"), Bytes({2, 0, 0, 0}));
}

TEST_F(SettingsTest, ABlobTooShortForASettingIsMadeAgain) {
    // Two bytes cannot hold an int32_t, so the blob is remade with 4 bytes and the default; the
    // stored 9 is dropped.
    GetSystemStore().CreateBlob("Short", 2)[0] = 9;
    int32_t* cell = GetSettingInt("Short", -3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(*cell, -3);
    EXPECT_EQ(GetSystemStore().FindBlobItem("Short")->DataSize(), 4u);
}

TEST_F(SettingsTest, FlagBitsAndTheWriteAfterEverySet) {
    SetFlagSetSizes(16, 9);
    EXPECT_EQ(Flags(), Bytes({0, 0}));
    // Flag n is bit n % 8 of byte n / 8: flag 9 is bit 1 of byte 1, hence 0x02.
    SetReaded(9, 1);
    EXPECT_EQ(Flags(), Bytes({0x00, 0x02}));
    EXPECT_EQ(FileBlob("ReadedFlags"), Bytes({0x00, 0x02})) << "written at once";
    EXPECT_EQ(IsReaded(9), 1);
    EXPECT_EQ(IsReaded(8), 0);

    // With the file removed, only a write made by the next call can bring it back.
    std::remove((dir.HostPath() + "cfg.cfg").c_str());
    SetReaded(9, 1);
    EXPECT_TRUE(dir.Exists("cfg.cfg")) << "written also when the bit had the value";

    SetReaded(9, 2);
    EXPECT_EQ(Flags(), Bytes({0, 0})) << "only 1 sets";
    SetReaded(0, 1);
    SetReaded(15, 1);
    EXPECT_EQ(Flags(), Bytes({0x01, 0x80}));
    SetReaded(15, 0);
    EXPECT_EQ(FileBlob("ReadedFlags"), Bytes({0x01, 0x00}));

    // Bits outside the set are ignored and read as 0.
    for (int32_t n : {-1, -9, 16, 1 << 30}) {
        SetReaded(n, 1);
        EXPECT_EQ(IsReaded(n), 0) << n;
    }
    EXPECT_EQ(Flags(), Bytes({0x01, 0x00}));

    uint32_t size = 0;
    // The size rounds up to whole bytes: (9 + 7) / 8 = 2.
    GetCGShowFlags(&size);
    EXPECT_EQ(size, 2u) << "9 bits take 2 bytes";
    SetCGShow(8, 1);
    EXPECT_EQ(IsCGShow(8), 1);
    EXPECT_EQ(FileBlob("CGShowFlags"), Bytes({0x00, 0x01}));

    Restart();
    EXPECT_EQ(IsReaded(0), 1);
    EXPECT_EQ(IsCGShow(8), 1);
}

TEST_F(SettingsTest, UndeclaredAndShortStoredSets) {
    SetReaded(0, 1);
    EXPECT_EQ(IsReaded(0), 0) << "a set of 0 bits has no bytes";

    // A stored set of one byte, then the script declares 16 bits.
    GetSystemStore().FindBlobItem("ReadedFlags")->Resize(1)[0] = 0x01;
    SetFlagSetSizes(16, 0);
    EXPECT_EQ(IsReaded(0), 1);
    EXPECT_EQ(IsReaded(9), 0);
    SetReaded(9, 1);
    EXPECT_EQ(Flags(), Bytes({0x01, 0x02})) << "grown, keeping its bits";
}

TEST_F(SettingsTest, AHugeDeclaredSetStillLetsTheFileBeWritten) {
    SetFlagSetSizes(INT32_MAX, INT32_MAX);
    *GetSettingInt("MsgSpeed", 0) = 3;
    // The highest flag that a capped set can hold; flags count from 0.
    const int32_t last = int32_t(kMaxFlagSetBits) - 1;
    SetReaded(last, 1);
    SetCGShow(last, 1);
    ASSERT_EQ(WriteSystemFile("cfg.cfg"), 0);
    EXPECT_EQ(FileBlob("ReadedFlags").size(), kMaxFlagSetBits / 8);
    EXPECT_EQ(IsReaded(last + 1), 0) << "past the largest set";

    Restart();
    EXPECT_EQ(IsReaded(last), 1);
    EXPECT_EQ(IsCGShow(last), 1);
    EXPECT_EQ(*GetSettingInt("MsgSpeed", 0), 3) << "the settings reached the file";
}

TEST_F(SettingsTest, AGarbageFileGivesDefaultsAndIsReplaced) {
    // No file at all is a first run: nothing is said.
    testing::internal::CaptureStderr();
    Restart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    dir.Write("cfg.cfg", std::string("KORVA_GAME_SAVE_ but nothing after it makes sense"));
    testing::internal::CaptureStderr();
    Restart();
    // The second start meets the same bad file, yet the text below is expected only once.
    Restart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: settings " + dir.HostPath() +
                  "cfg.cfg: not a save image (wrong magic, or a header that does not fit the file) (code 4); the "
                  "settings start from their defaults and the file is written anew\n");
    EXPECT_EQ(*GetSettingInt("MsgSpeed", 0), 0);
    // GetSettingInt has just made "MsgSpeed", so a count of 1 shows that the refused file
    // contributed no blob.
    EXPECT_EQ(GetSystemStore().BlobCount(), 1u);
    ASSERT_EQ(WriteSystemFile("cfg.cfg"), 0);
    EXPECT_EQ(FileBlob("MsgSpeed"), Bytes({0, 0, 0, 0}));
}

TEST_F(SettingsTest, AFailedWriteKeepsTheOldFile) {
    SetFlagSetSizes(64, 0);
    SetReaded(1, 1);
    const Bytes old = dir.Read("cfg.cfg");
    // Without this check, a missing file before and after would also compare equal.
    ASSERT_FALSE(old.empty());
    {
        // The write breaks off after 16 bytes. The old file can survive that only if new contents
        // are not written straight over it.
        FileSizeLimit limit(16);
        SetReaded(2, 1);
        EXPECT_EQ(WriteSystemFile("cfg.cfg"), 4);
    }
    EXPECT_EQ(dir.Read("cfg.cfg"), old);
}

TEST_F(SettingsTest, FontFaceNames) {
    EXPECT_EQ(std::string(GetFontFaceName(0)), SjisText("ＭＳ ゴシック"));
    EXPECT_EQ(std::string(GetFontFaceName(1)), SjisText("ＭＳ 明朝"));
    EXPECT_EQ(GetFontFaceName(2), nullptr);
    EXPECT_EQ(GetFontFaceName(-1), nullptr);
}

}  // namespace
