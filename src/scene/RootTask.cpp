#include "scene/RootTask.h"

#include <new>

#include "core/AppServices.h"
#include "core/Helpers.h"
#include "core/TaskList.h"
#include "graphics/CursorTask.h"
#include "scene/ScriptScene.h"
#include "script/ScriptTables.h"

RootTask::RootTask(Task* creator) : Task(creator) {
    SetPhaseHandler(kPhaseStartCursor, &RootTask::PhaseStartCursor);
    SetPhaseHandler(kPhaseSetTaskState3, &RootTask::SetTaskState3);
    SetPhaseHandler(kPhaseStartSystemScene, &RootTask::PhaseStartSystemScene);
    SetStateHandler(kStateCountDown, &RootTask::StateCountDown);
    SetStateHandler(kStateIdle3, &RootTask::StateIdle3);
    SetStateHandler(kStateIdle4, &RootTask::StateIdle4);
    ClearSysValues();
    SetPhase(kPhaseStartCursor);
}

RootTask::~RootTask() { ClearSysValues(); }

void RootTask::RequestQuit() { RequestAppClose(); }

void RootTask::RequestCloseStory() { Broadcast(MSG_CLOSE, nullptr, 0); }

void RootTask::RequestReopenStory() { Broadcast(MSG_REOPEN_STORY, nullptr, 0); }

void RootTask::PhaseStartCursor() {
    // A top-level task, not a child: it draws after the whole tree and hears no broadcast.
    CursorTask* cursor = new (std::nothrow) CursorTask(this);
    if (cursor && (!List() || !List()->AddLast(cursor))) delete cursor;
    work_[kWorkCountdown] = 30;
    SetState(kStateCountDown);
}

void RootTask::SetTaskState3() { SetState(kStateIdle3); }

void RootTask::StateCountDown() {
    if (--work_[kWorkCountdown] == 0) SetPhase(kPhaseStartSystemScene);
}

void RootTask::PhaseStartSystemScene() {
    SetState(kStateIdle4);
    ScriptScene* scene = new (std::nothrow) ScriptScene(this);
    if (!scene) {
        FatalError(SjisText("システムシーンの生成に失敗しました"), 0);
        return;
    }
    if (!scene->Attach()) {
        delete scene;
        return;
    }
    scene->Push();
    // Without its system script the game cannot show anything: stop with a message
    // instead of a black screen. The scene ends itself at its first step.
    if (!scene->LoadScript(kSystemScriptName))
        FatalError(SjisText("システムスクリプト BaseSys.bin を読み込めませんでした"), 0);
    scene->SetPos(0, 0);
    scene->SetSystemScene();
}
