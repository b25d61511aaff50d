/*
 * Runs a root task frame by frame in a task list and checks what it starts, when, and which
 * requests it passes on. The frame counts matter: the system scene appears in the 31st update, so
 * tests that need it run 31 frames first. The last test has no list and checks only the table that
 * the task clears when it is made and destroyed.
 */
#include "scene/RootTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "core/AppServices.h"
#include "core/Helpers.h"
#include "graphics/CursorTask.h"
#include "platform/HostPath.h"
#include "script/ScriptTables.h"

namespace {

// The root task in a list of its own.
class RootTaskTest : public SceneTest {
protected:
    RootTaskTest() {
        root = new RootTask(nullptr);
        list.AddFirst(root);
    }
    RootTask* root;
};

TEST_F(RootTaskTest, TheCursorComesFirstAndTheSystemSceneInUpdate31) {
    WriteScript("BaseSys.bin", "playbgm\nsetresult 5\nend");
    list.RunAll();
    ASSERT_NE(GetCursorTask(), nullptr);
    EXPECT_EQ(GetCursorTask()->Parent(), nullptr);
    EXPECT_EQ(list.Count(), 2u);
    // One update has run already, so these 29 end at update 30, the last one without the scene.
    std::vector<std::string> frames = Frames(29);
    EXPECT_EQ(frames, std::vector<std::string>{});
    EXPECT_EQ(list.Count(), 2u);
    frames = Frames(1);
    EXPECT_EQ(frames, (std::vector<std::string>{"1: PlayBGM"}));  // the scene's first step, in update 31
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(root->LiveChildCount(), 1);
    EXPECT_EQ(root->State(), 4);
    EXPECT_EQ(HasFatalError(), 0);
}

TEST_F(RootTaskTest, RequestsReachTheTreeButNotTheCursor) {
    WriteScript("BaseSys.bin", "setresult 5\nend");
    Frames(31);
    AddSpy(root);
    root->RequestCloseStory();
    root->RequestReopenStory();
    root->Broadcast(MSG_PAUSE, nullptr, 0);
    EXPECT_EQ(services.Take(), "close; reopen; pause");
    ASSERT_NE(GetCursorTask(), nullptr);
    // The cursor task has no parent, so a broadcast through the root's children does not pause it.
    EXPECT_EQ(GetCursorTask()->PauseCount(), 0);
}

TEST_F(RootTaskTest, AMissingSystemScriptStopsTheProgramWithItsName) {
    // No BaseSys.bin was written, so starting the system scene in update 31 raises the error.
    Frames(31);
    ASSERT_EQ(HasFatalError(), 1);
    std::string text;
    platform::Cp932ToUtf8(FatalErrorText(), text);
    EXPECT_NE(text.find("BaseSys.bin"), std::string::npos) << text;
    EXPECT_EQ(FatalErrorCode(), 0);
    // The scene ends itself at its first step.
    Frames(2);
    EXPECT_EQ(root->LiveChildCount(), 0);
}

TEST(RootTask, OwnsTheSystemValueTable) {
    const int32_t first[] = {5};
    const int32_t second[] = {6};
    SetSysValues(1, first);
    {
        RootTask root(nullptr);
        EXPECT_EQ(GetSysValue(0), 0);  // emptied, so the script's table takes effect
        SetSysValues(1, second);
        SetSysValues(1, first);
        // The first table set after clearing stays, so 6 survives the later attempt to set 5.
        EXPECT_EQ(GetSysValue(0), 6);
    }
    EXPECT_EQ(GetSysValue(0), 0);
}

}  // namespace
