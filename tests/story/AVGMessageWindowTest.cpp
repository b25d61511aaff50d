#include "story/AVGMessageWindow.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/Helpers.h"
#include "graphics/MouseListener.h"
#include "support/StoryWindowHarness.h"

namespace {

// A line, then a second line after the click.
constexpr const char* kTwoLines = R"(
        allow 3
        voicebase "base"
        line "one", "Ann"
        setresult 7
        end
        line "two", "Bob"
        setresult 7
        end
        setresult 1
        end
)";

std::string Sjis(const char* utf8) { return SjisText(utf8); }

TEST_F(StoryWindowTest, ALineShowsWaitsForAClickAndTheStoryCloses) {
    WriteStory("s.bin", kTwoLines);
    SetSpeed("MsgSpeed", 0);
    Open("s.bin");
    EXPECT_EQ(UntilWaiting(), 2);  // the script runs and shows the line whole, then waits
    EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
    EXPECT_EQ(LabelText(window->textLabel), "one\n");
    EXPECT_EQ(LabelText(window->nameLabel), "Ann");
    ASSERT_NE(Label(window->textLabel), nullptr);
    EXPECT_EQ(Label(window->textLabel)->r, 10);
    Frames(5);
    EXPECT_EQ(LabelText(window->textLabel), "one\n");  // no click, no advance
    ClickFrame();
    EXPECT_EQ(UntilWaiting(), 2);
    EXPECT_EQ(LabelText(window->textLabel), "two\n");
    ClickFrame();
    Frames(2);
    EXPECT_EQ(scene->log, std::vector<std::string>{"ended"});
    EXPECT_EQ(GetLiveMessageWindow(), nullptr);
}

// A press over a listener of higher priority (a window-button part) is no advance.
class CapturingPart : public MouseListener {
public:
    CapturingPart() {
        priority = 5;
        RegisterMouseListener(*this);
    }
    int HitTest(int32_t x, int32_t y) override {
        hovered = x >= 300 && x < 340 && y >= 200 && y < 280;
        return hovered;
    }
    void Reset() override { hovered = 0; }
};

TEST_F(StoryWindowTest, InputByMode) {
    struct Case {
        const char* name;
        const char* story;
        std::function<void(StoryWindowTest&)> input;
        int32_t modeAfter;
        int phaseAfter;  // the phase the input set for the next frame, 0 none
        uint32_t requestedAfter;
    };
    // Each story stops where the case needs it: "wait" a timed wait of 30 frames.
    const std::string wait = "allow 3\nwaitframes 30\nsetresult 3\nend\nsetresult 1\nend\n";
    const std::string waitNoSkip = "allow 2\nwaitframes 30\nsetresult 3\nend\nsetresult 1\nend\n";
    const std::string text = "allow 3\nline \"a\", \"n\"\nsetresult 7\nend\nsetresult 1\nend\n";
    const std::string running = "allow 3\nsetresult 0\nend\n";
    const Case cases[] = {
        {"a click while the script runs only clears auto and skip", running.c_str(),
         [](StoryWindowTest& t) { t.ClickFrame(); }, MSGWIN_OPENING, 0, 0},
        {"a click in a timed wait only clears auto and skip", wait.c_str(),
         [](StoryWindowTest& t) { t.ClickFrame(); }, MSGWIN_WAIT, 0, 0},
        {"Control on a read line ends a timed wait when skip is allowed", wait.c_str(),
         [](StoryWindowTest& t) { t.KeyFrame(KEY_LCONTROL); }, MSGWIN_WAIT, 2, 3},
        {"Control does not end it when skip is not allowed", waitNoSkip.c_str(),
         [](StoryWindowTest& t) { t.KeyFrame(KEY_LCONTROL); }, MSGWIN_WAIT, 0, 3},
        {"Space hides a waiting line", text.c_str(), [](StoryWindowTest& t) { t.KeyFrame(KEY_SPACE); },
         MSGWIN_TEXT, 7, 3},
        {"Space, then a click unhides", text.c_str(),
         [](StoryWindowTest& t) {
             t.KeyFrame(KEY_SPACE);
             t.Frame();
             t.ClickFrame();
         },
         MSGWIN_TEXT, 0, 3},
        {"Space, then Return unhides", text.c_str(),
         [](StoryWindowTest& t) {
             t.KeyFrame(KEY_SPACE);
             t.Frame();
             t.KeyFrame(KEY_RETURN);
         },
         MSGWIN_TEXT, 0, 3},
        {"Space, then Space unhides", text.c_str(),
         [](StoryWindowTest& t) {
             t.KeyFrame(KEY_SPACE);
             t.Frame();
             t.KeyFrame(KEY_SPACE);
         },
         MSGWIN_TEXT, 0, 3},
        {"a right click without the right menu is nothing", text.c_str(),
         [](StoryWindowTest& t) { t.ClickFrame(1); }, MSGWIN_TEXT, 0, 3},
        {"a press over a part of higher priority is no advance", text.c_str(),
         [](StoryWindowTest& t) {
             CapturingPart part;
             t.ClickFrame();
         },
         MSGWIN_TEXT, 0, 3},
        {"a press at the screen's corner is an advance", text.c_str(),
         [](StoryWindowTest& t) {
             t.driver.cursorX = 0, t.driver.cursorY = 0;
             t.ClickFrame();
         },
         MSGWIN_TEXT, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStory("s.bin", c.story);
        SetReaded(0, 1);  // the read flag of every line here
        SetSpeed("MsgSpeed", 0);
        Open("s.bin");
        Frames(3);
        window->requestedBits = 3;
        c.input(*this);
        EXPECT_EQ(window->Mode(), c.modeAfter);
        EXPECT_EQ(window->Phase(), c.phaseAfter);
        EXPECT_EQ(window->requestedBits, c.requestedAfter);
        Close();
        driver.cursorX = 320, driver.cursorY = 240;
    }
}

TEST_F(StoryWindowTest, TheRightMenuOpensOnlyWhenTheStoryAllowsIt) {
    WriteStory("s.bin", R"(
        allow 3
        menuname "menu.bin"
        line "a", "n"
        setresult 7
        end
)");
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        Open("s.bin");
        GetCurAVGZEMManager()->SetRightMenuOn(on);
        UntilWaiting();
        ClickFrame(1);
        Frames(3);
        EXPECT_EQ(scene->log, on ? std::vector<std::string>{"menu menu.bin 1"} : std::vector<std::string>{});
        Close();
    }
}

TEST_F(StoryWindowTest, AMenuRoundTripComesBackInTheSameMode) {
    WriteStory("s.bin", R"(
        allow 3
        menuname "menu.bin"
        rmenuon
        line "あいうえお", "n"
        setresult 7
        end
)");
    struct Case {
        const char* name;
        int typedFrames;  // frames of typing before the right click; -1: wait for the click
    };
    for (const Case& c : {Case{"while waiting", -1}, Case{"while typing", 2}}) {
        SCOPED_TRACE(c.name);
        Open("s.bin");
        if (c.typedFrames < 0)
            UntilWaiting();
        else
            Frames(1 + c.typedFrames);
        const int32_t modeBefore = window->Mode();
        EXPECT_EQ(modeBefore, c.typedFrames < 0 ? MSGWIN_TEXT : MSGWIN_TYPING);
        ClickFrame(1);  // the menu is called
        Frame();        // its countdown of 3 starts
        EXPECT_TRUE(scene->log.empty());
        Frame();  // the sub-scene is asked for in the next frame
        EXPECT_EQ(scene->log, std::vector<std::string>{"menu menu.bin 1"});
        EXPECT_EQ(window->Mode(), MSGWIN_NONE);
        Frames(5);  // the menu runs; the window is paused
        EXPECT_EQ(window->Mode(), MSGWIN_NONE);
        scene->Broadcast(MSG_RESUME, nullptr, 0);
        Frame();
        EXPECT_EQ(window->Mode(), modeBefore);
        EXPECT_EQ(button->controls, (std::vector<int32_t>{4, 5}));
        Frames(2);
        EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
        EXPECT_EQ(window->typedText, window->wholeText);  // typed whole, waiting
        EXPECT_EQ(Var(kWaitingVar), 1);
        Close();
    }
}

TEST_F(StoryWindowTest, SkipTakesTwoFramesPerReadLineWithoutVoiceAndStopsAtTheFirstUnreadLine) {
    WriteVoice("base_001.wav", 500);
    WriteStory("s.bin", R"(
        allow 3
        voicebase "base"
        readno 0
        vline "one", "n", 1
        setresult 7
        end
        vline "two", "n", 1
        setresult 7
        end
        vline "three", "n", 1
        setresult 7
        end
        readno 1
        vline "four", "n", 1
        setresult 7
        end
)");
    SetReaded(0, 1);
    Open("s.bin");
    UntilWaiting();
    EXPECT_EQ(LabelText(window->textLabel), "one\n");
    const int playsBefore = VoicePlays();
    window->pendingEvent = MSGEV_SKIP;  // the skip request of a window button
    Frame();
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i) {
        Frame();
        shown.push_back(LabelText(window->textLabel) + " " + std::to_string(window->Mode()));
    }
    // Two frames a line, shown whole; the script stops at the unread line in the last one.
    EXPECT_EQ(shown, (std::vector<std::string>{"one\n 5", "two\n 0", "two\n 5", "three\n 0", "three\n 5",
                                               "three\n 0"}));
    EXPECT_EQ(VoicePlays(), playsBefore + 1);  // only the unread line speaks
    EXPECT_EQ(window->GetAutoSkipFlags(), 0);
    EXPECT_GT(UntilWaiting(20), 1);  // typed at speed 2, then its click wait
    EXPECT_EQ(LabelText(window->textLabel), "four\n");
    EXPECT_EQ(window->requestedBits, 0u);
    EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
}

TEST_F(StoryWindowTest, AutoWaitsForTheVoiceThenItsPauseAndAClickGoesOnAtOnce) {
    WriteVoice("base_001.wav", 1000);
    WriteStory("s.bin", R"(
        allow 3
        voicebase "base"
        vline "one", "n", 1
        setresult 7
        end
        line "two", "n"
        setresult 7
        end
        line "three", "n"
        setresult 7
        end
        setresult 0
        end
)");
    SetSpeed("AutoMsgSpeed", 0);
    SetSpeed("MsgSpeed", 0);
    Open("s.bin");
    UntilWaiting();
    ASSERT_EQ(window->voiceStarted, 1);
    EXPECT_EQ(window->voiceLength, 1000u);
    window->pendingEvent = MSGEV_AUTO;
    Frames(2);  // the action, then its phase
    EXPECT_EQ(window->Mode(), MSGWIN_AUTOSKIP);
    EXPECT_EQ(window->State(), 10);
    now = window->voiceStart + 999;
    Frames(2);
    EXPECT_EQ(window->State(), 10);
    now = window->voiceStart + 1000;
    Frame();  // the voice is over: the pause follows
    int pause = 0;
    while (LabelText(window->textLabel) == "one\n" && pause < 20) {
        Frame();
        ++pause;
    }
    EXPECT_EQ(pause, kAutoPause + 1);  // the pause frames, then the script runs in the next
    EXPECT_EQ(LabelText(window->textLabel), "two\n");
    // Line two has no voice: only the pause; a click during it goes on at once.
    Frames(2);
    ClickFrame();
    Frames(2);
    EXPECT_EQ(LabelText(window->textLabel), "three\n");
    EXPECT_EQ(window->requestedBits, 0u);
}

TEST_F(StoryWindowTest, AnAutoPauseOfZeroFramesOrFewerEndsAtOnce) {
    for (int32_t pause : {0, INT32_MIN}) {
        SCOPED_TRACE(pause);
        SetSysValues(0, nullptr);
        ClearSysValues();
        int32_t values[64] = {};
        values[51] = pause;
        values[53] = kWaitingVar;
        SetSysValues(64, values);
        WriteStory("s.bin", "allow 3\nline \"one\", \"n\"\nsetresult 7\nend\nline \"two\", \"n\"\nsetresult 7\nend\n");
        SetSpeed("AutoMsgSpeed", 0);
        Open("s.bin");
        UntilWaiting();
        window->pendingEvent = MSGEV_AUTO;
        Frames(2);  // the action, then its phase: the pause ends in that frame
        Frame();
        EXPECT_EQ(LabelText(window->textLabel), "two\n");
        Close();
    }
}

TEST_F(StoryWindowTest, TypingAtSpeedTwoShowsACharacterEveryOtherFrame) {
    WriteStory("s.bin", R"(
        allow 3
        line "あいう", "n"
        setresult 7
        end
)");
    Open("s.bin");
    Frame();  // the script stops at the line
    std::vector<std::string> typed;
    for (int i = 0; i < 7; ++i) {
        Frame();
        typed.push_back(LabelText(window->textLabel));
    }
    const std::string a = Sjis("あ"), b = Sjis("い"), c = Sjis("う");
    EXPECT_EQ(typed, (std::vector<std::string>{a, a, a + b, a + b, a + b + c, a + b + c, a + b + c + "\n"}));
    Frame();
    EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
}

TEST_F(StoryWindowTest, ASpeedOfZeroOrOutOfRangeShowsTheLineWhole) {
    WriteStory("s.bin", "allow 3\nline \"あいう\", \"n\"\nsetresult 7\nend\n");
    for (int32_t index : {0, 2, -1, 1000}) {
        SCOPED_TRACE(index);
        SetSpeed("MsgSpeed", index);
        Open("s.bin");
        EXPECT_EQ(UntilWaiting(), 2);
        EXPECT_EQ(LabelText(window->textLabel), Sjis("あいう") + "\n");
        Close();
    }
}

TEST_F(StoryWindowTest, ASpeedThatBecomesZeroOrNegativeMidLineShowsTheRestWhole) {
    WriteStory("s.bin", "allow 3\nline \"あいうえお\", \"n\"\nsetresult 7\nend\n");
    AddMsgSpeed(-3);
    for (int32_t index : {0, 2}) {
        SCOPED_TRACE(index);
        SetSpeed("MsgSpeed", 1);
        Open("s.bin");
        Frames(2);
        EXPECT_EQ(LabelText(window->textLabel), Sjis("あ"));
        SetSpeed("MsgSpeed", index);
        Frames(2);
        EXPECT_EQ(LabelText(window->textLabel), Sjis("あいうえお") + "\n");
        Frame();
        EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
        Close();
    }
}

TEST_F(StoryWindowTest, AnEmptyLineEndsTypingAtOnce) {
    WriteStory("s.bin", "allow 3\nline \"\", \"n\"\nsetresult 7\nend\n");
    Open("s.bin");
    EXPECT_EQ(UntilWaiting(), 3);
    EXPECT_EQ(window->typedLength, 0u);
    EXPECT_EQ(LabelText(window->textLabel), "");
}

TEST_F(StoryWindowTest, TheVoiceIsBaseUnderscoreThreeDigitsAndExtension) {
    WriteStory("s.bin", "allow 3\nvoicebase \"base\"\nvline \"a\", \"n\", 7\nsetresult 7\nend\n");
    struct Case {
        const char* name;
        int volume;
        bool fileThere;
        int started;
    };
    const Case cases[] = {
        {"a missing file", 10, false, 0},
        {"volume 0 loads nothing", 0, true, 0},
        {"plays", 10, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *GetSettingInt("VoiceVolume", 0) = c.volume;
        if (c.fileThere) WriteVoice("base_007.wav", 300);
        Open("s.bin");
        UntilWaiting();
        EXPECT_EQ(window->voiceStarted, c.started);
        if (c.started) {
            EXPECT_EQ(window->voiceLength, 300u);
        }
        Close();
    }
}

TEST_F(StoryWindowTest, TheButtonMaskFollowsTheShownRecord) {
    WriteStory("s.bin", R"(
        allow 3
        readno 0
        vline "one", "n", 1
        line "two", "n"
        vline "three", "n", 3
        setresult 0
        end
)");
    Open("s.bin");
    Frame();
    AVGZEMManager& z = *GetCurAVGZEMManager();
    ASSERT_EQ(z.GetLogCount(), 3);
    struct Case {
        const char* name;
        int32_t record;
        bool readable;
        uint32_t want;
    };
    const Case cases[] = {
        {"the first record: no back", 0, true, 0x3F & ~(1u << 3)},
        {"the newest record: no forward", 2, true, 0x3F & ~(1u << 4)},
        {"no voice", 1, true, 0x3F & ~(1u << 5)},
        {"unskippable", 1, false, 0x3F & ~(1u << 5) & ~(1u << 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetReaded(0, c.readable ? 1 : 0);
        window->FetchLogMessage(c.record);
        const int before = button->partCommands;
        window->BroadcastButtonMask(0x3F);
        EXPECT_EQ(static_cast<uint32_t>(Var(kButtonVar)), c.want);
        EXPECT_EQ(button->parts, c.want);
        EXPECT_EQ(button->partCommands - before, 32);
    }
    z.SetButtonEnable(~1);
    window->BroadcastButtonMask(0x3F);
    EXPECT_EQ(Var(kButtonVar) & 1, 0);
}

TEST_F(StoryWindowTest, TheBackLogPagesInItsColoursAndTheNewestComesBackInTheNormalOnes) {
    WriteStory("s.bin", R"(
        allow 3
        line "one", "Ann"
        setresult 7
        end
        line "two", "Bob"
        setresult 7
        end
)");
    SetSpeed("MsgSpeed", 0);
    Open("s.bin");
    UntilWaiting();
    ClickFrame();
    UntilWaiting();
    window->pendingEvent = MSGEV_LOGBACK;
    Frame();
    EXPECT_EQ(LabelText(window->textLabel), "one\n");
    EXPECT_EQ(LabelText(window->nameLabel), "Ann");
    EXPECT_EQ(Label(window->textLabel)->r, 40);
    EXPECT_EQ(Label(window->nameLabel)->r, 100);
    window->pendingEvent = MSGEV_LOGBACK;  // at the oldest: nothing
    Frame();
    EXPECT_EQ(window->shownRecord, 0);
    window->pendingEvent = MSGEV_LOGFORWARD;
    Frame();
    EXPECT_EQ(LabelText(window->textLabel), "two\n");
    EXPECT_EQ(Label(window->textLabel)->r, 10);
    EXPECT_EQ(Label(window->nameLabel)->r, 70);
    EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
}

TEST_F(StoryWindowTest, HeldKeysWhileTyping) {
    WriteVoice("base_001.wav", 500);
    WriteStory("s.bin", R"(
        allow 3
        voicebase "base"
        readno 0
        vline "あいうえお", "n", 1
        setresult 7
        end
        vline "かきくけこ", "n", 1
        setresult 7
        end
        setresult 0
        end
)");
    // Shift finishes the line at once and waits, also on a frame that types a character;
    // Control on a read line finishes it and goes on.
    for (int typed : {2, 3}) {  // frames before Shift: the next one types nothing, or a character
        SCOPED_TRACE(typed);
        Open("s.bin");
        Frames(typed);
        driver.keys.insert(KEY_LSHIFT);
        Frame();
        driver.keys.clear();
        EXPECT_EQ(window->typedText, window->wholeText);
        EXPECT_EQ(UntilWaiting(3), 2);  // the typing state ends the line, then it waits
        Close();
    }

    SetReaded(0, 1);
    Open("s.bin");
    Frames(2);
    const int plays = VoicePlays();
    driver.keys.insert(KEY_LCONTROL);
    Frames(3);  // the typed line ends and the script runs to the next line, shown whole
    EXPECT_EQ(LabelText(window->textLabel), Sjis("かきくけこ") + "\n");
    EXPECT_EQ(VoicePlays(), plays);  // the skip key was taken as the script stopped: no voice
    driver.keys.clear();
}

TEST_F(StoryWindowTest, AWaitOfZeroFramesEndsAtOnceAndOthersTakeTheirFrames) {
    for (int32_t n : {0, -5, INT32_MIN, 1, 4}) {
        SCOPED_TRACE(n);
        WriteStory("s.bin", "allow 3\nwaitframes " + std::to_string(n) +
                                "\nsetresult 3\nend\nline \"after\", \"n\"\nsetresult 7\nend\n");
        SetSpeed("MsgSpeed", 0);
        Open("s.bin");
        Frame();  // the script stops for the wait
        int frames = 0;
        while (LabelText(window->textLabel) != "after\n" && frames < 20) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, 1 + std::max(n, 1));  // the wait's frames, then the script runs
        Close();
    }
}

TEST_F(StoryWindowTest, StoryControlMessagesReachTheLiveWindow) {
    WriteStory("s.bin", "allow 3\nline \"a\", \"n\"\nsetresult 7\nend\n");
    AddMenuName("m0.bin");
    AddMenuName("m1.bin");
    Open("s.bin");
    auto send = [](int32_t type, int32_t a, uint16_t size = 20) {
        int32_t w[5] = {type, a, 0, 0, 0};
        return SendToMessageWindow(MSG_STORY_CONTROL, w, size);
    };
    struct Case {
        const char* name;
        int32_t type, a;
        uint16_t size;
        int32_t event;
    };
    const Case cases[] = {
        {"a request", 0, MSGREQ_VOICE, 20, MSGEV_VOICE},
        {"the hide request", 0, MSGREQ_HIDE, 20, MSGEV_HIDE},
        {"a request out of range", 0, 6, 20, MSGEV_NONE},
        {"a named menu", 1, 1, 20, MSGEV_MENU},
        {"a menu out of range", 1, 2, 20, MSGEV_NONE},
        {"a wrong size", 0, 0, 16, MSGEV_NONE},
        {"another type", 7, 0, 20, MSGEV_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->pendingEvent = MSGEV_NONE;
        send(c.type, c.a, c.size);
        EXPECT_EQ(window->pendingEvent, c.event);
    }
    EXPECT_EQ(window->menuScriptName, "m1.bin");
    send(2, 0);
    EXPECT_EQ(window->drawCharacters, 0);
    send(2, 1);
    EXPECT_EQ(window->drawCharacters, 1);
    send(3, 1);
    EXPECT_EQ(GetCurAVGZEMManager()->GetSkipGuard(), 1);
    window->pendingEvent = MSGEV_NONE;
}

TEST_F(StoryWindowTest, FadesOverlaysAndShakeStepEveryFrame) {
    WriteStory("s.bin", R"(
        allow 3
        layer 0
        layeralpha 255
        crossfade 1, 3
        coloralpha 0, 0
        colorfade 0, 90, 3
        shake 3, 10, 10, 0
        waitframes 30
        setresult 3
        end
)");
    Open("s.bin");
    AVGStateBlock& s = GetCurAVGZEMManager()->State();
    std::vector<int> layer, overlay;
    std::vector<bool> shaken;
    for (int i = 0; i < 4; ++i) {
        Frame();
        layer.push_back(s.layerAlpha >> 16);
        overlay.push_back(s.overlayAlpha[0] >> 16);
        float x = 0, y = 0;
        GetCurAVGZEMManager()->GetShakeOffset(x, y);
        shaken.push_back(x != 0 || y != 0);
    }
    EXPECT_EQ(layer, (std::vector<int>{170, 85, 255, 255}));  // at its end the next kind shows whole
    EXPECT_EQ(s.layerKind, 1);
    EXPECT_EQ(s.nextLayerKind, -1);
    EXPECT_EQ(overlay, (std::vector<int>{30, 60, 90, 90}));
    EXPECT_EQ(shaken, (std::vector<bool>{true, true, false, false}));
}

TEST_F(StoryWindowTest, WhichLinesMayBeSkipped) {
    struct Case {
        const char* name;
        int32_t always;  // the always-skip setting, -1: its alias is not registered
        int32_t guard;
        int read;
        int want;
    };
    const Case cases[] = {
        {"a read line", -1, 0, 1, 1},
        {"an unread line", -1, 0, 0, 0},
        {"a guarded read line", -1, 1, 1, 0},
        {"guard bit 1 only", -1, 2, 1, 1},
        {"always skip wins over the guard", 1, 1, 0, 1},
        {"an always-skip setting of 2 is not on", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VarAliasTable::Clear();
        if (c.always >= 0) *VarAliasTable::Register(77, "SkipAll", 0) = c.always;
        AVGZEMManager& z = *GetCurAVGZEMManager();
        z.SetSkipGuard(c.guard);
        z.SetReadFlagNo(9);
        SetReaded(9, c.read);
        EXPECT_EQ(IsSkippableText(), c.want);
        driver.keys = {KEY_RCONTROL};
        PollInput();
        EXPECT_EQ(IsSkipKeyActive(), c.want);
        driver.keys.clear();
        PollInput();
        EXPECT_EQ(IsSkipKeyActive(), 0);
    }
}

}  // namespace

namespace {

// The cells of the action table that stop auto mode, or finish the line being typed,
// before they do what their event asks.
TEST_F(StoryWindowTest, StopThenAndFinishThenCells) {
    WriteVoice("base_001.wav", 1000);
    WriteStory("s.bin", R"(
        allow 3
        voicebase "base"
        menuname "rmenu.bin"
        line "zero", "n"
        vline "あいうえお", "n", 1
        setresult 7
        end
        setresult 0
        end
)");
    const std::string whole = Sjis("あいうえお") + "\n";
    struct Case {
        const char* name;
        int32_t mode;  // MSGWIN_AUTOSKIP: auto mode waiting for the voice; MSGWIN_TYPING
        int32_t event;
        int phase;  // set for the next frame, 0 none
        uint32_t requested;
        int32_t latch, finish;
        std::string label;
        const char* menu;  // the menu script name after, or null
        int voicePlays;    // voices started by the action
    };
    const Case cases[] = {
        {"stop then menu", MSGWIN_AUTOSKIP, MSGEV_RCLICK, 12, 0, 1, 0, whole, "rmenu.bin", 0},
        {"stop then hide", MSGWIN_AUTOSKIP, MSGEV_HIDE, 7, 0, 1, 0, whole, nullptr, 0},
        {"stop then next", MSGWIN_AUTOSKIP, MSGEV_SKIPKEY, 2, 0, 1, 0, whole, nullptr, 0},
        {"finish then menu", MSGWIN_TYPING, MSGEV_RCLICK, 12, 0, 0, 1, whole, "rmenu.bin", 0},
        {"finish then hide", MSGWIN_TYPING, MSGEV_HIDE, 7, 0, 0, 1, whole, nullptr, 0},
        {"finish then skip", MSGWIN_TYPING, MSGEV_SKIP, 9, 1, 0, 0, whole, nullptr, 0},
        {"finish then auto", MSGWIN_TYPING, MSGEV_AUTO, 10, 2, 0, 0, whole, nullptr, 0},
        {"finish then back log", MSGWIN_TYPING, MSGEV_LOGBACK, 0, 0, 0, 1, "zero\n", nullptr, 0},
        {"finish then forward at the newest", MSGWIN_TYPING, MSGEV_LOGFORWARD, 0, 0, 0, 1, whole, nullptr, 0},
        {"finish then voice", MSGWIN_TYPING, MSGEV_VOICE, 0, 0, 0, 1, whole, nullptr, 1},
        {"finish then next", MSGWIN_TYPING, MSGEV_SKIPKEY, 2, 0, 0, 1, whole, nullptr, 0},
        {"finish then named menu", MSGWIN_TYPING, MSGEV_MENU, 12, 0, 0, 1, whole, "named.bin", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("s.bin");
        if (c.mode == MSGWIN_AUTOSKIP) {
            UntilWaiting();
            window->pendingEvent = MSGEV_AUTO;
            Frames(2);  // the action, then its phase: the voice has not ended
        } else {
            Frames(2);  // the first character; the next frame types none
            window->requestedBits = 3;
        }
        ASSERT_EQ(window->Mode(), c.mode);
        window->menuScriptName = "named.bin";
        const int plays = VoicePlays();
        window->pendingEvent = c.event;
        Frame();
        EXPECT_EQ(window->Phase(), c.phase);
        EXPECT_EQ(window->requestedBits, c.requested);
        EXPECT_EQ(window->clickLatch, c.latch);
        EXPECT_EQ(window->finishTypingRequest, c.finish);
        EXPECT_EQ(LabelText(window->textLabel), c.label);
        EXPECT_EQ(window->menuScriptName, c.menu ? c.menu : "named.bin");
        EXPECT_EQ(VoicePlays() - plays, c.voicePlays);
        Close();
    }
}

// The voice request plays the shown record's voice again, also for an older record, and
// nothing for a record without one.
TEST_F(StoryWindowTest, TheVoiceRequestReplaysTheShownRecordsVoice) {
    WriteVoice("base_001.wav", 300);
    WriteVoice("base_002.wav", 600);
    WriteStory("s.bin", R"(
        allow 3
        voicebase "base"
        vline "one", "n", 1
        line "plain", "n"
        vline "two", "n", 2
        setresult 7
        end
)");
    SetSpeed("MsgSpeed", 0);
    Open("s.bin");
    UntilWaiting();
    ASSERT_EQ(window->voiceLength, 600u);
    struct Step {
        int32_t event;
        int32_t record;   // shown after the event
        int plays;        // voices started by it
        uint32_t length;  // of the voice loaded last
    };
    const Step steps[] = {
        {MSGEV_VOICE, 2, 1, 600},
        {MSGEV_LOGBACK, 1, 0, 600},
        {MSGEV_VOICE, 1, 0, 600},  // no voice in this record
        {MSGEV_LOGBACK, 0, 0, 600},
        {MSGEV_VOICE, 0, 1, 300},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.record);
        const int plays = VoicePlays();
        window->pendingEvent = s.event;
        Frame();
        EXPECT_EQ(window->shownRecord, s.record);
        EXPECT_EQ(VoicePlays() - plays, s.plays);
        EXPECT_EQ(window->voiceLength, s.length);
    }
    EXPECT_EQ(window->Mode(), MSGWIN_TEXT);
}

// A font refresh asked by the system script gives every label of set 0 the face of the
// "FontStyle" setting at the window's next update; a style without a face changes nothing.
TEST_F(StoryWindowTest, AFontRefreshGivesEveryLabelTheFaceOfTheSetting) {
    WriteStory("s.bin", "allow 3\nline \"a\", \"n\"\nsetresult 7\nend\n");
    SetSpeed("MsgSpeed", 0);
    Open("s.bin");
    UntilWaiting();
    const std::string gothic = GetFontFaceName(0), mincho = GetFontFaceName(1);
    ASSERT_EQ(Label(window->choiceLabels[7])->face, gothic);
    struct Case {
        int32_t style;
        std::string face;
    };
    for (const Case& c : {Case{1, mincho}, Case{9, mincho}, Case{0, gothic}}) {
        SCOPED_TRACE(c.style);
        *GetSettingInt("FontStyle", 0) = c.style;
        RequestFontRefresh();
        Frame();
        EXPECT_EQ(GetStorySettings().FontRefreshRequested(), 0);
        for (int label = 0; label < 10; ++label) EXPECT_EQ(Label(label)->face, c.face) << label;
        EXPECT_EQ(LabelText(window->textLabel), "a\n");
    }
}

}  // namespace
