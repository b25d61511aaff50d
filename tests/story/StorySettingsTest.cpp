/*
 * Checks the story settings' lists and entries, the slides that button definitions register, and
 * message delivery to the live window. The settings and button slides are program-wide state, so
 * the fixture swaps in fresh settings before each test and puts both back afterwards. The live
 * window is not part of that rescue, so the test that sets it clears it itself.
 */
#include "story/StorySettings.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/Task.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"

namespace {

// Fresh settings and button slides 0 and 1 for one test; the program's come back after it.
class StorySettingsTest : public ::testing::Test {
protected:
    StorySettingsTest() : saved_(std::move(GetStorySettings())) {
        // The move leaves the program's settings with unspecified contents, so a new object has to
        // be assigned before a test reads them.
        GetStorySettings() = StorySettings();
        for (int i = 0; i < 2; ++i) {
            Slide& s = slides_[i];
            GetCurAVGZEMManager()->GetButtonSlide(i, s.x1, s.y1, s.x2, s.y2);
        }
    }
    ~StorySettingsTest() override {
        for (int i = 0; i < 2; ++i) {
            const Slide& s = slides_[i];
            GetCurAVGZEMManager()->SetButtonSlide(i, s.x1, s.y1, s.x2, s.y2);
        }
        GetStorySettings() = std::move(saved_);
    }

private:
    struct Slide {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    StorySettings saved_;
    Slide slides_[2];
};

// Answers the story control message with 50.
class Window : public Task {
public:
    Window() : Task(nullptr) { SetMsgHandler(MSG_STORY_CONTROL, &Window::OnControl); }
    int32_t OnControl(void*, uint16_t size) {
        lastSize = size;
        return 50;
    }
    // No uint16_t size can equal -1, so this value means the handler has not run.
    int lastSize = -1;
};

TEST_F(StorySettingsTest, ListsAndEntries) {
    EXPECT_EQ(GetMsgSpeed(0), 0);
    AddMsgSpeed(4);
    AddMsgSpeed(2);
    EXPECT_EQ(GetMsgSpeed(1), 2);
    // Two values were added, so index 2 is just past the end; it reads 0, as does -1.
    EXPECT_EQ(GetMsgSpeed(2), 0);
    EXPECT_EQ(GetMsgSpeed(-1), 0);

    SetVarIndexEntry(1, 30);
    // Writes at 2 and -1 must leave the neighbours alone: entry 0 still reads 0 and entry 1 keeps
    // 30.
    SetVarIndexEntry(2, 31);
    SetVarIndexEntry(-1, 32);
    EXPECT_EQ(GetStorySettings().VarIndexEntry(0), 0);
    EXPECT_EQ(GetStorySettings().VarIndexEntry(1), 30);

    SetChoiceBoxCut(1, 5, 6);
    SetChoiceBoxCut(2, 7, 8);
    EXPECT_EQ(GetStorySettings().ChoiceBox(0).sheet, 0);
    EXPECT_EQ(GetStorySettings().ChoiceBox(1).sheet, 5);
    EXPECT_EQ(GetStorySettings().ChoiceBox(1).cut, 6);

    EXPECT_EQ(kQuickTextKeyMask, 3u);
    EXPECT_EQ(kSkipKeyMask, 12u);
}

TEST_F(StorySettingsTest, ButtonDefinitionsRegisterTheirSlidesByNumber) {
    AddWindowButtonDef("a.bin", 1, 1, 2, 3, 4);
    // Definition numbers count from 1 and slides from 0, so number 2 must fill slide 1.
    AddWindowButtonDef("b.bin", 2, 10, 20, 30, 40);
    ASSERT_EQ(GetStorySettings().WindowButtonDefs().size(), 2u);
    EXPECT_EQ(GetStorySettings().WindowButtonDefs()[1].name, "b.bin");
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetCurAVGZEMManager()->GetButtonSlide(1, x1, y1, x2, y2);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{10, 20, 30, 40}));
}

TEST_F(StorySettingsTest, MessagesReachOnlyAnOpenWindow) {
    int32_t payload[5] = {};
    EXPECT_EQ(SendToMessageWindow(MSG_STORY_CONTROL, payload, 20), 0);
    Window window;
    SetLiveMessageWindow(&window);
    EXPECT_EQ(SendToMessageWindow(MSG_STORY_CONTROL, payload, 20), 50);
    EXPECT_EQ(window.lastSize, 20);
    // The window is a local, so its pointer must be withdrawn before it is destroyed.
    SetLiveMessageWindow(nullptr);
}

}  // namespace
