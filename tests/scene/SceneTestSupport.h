#pragma once

// Scenes in a task list of their own, their scripts written into a temporary program
// folder, and every outside call recorded.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/TaskList.h"
#include "scene/SceneOpcodes.h"
#include "scene/ScriptScene.h"
#include "support/RecordingSceneServices.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"

// A task that logs the messages a scene sends down to its parts and children.
class SpyTask : public Task {
public:
    SpyTask(Task* creator, RecordingSceneServices& services) : Task(creator), services_(services) {
        SetMsgHandler(MSG_PART_COMMAND, &SpyTask::OnPartCommand);
        SetMsgHandler(MSG_CLOSE, &SpyTask::OnClose);
        SetMsgHandler(MSG_REOPEN_STORY, &SpyTask::OnReopen);
    }
    int32_t OnPartCommand(void* data, uint16_t size) {
        int32_t w[6] = {};
        if (size == sizeof w) std::memcpy(w, data, sizeof w);
        services_.Log("part", {w[0], w[1], w[2], w[3]});
        return 0;
    }
    int32_t OnClose(void*, uint16_t) {
        services_.Log("close");
        return 0;
    }
    int32_t OnReopen(void*, uint16_t) {
        services_.Log("reopen");
        return 0;
    }
    int32_t Pause(void* d, uint16_t s) override {
        services_.Log("pause");
        return Task::Pause(d, s);
    }
    int32_t Hide(void* d, uint16_t s) override {
        services_.Log("hide");
        return Task::Hide(d, s);
    }

private:
    RecordingSceneServices& services_;
};

class SceneTest : public ::testing::Test {
protected:
    SceneTest() : folder_(dir_) {}

    // Assembles `source` with the scene opcodes and writes it as `name`.
    void WriteScript(const std::string& name, const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(AssembleToFile(".host scene\n" + source, name, bytes, error)) << error;
        dir_.Write(name, bytes);
    }
    void WriteWords(const std::string& name, const std::vector<uint32_t>& words,
                    const std::vector<std::string>& strings = {}) {
        CodeImage image;
        image.code = words;
        image.strings = strings;
        dir_.Write(name, WriteCodeFile(image));
    }
    // A scene at the top of the list (or a child of `parent`) on top of the overlay stack,
    // with the named script.
    ScriptScene* AddScene(const std::string& name, Task* parent = nullptr) {
        ScriptScene* scene = new ScriptScene(parent);
        if (parent)
            EXPECT_EQ(scene->Attach(), 1);
        else
            EXPECT_EQ(list.AddFirst(scene), 1);
        scene->Push();
        scene->LoadScript(name);
        return scene;
    }
    SpyTask* AddSpy(Task* parent) {
        SpyTask* spy = new SpyTask(parent, services);
        EXPECT_EQ(spy->Attach(), 1);
        return spy;
    }
    // n frames of the list; the log of each frame that logged anything, as "frame: log".
    std::vector<std::string> Frames(int n) {
        std::vector<std::string> out;
        for (int i = 1; i <= n; ++i) {
            list.RunAll();
            std::string log = services.Take();
            if (!log.empty()) out.push_back(std::to_string(i) + ": " + log);
        }
        return out;
    }

    TempDir dir_;
    ScopedProgramFolder folder_;
    RecordingSceneServices services;
    TaskList list;
};
