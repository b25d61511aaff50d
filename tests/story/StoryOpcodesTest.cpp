// The story opcodes: code words to the fields of the presentation state and the window,
// and the window reopened after a load.
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "gamestate/Settings.h"
#include "scene/ScriptScene.h"
#include "script/ScriptTables.h"
#include "sound/SoundObject.h"
#include "story/StoryOpcodes.h"
#include "support/RecordingPresentationSinks.h"
#include "support/StoryWindowHarness.h"

namespace {

// Runs opcodes by calling RunStoryOps directly instead of through Frame(), so a check sees the
// fields as the opcodes left them, before a later frame moves a fade or a shake along.
class StoryOpsTest : public StoryWindowTest {
public:
    // Writes and opens the story and runs it once; the stop code.
    int32_t Run(const std::string& source) {
        WriteStory("ops.bin", source);
        Open("ops.bin");
        return window->RunStoryOps();
    }
    // Asks for the current manager at each call and returns a reference, so a check reads live
    // values and the test can also overwrite the block.
    AVGStateBlock& S() { return GetCurAVGZEMManager()->State(); }
};

// A whole number in 16.16 fixed point: U(100) is 6553600. The product must fit 32 bits, so a has
// to stay below 32768.
constexpr Fixed16 U(int32_t a) { return a * 65536; }

TEST_F(StoryOpsTest, OpcodesToStateFields) {
    struct Case {
        const char* name;
        const char* source;
        // The lambdas capture nothing, so the fixture is passed in for them to reach its window
        // and state.
        std::function<void(StoryOpsTest&)> check;
    };
    // Some one-line cases rest on arithmetic. Clamping 15 to 20, 10 raises it to 20 and then
    // lowers it to 10, so hi wins. Colour 257 keeps 257 - 256 = 1. Offset -1 read as unsigned is
    // 4294967295, which a float rounds to 4294967296. buttonoff 3 clears the bit worth 8, giving
    // ~8, while 40 and -1 name no bit and change nothing.
    const Case cases[] = {
        {"clamp raises to lo", "push 5\nclamp 10, 20\npop var[5]\nend",
         [](StoryOpsTest&) { EXPECT_EQ(Var(5), 10); }},
        {"clamp lowers to hi", "push 30\nclamp 10, 20\npop var[5]\nend",
         [](StoryOpsTest&) { EXPECT_EQ(Var(5), 20); }},
        {"clamp with lo above hi gives hi", "push 15\nclamp 20, 10\npop var[5]\nend",
         [](StoryOpsTest&) { EXPECT_EQ(Var(5), 10); }},
        {"a layer fade over frames steps by whole parts", "layeralpha 0\nlayerfade 100, 3\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.S().layerFadeFrames, 3);
             // The division drops the remainder: 6553600 / 3 is 2184533, and three such steps give
             // 6553599, one short of the target. The step alone would not land exactly, so the
             // target is checked as a field of its own.
             EXPECT_EQ(t.S().layerAlphaStep, U(100) / 3);
             EXPECT_EQ(t.S().layerTargetAlpha, U(100));
         }},
        {"a layer fade of 0 frames is over at once", "layeralpha 10\nlayerfade 200, 0\nend",
         [](StoryOpsTest& t) {
             // With no frames to divide by, the alpha takes the target value directly.
             EXPECT_EQ(t.S().layerAlpha, U(200));
             EXPECT_EQ(t.S().layerFadeFrames, 0);
         }},
        {"a cross-fade over frames", "layer 0\nlayeralpha 255\ncrossfade 1, 4\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.S().nextLayerKind, 1);
             // The layer on show fades out while the next kind waits in its own field: from 255
             // over 4 frames the step is -(16711680 / 4) = -4177920.
             EXPECT_EQ(t.S().layerAlphaStep, -(U(255) / 4));
             EXPECT_EQ(t.S().layerTargetAlpha, 0);
         }},
        {"a cross-fade of 0 frames switches the kind", "layer 0\nlayeralpha 30\ncrossfade 3, 0\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.S().layerKind, 3);
             // The new kind appears at full alpha whatever the old one had, here 30, and -1 says
             // that no further kind is waiting.
             EXPECT_EQ(t.S().layerAlpha, U(255));
             EXPECT_EQ(t.S().nextLayerKind, -1);
         }},
        {"the spare fade of 0 frames switches to the spare slot", "layer 0\nsparefade 0\nend",
         [](StoryOpsTest& t) { EXPECT_EQ(t.S().layerKind, 1); }},
        {"layer stops a fade", "layerfade 100, 9\nlayer 2\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.S().layerKind, 2);
             // The 9 frames still to run are dropped, or the old fade would go on over the new
             // picture.
             EXPECT_EQ(t.S().layerFadeFrames, 0);
         }},
        {"a colour fade of 0 frames is over at once", "coloralpha 1, 10\ncolorfade 1, 128, 0\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.S().overlayAlpha[1], U(128));
             EXPECT_EQ(t.S().overlayFrames[1], 0);
         }},
        {"a colour overlay other than 0 and 1 is ignored", "colorfade 2, 128, 5\ncolor 2, 1, 2, 3\nend",
         [](StoryOpsTest& t) {
             // Both real overlays are checked, so an index of 2 may neither wrap to 0 nor be
             // clamped to 1.
             EXPECT_EQ(t.S().overlayFrames[0], 0);
             EXPECT_EQ(t.S().overlayFrames[1], 0);
         }},
        {"colours keep their low byte", "color 0, 257, 2, 3\nend",
         [](StoryOpsTest& t) { EXPECT_EQ(t.S().overlayRed[0], 1); }},
        {"a shake of 0 frames starts nothing", "offset 3, 4\nshake 0, 5, 5, 2\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.S().shakeFrames, 0);
             // Dividing the amplitude by 0 frames would leave an infinite step; the opcode has to
             // return before that, which also keeps the offset of 3.
             EXPECT_TRUE(std::isfinite(t.S().shakeAmpStepX));
             EXPECT_EQ(t.S().shakeX, 3.0f);
         }},
        {"a shake over frames", "shake 4, 8, 12, 2\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.S().shakeFrames, 4);
             // The amplitude falls evenly to nothing: 8 over 4 frames is -2 a frame, 12 over 4 is
             // -3.
             EXPECT_EQ(t.S().shakeAmpStepX, -2.0f);
             EXPECT_EQ(t.S().shakeAmpStepY, -3.0f);
             // Only the size of the angle step is fixed here; either direction passes.
             EXPECT_EQ(std::abs(t.S().shakeAngleStep), 2);
         }},
        {"a negative offset is taken as unsigned", "offset -1, 2\nend",
         [](StoryOpsTest& t) { EXPECT_EQ(t.S().shakeX, 4294967296.0f); }},
        {"button bits inside 0 to 31 only", "buttonoff 3\nbuttonon 40\nbuttonoff -1\nend",
         [](StoryOpsTest&) { EXPECT_EQ(GetCurAVGZEMManager()->GetButtonEnable(), ~8); }},
        {"voicebase empties the log and the choices", "line \"a\", \"n\"\nchoice 0, 1\nvoicebase \"v\"\nend",
         [](StoryOpsTest&) {
             EXPECT_EQ(GetCurAVGZEMManager()->GetLogCount(), 0);
             EXPECT_EQ(GetCurAVGZEMManager()->GetChoiceCount(), 0);
         }},
        {"name after a line changes the shown name, not the record", "line \"a\", \"Ann\"\nname \"Bob\"\nend",
         [](StoryOpsTest& t) {
             int32_t text = 0, voice = 0, name = 0;
             GetCurAVGZEMManager()->GetLogEntry(0, text, voice, name);
             // Strings are numbered in order of appearance, so "Bob" comes right after "Ann". The
             // record still holds Ann's number, which makes the shown one name + 1.
             EXPECT_EQ(t.window->nameString, name + 1);
             EXPECT_EQ(voice, -1);
         }},
        {"allow, waitframes and menuscript set the window", "allow 5\nwaitframes 12\nmenuscript \"m.bin\"\nend",
         [](StoryOpsTest& t) {
             EXPECT_EQ(t.window->allowedBits, 5u);
             EXPECT_EQ(t.window->Work(0), 12);
             EXPECT_EQ(t.window->menuScriptName, "m.bin");
         }},
        {"a background pair sets the picture variable", "bgpair 0, 1\nbgpair 0, 9\nend",
         [](StoryOpsTest&) { EXPECT_EQ(Var(102), 6); }},
        {"an alias reads and writes its setting", "aliasget 5\npop var[5]\npush 9\naliasset 5\naliasset 6\nend",
         [](StoryOpsTest&) {
             // aliasget runs first and sees the registered 3; aliasset then stores 9. The test
             // registers no alias 6, and writing to it must leave the value of 5 alone.
             EXPECT_EQ(Var(5), 3);
             EXPECT_EQ(*VarAliasTable::VarOf(5, 0), 9);
         }},
        {"sprite slots outside 0 to 3 are ignored", "charshow 4\ncharpos 9, 1, 1\ncharshow 1\nend",
         [](StoryOpsTest&) { EXPECT_EQ(GetCurAVGZEMManager()->Sprite(1).shown, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairGroups::Clear();
        // bgpair counts from 0 within the group: index 1 is the second pair, whose 6 goes to
        // Var(102). Index 9 is past the end and leaves that 6 in place. The lists are cleared
        // first because appending again for each case would shift the entries.
        PairGroups::Append(1, 5);
        PairGroups::Append(2, 6);
        VarAliasTable::Register(5, "AliasFive", 3);
        Run(std::string("allow 0\n") + c.source);
        c.check(*this);
        Close();
        // The manager outlives the window, so log, choices, state fields and button bits are put
        // back by hand; otherwise the ~8 of one case would carry over into the next.
        GetCurAVGZEMManager()->ClearAll();
        GetCurAVGZEMManager()->State() = AVGStateBlock{};
        GetCurAVGZEMManager()->SetButtonEnable(-1);
    }
}

// Each story opcode takes the inline words and pops the values its row lists, so that the
// tools lay its operands out as the window reads them. Every inline word is 35: run as an
// opcode (EADD on too short a stack) it sets status 3, and as a label it names the end word
// at word 8. A word 35 after the last end catches an opcode that reads past its words, and
// the end at word 0 (the first run stops there) one that jumps to the word 0 it read. The
// second run is made with flag 35 clear and set, so that each conditional jump is once not
// taken.
TEST_F(StoryOpsTest, EveryOpcodeTakesTheOperandsItsRowLists) {
    for (const StoryOpcodeRow& row : kStoryOpcodes) {
        const OpcodeInfo& op = row.info;
        SCOPED_TRACE(op.mnemonic);
        std::string source = "end\njmp code\n.word 1, 1, 1, 1\nend\ncode:\n";
        for (uint32_t i = 0; i < op.stackValues; ++i) source += "push 1\n";  // three words each
        source += "op " + std::to_string(op.number);
        for (uint32_t i = 0; i < op.inlineWords; ++i) source += ", 35";
        source += "\nend\n.word 35\n";
        const uint32_t end = 9 + 3 * op.stackValues + 1 + op.inlineWords;
        const std::string_view name = op.mnemonic;
        const uint32_t results = name == "RANDOM" || name == "CLAMP" || name == "ALIASGET" ? 1 : 0;
        int ranOn = 0;
        for (int32_t flag : {0, 1}) {
            SetReaded(35, flag);
            SetCGShow(35, flag);
            Run(source);
            window->RunStoryOps();
            const ScriptContext& ctx = GetCurNovelFileMgrInfo()->GetTopFile()->GetMachine().Main();
            EXPECT_EQ(ctx.status, SCRIPT_OK);
            EXPECT_TRUE(ctx.pc == end + 1 || ctx.pc == 9) << "pc " << ctx.pc;  // on, or the jump's end
            if (ctx.pc == end + 1) {
                ++ranOn;
                EXPECT_EQ(ctx.exprCount, results);
            }
            Close();
            GetCurAVGZEMManager()->ClearAll();
            GetCurAVGZEMManager()->State() = AVGStateBlock{};
            GetCurAVGZEMManager()->SetButtonEnable(-1);
        }
        EXPECT_GT(ranOn, 0);
    }
}

// Whether the voice sound is playing on the fake device.
bool VoicePlaying() {
    SoundObject* voice = GetSoundTable().Get(GetSoundController()->VoiceHandle());
    return voice && voice->IsPlaying() == 1;
}

TEST_F(StoryOpsTest, LineStopsAPlayingVoiceAndVoicedLineLetsItPlay) {
    WriteVoice("v_001.wav", 1000);
    WriteStory("ops.bin", R"(
        allow 3
        voicebase "v"
        vline "a", "n", 1
        setresult 7
        end
        vline "b", "n", 2
        end
        line "c", "n"
        end
)");
    Open("ops.bin");
    UntilWaiting();
    ASSERT_EQ(window->voiceStarted, 1);
    ASSERT_TRUE(VoicePlaying());
    window->RunStoryOps();  // the voiced line: its voice starts only when the window shows it
    EXPECT_TRUE(VoicePlaying());
    EXPECT_EQ(window->voiceStarted, 1);
    EXPECT_EQ(window->shownVoice, 2);
    window->RunStoryOps();  // the line without a voice stops the playing one at once
    EXPECT_FALSE(VoicePlaying());
    EXPECT_EQ(window->voiceStarted, 0);
    EXPECT_EQ(window->shownRecord, 2);
}

TEST_F(StoryOpsTest, MusicEffectAndRandomOpcodes) {
    dir_.Write("bgm.wav", soundtest::Wav16(2, 22050, soundtest::CountingFrames(22050)));
    dir_.Write("se.wav", soundtest::Wav16(1, 22050, std::vector<int16_t>(2205, 700)));
    SoundController& sound = *GetSoundController();
    ASSERT_EQ(sound.LoadSE("se.wav"), 0);
    std::string randoms;
    for (int i = 0; i < 40; ++i) randoms += "random 10, 5\npop var[" + std::to_string(200 + i) + "]\n";
    Run("openbgm \"bgm.wav\"\nplaybgm\nend\nstopbgm\nend\nplaybgm\nfadebgm 3\nend\n"
        "seplay 0\nseplay 0\nseplay 5\nend\nrandom 7, 1\npop var[5]\n" + randoms + "end\n");
    AVGZEMManager& z = *GetCurAVGZEMManager();
    EXPECT_EQ(sound.BGMActive(), 1);
    EXPECT_EQ(z.IsBGMOn(), 1);
    window->RunStoryOps();
    EXPECT_EQ(sound.BGMActive(), 0);
    EXPECT_EQ(z.IsBGMOn(), 0);
    window->RunStoryOps();  // a fade of 3 frames: the music stops in the third
    EXPECT_EQ(z.IsBGMOn(), 0);
    std::vector<int> active;
    for (int i = 0; i < 3; ++i) {
        sound.Update();
        active.push_back(sound.BGMActive());
    }
    EXPECT_EQ(active, (std::vector<int>{1, 1, 0}));

    const int plays = VoicePlays();  // every sound buffer's starts
    window->RunStoryOps();
    sound.Update();
    EXPECT_EQ(VoicePlays(), plays + 1) << "two requests in a frame start the effect once; 5 is no effect";

    window->RunStoryOps();
    EXPECT_EQ(Var(5), 7);
    std::set<int32_t> seen;
    for (int i = 0; i < 40; ++i) seen.insert(Var(200 + i));
    EXPECT_GE(*seen.begin(), 10);
    EXPECT_LE(*seen.rbegin(), 14);
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(StoryOpsTest, ReadAndShownFlagsWriteTheSettingsFileAtOnceAndTheirTestsWriteNothing) {
    // Taken or not, each jump ends up at "no", so the outcome depends only on whether a test of a
    // flag wrote the settings file.
    Run("jread 3, no\njnread 3, no\njcg 3, no\njncg 3, no\nno: end");
    EXPECT_FALSE(dir_.Exists("cfg.cfg"));
    Close();
    for (const char* op : {"readset 3", "readclr 3", "cgset 4", "cgclr 4"}) {
        SCOPED_TRACE(op);
        // The file left by the previous opcode must go, or it would pass for this one's write.
        std::remove((dir_.HostPath() + "cfg.cfg").c_str());
        Run(std::string(op) + "\nend");
        EXPECT_TRUE(dir_.Exists("cfg.cfg"));
        Close();
    }
    // Var(5) becomes 1 only if both jumps are taken, so each flag has to be readable in the same
    // run that set it.
    Run("readset 3\ncgset 4\njread 3, yes\nend\nyes: jcg 4, yes2\nend\nyes2: push 1\npop var[5]\nend");
    EXPECT_EQ(Var(5), 1);
    EXPECT_EQ(IsReaded(3), 1);
}

TEST_F(StoryOpsTest, ARunWithoutACoreOpcodeReturnsThePreviousCode) {
    // The first stretch stops at its end with 7. The next holds only a line, which sets no code,
    // so the stored 7 comes back.
    EXPECT_EQ(Run("setresult 7\nend\nline \"a\", \"n\"\nend\n"), 7);
    EXPECT_EQ(window->RunStoryOps(), 7);
}

// A story with nothing left to run closes in the run that leaves it so, whatever the run
// before it left as its stop code; a file whose script did not load goes from the stack.
TEST_F(StoryOpsTest, AStoryWithNothingToRunClosesInThatRun) {
    struct Case {
        const char* name;
        const char* after;  // runs after the click on a first line (empty: no first line)
        bool loads;         // the story's own file loads
        size_t filesAfter;
    };
    const Case cases[] = {
        {"the bottom file returns at once", "", true, 0},
        {"the bottom file returns after a line", "fileret\nend\n", true, 0},
        {"a file jump to a file that does not load", "filejump \"gone.bin\"\nend\n", true, 0},
        {"a file call to a file that does not load", "filecall \"gone.bin\"\nend\n", true, 1},
        {"a damaged story file", "", false, 0},
    };
    SetSpeed("MsgSpeed", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool line = c.after[0] != '\0';
        WriteStory("ops.bin", line ? std::string("allow 3\nline \"a\", \"n\"\nsetresult 7\nend\n") + c.after
                                   : std::string("fileret\nend\n"));
        if (!c.loads) dir_.Write("ops.bin", std::string("not a code file"));
        OpenWindow();
        EXPECT_EQ(PushStory("ops.bin"), c.loads ? 1 : 0);
        if (line) {
            ASSERT_EQ(UntilWaiting(), 2);
            ClickFrame();
        }
        Frame();  // the run with nothing left: the line of the run before is not shown again
        EXPECT_EQ(scene->log, std::vector<std::string>{"ended"});
        EXPECT_EQ(GetCurNovelFileMgrInfo()->FileCount(), c.filesAfter);
        Close();
    }
}

// The system scene goes on when the story it opened does not load, so its screen (the
// title) comes back.
TEST_F(StoryOpsTest, TheSystemSceneGoesOnAfterAStoryThatDoesNotLoad) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(AssembleToFile(".host scene\nstory \"gone.bin\", 0, -1\nsetresult 5\nend\n"
                               "push 1\npop var[7]\nsetresult 5\nend\n",
                               "sys", bytes, error))
        << error;
    dir_.Write("BaseSys.bin", bytes);
    ScriptScene* sys = new ScriptScene(nullptr);
    ASSERT_EQ(GetTaskList().AddFirst(sys), 1);
    sys->Push();
    sys->SetSystemScene();
    ASSERT_EQ(sys->LoadScript("BaseSys.bin"), 1);
    Frames(3);
    EXPECT_EQ(GetLiveMessageWindow(), nullptr);
    EXPECT_EQ(Var(7), 1) << "the system scene's script ran on";
    EXPECT_EQ(GetCurNovelFileMgrInfo()->FileCount(), 0u);
}

// After a load: the window fades in with the newest record, then waits as it was saved.
TEST_F(StoryOpsTest, ReopenFadesInWithTheNewestRecordAndResumesItsMode) {
    dir_.Write("bgm.wav", soundtest::Wav16(2, 22050, soundtest::CountingFrames(22050)));
    WriteStory("ops.bin", "line \"old\", \"n\"\nline \"new\", \"Ann\"\nend\n");
    struct Case {
        int32_t resume;
        int32_t bgmOn;
        int phaseAfter;
    };
    // Resume states 0, 1 and 2 lead to phases 3, 5 and 6, and the unknown 9 falls back to the
    // phase of 0. The music flag varies as well, so both of its values are covered.
    for (const Case c : {Case{0, 1, 3}, Case{1, 0, 5}, Case{2, 1, 6}, Case{9, 0, 3}}) {
        SCOPED_TRACE(c.resume);
        Run("line \"old\", \"n\"\nline \"new\", \"Ann\"\nend\n");
        window->Kill();
        Frames(2);  // the old window goes
        AVGZEMManager& z = *GetCurAVGZEMManager();
        // Stands in for what a load restores. All of it has to be in place before Reopen, which
        // takes the window's text, music and wait from it.
        z.SetResumeState(c.resume);
        z.SetBGMOn(c.bgmOn);
        ASSERT_EQ(GetSoundController()->OpenBGM("bgm.wav"), 1);
        *GetVarPtr(1, kButtonVar) = 0x15;
        // With all mask bits set the kept 0x15 passes through whole; the later 0x05 then lacks
        // only 0x10, the forward bit.
        z.SetButtonMask(-1);

        window = new AVGMessageWindow(scene);
        ASSERT_EQ(window->Attach(), 1);
        button = new SpyButton(window);
        ASSERT_EQ(button->Attach(), 1);
        window->Reopen();
        std::vector<int> alphas;
        Frame();
        EXPECT_EQ(window->typedText, "new\n");
        EXPECT_EQ(LabelText(window->textLabel), "new\n");
        EXPECT_EQ(LabelText(window->nameLabel), "Ann");
        // The track was opened in every case, so whether it plays now depends on the saved flag
        // alone.
        EXPECT_EQ(GetSoundController()->BGMActive(), c.bgmOn);
        EXPECT_EQ(window->Mode(), MSGWIN_NONE);
        EXPECT_EQ(button->parts, 0u);
        alphas.push_back(window->Work(1) >> 16);
        for (int i = 0; i < 7; ++i) {
            Frame();
            alphas.push_back(window->Work(1) >> 16);
        }
        // The values fit an even fall from 255 to 0 over eight frames: 255 / 8 is 31.875, so the
        // first frame holds 223.125 and the shift cuts it to 223.
        EXPECT_EQ(alphas, (std::vector<int>{223, 191, 159, 127, 95, 63, 31, 0}));
        EXPECT_EQ(window->Phase(), c.phaseAfter);
        EXPECT_EQ(button->parts, 0x05u);  // the kept mask, without forward at the newest
        EXPECT_EQ(button->controls.front(), 6);
        if (c.phaseAfter == 3) {
            Frame();
            EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
            EXPECT_EQ(Var(kWaitingVar), 1);
        }
        GetSoundController()->StopBGM();
        Close();
        GetCurAVGZEMManager()->ClearAll();
    }
}

TEST_F(StoryOpsTest, ResourcesLoadByKindAndSpritesDrawWithTheOffset) {
    RecordingPresentationSinks sinks;
    GetCurAVGZEMManager()->SetSinks(sinks);
    sinks.sheetSizes[9] = {100, 200};
    WriteStory("ops.bin", R"(
        layer 0
        layerload 3, "l3.png"
        spareload "spare.png"
        layerload 7, "bad.png"
        charload 2, "c2.png"
        charload 4, "bad.png"
        bgload "bg.png"
        charshow 2
        charpos 2, 300, 400
        charfade 2, 255, 0
        offset 5, 7
        waitframes 30
        setresult 3
        end
)");
    Open("ops.bin");
    Frame();
    // layerload 7 and charload 4 name slots out of range, so neither "bad.png" may appear among
    // the loads.
    EXPECT_EQ(sinks.loads, (std::vector<RecordingPresentationSinks::Load>{
                               {14, "l3.png"}, {12, "spare.png"}, {9, "c2.png"}, {6, "bg.png"}}));
    ASSERT_EQ(sinks.sprites.size(), 1u);
    EXPECT_EQ(sinks.sprites[0].sheet, 9);
    EXPECT_EQ(sinks.sprites[0].left, 300 - 50 + 5);
    // x is the middle of the picture and y its bottom row: a sheet of 100 by 200 at 300, 400
    // starts at 250, 201, and the offset of 5, 7 moves it to 255, 208.
    EXPECT_EQ(sinks.sprites[0].top, 400 - 200 + 1 + 7);
    // The story can turn the character pictures off.
    int32_t off[5] = {2, 0, 0, 0, 0};
    SendToMessageWindow(MSG_STORY_CONTROL, off, sizeof off);
    Frame();
    // The recorder keeps sprites from earlier frames, so a count still at 1 means that this frame
    // drew none.
    EXPECT_EQ(sinks.sprites.size(), 1u);
    Close();
    // The manager has been calling into a local object, so the engine's sinks must be back before
    // the function returns.
    GetCurAVGZEMManager()->SetSinks(GetEnginePresentationSinks());
}

// The system scene opens the real window, and after a load builds a new one on the loaded
// context that shows the loaded line.
TEST_F(StoryOpsTest, TheSystemSceneOpensTheWindowAndReopensItAfterALoad) {
    SetSpeed("MsgSpeed", 0);
    WriteStory("story.bin", "allow 3\nline \"first\", \"n\"\nsetresult 7\nend\n");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(AssembleToFile(".host scene\nstory \"story.bin\", 0, -1\nsetresult 5\nend\n", "sys", bytes, error))
        << error;
    dir_.Write("BaseSys.bin", bytes);
    ScriptScene* sys = new ScriptScene(nullptr);
    ASSERT_EQ(GetTaskList().AddFirst(sys), 1);
    sys->Push();
    sys->SetSystemScene();
    ASSERT_EQ(sys->LoadScript("BaseSys.bin"), 1);
    Frames(4);
    AVGMessageWindow* first = GetLiveMessageWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent(), sys);
    EXPECT_EQ(first->Mode(), MSGWIN_TEXT);
    EXPECT_EQ(LabelText(first->textLabel), "first\n");

    // The "loaded" context: the same story, with a later line in its back log.
    WriteStory("loaded.bin", "line \"old\", \"n\"\nline \"saved line\", \"n\"\nend\n");
    // There are two contexts, 0 and 1. The loaded story is built in the idle one, so the open
    // window keeps its own until the message switches over.
    const int other = 1 - GetCurContextIndex();
    NovelFileMgrInfo* info = GetNovelFileMgrInfo(other);
    ASSERT_EQ(info->PushFile()->SetFile("loaded.bin"), 1);
    // "old" is string 0, "n" is 1 and "saved line" is 2; the repeated "n" shares number 1.
    GetAVGZEMManager(other)->AddLogEntry(2, -1, 1);  // "saved line" by "n"
    GetAVGZEMManager(other)->SetResumeState(0);
    sys->Send(MSG_REOPEN_STORY, nullptr, 0);
    Frames(14);  // the old window goes, the new one fades in for 8 frames and waits
    AVGMessageWindow* second = GetLiveMessageWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetCurContextIndex(), other);
    EXPECT_EQ(second->Mode(), MSGWIN_TEXT);
    EXPECT_EQ(LabelText(second->textLabel), "saved line\n");
}

TEST_F(StoryOpsTest, TheWindowDrawsItsLayersAndOverlaysEachFrame) {
    struct Case {
        const char* name;
        const char* source;
        int items;  // in draw list 0 after a frame of the click wait
    };
    const Case cases[] = {
        {"no layer: the two overlays", "layeroff\n", 2},
        {"a black layer", "layer 2\n", 3},
        {"a cross-fade draws both kinds", "layer 2\ncrossfade 3, 20\n", 4},
        {"an unknown kind draws nothing", "layer 7\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStory("ops.bin", std::string(c.source) + "allow 3\nsetresult 2\nend\n");
        Open("ops.bin");
        // A cross-fade of 20 frames is still under way after three, so both kinds are in the list:
        // 2 overlays and 2 layers make 4.
        Frames(3);
        EXPECT_EQ(GetDrawMgr().GetList(0)->Count(), c.items);
        EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
        Close();
    }
}

// A word that neither the machine, the file stack nor the window knows passes as one word,
// and stderr says once per file and word which it was and where.
TEST_F(StoryOpsTest, AnUnknownWordIsToldOncePerFileAndWord) {
    testing::internal::CaptureStderr();
    Run("op 40000\nop 40\nop 130\nop 40000\nend\nop 130\nend\n");
    window->RunStoryOps();
    window->RunStoryOps();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: script ops.bin: word 40000 (0x00009c40) at code offset 0 is no core or story opcode; it "
              "passes as one word\n"
              "tsuzuri: script ops.bin: word 130 (0x00000082) at code offset 8 is no core or story opcode; it "
              "passes as one word\n");
}

}  // namespace
