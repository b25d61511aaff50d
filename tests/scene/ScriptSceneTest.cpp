/*
 * Drives scenes frame by frame through a task list and checks how a script's exit code leads to
 * idling, waiting, fading, sub-scenes or the end of the scene. A script runs until it yields; the
 * phase it asked for is entered in a later frame, and when that phase is over the script goes on
 * after the word where it stopped. The recorder's log, read after each frame, shows the calls and
 * their timing, while spy tasks below a scene and a recording parent above it show the messages in
 * both directions. Other tests read the draw list or feed mouse buttons through a scripted driver.
 */
#include "scene/ScriptScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "core/InputDevices.h"
#include "graphics/DrawItem.h"
#include "graphics/DrawList.h"
#include "graphics/DrawMgr.h"
#include "scene/RootTask.h"
#include "support/ScriptedInput.h"

namespace {

// The top of a scene's tree: logs the requests that climb to it and the end message.
class RecordingParent : public Task {
public:
    // The base gets no creator, so the requests stop here and are logged instead of climbing on.
    explicit RecordingParent(RecordingSceneServices& services) : Task(nullptr), services_(services) {
        SetMsgHandler(MSG_CHILD_ENDED, &RecordingParent::OnChildEnded);
    }
    void RequestQuit() override { services_.Log("quit"); }
    void RequestCloseStory() override { services_.Log("close story"); }
    void RequestReopenStory() override { services_.Log("reopen story"); }
    int32_t OnChildEnded(void* data, uint16_t size) {
        // Stays zero when the payload is not two words, so that a wrong size is never read; the
        // size itself is logged as the third number.
        int32_t w[2] = {};
        if (size == sizeof w) std::memcpy(w, data, sizeof w);
        services_.Log("ended", {w[0], w[1], size});
        return 0;
    }

private:
    RecordingSceneServices& services_;
};

// Each case runs a script that does nothing but set its exit code, and looks at the scene after
// that one frame. Codes outside the known range, here 11 and -1, lead to phase 0 like code 0.
TEST_F(SceneTest, ExitCodesLeadToTheirPhaseAndRequests) {
    struct Case {
        int32_t code;
        int phase;  // pending after the frame; -1: the scene ended
        const char* log;
    };
    const Case cases[] = {
        {0, 0, ""},  {1, -1, "ended 1 2 8"}, {2, -1, "close story; ended 1 2 8"}, {3, 4, "quit"},
        {4, 3, ""},  {5, 4, ""},             {6, 5, ""},                          {7, 6, ""},
        {8, 4, "reopen story"}, {9, 8, ""},  {10, 9, ""},                         {11, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        WriteScript("t.bin", "setresult " + std::to_string(c.code) + "\nend");
        TaskList caseList;
        RecordingParent* parent = new RecordingParent(services);
        caseList.AddFirst(parent);
        ScriptScene* scene = new ScriptScene(parent);
        ASSERT_EQ(scene->Attach(), 1);
        ASSERT_EQ(scene->LoadScript("t.bin"), 1);
        // These two numbers come back in the end message: "ended 1 2 8" is code 1, flags 2 and a
        // payload of 8 bytes.
        scene->SetEndResult(1, 2);
        caseList.RunAll();
        EXPECT_EQ(services.Take(), c.log);
        if (c.phase < 0) {
            // The end message goes out in the first frame; after this second one the scene no
            // longer counts as a live child.
            caseList.RunAll();
            EXPECT_EQ(parent->LiveChildCount(), 0);
        } else {
            // The phase is just pending here, as it is entered in the next frame.
            EXPECT_EQ(scene->Phase(), c.phase);
            EXPECT_EQ(scene->State(), 2);
        }
    }
}

// A failed load leaves a scene that can still run. It ends itself in its first frame and sends the
// usual end message, so a parent that waits for it is not left waiting.
TEST_F(SceneTest, AMissingScriptEndsTheSceneAtItsFirstStep) {
    RecordingParent* parent = new RecordingParent(services);
    list.AddFirst(parent);
    ScriptScene* scene = new ScriptScene(parent);
    ASSERT_EQ(scene->Attach(), 1);
    EXPECT_EQ(scene->LoadScript("missing.bin"), 0);
    scene->SetEndResult(1, 0);
    EXPECT_EQ(Frames(1), (std::vector<std::string>{"1: ended 1 0 8"}));
}

// Exit code 8 from the system scene itself: the root's broadcast comes back to it, and the
// reopen wins over the idle phase.
TEST_F(SceneTest, ReopenFromTheSystemSceneReopensTheStory) {
    WriteScript("t.bin", "setresult 8\nend");
    RootTask* root = new RootTask(nullptr);
    list.AddFirst(root);
    // As a child of the root, the scene can send its request up and get the broadcast back.
    ScriptScene* scene = AddScene("t.bin", root);
    scene->SetSystemScene();
    AddSpy(scene);
    std::string all;
    for (const std::string& f : Frames(6)) all += f + "\n";
    // Frame 1 holds the disabling of the parts, then the broadcast as the spy receives it. Frames
    // 2 and 3 log nothing, and the story is reopened in frame 4.
    EXPECT_EQ(all, "1: part -1 4 0 0; reopen\n4: SwapContext; CreateStoryWindow; Reopen\n");

    // Not the system scene: opening the story, the message and phase 7 do nothing.
    WriteScript("u.bin", "story \"s.bin\", 1, 2\nsetresult 5\nend");
    // This scene has no spy, so its messages to parts leave no entry and an empty log means that
    // no outside call was made.
    ScriptScene* other = AddScene("u.bin", root);
    EXPECT_EQ(Frames(2), std::vector<std::string>{});
    other->Send(MSG_REOPEN_STORY, nullptr, 0);
    other->SetPhase(7);
    EXPECT_EQ(Frames(3), std::vector<std::string>{});
    EXPECT_EQ(other->State(), 4);
}

// The script calls playbgm at the start of each run, so the frames with a log are the frames in
// which it ran.
TEST_F(SceneTest, WaitsAndFadesRunTheScriptAgainOneFrameAfterTheirLast) {
    struct Case {
        const char* setup;
        int32_t exitCode;
        int again;  // the frame of the second run
    };
    // A wait or fade of n frames gives n + 2: "waitcount 3" runs in frame 1, waits in 2 to 4 and
    // runs again in 5. Zero and negative counts give frame 2. The fade of colour layer 2, which
    // does not exist, still takes its time.
    const Case cases[] = {
        {"waitcount 1", 10, 3},       {"waitcount 3", 10, 5},      {"waitcount 0", 10, 2},
        {"waitcount -2", 10, 2},      {"imagefade 255, 4", 6, 6},  {"imagefade 255, 1", 6, 3},
        {"imagefade 255, 0", 6, 2},   {"imagefade 255, -1", 6, 2}, {"colorfade 0, 255, 4", 7, 6},
        {"colorfade 1, 255, 0", 7, 2}, {"colorfade 2, 255, 3", 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        WriteScript("t.bin", std::string("playbgm\n") + c.setup + "\nsetresult " + std::to_string(c.exitCode) +
                                 "\nend\nplaybgm\nsetresult 5\nend");
        TaskList caseList;
        ScriptScene* scene = new ScriptScene(nullptr);
        caseList.AddFirst(scene);
        ASSERT_EQ(scene->LoadScript("t.bin"), 1);
        std::vector<int> runs;
        // Eight frames reach past the latest second run, in frame 6, and would show an unwanted
        // third.
        for (int frame = 1; frame <= 8; ++frame) {
            caseList.RunAll();
            if (!services.Take().empty()) runs.push_back(frame);
        }
        EXPECT_EQ(runs, (std::vector<int>{1, c.again}));
    }
}

// The alpha after each frame of a fade that the script starts in frame 1.
std::vector<Fixed16> FadeAlphas(TaskList& list, ScriptScene* scene, int layer, int frames) {
    std::vector<Fixed16> out;
    for (int i = 0; i < frames; ++i) {
        list.RunAll();
        // A negative layer selects the image's alpha; others index the colour layers.
        out.push_back(layer < 0 ? scene->imageAlpha : scene->colorAlpha[layer]);
    }
    return out;
}

// Checks the alpha after each frame as a raw number with 16 fraction bits, where 255 is 16711680.
// The fade adds a constant step and sets the exact target in its last frame.
TEST_F(SceneTest, FadesStepInFixedPoint) {
    struct Case {
        const char* name;
        const char* setup;
        int layer;  // -1 the image layer
        std::vector<Fixed16> alphas;  // from frame 2 on
    };
    // From 0 to 255 over 4 frames the step is 16711680 / 4 = 4177920. From -20 to 20 the step is
    // 10: the first sum, -10, is clamped to 0 and the step becomes zero, so the alpha stays at 0
    // until the last frame sets 20.
    const Case cases[] = {
        {"0 to 255 over 4 frames", "imagealpha 0\nimagefade 255, 4\nsetresult 6", -1,
         {4177920, 8355840, 12533760, 16711680, 16711680}},
        {"255 to 0 over 3 frames truncates toward zero", "imagealpha 255\nimagefade 0, 3\nsetresult 6", -1,
         {11141120, 5570560, 0}},
        {"a clamp zeroes the step", "imagealpha -20\nimagefade 20, 4\nsetresult 6", -1, {0, 0, 0, 20 << 16}},
        {"a colour layer", "colorfade 1, 255, 2\nsetresult 7", 1, {8355840, 16711680}},
        {"a third colour layer changes nothing", "colorfade 2, 255, 2\nsetresult 7", 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the fade the script goes on to its second part and idles, so the alpha keeps its
        // final value.
        WriteScript("t.bin", std::string(c.setup) + "\nend\nsetresult 5\nend");
        TaskList caseList;
        ScriptScene* scene = new ScriptScene(nullptr);
        caseList.AddFirst(scene);
        ASSERT_EQ(scene->LoadScript("t.bin"), 1);
        // Frame 1 runs the script and starts the fade; the alpha moves from frame 2 on.
        caseList.RunAll();
        EXPECT_EQ(FadeAlphas(caseList, scene, c.layer, static_cast<int>(c.alphas.size())), c.alphas);
        // This is the case of the layer that does not exist: layer 0 was compared above, and layer
        // 1 must not have moved either.
        if (c.layer == 0) {
            EXPECT_EQ(scene->colorAlpha[1], 0);
        }
    }
}

// During the fade the old picture stays current and its alpha falls from 255 to 0, while the new
// one waits in nextImage. In the last frame the new picture becomes current at full alpha.
TEST_F(SceneTest, ACrossFadeSwapsTheImagesAtItsEnd) {
    WriteScript("t.bin", "image 0\nimagealpha 255\ncrossfade 1, 2\nsetresult 6\nend\nsetresult 5\nend");
    ScriptScene* scene = AddScene("t.bin");
    Frames(2);
    // Half of 255 in fixed point, 127.5, after the first of the two fade frames.
    EXPECT_EQ(scene->imageAlpha, 8355840);
    EXPECT_EQ(scene->image, 0);
    EXPECT_EQ(scene->nextImage, 1);
    Frames(1);
    EXPECT_EQ(scene->image, 1);
    // -1 means that no cross-fade is under way.
    EXPECT_EQ(scene->nextImage, -1);
    EXPECT_EQ(scene->imageAlpha, 16711680);
}

TEST_F(SceneTest, SubScenesPauseAndHideTheOtherDescendants) {
    WriteScript("child.bin", "stopbgm\nsetresult 1\nend");
    struct Case {
        const char* child;
        int flags;
        bool byMessage;  // MSG_START_SUBSCENE (end code 0) instead of 'G' (end code 1)
        std::vector<std::string> frames;  // each step of the parent first disables its parts
        int pauses, hides;
    };
    // With 'G' the parent's script runs on in frame 2, and what was paused or hidden stays so.
    // With the message the script does not go on, and the flags are undone, so both counts return
    // to 0. A missing child script ends at its first step and so still lets the parent go on.
    const Case cases[] = {
        {"child.bin", 0, false, {"1: part -1 4 0 0; StopBGM", "2: part -1 4 0 0; PlayBGM"}, 0, 0},
        {"child.bin", 1, false, {"1: part -1 4 0 0; pause; StopBGM", "2: part -1 4 0 0; PlayBGM"}, 1, 0},
        {"child.bin", 2, false, {"1: part -1 4 0 0; hide; StopBGM", "2: part -1 4 0 0; PlayBGM"}, 0, 1},
        {"child.bin", 3, false, {"1: part -1 4 0 0; pause; hide; StopBGM", "2: part -1 4 0 0; PlayBGM"}, 1, 1},
        {"missing.bin", 1, false, {"1: part -1 4 0 0; pause", "2: part -1 4 0 0; PlayBGM"}, 1, 0},
        {"child.bin", 0, true, {"1: part -1 4 0 0; StopBGM"}, 0, 0},
        {"child.bin", 1, true, {"1: part -1 4 0 0; pause; StopBGM"}, 0, 0},
        {"child.bin", 2, true, {"1: part -1 4 0 0; hide; StopBGM"}, 0, 0},
        {"child.bin", 3, true, {"1: part -1 4 0 0; pause; hide; StopBGM"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.child) + " flags " + std::to_string(c.flags) + (c.byMessage ? " message" : " G"));
        if (c.byMessage)
            WriteScript("main.bin", "setresult 5\nend\nplaybgm\nsetresult 5\nend");
        else
            WriteScript("main.bin", std::string("subscene \"") + c.child + "\", " + std::to_string(c.flags) +
                                        "\nsetresult 5\nend\nplaybgm\nsetresult 5\nend");
        TaskList caseList;
        ScriptScene* scene = new ScriptScene(nullptr);
        caseList.AddFirst(scene);
        ASSERT_EQ(scene->LoadScript("main.bin"), 1);
        SpyTask* spy = AddSpy(scene);
        if (c.byMessage) {
            // Lets the script reach its end first. The log is not taken here, so the disabling of
            // the parts in this frame appears in the entry of frame 1 below.
            caseList.RunAll();
            // An array and not a literal, since a message's data pointer is not const.
            char name[] = "child.bin";
            // For this message the size argument carries the flags and not the length of the name.
            scene->Send(MSG_START_SUBSCENE, name, static_cast<uint16_t>(c.flags));
        }
        std::vector<std::string> frames;  // each script step of the parent first disables the parts
        for (int i = 1; i <= 3; ++i) {
            caseList.RunAll();
            std::string log = services.Take();
            if (!log.empty()) frames.push_back(std::to_string(i) + ": " + log);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(spy->PauseCount(), c.pauses);
        EXPECT_EQ(spy->HideCount(), c.hides);
        // The sub-scene is gone within the three frames.
        EXPECT_EQ(scene->LiveChildCount(), 1);  // only the spy is left
    }
}

TEST_F(SceneTest, ColourLayersAreNotDrawnUnderASubScene) {
    WriteScript("main.bin", "setresult 5\nend");
    // The wait keeps the child alive long enough for a draw to be checked while it is there.
    WriteScript("child.bin", "waitcount 2\nsetresult 10\nend\nsetresult 1\nend");
    ScriptScene* scene = AddScene("main.bin");
    // Draws the scene once into an emptied list and counts the items. The list is emptied again
    // afterwards, so that a later count does not include them.
    auto queued = [&]() {
        DrawMgr& mgr = GetDrawMgr();
        mgr.PrepareFrame();
        scene->Draw();
        int n = 0;
        const DrawList& l = *mgr.GetList(0);
        for (int i = l.First(); i != DrawList::kTail; i = l.At(i).next) ++n;
        mgr.PrepareFrame();
        return n;
    };
    Frames(1);
    // One item for each of the two colour layers; the script never turned the image layer on.
    EXPECT_EQ(queued(), 2);
    scene->StartSubScene("child.bin", 1, 0);
    Frames(1);
    // With the child above it on the overlay stack, the scene queues nothing.
    EXPECT_EQ(queued(), 0);
    // The child ends and goes; its overlay entry goes with it.
    Frames(5);
    EXPECT_EQ(scene->LiveChildCount(), 0);
    EXPECT_EQ(queued(), 2);
}

// The image layer's pictures that one draw queues, in list order: {sheet, alpha} each, every
// one a whole-screen cut at key 1.0.
std::vector<std::pair<int, int>> QueuedImages(ScriptScene& scene) {
    DrawMgr& mgr = GetDrawMgr();
    mgr.PrepareFrame();
    scene.Draw();
    std::vector<std::pair<int, int>> out;
    const DrawList& l = *mgr.GetList(0);
    for (int i = l.First(); i != DrawList::kTail; i = l.At(i).next) {
        // The colour layers are in the same list as items of another kind.
        if (l.At(i).kind != ITEM_CUT_SPRITE) continue;
        const CutSpriteItem* item = mgr.CutSprite(l.At(i).poolIndex);
        out.push_back({item->sheet, item->a});
        EXPECT_EQ(l.At(i).key, 1.0f);
        EXPECT_EQ((std::vector<int32_t>{item->srcX, item->srcY, item->srcW, item->srcH, item->dstX, item->dstY,
                                        item->dstW, item->dstH}),
                  (std::vector<int32_t>{0, 0, 640, 480, 0, 0, 640, 480}));
        // White leaves the picture's own colours as they are.
        EXPECT_EQ((std::vector<int>{item->r, item->g, item->b}), (std::vector<int>{255, 255, 255}));
    }
    mgr.PrepareFrame();
    return out;
}

// Sets the layer's fields directly, without a script or a fade, so that each drawing rule can be
// tried with exact numbers.
TEST_F(SceneTest, TheImageLayerDrawsSheetNPlus13AndTheNextImageAtTheRestOfTheAlpha) {
    using Drawn = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        int32_t on, image;
        Fixed16 alpha;
        int32_t next;
        Drawn drawn;  // the image last: among equal keys the newest item stands first
    };
    // The sheet is 13 plus the picture's number. The alpha loses its fraction, so 127.5 draws as
    // 127, and then keeps its low byte, so 300 draws as 44. In a cross-fade the next picture gets
    // 255 minus the drawn alpha: 255 - 127 = 128.
    const Case cases[] = {
        {"off", 0, 1, 200 << 16, -1, {}},
        {"picture 1", 1, 1, 200 << 16, -1, {{14, 200}}},
        {"picture 0, alpha 0", 1, 0, 0, -1, {{13, 0}}},
        {"the integer part of the alpha", 1, 2, 8355840, -1, {{15, 127}}},
        {"its low byte", 1, 2, 300 << 16, -1, {{15, 44}}},
        {"a cross-fade half-way", 1, 0, 8355840, 1, {{14, 128}, {13, 127}}},
        {"a cross-fade at its start", 1, 1, 255 << 16, 2, {{15, 0}, {14, 255}}},
    };
    WriteScript("t.bin", "setresult 5\nend");
    ScriptScene* scene = AddScene("t.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->imageOn = c.on;
        scene->image = c.image;
        scene->imageAlpha = c.alpha;
        scene->nextImage = c.next;
        EXPECT_EQ(QueuedImages(*scene), c.drawn);
    }
}

// MSG_CHILD_ENDED {code, flags}: code 0 resumes and shows by the flags, code 1 runs the
// script on; other codes and payloads of another size do nothing.
TEST_F(SceneTest, AChildEndedMessageActsOnlyOnItsTwoCodes) {
    struct Case {
        const char* name;
        int32_t code, flags;
        uint16_t size;
        // A count that stays at 1 shows that the message did not undo that state.
        int pauses, hides;  // of the scene's other child afterwards (each 1 before)
        int phase;          // pending
    };
    // Flag 1 resumes and flag 2 shows, so 3 does both, but with code 0 alone. Code 1 leaves the
    // counts as they are and asks for phase 2, in which the script runs on. The sizes other than 8
    // carry valid codes, so nothing but the size can stop them.
    const Case cases[] = {
        {"code 0, resume", 0, 1, 8, 0, 1, 0},
        {"code 0, show", 0, 2, 8, 1, 0, 0},
        {"code 0, both", 0, 3, 8, 0, 0, 0},
        {"code 1", 1, 3, 8, 1, 1, 2},
        {"code 2", 2, 3, 8, 1, 1, 0},
        {"code -1", -1, 3, 8, 1, 1, 0},
        {"size 4", 0, 3, 4, 1, 1, 0},
        {"size 12", 0, 3, 12, 1, 1, 0},
        {"code 1, size 12", 1, 3, 12, 1, 1, 0},
        {"size 0", 1, 3, 0, 1, 1, 0},
    };
    WriteScript("t.bin", "setresult 5\nend");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskList caseList;
        ScriptScene* scene = new ScriptScene(nullptr);
        ASSERT_EQ(caseList.AddFirst(scene), 1);
        ASSERT_EQ(scene->LoadScript("t.bin"), 1);
        SpyTask* spy = AddSpy(scene);
        caseList.RunAll();  // the script yields for idle
        caseList.RunAll();  // which it enters
        // Puts both counts at 1, so that undoing either can be seen. It comes after idle was
        // entered, which leaves the message as the sole cause of a new phase.
        scene->Broadcast(MSG_PAUSE, nullptr, 0);
        scene->Broadcast(MSG_HIDE, nullptr, 0);
        services.Take();
        ASSERT_EQ(scene->Phase(), 0);
        // Three words although a valid message has two, so that the case of size 12 stays inside
        // the array.
        int32_t payload[3] = {c.code, c.flags, 0};
        EXPECT_EQ(scene->Send(MSG_CHILD_ENDED, payload, c.size), 0);
        EXPECT_EQ(spy->PauseCount(), c.pauses);
        EXPECT_EQ(spy->HideCount(), c.hides);
        EXPECT_EQ(scene->Phase(), c.phase);
    }
}

TEST_F(SceneTest, APartClickJumpsToItsHandlerAndARestartRunsFromTheTop) {
    WriteScript("t.bin", "stopbgm\nsetresult 4\nend\nhandler: playbgm\nsetresult 4\nend");
    ScriptScene* scene = AddScene("t.bin");
    AddSpy(scene);
    // Frame 1 runs the script and frame 2 enters the wait for the parts, where a click is
    // accepted.
    Frames(2);
    // The words are 1 + 3 + 1 = 5, and handlers are given as byte offsets, so 20.
    const uint32_t handler = 4 * 5;  // after stopbgm, setresult 4 (three words) and end
    // The second word is 1 here and 0 in the click below; just the 0 makes the scene jump to the
    // offset in the third word.
    int32_t notAJump[6] = {1, 1, static_cast<int32_t>(handler), 0, 0, 0};
    scene->Send(MSG_PART_CLICKED, notAJump, 24);
    scene->Send(MSG_PART_CLICKED, notAJump, 20);
    EXPECT_EQ(Frames(2), std::vector<std::string>{});
    int32_t click[6] = {1, 0, static_cast<int32_t>(handler), 0, 0, 0};
    scene->Send(MSG_PART_CLICKED, click, 24);
    // In frame 1 the parts are disabled and the handler runs. In frame 2 the scene waits for the
    // parts again and sends them command 3.
    EXPECT_EQ(Frames(2), (std::vector<std::string>{"1: part -1 4 0 0; PlayBGM", "2: part -1 3 0 0"}));
    scene->Send(MSG_RESTART_SCRIPT, nullptr, 0);
    // No frame was run in between: the restart runs the script at once, while the message is being
    // handled.
    EXPECT_EQ(services.Take(), "part -1 0 0 0; StopBGM");
}

// A scene whose mouse comes from a driver under the test's control, read through the real input
// layer.
class ClickSceneTest : public SceneTest {
protected:
    ClickSceneTest() {
        EXPECT_EQ(InputSystem::Init(driver, nullptr), 1);
        InputSystem::Mouse().Create(nullptr);
    }
    // The driver is a member and is destroyed after this body, so the input system is shut down
    // while the driver still exists.
    ~ClickSceneTest() override { InputSystem::Shutdown(); }
    // n frames with the button (0 left, 1 right, -1 none) held from the first.
    std::vector<std::string> Frames(int n, int button) {
        // Releases what an earlier call held, so changing the button is a release and a press in
        // one step.
        std::memset(driver.buttons, 0, 4);
        if (button >= 0) driver.buttons[button] = 0x80;
        std::vector<std::string> out;
        for (int i = 1; i <= n; ++i) {
            // The mouse is read before the tasks run, so a scene sees the buttons of the same
            // frame.
            PollInput();
            list.RunAll();
            std::string log = services.Take();
            if (!log.empty()) out.push_back(std::to_string(i) + ": " + log);
        }
        return out;
    }
    ScriptedInput driver;  // the pointer at (320, 240), the buttons as a test sets them
};

TEST_F(ClickSceneTest, ARightClickWhileThePartsWaitGoesToTheCancelLabel) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> afterClick;
    };
    // The click is taken in the first frame and the script runs at the label in the second.
    // Without a label the same click is ignored and the script does not go on, even though more
    // code follows.
    const Case cases[] = {
        {"with a cancel label", "cancel back\nsetresult 4\nend\nback: playbgm\nsetresult 5\nend", {"2: PlayBGM"}},
        {"without one", "setresult 4\nend\nplaybgm\nsetresult 5\nend", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteScript("t.bin", c.script);
        ScriptScene* scene = AddScene("t.bin");
        EXPECT_EQ(Frames(3, 0), std::vector<std::string>{});  // a left click does nothing here
        EXPECT_EQ(Frames(3, 1), c.afterClick);
        // The fixture's list is shared by the cases, so the old scene has to go. The frames
        // without a button then release the right one, and the next case starts with a new press.
        scene->Kill();
        Frames(2, -1);
    }
}

TEST_F(ClickSceneTest, WaitForAClickGoesOnAtALeftClick) {
    WriteScript("t.bin", "setresult 9\nend\nplaybgm\nsetresult 5\nend");
    AddScene("t.bin");
    // A right click does not end this wait. These frames also bring the scene into it before the
    // left click comes.
    EXPECT_EQ(Frames(3, 1), std::vector<std::string>{});
    EXPECT_EQ(Frames(3, 0), (std::vector<std::string>{"2: PlayBGM"}));
}

// A word that neither the machine nor the scene knows passes as one word, and stderr says
// once per file and word which it was and where; a core opcode that declines (a stack short
// of words) is no unknown word.
TEST_F(SceneTest, AnUnknownWordIsToldOncePerFileAndWord) {
    // Word 126 stands there three times, and 40 is the core opcode that declines. Word 1000 is in
    // both files, and each file has to report it once.
    WriteWords("menu.bin", {126, 40, 1000, 126, 0, 126, 0});
    WriteWords("title.bin", {1000, 0});
    ScriptScene* menu = AddScene("menu.bin");
    ScriptScene* title = AddScene("title.bin");
    testing::internal::CaptureStderr();
    // The first run of the menu stops at its first 0, the second at its last; the third finds no
    // code left and leaves the position at 7.
    for (int frame = 0; frame < 3; ++frame) {
        menu->RunScript();
        title->RunScript();
    }
    EXPECT_EQ(menu->Machine().Main().pc, 7u);
    // The offsets are in bytes and name the first place of a word: 1000 is the third word of the
    // menu, so 8.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: script menu.bin: word 126 (0x0000007e) at code offset 0 is no core or scene opcode; it "
              "passes as one word\n"
              "tsuzuri: script menu.bin: word 1000 (0x000003e8) at code offset 8 is no core or scene opcode; it "
              "passes as one word\n"
              "tsuzuri: script title.bin: word 1000 (0x000003e8) at code offset 0 is no core or scene opcode; it "
              "passes as one word\n");
}

}  // namespace
