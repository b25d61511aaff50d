// The demo's own story, window-button and menu scripts, as the build packed them into
// build/demo/demo.adf, played in the real program's frame loop (headless): a system script of
// the test's own sets the story screen up as the demo's system script does and opens
// "story01.bin"; the player clicks through its first lines. The lines clicked are marked read
// in "cfg.cfg", and the screen shows the room and the message window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "gamestate/Settings.h"
#include "platform/ImageLoader.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"

namespace {

ArchiveMember Assembled(const std::string& name, const std::string& source) { return {name, Assemble(source)}; }

// What the demo's story needs from the system script (docs/demo.md lists it).
const char* const kSystemScript = R"(.host scene
        sysvalues 54, sysvals
        flagsizes 1024, 64
        aliasclr
        alias "MsgSpeed", 3, 5
        alias "AutoMsgSpeed", 4, 5
        alias "FontStyle", 5, 0
        alias "AlwaysSkip", 6, 0
        sheetload "window.png", 3
        cutload "window.cut", 3
        sheetload "gchoice.png", 4
        cutload "gchoice.cut", 4
        sefree
        seload "se_click.wav"
        seload "se_chime.wav"
        seload "se_door.wav"
        seload "se_rumble.wav"
        msgspeed 8
        msgspeed 7
        msgspeed 6
        msgspeed 5
        msgspeed 4
        msgspeed 3
        winbutton "wbtn_save.bin", 1, 190, 446, 190, 490
        winbutton "wbtn_load.bin", 2, 252, 446, 252, 490
        winbutton "wbtn_log.bin", 4, 314, 446, 314, 490
        winbutton "wbtn_auto.bin", 8, 376, 446, 376, 490
        winbutton "wbtn_skip.bin", 16, 438, 446, 438, 490
        winbutton "wbtn_hide.bin", 32, 500, 446, 500, 490
        winbutton "wbtn_menu.bin", 64, 562, 446, 562, 490
        menuname "menu01.bin"
        menuname "Save.bin"
        menuname "Load.bin"
        varindex 0, 20
        varindex 1, 21
        story "story01.bin", 0, 127
        setresult 5
        end
        setresult 3
        end
sysvals:
        .word 10, 255, 255, 255, 220, 230, 255, 255, 220, 150, 255, 220, 150, 255, 255, 255
        .word 0, 0, 512, 96, 0, 100, 200, 28, 0, 160, 118, 22, 24, 2, 20, 18, 20
        .word 3, 25, 3, 26, 320, 160, 0, 48, 400, 36, 320, 320, 300, 80, 6
        .word 10, 10, 10, 60, ".ogg", 22
)";

// The demo as the build packed it, with the test's system script, played until the player
// has clicked through the first lines; the screen is read back before the first click.
class DemoStoryEndToEnd : public ::testing::Test {
protected:
    // The player: the left button goes down for one frame in every 20, from frame 100 on,
    // with the pointer at (320, 240); the screen is read back after frame 97.
    void Play(std::vector<ArchiveMember> damaged = {}) {
        host_.frameLimit = 420;
        host_.shotFrames = {{97, "before_click"}};
        host_.input.everyFrame = [](ScriptedInput& in) {
            in.buttons[0] = (in.frames >= 100 && in.frames % 20 == 0) ? 0x80 : 0;
        };
        for (const char* name : {"demo.adf", "bgm01.ogg"}) {
            std::vector<uint8_t> bytes = ReadHostFile(std::string(TSUZURI_DEMO_DIR) + "/" + name);
            ASSERT_FALSE(bytes.empty()) << name << " was not built";
            game_.Write(name, bytes);
        }
        // Archives open in name order and a name is found in the first that holds it, so this
        // system script is the one that runs even when demo.adf holds one of its own.
        // The damaged files stand in for the demo's own the same way.
        damaged.push_back(Assembled("BaseSys.bin", kSystemScript));
        WriteArchive(game_, "aa_test.adf", damaged);
        const std::vector<uint8_t> png = ReadHostFile(std::string(TSUZURI_DEMO_GEN_DIR) + "/bg_room.png");
        ASSERT_EQ(platform::DecodeImageFromMemory(png.data(), static_cast<int>(png.size()), room_, nullptr), 0);
        ASSERT_EQ(room_.width, 640);
        ASSERT_EQ(room_.height, 480);

        folder_ = std::make_unique<ScopedProgramFolder>(game_);
        exitCode_ = PlayGame(engine_, host_);
        ASSERT_EQ(host_.shots.count("before_click"), 1u);
        screen_ = &host_.shots["before_click"];
        ASSERT_EQ(screen_->w, 640);
        ASSERT_EQ(screen_->h, 480);
    }

    // The largest difference of a colour channel between the screen and the room's picture.
    int FromRoom(int x, int y) const {
        const uint32_t shown = screen_->At(x, y);
        const uint8_t* drawn = &room_.bgra[(static_cast<size_t>(y) * 640 + x) * 4];
        int most = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = static_cast<int>((shown >> (8 * c)) & 0xFF) - drawn[c];
            most = std::max(most, d < 0 ? -d : d);
        }
        return most;
    }

    Engine engine_;
    TempDir game_;
    std::unique_ptr<ScopedProgramFolder> folder_;
    ScriptedHost host_;
    const Shot* screen_ = nullptr;
    platform::DecodedImage room_;
    int exitCode_ = -1;
};

TEST_F(DemoStoryEndToEnd, TheClickedLinesAreMarkedReadAndTheRoomFadesIn) {
    ASSERT_NO_FATAL_FAILURE(Play());
    EXPECT_EQ(exitCode_, 0);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front();
    EXPECT_GE(host_.input.clicks, 10);

    // The lines clicked are read, the story's last line is not, nor the event picture shown.
    ASSERT_TRUE(game_.Exists("cfg.cfg"));
    ASSERT_EQ(ReadSystemFile("cfg.cfg"), 0);
    SetFlagSetSizes(1024, 64);
    EXPECT_EQ(IsReaded(1), 1);
    EXPECT_EQ(IsReaded(2), 1);
    EXPECT_EQ(IsReaded(3), 1);
    EXPECT_EQ(IsReaded(26), 0);
    EXPECT_EQ(IsCGShow(0), 0);

    // The room has faded in whole: above the message window the screen is its picture.
    for (int x = 10; x < 640; x += 30)
        for (int y : {5, 100, 200, 290}) EXPECT_LE(FromRoom(x, y), 6) << "room at " << x << ", " << y;
}

// The message window is a part of the HIDE button; the name plate shows only for a line
// with a speaker.
TEST_F(DemoStoryEndToEnd, TheMessageWindowIsDrawnOverTheRoom) {
    ASSERT_NO_FATAL_FAILURE(Play());
    // The translucent frame at (10, 334)-(630, 474) changes the room everywhere on it, and
    // the room shows as it is around it.
    for (int x = 20; x < 630; x += 30) {
        for (int y : {340, 380, 410, 440, 470}) EXPECT_GE(FromRoom(x, y), 20) << "window at " << x << ", " << y;
        EXPECT_LE(FromRoom(x, 290), 6) << "room at " << x << ", 290";
        EXPECT_LE(FromRoom(x, 478), 6) << "room at " << x << ", 478";
    }
    EXPECT_LE(FromRoom(5, 400), 6);
    EXPECT_LE(FromRoom(635, 400), 6);
    // The first line is narration: no name plate over the frame at (20, 300).
    for (int x = 22; x < 200; x += 12)
        for (int y : {301, 316, 331}) EXPECT_LE(FromRoom(x, y), 6) << "name plate at " << x << ", " << y;
}

// The demo's story source with `from` replaced by `to` (once), assembled as "story01.bin".
ArchiveMember DamagedStory(const std::string& from, const std::string& to) {
    const std::vector<uint8_t> src = ReadHostFile(std::string(TSUZURI_DEMO_SCRIPTS_DIR) + "/story01.zasm");
    std::string text(src.begin(), src.end());
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return Assembled("story01.bin", text);
}

// Files a game maker gets wrong: the game goes on past each and the player can still read
// the story (the clicked lines are marked read); nothing crashes or hangs.
struct DamagedCase {
    const char* what;
    std::vector<ArchiveMember> (*make)();
    bool roomShown;       // the room's picture is on the screen above the window
    const char* message;  // what stderr then says, or nullptr
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }

class DemoDamagedData : public DemoStoryEndToEnd, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DemoDamagedData, TheGameGoesOnAndTheLinesAreRead) {
    ::testing::internal::CaptureStderr();
    Play(GetParam().make());
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(exitCode_, 0);
    if (GetParam().message) {
        EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    }
    int differing = 0;
    for (int x = 10; x < 640; x += 30) differing += FromRoom(x, 100) > 20;
    if (GetParam().roomShown) EXPECT_EQ(differing, 0);
    else EXPECT_GT(differing, 10) << "the room is shown although its picture is broken";
    EXPECT_GE(host_.input.clicks, 10);
    ASSERT_EQ(ReadSystemFile("cfg.cfg"), 0);
    SetFlagSetSizes(1024, 64);
    EXPECT_EQ(IsReaded(1), 1);
}

std::vector<ArchiveMember> MissingBackground() { return {DamagedStory("\"bg_room.png\"", "\"bg_gone.png\"")}; }
std::vector<ArchiveMember> MissingVoices() { return {DamagedStory("voicebase \"va\"", "voicebase \"vz\"")}; }
std::vector<ArchiveMember> TruncatedBackground() {
    std::vector<uint8_t> png = ReadHostFile(std::string(TSUZURI_DEMO_GEN_DIR) + "/bg_room.png");
    png.resize(png.size() / 3);
    return {{"bg_room.png", png}};
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoDamagedData,
                         ::testing::Values(DamagedCase{"MissingBackground", MissingBackground, false, nullptr},
                                           DamagedCase{"MissingVoices", MissingVoices, true, nullptr},
                                           DamagedCase{"TruncatedBackground", TruncatedBackground, false, "picture ends early"}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.what); });

// A story with an opcode no host knows, right after its first picture: the program does not
// crash or hang and closes when asked.
TEST_F(DemoStoryEndToEnd, AnUnknownOpcodeInTheStoryNeitherCrashesNorHangs) {
    ASSERT_NO_FATAL_FAILURE(
        Play({DamagedStory("layerload 0, \"bg_room.png\"", "layerload 0, \"bg_room.png\"\n        op 40000")}));
    EXPECT_EQ(exitCode_, 0);
}

}  // namespace
