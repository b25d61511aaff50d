#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/InputDevices.h"
#include "core/TaskList.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "scene/SceneOpcodes.h"
#include "story/AVGWindowButton.h"
#include "story/StorySettings.h"
#include "support/RecordingSceneServices.h"
#include "support/RecordingWindowTask.h"
#include "support/ScopedProgramFolder.h"
#include "support/ScriptedInput.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"

namespace {

// Stands for a button's parts: logs the part commands that reach it as "target command".
class PartSpy : public Task {
public:
    explicit PartSpy(Task* creator) : Task(creator) { SetMsgHandler(MSG_PART_COMMAND, &PartSpy::OnPartCommand); }
    std::string Take() {
        std::string out;
        out.swap(log_);
        return out;
    }

private:
    int32_t OnPartCommand(void* data, uint16_t size) {
        int32_t w[6] = {};
        if (size == sizeof w) std::memcpy(w, data, sizeof w);
        if (!log_.empty()) log_ += "; ";
        log_ += std::to_string(w[0]) + " " + std::to_string(w[1]);
        return 0;
    }
    std::string log_;
};

// Part commands by number, as the spies log them.
constexpr const char* kPop = "-1 6";
constexpr const char* kPush = "-1 5";
constexpr const char* kEnable = "-1 3";
constexpr const char* kDisable = "-1 4";

class WindowButtonTest : public ::testing::Test {
protected:
    WindowButtonTest() : folder_(dir_) {
        window = new RecordingWindowTask;
        EXPECT_EQ(list.AddFirst(window), 1);
        WriteScript("wait.bin", "playbgm\nsetresult 4\nend");
    }

    void WriteScript(const std::string& name, const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(AssembleToFile(".host scene\n" + source, name, bytes, error)) << error;
        dir_.Write(name, bytes);
    }
    // A button of the window with a spy part, its first frame run (its script waits).
    AVGWindowButton* AddButton(int32_t index, int32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               PartSpy** spy, const std::string& script = "wait.bin") {
        AVGWindowButton* b = CreateWindowButton(*window, index, {script, mask, {x1, y1, x2, y2}});
        EXPECT_NE(b, nullptr);
        if (!b) return nullptr;
        *spy = new PartSpy(b);
        EXPECT_EQ((*spy)->Attach(), 1);
        return b;
    }
    void Command(std::vector<int32_t> words, uint16_t size = 24) {
        words.resize(6);
        window->SendToChildren(MSG_BUTTON_COMMAND, words.data(), size);
    }
    void Control(int32_t type, int32_t a) {
        int32_t words[5] = {type, a, 0, 0, 0};
        window->SendToChildren(MSG_STORY_CONTROL, words, sizeof words);
    }
    static std::string Pos(AVGWindowButton* b) {
        Fixed16 x = 0, y = 0;
        b->GetPosRaw(x, y);
        auto text = [](Fixed16 v) {
            return v % 65536 == 0 ? std::to_string(v / 65536) : std::to_string(v / 65536.0);
        };
        return text(x) + "," + text(y);
    }

    TempDir dir_;
    ScopedProgramFolder folder_;
    RecordingSceneServices services;
    TaskList list;
    RecordingWindowTask* window = nullptr;
};

TEST_F(WindowButtonTest, SlidesInEightFramesAndEnablesItsPartsOnArrival) {
    PartSpy* spy = nullptr;
    AVGWindowButton* b = AddButton(0, 1, 100, 400, 100, 480, &spy);
    EXPECT_EQ(Pos(b), "100,480") << "placed at the hidden place";
    list.RunAll();
    EXPECT_EQ(services.Take(), "PlayBGM");
    EXPECT_EQ(spy->Take(), "") << "phases 2 and 3 leave the parts alone";
    EXPECT_EQ(b->State(), 2);
    list.RunAll();
    EXPECT_EQ(b->State(), 3);

    Command({0, 0});
    std::vector<std::string> frames;
    for (int i = 0; i < 8; ++i) {
        list.RunAll();
        frames.push_back(Pos(b) + " " + spy->Take());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"100,470 " + std::string(kPop) + "; " + kDisable, "100,460 ",
                                                "100,450 ", "100,440 ", "100,430 ", "100,420 ", "100,410 ",
                                                "100,400 " + std::string(kEnable)}));
    EXPECT_EQ(GetCurAVGZEMManager()->GetShownButtons(), 1);
    EXPECT_EQ(b->slideState, 2);
    EXPECT_EQ(services.Take(), "") << "the script does not run while it slides";

    // In: a second slide-in does nothing.
    Command({0, 0});
    list.RunAll();
    list.RunAll();
    EXPECT_EQ(Pos(b), "100,400");
    EXPECT_EQ(spy->Take(), "");

    // Out again: the parts take no clicks while they move and lose their state on arrival.
    Command({-1, 1});
    frames.clear();
    for (int i = 0; i < 8; ++i) {
        list.RunAll();
        frames.push_back(Pos(b) + " " + spy->Take());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"100,410 " + std::string(kDisable), "100,420 ", "100,430 ",
                                                "100,440 ", "100,450 ", "100,460 ", "100,470 ",
                                                "100,480 " + std::string(kPush)}));
    EXPECT_EQ(GetCurAVGZEMManager()->GetShownButtons(), 0);
    EXPECT_EQ(b->slideState, 1);
}

// The story's first step runs before the buttons' first update: a slide commanded then
// runs the script once as the button starts moving, and later slides do not run it again.
TEST_F(WindowButtonTest, ASlideCommandedBeforeTheScriptRanRunsItOnce) {
    PartSpy* spy = nullptr;
    AVGWindowButton* b = AddButton(0, 1, 100, 400, 100, 480, &spy);
    Command({0, 0});
    list.RunAll();
    EXPECT_EQ(services.Take(), "PlayBGM");
    for (int i = 0; i < 7; ++i) list.RunAll();
    EXPECT_EQ(Pos(b), "100,400");
    Command({0, 1});
    for (int i = 0; i < 8; ++i) list.RunAll();
    Command({0, 0});
    for (int i = 0; i < 8; ++i) list.RunAll();
    EXPECT_EQ(Pos(b), "100,400");
    EXPECT_EQ(services.Take(), "") << "once";
}

TEST_F(WindowButtonTest, AFractionalSlideLandsExactlyOnThePlace) {
    PartSpy* spy = nullptr;
    AVGWindowButton* b = AddButton(0, 1, 5, 0, 0, 0, &spy);
    list.RunAll();
    Command({0, 0});
    std::vector<std::string> xs;
    for (int i = 0; i < 8; ++i) {
        list.RunAll();
        Fixed16 x = 0, y = 0;
        b->GetPosRaw(x, y);
        xs.push_back(std::to_string(x));
    }
    // 0.625 pixels a frame; the last frame lands on 5 itself.
    EXPECT_EQ(xs, (std::vector<std::string>{"40960", "81920", "122880", "163840", "204800", "245760", "286720",
                                            "327680"}));
}

TEST_F(WindowButtonTest, CommandsReachTheirButtonsOnlyAtTheirSize) {
    PartSpy* spy0 = nullptr;
    PartSpy* spy1 = nullptr;
    AVGWindowButton* b0 = AddButton(0, 1, 0, 0, 0, 0, &spy0);
    AddButton(1, 2, 0, 0, 0, 0, &spy1);
    list.RunAll();
    services.Take();

    Command({0, 3, 2, 0});
    EXPECT_EQ(spy0->Take(), "2 2; 2 4") << "hidden, then disabled";
    EXPECT_EQ(spy1->Take(), "");
    Command({-1, 3, 2, 1});
    EXPECT_EQ(spy0->Take(), "2 1; 2 3") << "shown, then enabled";
    EXPECT_EQ(spy1->Take(), "2 1; 2 3");
    Command({0, 3, 2, 0}, 20);
    Command({0, 9, 2, 0});
    EXPECT_EQ(spy0->Take(), "") << "a 20-byte message and an unknown command do nothing";

    // Restart: the parts go and the script runs from the top at once.
    Command({1, 2});
    EXPECT_EQ(spy1->Take(), "-1 0");
    EXPECT_EQ(services.Take(), "PlayBGM");

    // Place: both places stored, the button at the new hidden place, ready to slide in.
    Command({0, 4, 10, 20, 30, 40});
    EXPECT_EQ(Pos(b0), "30,40");
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetCurAVGZEMManager()->GetButtonSlide(0, x1, y1, x2, y2);
    EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({10, 20, 30, 40}));
}

TEST_F(WindowButtonTest, RequestsGoToTheParentWindow) {
    WriteScript("req.bin", "storyreq 0, 1, 7, 8, 9\nsetresult 4\nend");
    window->answer = 5;
    AVGWindowButton* b = CreateWindowButton(*window, 0, {"req.bin", 1, {}});
    ASSERT_NE(b, nullptr);
    list.RunAll();
    ASSERT_EQ(window->requests.size(), 1u);
    EXPECT_EQ(window->requests[0].size, 20);
    EXPECT_EQ(std::vector<int32_t>(window->requests[0].words, window->requests[0].words + 5),
              std::vector<int32_t>({0, 1, 7, 8, 9}));
    EXPECT_EQ(b->SendStoryRequest(1, 2, 0, 0, 0), 5) << "the window's answer";
}

TEST_F(WindowButtonTest, AfterALoadShownButtonsSlideInAndRunTheirScriptOnce) {
    PartSpy* shownSpy = nullptr;
    PartSpy* hiddenSpy = nullptr;
    AVGWindowButton* shown = AddButton(0, 1, 100, 400, 100, 480, &shownSpy);
    AVGWindowButton* hidden = AddButton(1, 2, 200, 400, 200, 480, &hiddenSpy);
    // The window's reopening tells them before their first update.
    Control(6, 5);
    EXPECT_EQ(hiddenSpy->Take(), kPush) << "not shown: its parts lose their state";
    EXPECT_EQ(shown->RunOnceFlag(), 1);
    EXPECT_EQ(shownSpy->Take(), "");

    list.RunAll();
    // The list runs the newest child first: the hidden one's script, then the shown one's
    // once at its first slide frame.
    EXPECT_EQ(services.Take(), "PlayBGM; PlayBGM");
    EXPECT_EQ(shownSpy->Take(), std::string(kPop) + "; " + kDisable);
    EXPECT_EQ(shown->RunOnceFlag(), 0);
    for (int i = 0; i < 7; ++i) list.RunAll();
    EXPECT_EQ(services.Take(), "") << "the script ran once";
    EXPECT_EQ(Pos(shown), "100,400");
    EXPECT_EQ(shownSpy->Take(), kEnable);
    EXPECT_EQ(Pos(hidden), "200,480");
    EXPECT_EQ(hidden->State(), 3);

    // Other control types and sizes do nothing; 4 and 5 push and pop the parts' state.
    Control(7, 0);
    int32_t shortControl[4] = {4, 0, 0, 0};
    window->SendToChildren(MSG_STORY_CONTROL, shortControl, sizeof shortControl);
    EXPECT_EQ(shownSpy->Take(), "");
    Control(4, 0);
    Control(5, 0);
    EXPECT_EQ(shownSpy->Take(), std::string(kPush) + "; " + kPop);
}

// The window makes one button per definition; a definition whose script does not load
// makes none, and the others keep their numbers.
TEST_F(WindowButtonTest, AMissingScriptMakesNoButtonAndKeepsTheOtherIndexes) {
    const std::vector<std::string> scripts = {"wait.bin", "missing.bin", "wait.bin"};
    std::vector<AVGWindowButton*> made;
    for (size_t i = 0; i < scripts.size(); ++i)
        made.push_back(CreateWindowButton(*window, static_cast<int32_t>(i), {scripts[i], 1, {}}));
    EXPECT_NE(made[0], nullptr);
    EXPECT_EQ(made[1], nullptr);
    ASSERT_NE(made[2], nullptr);
    EXPECT_EQ(made[2]->index, 2);
    EXPECT_EQ(window->LiveChildCount(), 2);
    list.RunAll();
    Command({2, 4, 1, 2, 3, 4});
    EXPECT_EQ(Pos(made[2]), "3,4");
    EXPECT_EQ(Pos(made[0]), "0,0");
}

TEST_F(WindowButtonTest, SeventeenButtonsTheLastSlidingBetweenItsOwnPlaces) {
    for (int i = 0; i < 17; ++i) AddWindowButtonDef("wait.bin", 1 << i, i, 100, i, 200);
    std::vector<AVGWindowButton*> buttons;
    int index = 0;
    for (const AVGButtonDef& def : GetStorySettings().WindowButtonDefs()) {
        buttons.push_back(CreateWindowButton(*window, index, def));
        ASSERT_NE(buttons.back(), nullptr);
        ++index;
    }
    AVGWindowButton* last = buttons[16];
    EXPECT_EQ(Pos(last), "16,200");
    list.RunAll();

    // Its places are its own: the stored sixteen stay as they were.
    Command({16, 4, 300, 310, 320, 330});
    EXPECT_EQ(Pos(last), "320,330");
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetCurAVGZEMManager()->GetButtonSlide(15, x1, y1, x2, y2);
    EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({15, 100, 15, 200}));

    Command({16, 0});
    for (int i = 0; i < 8; ++i) list.RunAll();
    EXPECT_EQ(Pos(last), "300,310");
    EXPECT_EQ(GetCurAVGZEMManager()->GetShownButtons(), 1 << 16);
    Command({16, 1});
    for (int i = 0; i < 8; ++i) list.RunAll();
    EXPECT_EQ(Pos(last), "320,330");
    EXPECT_EQ(Pos(buttons[15]), "15,200") << "the others did not move";
}

// The input layer on a scripted driver for the life of the object: the pointer at
// (320, 240), the buttons as a test sets them.
struct ScopedButtonInput {
    ScopedButtonInput() {
        EXPECT_EQ(InputSystem::Init(driver, nullptr), 1);
        InputSystem::Mouse().Create(nullptr);
    }
    ~ScopedButtonInput() { InputSystem::Shutdown(); }
    ScriptedInput driver;
};

// A plain scene waiting for its parts goes to its cancel label on a right click; a window
// button's right click belongs to the window.
TEST_F(WindowButtonTest, ARightClickDoesNotCancelAButtonsWait) {
    ScopedButtonInput input;
    WriteScript("cancel.bin", "cancel back\nsetresult 4\nend\nback: playbgm\nsetresult 5\nend");
    AVGWindowButton* b = CreateWindowButton(*window, 0, {"cancel.bin", 1, {}});
    ASSERT_NE(b, nullptr);
    PollInput();
    list.RunAll();
    input.driver.buttons[1] = 0x80;
    for (int i = 0; i < 3; ++i) {
        PollInput();
        list.RunAll();
    }
    EXPECT_EQ(services.Take(), "");
    EXPECT_EQ(b->State(), 3);
}

}  // namespace
